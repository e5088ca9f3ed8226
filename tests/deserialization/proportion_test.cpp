#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

// Shapes whose decoded size is the product of two counts of the input: each either decodes to an
// operation count in proportion to its words, or is refused by the budget with its diagnostic.
namespace vesk::test {
namespace {

using spirv::Opcode;

struct ProportionCase {
  const char *name;
  std::function<std::vector<uint32_t>()> words;
  bool structurize;
  // The refusal's diagnostic, or empty when the module decodes.
  std::string refusal;
  // When it decodes: at most this many printed lines (about one per operation and block).
  size_t maxLines = 0;
};

size_t lineCount(const std::string &text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Shapes, one group per source of the product.
// -- specialization constants --
// -- values leaving nested constructs --
// -- phis on repeated edges --

const std::vector<ProportionCase> &cases() {
  static const std::vector<ProportionCase> table = {
      // -- rows: specialization constants --
      // -- rows: values leaving nested constructs --
      // -- rows: phis on repeated edges --
  };
  return table;
}

TEST(Proportion, EachShapeDecodesInProportionOrIsRefused) {
  for (const ProportionCase &shape : cases()) {
    SCOPED_TRACE(shape.name);
    Decoded result = decode(shape.words(), shape.structurize);
    if (shape.refusal.empty()) {
      ASSERT_TRUE(result.decoded()) << (result.diagnostics.empty() ? "" : result.diagnostics[0]);
      EXPECT_LE(lineCount(result.ir), shape.maxLines);
    } else {
      EXPECT_FALSE(result.decoded());
      EXPECT_EQ(result.diagnostics, std::vector<std::string>{shape.refusal});
    }
  }
}

}  // namespace
}  // namespace vesk::test
