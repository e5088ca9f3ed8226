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
// Ids of the shapes below: the types, the constant 1, the specialization constant 8 and the
// operation 8 + 8, which every shape uses.
constexpr uint32_t kSpecVoid = 1, kSpecInt = 2, kSpecFn = 3, kSpecVec4 = 4, kSpecOne = 5,
                   kSpecEight = 6, kSpecSum = 7, kSpecFirstFree = 8;

using SpecConstantPart = std::function<void(WordBuilder &, uint32_t &nextId)>;

// The declarations, then `definitions` at module level and `uses` in a function.
std::vector<uint32_t> specConstantModule(const SpecConstantPart &definitions,
                                         const SpecConstantPart &uses) {
  WordBuilder b;
  b.header()
      .instruction(Opcode::OpCapability, spirv::Capability::Shader)
      .instruction(Opcode::OpCapability, spirv::Capability::Linkage)
      .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                   spirv::MemoryModel::GLSL450)
      .instruction(Opcode::OpTypeVoid, kSpecVoid)
      .instruction(Opcode::OpTypeInt, kSpecInt, 32u, 1u)
      .instruction(Opcode::OpTypeFunction, kSpecFn, kSpecVoid)
      .instruction(Opcode::OpTypeVector, kSpecVec4, kSpecInt, 4u)
      .instruction(Opcode::OpConstant, kSpecInt, kSpecOne, 1u)
      .instruction(Opcode::OpSpecConstant, kSpecInt, kSpecEight, 8u)
      .instruction(Opcode::OpSpecConstantOp, kSpecInt, kSpecSum, Opcode::OpIAdd, kSpecEight,
                   kSpecEight);
  uint32_t id = kSpecFirstFree;
  definitions(b, id);
  uint32_t function = id++;
  b.instruction(Opcode::OpFunction, kSpecVoid, function, spirv::FunctionControl::None, kSpecFn)
      .instruction(Opcode::OpLabel, id++);
  uses(b, id);
  b.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  return b.take();
}

// The array of `length` elements of `element`.
uint32_t specArrayType(WordBuilder &b, uint32_t &id, uint32_t element, uint32_t length) {
  uint32_t count = id++, array = id++;
  b.instruction(Opcode::OpConstant, kSpecInt, count, length)
      .instruction(Opcode::OpTypeArray, array, element, count);
  return array;
}

// A composite of the operation and `width - 1` ones; with `nested`, a composite of `width` of
// those. The outer one is extracted `uses` times.
std::vector<uint32_t> compositesOverOperation(uint32_t width, bool nested, uint32_t uses) {
  uint32_t outer = 0;
  auto definitions = [&](WordBuilder &b, uint32_t &id) {
    std::vector<uint32_t> constituents(width, kSpecOne);
    constituents[0] = kSpecSum;
    uint32_t array = specArrayType(b, id, kSpecInt, width);
    outer = id++;
    b.instruction(Opcode::OpSpecConstantComposite, array, outer, constituents);
    if (!nested) return;
    uint32_t inner = outer, arrays = specArrayType(b, id, array, width);
    outer = id++;
    b.instruction(Opcode::OpSpecConstantComposite, arrays, outer,
                  std::vector<uint32_t>(width, inner));
  };
  auto extracts = [&](WordBuilder &b, uint32_t &id) {
    std::vector<uint32_t> indices(nested ? 2 : 1, 0u);
    for (uint32_t u = 0; u < uses; ++u)
      b.instruction(Opcode::OpCompositeExtract, kSpecInt, id++, outer, indices);
  };
  return specConstantModule(definitions, extracts);
}

// `levels` operations (8 + 8 the first), each adding the one before to itself; the last is used
// once.
std::vector<uint32_t> doublingOperations(uint32_t levels) {
  uint32_t last = kSpecSum;
  auto definitions = [&](WordBuilder &b, uint32_t &id) {
    for (uint32_t level = 1; level < levels; ++level, last = id++)
      b.instruction(Opcode::OpSpecConstantOp, kSpecInt, id, Opcode::OpIAdd, last, last);
  };
  auto use = [&](WordBuilder &b, uint32_t &id) {
    b.instruction(Opcode::OpIAdd, kSpecInt, id++, last, kSpecOne);
  };
  return specConstantModule(definitions, use);
}

