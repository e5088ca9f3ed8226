// Composite construction, extraction and insertion, and vector shuffles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder_harness.h"

namespace vesk::test {
namespace {

using spirv::Opcode;

// Literal lists in word order (an undefined component is -1), decorations after them.
TEST(Composites, FunctionBody) {
  // Constituents are ids and become operands, while indices and components are literal words and
  // stay attributes, so no spirv.Constant precedes an extraction. A shuffle counts components
  // across both vectors: with two lanes in each, 0 and 1 pick from the first and 2 and 3 from the
  // second, so [1, 0, 3, -1] leaves the fourth lane undefined.
  EXPECT_EQ(
      decodeFile("composites_shuffles").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.6, [Shader], []>}
  block0:
    spirv.Func {sym_name = "spirv_fn_12", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: f32 = spirv.Constant {value = 1: f32}
        %1: f32 = spirv.Constant {value = 2: f32}
        %2: vector<2xf32> = spirv.CompositeConstruct %0, %1 {relaxed_precision}
        %3: matrix<2 x vector<2xf32>> = spirv.CompositeConstruct %2, %2
        %4: f32 = spirv.CompositeExtract %2 {indices = [0: i32]}
        %5: f32 = spirv.CompositeExtract %3 {indices = [1: i32, 0: i32], relaxed_precision}
        %6: matrix<2 x vector<2xf32>> = spirv.CompositeInsert %4, %3 {indices = [0: i32, 1: i32]}
        %7: vector<4xf32> = spirv.VectorShuffle %2, %2 {components = [1: i32, 0: i32, 3: i32, -1: i32], relaxed_precision}
        spirv.Return
)");
}

// Ids of the hand-made modules.
constexpr uint32_t kUint = 1;
constexpr uint32_t kOne = 2;
constexpr uint32_t kVector = 3;
constexpr uint32_t kResult = 20;
// No instruction may define this id. The refusal messages below spell out 99, so a new value here
// has to be repeated in them.
constexpr uint32_t kNothing = 99;

// Leaves the function open: what a test appends lands in the entry block, and endFunction has to
// follow before the words are decoded.
WordBuilder &prelude(WordBuilder &b) {
  functionTypes(b.header())
      .instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpConstant, kUint, kOne, 1u)
      .instruction(Opcode::OpTypeVector, kVector, kUint, 4u);
  return beginFunction(b);
}

// No index words make no "indices" at all, no constituents no operands; continuation
// instructions add their constituents to the one construction.
TEST(Composites, ShortAndContinuedInstructions) {
  WordBuilder b;
  // Id 20 has no constituents, yet it names a value that the extraction and the shuffle can read.
  // Id 23 starts with 21, gains 21 and kOne from the first continuation and 21 from the second,
  // which gives %1, %1, %3, %1.
  prelude(b)
      .instruction(Opcode::OpCompositeConstruct, kVector, kResult)
      .instruction(Opcode::OpCompositeExtract, kUint, 21u, kResult)
      .instruction(Opcode::OpVectorShuffle, kVector, 22u, kResult, kResult)
      .instruction(Opcode::OpCompositeConstruct, kVector, 23u, 21u)
      .instruction(Opcode::OpCompositeConstructContinuedINTEL, 21u, kOne)
      .instruction(Opcode::OpCompositeConstructContinuedINTEL, 21u);
  endFunction(b);
  // The prelude declares kOne, but its spirv.Constant appears where it is first used, as %3 ahead
  // of the construction; that is why id 23 prints as %4.
  EXPECT_EQ(decode(b.words()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.Func {sym_name = "spirv_fn_902", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: vector<4xi32> = spirv.CompositeConstruct
        %1: i32 = spirv.CompositeExtract %0
        %2: vector<4xi32> = spirv.VectorShuffle %0, %0
        %3: i32 = spirv.Constant {value = 1: i32}
        %4: vector<4xi32> = spirv.CompositeConstruct %1, %1, %3, %1
        spirv.Return
)");
}

// Each fails at the first <id> that names no value, after the earlier ones were resolved.
const InstructionRefusal kRefusals[] = {
    {"a constituent",
     Opcode::OpCompositeConstruct,
     {kVector, kResult, kOne, kNothing, kOne},
     "unknown result <id> : 99"},
    {"the composite extracted from",
     Opcode::OpCompositeExtract,
     {kUint, kResult, kNothing, 0},
     "unknown result <id> : 99"},
    {"the composite inserted into",
     Opcode::OpCompositeInsert,
     {kVector, kResult, kOne, kNothing, 0},
     "unknown result <id> : 99"},
    {"the second vector shuffled",
     Opcode::OpVectorShuffle,
     {kVector, kResult, kOne, kNothing, 0},
     "unknown result <id> : 99"},
    {"the type",
     Opcode::OpVectorShuffle,
     {kNothing, kResult, kOne, kOne, 0},
     "unknown type result <id> : 99"},
};

// Each case is decoded in a module of its own, so kResult can be defined again in every one of
// them.
TEST(Composites, Refusals) { expectRefusals(prelude, kRefusals); }

}  // namespace
}  // namespace vesk::test
