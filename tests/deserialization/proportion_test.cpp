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
// `copies` functions, each a switch that names one block on `edges` edges (its default and every
// case), where that block has `phis` phis, each of a constant of its own; with `merge`, the block
// is the switch's selection merge.
std::vector<uint32_t> switchEdgesToPhis(uint32_t edges, uint32_t phis, bool merge,
                                        uint32_t copies = 1) {
  constexpr uint32_t kVoid = 1, kInt = 2, kFn = 3, kFirstConstant = 10;
  WordBuilder b;
  b.header()
      .instruction(Opcode::OpCapability, spirv::Capability::Shader)
      .instruction(Opcode::OpCapability, spirv::Capability::Linkage)
      .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                   spirv::MemoryModel::GLSL450)
      .instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeInt, kInt, 32u, 1u)
      .instruction(Opcode::OpTypeFunction, kFn, kVoid, kInt);
  for (uint32_t k = 0; k < phis; ++k)
    b.instruction(Opcode::OpConstant, kInt, kFirstConstant + k, k);
  uint32_t id = kFirstConstant + phis;
  for (uint32_t c = 0; c < copies; ++c) {
    uint32_t function = id++, selector = id++, entry = id++, target = id++;
    b.instruction(Opcode::OpFunction, kVoid, function, spirv::FunctionControl::None, kFn)
        .instruction(Opcode::OpFunctionParameter, kInt, selector)
        .instruction(Opcode::OpLabel, entry);
    if (merge) b.instruction(Opcode::OpSelectionMerge, target, spirv::SelectionControl::None);
    std::vector<uint32_t> cases{selector, target};
    for (uint32_t e = 1; e < edges; ++e) cases.insert(cases.end(), {e, target});
    b.instruction(Opcode::OpSwitch, cases).instruction(Opcode::OpLabel, target);
    for (uint32_t k = 0; k < phis; ++k)
      b.instruction(Opcode::OpPhi, kInt, id++, kFirstConstant + k, entry);
    b.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  }
  return b.take();
}

const std::vector<ProportionCase> &cases() {
  static const std::vector<ProportionCase> table = {
      // -- rows: specialization constants --
      // -- rows: values leaving nested constructs --
      // -- rows: phis on repeated edges --
      // 131072 values passed, and each phi's constant made once, not once per edge.
      {"512 edges to 256 phis", [] { return switchEdgesToPhis(512, 256, false); }, false, "", 300},
      {"512 edges to 256 phis of the merge block", [] { return switchEdgesToPhis(512, 256, true); },
       true, "", 300},
      {"4096 edges to 512 phis", [] { return switchEdgesToPhis(4096, 512, false); }, false,
       "OpSwitch in block <id> 524 would make decoding derive more than 1074250 operations and "
       "values from a module of 12837 words"},
      {"4096 edges to 512 phis of the merge block",
       [] { return switchEdgesToPhis(4096, 512, true); }, true,
       "OpSwitch in block <id> 524 would make decoding derive more than 1074256 operations and "
       "values from a module of 12840 words"},
      // Each switch stays far below the budget; together they pass it, in the 347th function.
      {"400 switches of 64 edges to 64 phis", [] { return switchEdgesToPhis(64, 64, false, 400); },
       false,
       "OpSwitch in block <id> 23604 would make decoding derive more than 1419532 operations and "
       "values from a module of 185478 words"},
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
