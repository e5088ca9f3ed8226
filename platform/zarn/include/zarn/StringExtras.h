// Case conversion between identifier styles, and small character helpers.
#pragma once

#include <cstdint>
#include <string>

#include "zarn/Export.h"
#include "zarn/StringRef.h"

namespace zarn {

/// `FPFastMathMode` -> `fp_fast_math_mode`: a run of capitals is one word (its last capital
/// starts the next word when a lower-case letter follows), and a digit ends a word, so
/// `Float8E4M3FN` -> `float8_e4_m3_fn`. Existing underscores are kept, never doubled.
ZARN_API std::string convertToSnakeFromCamelCase(StringRef input);

/// `no_signed_wrap` -> `noSignedWrap` (or `NoSignedWrap` with `capitalizeFirst`). An underscore
/// before a letter goes; one before anything else stays, so `a_1` is unchanged.
ZARN_API std::string convertToCamelFromSnakeCase(StringRef input, bool capitalizeFirst = false);

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isAlpha(char c) { return isLower(c) || isUpper(c); }
constexpr bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
constexpr bool isPrint(char c) { return c >= 0x20 && c < 0x7F; }
constexpr char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
/// The hex digit of `value & 15`.
constexpr char hexDigit(unsigned value, bool upper = false) {
  value &= 15;
  return value < 10 ? static_cast<char>('0' + value)
                    : static_cast<char>((upper ? 'A' : 'a') + value - 10);
}

/// Lower-case hex without prefix or leading zeros (`0` for zero).
ZARN_API std::string utohexstr(uint64_t value);

}  // namespace zarn
