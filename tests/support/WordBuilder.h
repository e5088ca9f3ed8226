#ifndef VESK_TESTS_SUPPORT_WORDBUILDER_H
#define VESK_TESTS_SUPPORT_WORDBUILDER_H

// Builds SPIR-V word streams by hand, mostly malformed ones that no assembler writes.

#include <cassert>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vesk::test {

inline constexpr uint32_t kMagicNumber = 0x07230203;
// Large enough for every id a hand-written test uses; the decoder never reads it.
inline constexpr uint32_t kDefaultIdBound = 1000;
inline constexpr uint32_t kMaxWordCount = 0xFFFF;

// The header's version word for SPIR-V major.minor.
constexpr uint32_t versionWord(uint32_t major, uint32_t minor) {
  return (major & 0xFF) << 16 | (minor & 0xFF) << 8;
}

// An instruction's first word: the word count in the high half, the opcode in the low half.
constexpr uint32_t firstWord(uint32_t wordCount, uint32_t opcode) {
  return (wordCount & 0xFFFF) << 16 | (opcode & 0xFFFF);
}

// A literal string as the SPIR-V standard packs it: the bytes, then a NUL, four bytes to a word
// with the first in the lowest-order byte, the last word padded with NULs.
std::vector<uint32_t> stringWords(std::string_view text);

class WordBuilder {
 public:
  // Appends the five header words: magic number, version 1.minor, generator 0, id bound, schema 0.
  WordBuilder &header(uint32_t minor = 0, uint32_t idBound = kDefaultIdBound);

  // Appends one instruction whose word count covers exactly the operands given. An operand is one
  // word (an integer or an enumerant), a string (packed by stringWords) or a span of words.
  template <typename Opcode, typename... Operands>
  WordBuilder &instruction(Opcode opcode, const Operands &...operands) {
    size_t first = words_.size();
    words_.push_back(0);
    (append(operands), ...);
    size_t count = words_.size() - first;
    assert(count <= kMaxWordCount && "use raw() for a word count that does not fit");
    words_[first] = firstWord(static_cast<uint32_t>(count), static_cast<uint32_t>(opcode));
    return *this;
  }

  // Appends words as they are: first words with a wrong count, truncated instructions, ...
  WordBuilder &raw(std::span<const uint32_t> words);
  WordBuilder &raw(std::initializer_list<uint32_t> words) {
    return raw(std::span<const uint32_t>(words.begin(), words.size()));
  }

  const std::vector<uint32_t> &words() const { return words_; }
  size_t size() const { return words_.size(); }
  std::vector<uint32_t> take() { return std::move(words_); }

 private:
  template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
  void append(T word) { words_.push_back(static_cast<uint32_t>(word)); }
  void append(std::string_view text);
  void append(const char *text) { append(std::string_view(text)); }
  void append(const std::string &text) { append(std::string_view(text)); }
  void append(std::span<const uint32_t> words) { raw(words); }
  void append(const std::vector<uint32_t> &words) { raw(words); }

  std::vector<uint32_t> words_;
};

// The words of a binary module file, read as little-endian words, or nothing when the file cannot
// be read or is not a whole number of words.
std::optional<std::vector<uint32_t>> readWordFile(const std::string &path);

}  // namespace vesk::test

#endif  // VESK_TESTS_SUPPORT_WORDBUILDER_H
