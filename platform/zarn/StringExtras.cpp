/*
 * Converts identifiers between camel case and snake case and writes integers as hexadecimal, each
 * function building a new string in one pass.
 */
#include "zarn/StringExtras.h"

namespace zarn {

std::string convertToSnakeFromCamelCase(StringRef input) {
  std::string out;
  out.reserve(input.size() + input.size() / 2);
  for (size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    if (isUpper(c) && i > 0 && input[i - 1] != '_') {
      char prev = input[i - 1];
      bool nextIsLower = i + 1 < input.size() && isLower(input[i + 1]);
      // An underscore goes before the last capital of a run when a lower-case letter follows, so
      // HTTPServer becomes http_server.
      if (isLower(prev) || isDigit(prev) || (isUpper(prev) && nextIsLower)) out.push_back('_');
    }
    out.push_back(toLower(c));
  }
  return out;
}

std::string convertToCamelFromSnakeCase(StringRef input, bool capitalizeFirst) {
  std::string out;
  out.reserve(input.size());
  bool capitalizeNext = capitalizeFirst;
  for (size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    // An underscore not followed by a letter is kept, so a_1 stays a_1.
    if (c == '_' && i + 1 < input.size() && isAlpha(input[i + 1])) {
      capitalizeNext = true;
      continue;
    }
    out.push_back(capitalizeNext ? toUpper(c) : c);
    capitalizeNext = false;
  }
  return out;
}

std::string utohexstr(uint64_t value) {
  char digits[16];
  char* end = digits + sizeof(digits);
  char* p = end;
  // Filled from the end; testing after the first digit makes zero print as "0".
  do {
    *--p = hexDigit(static_cast<unsigned>(value));
    value >>= 4;
  } while (value != 0);
  return std::string(p, end);
}

}  // namespace zarn
