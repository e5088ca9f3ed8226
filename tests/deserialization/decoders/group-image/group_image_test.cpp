// Group, non-uniform group and image instructions: what the sweep over the decoder table does not
// show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder_harness.h"

namespace vesk::test {
namespace {

using spirv::Opcode;
using spirv::StorageClass;

// Scopes from constants, group operations from literals, a cluster size and a rotation's cluster
// as operands, the quad swap's direction, and image operands with the operands they announce
// after the fixed ones; decorations come after the grammar attributes.
TEST(GroupImage, FunctionBody) {
  // Scopes are folded into attributes and leave no operation behind, while a constant used as an
  // operand is materialized at each use: the 4 appears as %14 for the cluster size and again as
  // %18 for the rotation. Image operands follow the order of the mask, so Bias|ConstOffset in %31
  // takes %3 as the bias and %29 as the offset. The text is compared whole, so one more operation
  // early in the function renumbers every value after it.
  EXPECT_EQ(
      decodeFile("group_image").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.6, [Shader, Groups, GroupNonUniformArithmetic, GroupNonUniformClustered, GroupNonUniformBallot, GroupNonUniformShuffle, GroupNonUniformQuad, GroupNonUniformRotateKHR, GroupUniformArithmeticKHR, StorageImageReadWithoutFormat], []>}
  block0:
    spirv.GlobalVariable {type = ptr<sampled_image<image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NeedSampler, Unknown>>, UniformConstant>, sym_name = "spirv_var_29"}
    spirv.GlobalVariable {type = ptr<image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NoSampler, Unknown>, UniformConstant>, sym_name = "spirv_var_30"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_31"}
    spirv.GlobalVariable {type = ptr<f32, Private>, sym_name = "spirv_var_32"}
    spirv.GlobalVariable {type = ptr<i1, Private>, sym_name = "spirv_var_33"}
    spirv.GlobalVariable {type = ptr<vector<2xf32>, Private>, sym_name = "spirv_var_34"}
    spirv.GlobalVariable {type = ptr<vector<3xf32>, Private>, sym_name = "spirv_var_35"}
    spirv.GlobalVariable {type = ptr<vector<2xsi32>, Private>, sym_name = "spirv_var_36"}
    spirv.Func {sym_name = "spirv_fn_37", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_31"}
        %1: i32 = spirv.Load %0
        %2: ptr<f32, Private> = spirv.AddressOf {variable = @"spirv_var_32"}
        %3: f32 = spirv.Load %2
        %4: ptr<i1, Private> = spirv.AddressOf {variable = @"spirv_var_33"}
        %5: i1 = spirv.Load %4
        %6: f32 = spirv.GroupFAdd %3 {execution_scope = Workgroup, group_operation = Reduce, relaxed_precision}
        %7: i32 = spirv.GroupBroadcast %1, %1 {execution_scope = Workgroup}
        %8: i32 = spirv.KHR.GroupIMul %1 {execution_scope = Workgroup, group_operation = InclusiveScan}
        %9: i1 = spirv.GroupNonUniformElect {execution_scope = Subgroup}
        %10: vector<4xi32> = spirv.GroupNonUniformBallot %5 {execution_scope = Subgroup}
        %11: i32 = spirv.GroupNonUniformBallotBitCount %10 {execution_scope = Subgroup, group_operation = Reduce}
        %12: i32 = spirv.GroupNonUniformBroadcast %1, %1 {execution_scope = Subgroup}
        %13: f32 = spirv.GroupNonUniformShuffleXor %3, %1 {execution_scope = Subgroup}
        %14: i32 = spirv.Constant {value = 4: i32}
        %15: i32 = spirv.GroupNonUniformIAdd %1, %14 {execution_scope = Subgroup, group_operation = ClusteredReduce}
        %16: i32 = spirv.GroupNonUniformBitwiseAnd %1 {execution_scope = Subgroup, group_operation = ExclusiveScan}
        %17: f32 = spirv.GroupNonUniformQuadSwap %3 {execution_scope = Subgroup, direction = Diagonal}
        %18: i32 = spirv.Constant {value = 4: i32}
        %19: i32 = spirv.KHR.GroupNonUniformRotate %1, %1, %18 {execution_scope = Subgroup}
        %20: ptr<sampled_image<image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NeedSampler, Unknown>>, UniformConstant> = spirv.AddressOf {variable = @"spirv_var_29"}
        %21: sampled_image<image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NeedSampler, Unknown>> = spirv.Load %20
        %22: ptr<image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NoSampler, Unknown>, UniformConstant> = spirv.AddressOf {variable = @"spirv_var_30"}
        %23: image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NoSampler, Unknown> = spirv.Load %22
        %24: ptr<vector<2xf32>, Private> = spirv.AddressOf {variable = @"spirv_var_34"}
        %25: vector<2xf32> = spirv.Load %24
        %26: ptr<vector<3xf32>, Private> = spirv.AddressOf {variable = @"spirv_var_35"}
        %27: vector<3xf32> = spirv.Load %26
        %28: ptr<vector<2xsi32>, Private> = spirv.AddressOf {variable = @"spirv_var_36"}
        %29: vector<2xsi32> = spirv.Load %28
        %30: vector<4xf32> = spirv.ImageSampleImplicitLod %21, %25
        %31: vector<4xf32> = spirv.ImageSampleImplicitLod %21, %25, %3, %29 {image_operands = Bias|ConstOffset}
        %32: vector<4xf32> = spirv.ImageSampleExplicitLod %21, %25, %3 {image_operands = Lod}
        %33: f32 = spirv.ImageSampleProjDrefImplicitLod %21, %27, %3
        %34: vector<4xf32> = spirv.ImageDrefGather %21, %25, %3, %29 {image_operands = ConstOffset}
        %35: image<f32, 2D, NoDepth, NonArrayed, SingleSampled, NeedSampler, Unknown> = spirv.Image %21
        %36: vector<4xf32> = spirv.ImageFetch %35, %29, %1 {image_operands = Lod, relaxed_precision}
        %37: vector<4xf32> = spirv.ImageRead %23, %29 {image_operands = None}
        spirv.ImageWrite %23, %29, %37, %1 {image_operands = Sample}
        spirv.Return
)");
}

// Ids of the hand-made modules.
constexpr uint32_t kUint = 1;
// The id is 2 and the value 3. Attributes show the value, whereas refusal messages quote the id.
constexpr uint32_t kSubgroup = 2;  // 3, also a direction beyond the named ones
constexpr uint32_t kUshort = 3;
// The top bit is set so that the way of widening shows: zero extension gives 65535, sign extension
// would give 4294967295.
constexpr uint32_t kAllOnes16 = 4;  // a 16-bit constant of 0xFFFF
// Has the same value as kSubgroup, so a refusal can only come from its being a specialization
// constant, not from the number.
constexpr uint32_t kSpecScope = 5;  // a specialization constant
constexpr uint32_t kPointer = 6;
// A variable resolves as an operand but is no integer constant. The refusal cases use it wherever
// an operand has to resolve, whatever its type.
constexpr uint32_t kCell = 7;
// Defined by the load in OddInstructions and not by the prelude, so the refusal cases cannot use
// it as a valid operand.
constexpr uint32_t kValue = 19;
constexpr uint32_t kResult = 20;
// No instruction may define this id; the messages that end in 99 depend on it.
constexpr uint32_t kNothing = 99;

// Writes everything up to an open function and returns the same builder. The caller appends its
// instructions and must then call endFunction before the words form a complete module.
WordBuilder &prelude(WordBuilder &b) {
  // The header has to come first, and each id is defined before the instruction that uses it:
  // integer types before their constants, the pointer type before the variable. The variable is
  // written before the function opens, which makes it a global, printed as spirv_var_7.
  functionTypes(b.header())
      .instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpConstant, kUint, kSubgroup, 3u)
      .instruction(Opcode::OpTypeInt, kUshort, 16u, 0u)
      .instruction(Opcode::OpConstant, kUshort, kAllOnes16, 0xFFFFu)
      .instruction(Opcode::OpSpecConstant, kUint, kSpecScope, 3u)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kUint)
      .instruction(Opcode::OpVariable, kPointer, kCell, StorageClass::Private);
  return beginFunction(b);
}

// What the decoders take as it comes: a narrow scope zero-extended, enum values no enumerant
// names, any number of operands after a reduction's value or a rotation's delta, instructions cut
// short, and image operands whatever the mask announces.
TEST(GroupImage, OddInstructions) {
  WordBuilder b;
  // The sum has three values after the literal 1000 and keeps all three as operands; the rotation
  // likewise keeps five. The quad swap reads kSubgroup twice, first as its scope and then as its
  // direction, which prints as 3. GroupIAdd ends after its scope and so gets no group_operation,
  // and the fetch's mask announces operands that never follow. The write has no words at all and
  // still makes an operation.
  prelude(b)
      .instruction(Opcode::OpLoad, kUint, kValue, kCell)
      .instruction(Opcode::OpGroupNonUniformIAdd, kUint, 20u, kAllOnes16, 1000u, kValue, kValue,
                   kValue)
      .instruction(Opcode::OpGroupNonUniformQuadSwap, kUint, 21u, kSubgroup, kValue, kSubgroup)
      .instruction(Opcode::OpGroupNonUniformRotateKHR, kUint, 22u, kSubgroup, kValue, kValue,
                   kValue, kValue, kValue)
      .instruction(Opcode::OpGroupIAdd, kUint, 23u, kSubgroup)
      .instruction(Opcode::OpImageSampleExplicitLod, kUint, 24u, kValue, kValue)
      .instruction(Opcode::OpImageFetch, kUint, 25u, kValue, kValue, 0x80000000u)
      .instruction(Opcode::OpImageWrite);
  // The specialization constant is printed although nothing uses it, while the ordinary constants
  // appear only through the attributes they were folded into. The single load feeds every operand,
  // hence the repeated %1. The module declares no capability or memory model, which leaves the two
  // lists empty.
  EXPECT_EQ(decode(endFunction(b).words()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.SpecConstant {sym_name = "spirv_spec_const_5", default_value = 3: i32}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_7"}
    spirv.Func {sym_name = "spirv_fn_902", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_7"}
        %1: i32 = spirv.Load %0
        %2: i32 = spirv.GroupNonUniformIAdd %1, %1, %1 {execution_scope = 65535, group_operation = 1000}
        %3: i32 = spirv.GroupNonUniformQuadSwap %1 {execution_scope = Subgroup, direction = 3}
        %4: i32 = spirv.KHR.GroupNonUniformRotate %1, %1, %1, %1, %1 {execution_scope = Subgroup}
        %5: i32 = spirv.GroupIAdd {execution_scope = Subgroup}
        %6: i32 = spirv.ImageSampleExplicitLod %1, %1
        %7: i32 = spirv.ImageFetch %1, %1 {image_operands = 2147483648}
        spirv.ImageWrite
        spirv.Return
)");
}

// The words exclude the opcode. Two cases fix the order of checks by holding two faults at once:
// GroupFAdd has a bad scope and an unknown value, and the message quotes 5 rather than 99; the
// quad swap has an unknown value and one word too many, and the unknown value is what gets
// reported. ImageWrite has no result, so its words start directly with the image.
const InstructionRefusal kRefusals[] = {
    {"a scope that is a specialization constant",
     Opcode::OpGroupNonUniformElect,
     {kUint, kResult, kSpecScope},
     "expected an integer constant <id> for execution_scope while deserializing "
     "::vesk::spirv::GroupNonUniformElectOp, got 5"},
    {"is reported before the operands",
     Opcode::OpGroupFAdd,
     {kUint, kResult, kSpecScope, 0, kNothing},
     "expected an integer constant <id> for execution_scope while deserializing "
     "::vesk::spirv::GroupFAddOp, got 5"},
    {"a direction that names nothing",
     Opcode::OpGroupNonUniformQuadSwap,
     {kUint, kResult, kSubgroup, kCell, kNothing},
     "expected an integer constant <id> for direction while deserializing "
     "::vesk::spirv::GroupNonUniformQuadSwapOp, got 99"},
    {"a quad swap's value is resolved before its length is checked",
     Opcode::OpGroupNonUniformQuadSwap,
     {kUint, kResult, kSubgroup, kNothing, kSubgroup, kSubgroup},
     "unknown result <id> : 99"},
    {"an image operand that names nothing",
     Opcode::OpImageSampleImplicitLod,
     {kUint, kResult, kCell, kCell, 0x2 /*Lod*/, kNothing},
     "unknown result <id> : 99"},
    {"a texel that names nothing",
     Opcode::OpImageWrite,
     {kCell, kCell, kNothing},
     "unknown result <id> : 99"},
};

// Passes no closing step, unlike the template's refusals, which hand over one that returns the
// builder unchanged because no function is open there.
TEST(GroupImage, Refusals) { expectRefusals(prelude, kRefusals); }

// The neighbours of the decoded instructions that nothing decodes.
TEST(GroupImage, NeighboursWithoutADecoder) {
  WordBuilder b;
  // The module is complete before the harness takes it, so the ids of the prelude are there for
  // the words dispatched below. One harness serves the whole loop, which also shows that a refusal
  // does not spoil the next dispatch.
  DecoderHarness harness(endFunction(prelude(b)).take());
  // An opcode that gains a decoder has to leave this list, or the test fails.
  for (Opcode opcode :
       {Opcode::OpImageSampleDrefImplicitLod, Opcode::OpImageGather,
        Opcode::OpGroupNonUniformInverseBallot, Opcode::OpGroupNonUniformBallotBitExtract,
        Opcode::OpGroupNonUniformQuadBroadcast, Opcode::OpGroupBitwiseAndKHR,
        Opcode::OpGroupBitwiseOrKHR, Opcode::OpGroupBitwiseXorKHR, Opcode::OpGroupLogicalAndKHR,
        Opcode::OpGroupLogicalOrKHR, Opcode::OpGroupLogicalXorKHR}) {
    // The same words do for every opcode, since the expected message depends on the opcode alone.
    EXPECT_FALSE(harness.dispatch(opcode, {kUint, kResult, kSubgroup, 0, kCell}));
    // The name already includes its Op prefix, as in "unhandled deserialization of OpImageGather".
    // An opcode without a name gets a different message, which the dispatcher's test covers with
    // 65534.
    EXPECT_EQ(harness.message(),
              "unhandled deserialization of " + spirv::stringifyOpcode(opcode).str());
  }
}

}  // namespace
}  // namespace vesk::test
