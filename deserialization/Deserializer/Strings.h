#ifndef VESK_DESERIALIZATION_STRINGS_H
#define VESK_DESERIALIZATION_STRINGS_H

#include <cstdint>
#include <cstring>
#include <optional>

#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {

// A literal string in place and the number of words it occupies.
struct LiteralString {
  zarn::StringRef text;
  size_t wordCount;
};

// Reads the NUL-terminated string packed from `words[start]` on, in memory order as the SPIR-V
// standard packs it. Empty when the NUL does not lie within `words`: nothing past them is read.
inline std::optional<LiteralString> readLiteralString(zarn::ArrayRef<uint32_t> words,
                                                      size_t start) {
  if (start >= words.size()) return std::nullopt;
  const char *bytes = reinterpret_cast<const char *>(words.data() + start);
  size_t available = (words.size() - start) * sizeof(uint32_t);
  const void *nul = std::memchr(bytes, 0, available);
  if (!nul) return std::nullopt;
  size_t length = static_cast<const char *>(nul) - bytes;
  return LiteralString{zarn::StringRef(bytes, length), length / sizeof(uint32_t) + 1};
}

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_STRINGS_H
