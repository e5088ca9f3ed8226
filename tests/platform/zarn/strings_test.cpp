/*
 * Checks string views, lazy concatenation of strings and numbers, and conversion between camel and
 * snake case. The view tests cover clamping and comparison. The concatenation tests render the
 * same kind of expression through str(), a character buffer and a stream. The case tables fix
 * where words are split, including around digits and runs of capitals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "zarn/SmallVector.h"
#include "zarn/StringExtras.h"
#include "zarn/StringRef.h"
#include "zarn/Twine.h"

namespace zarn {
namespace {

TEST(StringRefTest, ViewsAndComparisons) {
  std::string owner = "spirv.Constant";
  StringRef name = owner;
  EXPECT_EQ(name.substr(6), "Constant");
  EXPECT_EQ(name.substr(40), "");  // Clamped, no throw.
  // Dropping the eight letters of "Constant" leaves the dot in place.
  EXPECT_EQ(name.drop_back(8), "spirv.");
  EXPECT_EQ(name.find('.'), 5u);
  EXPECT_TRUE(name.starts_with("spirv") && name.ends_with("ant"));
  EXPECT_LT(StringRef("abc"), StringRef("abd"));
  EXPECT_NE(name, "spirv");
  std::ostringstream os;
  os << name.take_front(5);
  EXPECT_EQ(os.str(), "spirv");
}

TEST(TwineTest, IntegersPrintInDecimalWithTheirSignedness) {
  EXPECT_EQ(Twine(std::numeric_limits<int64_t>::min()).str(), "-9223372036854775808");
  EXPECT_EQ(Twine(std::numeric_limits<uint64_t>::max()).str(), "18446744073709551615");
  EXPECT_EQ(Twine(static_cast<uint32_t>(-1)).str(), "4294967295");
  // int8_t, uint8_t and char are three distinct types: the first two print as numbers, and only
  // plain char prints as a character.
  EXPECT_EQ(Twine(static_cast<int8_t>(-5)).str(), "-5");
  EXPECT_EQ(Twine(static_cast<uint8_t>(200)).str(), "200");
  EXPECT_EQ(Twine('x').str(), "x");
  EXPECT_EQ(Twine(0).str(), "0");
}

TEST(TwineTest, ConcatenatesMixedParts) {
  std::string file = "abs.comp";
  StringRef op = "spirv.Load";
  // str() runs within the same full expression, while the temporary parts still exist.
  EXPECT_EQ((Twine("'") + op + "' at " + file + ':' + 3u + ':' + -7).str(),
            "'spirv.Load' at abs.comp:3:-7");
  EXPECT_EQ((Twine() + "" + Twine()).str(), "");
  EXPECT_TRUE(Twine().isTriviallyEmpty());
  EXPECT_TRUE((Twine() + Twine()).isTriviallyEmpty());

  SmallVector<char, 8> buffer;
  StringRef single = Twine(op).toStringRef(buffer);
  EXPECT_EQ(single.data(), op.data());  // One string: no copy.
  (Twine("id ") + 42).toVector(buffer);
  // The length is passed along, so the buffer needs no terminating NUL.
  EXPECT_EQ(StringRef(buffer.data(), buffer.size()), "id 42");
  std::ostringstream os;
  os << Twine("n=") + uint64_t{5};
  EXPECT_EQ(os.str(), "n=5");
}

struct CaseRow {
  const char* camel;
  const char* snake;
};

// In a run of capitals, the last one starts a new word if a lowercase letter follows, so FPFast
// splits into fp and fast. In Image2DArray the digit ends the first word, and D then stands alone
// before Array.
TEST(CaseConversionTest, SnakeKeepsRunsOfCapitalsTogether) {
  const CaseRow rows[] = {
      {"FPFastMathMode", "fp_fast_math_mode"},
      {"CacheControlLoadINTEL", "cache_control_load_intel"},
      {"BuiltIn", "built_in"},
      {"NoSignedWrap", "no_signed_wrap"},
      {"ABC", "abc"},
      {"loopControl", "loop_control"},
      {"FPRoundingMode", "fp_rounding_mode"},
      {"Float8E4M3FN", "float8_e4_m3_fn"},  // A digit ends a word.
      {"Vector16INTEL", "vector16_intel"},
      {"Image2DArray", "image2_d_array"},
      {"already_snake", "already_snake"},
      {"Mixed_Case", "mixed_case"},
      {"", ""},
  };
  for (const CaseRow& row : rows) EXPECT_EQ(convertToSnakeFromCamelCase(row.camel), row.snake);
}

TEST(CaseConversionTest, CamelFromSnake) {
  EXPECT_EQ(convertToCamelFromSnakeCase("no_signed_wrap"), "noSignedWrap");
  EXPECT_EQ(convertToCamelFromSnakeCase("no_signed_wrap", true), "NoSignedWrap");
  EXPECT_EQ(convertToCamelFromSnakeCase("float8_e4_m3"), "float8E4M3");
  // No letter follows the underscore here or in the next case, so it stays; dropping it would lose
  // the word boundary.
  EXPECT_EQ(convertToCamelFromSnakeCase("a_1"), "a_1");
  EXPECT_EQ(convertToCamelFromSnakeCase("trailing_"), "trailing_");
}

}  // namespace
}  // namespace zarn
