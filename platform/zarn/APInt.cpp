#include "zarn/APInt.h"

#include <charconv>

namespace zarn {

std::string APInt::toString(bool isSigned) const {
  char digits[24];  // Enough for any 64-bit integer with its sign.
  auto end = isSigned ? std::to_chars(digits, digits + sizeof(digits), getSExtValue()).ptr
                      : std::to_chars(digits, digits + sizeof(digits), getZExtValue()).ptr;
  return std::string(digits, end);
}

}  // namespace zarn
