/*
 * Packs text and instructions into 32-bit words and reads a module file back into the same form.
 * Both directions place bytes by shifting, so the result does not depend on the host's byte order.
 */
#include "support/WordBuilder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vesk::test {

std::vector<uint32_t> stringWords(std::string_view text) {
  // The extra word guarantees a NUL: three bytes need one word, four bytes need two.
  std::vector<uint32_t> words(text.size() / 4 + 1, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended over their
    // neighbours.
    words[i / 4] |= uint32_t{static_cast<unsigned char>(text[i])} << (8 * (i % 4));
  }
  return words;
}

WordBuilder &WordBuilder::header(uint32_t minor, uint32_t idBound) {
  return raw({kMagicNumber, versionWord(1, minor), 0, idBound, 0});
}

WordBuilder &WordBuilder::raw(std::span<const uint32_t> words) {
  words_.insert(words_.end(), words.begin(), words.end());
  return *this;
}

void WordBuilder::append(std::string_view text) { raw(stringWords(text)); }

std::optional<std::vector<uint32_t>> readWordFile(const std::string &path) {
  std::error_code error;
  // With an error code, a missing path gives false instead of an exception.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad() || bytes.size() % sizeof(uint32_t) != 0) return std::nullopt;
  std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
  for (size_t i = 0; i < words.size(); ++i) {
    for (size_t b = 0; b < 4; ++b) {
      words[i] |= uint32_t{static_cast<unsigned char>(bytes[4 * i + b])} << (8 * b);
    }
  }
  return words;
}

}  // namespace vesk::test