// The operation 8 + 8, added to 1 `uses` times.
std::vector<uint32_t> operationUses(uint32_t uses) {
  auto adds = [&](WordBuilder &b, uint32_t &id) {
    for (uint32_t u = 0; u < uses; ++u)
      b.instruction(Opcode::OpIAdd, kSpecInt, id++, kSpecSum, kSpecOne);
  };
  return specConstantModule([](WordBuilder &, uint32_t &) {}, adds);
}

// A shuffle of `literals` components out of two vectors of the specialization constant,
// extracted `uses` times.
std::vector<uint32_t> shuffleUses(uint32_t literals, uint32_t uses) {
  uint32_t shuffle = 0;
  auto definitions = [&](WordBuilder &b, uint32_t &id) {
    uint32_t vector = id++;
    shuffle = id++;
    std::vector<uint32_t> operands{vector, vector};
    for (uint32_t i = 0; i < literals; ++i) operands.push_back(i % 8);
    b.instruction(Opcode::OpSpecConstantComposite, kSpecVec4, vector, kSpecEight, kSpecEight,
                  kSpecEight, kSpecEight)
        .instruction(Opcode::OpSpecConstantOp, kSpecVec4, shuffle, Opcode::OpVectorShuffle,
                     operands);
  };
  auto extracts = [&](WordBuilder &b, uint32_t &id) {
    for (uint32_t u = 0; u < uses; ++u)
      b.instruction(Opcode::OpCompositeExtract, kSpecInt, id++, shuffle, 0u);
  };
  return specConstantModule(definitions, extracts);
}

// -- values leaving nested constructs --
// `depth` loops, or selections, nested in one another, whose innermost block defines `values`
// values; the block after the outermost uses each `uses` times. With `leaveAll`, the innermost
// block may also leave every loop at once for that block.
std::vector<uint32_t> valuesLeavingNest(bool loops, uint32_t depth, uint32_t values,
                                        uint32_t uses = 1, bool leaveAll = false) {
  constexpr uint32_t kVoid = 1, kBool = 2, kFn = 3, kInt = 4, kTrue = 5, kOne = 6, kLabels = 10;
  auto header = [](uint32_t i) { return kLabels + 3 * i; };
  auto merge = [](uint32_t i) { return kLabels + 3 * i + 1; };
  auto continueTarget = [](uint32_t i) { return kLabels + 3 * i + 2; };
  uint32_t body = header(depth), firstValue = body + 1, function = firstValue + values,
           entry = function + 1, id = entry + 1;
  WordBuilder b;
  b.header()
      .instruction(Opcode::OpCapability, spirv::Capability::Shader)
      .instruction(Opcode::OpCapability, spirv::Capability::Linkage)
      .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                   spirv::MemoryModel::GLSL450)
      .instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeBool, kBool)
      .instruction(Opcode::OpTypeFunction, kFn, kVoid)
      .instruction(Opcode::OpTypeInt, kInt, 32u, 1u)
      .instruction(Opcode::OpConstantTrue, kBool, kTrue)
      .instruction(Opcode::OpConstant, kInt, kOne, 1u)
      .instruction(Opcode::OpFunction, kVoid, function, spirv::FunctionControl::None, kFn)
      .instruction(Opcode::OpLabel, entry)
      .instruction(Opcode::OpBranch, header(0));
  for (uint32_t i = 0; i < depth; ++i) {
    uint32_t inner = i + 1 < depth ? header(i + 1) : body;
    b.instruction(Opcode::OpLabel, header(i));
    if (loops)
      b.instruction(Opcode::OpLoopMerge, merge(i), continueTarget(i), spirv::LoopControl::None)
          .instruction(Opcode::OpBranch, inner);
    else  // A switch with a default alone: the innermost block dominates every merge block.
      b.instruction(Opcode::OpSelectionMerge, merge(i), spirv::SelectionControl::None)
          .instruction(Opcode::OpSwitch, kOne, inner);
  }
  b.instruction(Opcode::OpLabel, body);
  for (uint32_t v = 0; v < values; ++v)
    b.instruction(Opcode::OpSNegate, kInt, firstValue + v, kOne);
  uint32_t innermostExit = loops ? continueTarget(depth - 1) : merge(depth - 1);
  if (leaveAll)
    b.instruction(Opcode::OpBranchConditional, kTrue, innermostExit, merge(0));
  else
    b.instruction(Opcode::OpBranch, innermostExit);
  for (uint32_t i = depth; i-- > 0;) {
    if (loops)
      b.instruction(Opcode::OpLabel, continueTarget(i))
          .instruction(Opcode::OpBranchConditional, kTrue, header(i), merge(i));
    b.instruction(Opcode::OpLabel, merge(i));
    if (i > 0) b.instruction(Opcode::OpBranch, loops ? continueTarget(i - 1) : merge(i - 1));
  }
  for (uint32_t v = 0; v < values; ++v)
    for (uint32_t u = 0; u < uses; ++u)
      b.instruction(Opcode::OpIAdd, kInt, id++, firstValue + v, kOne);
  b.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
  return b.take();
}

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
      // A composite over an operation is constructed whole at each use, and so is every
      // composite that holds it: each use of the outer one makes the square of the width.
      {"a composite of 100 composites over an operation",
       [] { return compositesOverOperation(100, true, 1); }, true, "", 11000},
      {"a composite of 3000 composites over an operation",
       [] { return compositesOverOperation(3000, true, 1); }, false,
       "OpSpecConstantComposite <id> 10 would make decoding derive more than 1060728 operations "
       "and values from a module of 6076 words"},
      {"150 extracts of a composite of 65532 over an operation",
       [] { return compositesOverOperation(65532, false, 150); }, true,
       "OpSpecConstantComposite <id> 10 would make decoding derive more than 1181258 operations "
       "and values from a module of 66341 words"},
      // An operation that names the one before twice doubles the expression at each level.
      {"10 levels of doubling", [] { return doublingOperations(10); }, false, "", 5200},
      {"255 levels of doubling", [] { return doublingOperations(255); }, true,
       "OpSpecConstantOp <id> 7 would make decoding derive more than 1051730 operations and "
       "values from a module of 1577 words"},
      // A use makes the operation, what it encloses and the references it names; with the user
      // and its constant, 8 lines a use.
      {"4000 uses of an operation", [] { return operationUses(4000); }, true, "", 32100},
      // Literals are decoded at the first use and shared: a budget that counted them at every
      // use would refuse this.
      {"17 uses of a shuffle of 65527 literals", [] { return shuffleUses(65527, 17); }, false, "",
       130},
      // -- rows: values leaving nested constructs --
      // Each level passes every value on, as a result and a spirv.Merge operand: 400 values
      // 1023 levels deep stay within the budget, 600 do not. About 11 lines a level.
      {"400 values leaving 1023 nested loops", [] { return valuesLeavingNest(true, 1023, 400); },
       true, "", 14000},
      {"600 values leaving 1023 nested loops", [] { return valuesLeavingNest(true, 1023, 600); },
       true,
       "OpLoopMerge would make decoding derive more than 1096290 operations and values from a "
       "module of 23857 words"},
      {"600 values leaving 1023 nested loops, plain",
       [] { return valuesLeavingNest(true, 1023, 600); }, false, "", 9700},
      {"400 values leaving 1023 nested selections",
       [] { return valuesLeavingNest(false, 1023, 400); }, true, "", 12000},
      {"600 values leaving 1023 nested selections",
       [] { return valuesLeavingNest(false, 1023, 600); }, true,
       "OpSelectionMerge would make decoding derive more than 1084014 operations and values "
       "from a module of 17719 words"},
      {"600 values leaving 1023 nested selections, plain",
       [] { return valuesLeavingNest(false, 1023, 600); }, false, "", 7600},
      // With a way out of every loop at once, each level also passes on where it was left, and
      // the selectors of the levels inside it with the rest of their regions' results.
      {"100 values leaving 300 nested loops at once or level by level",
       [] { return valuesLeavingNest(true, 300, 100, 1, true); }, true, "", 5300},
      {"100 values leaving 1023 nested loops at once or level by level",
       [] { return valuesLeavingNest(true, 1023, 100, 1, true); }, true,
       "OpLoopMerge would make decoding derive more than 1087294 operations and values from a "
       "module of 19359 words"},
      // Its uses move to a result three times at most, not once a level.
      {"a value used 100000 times after 1023 nested loops",
       [] { return valuesLeavingNest(true, 1023, 1, 100000); }, true, "", 213000},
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
