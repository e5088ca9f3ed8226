// The TOSA instructions with attributes: what the sweep over the decoder table does not show.
// Words come from the word builder, since an assembler may not know the set.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "decoder_harness.h"

namespace vesk::test {
namespace {

using spirv::Decoration;
using spirv::Opcode;

// Ids of the module around the instructions.
constexpr uint32_t kSet = 1;
// Several of these numbers are also spelled out in expected text: 22, 25 and 43 end the symbol
// names, and 12, 20, 22 and 99 close refusal messages. Renumbering a constant means changing those
// strings too.
constexpr uint32_t kUint = 2;
constexpr uint32_t kUlong = 3;
constexpr uint32_t kBool = 4;
constexpr uint32_t kFloat = 5;
constexpr uint32_t kZero = 6;
constexpr uint32_t kOne = 7;
constexpr uint32_t kTwo = 8;
constexpr uint32_t kFour = 9;
constexpr uint32_t kSeven = 10;  // names no enumerant
constexpr uint32_t kWide = 11;   // 64 bits: 5 in the high word, 1 in the low one
constexpr uint32_t kTrue = 12;
constexpr uint32_t kFalse = 13;
constexpr uint32_t kHalf = 14;
constexpr uint32_t kPair = 15;
constexpr uint32_t kPadding = 16;  // an array constant [1, 2]
constexpr uint32_t kShapeType = 17;
// An array constant holding the single value 4. With rank kOne it makes the tensor type
// one-dimensional with four elements, which is why kPerms lists four constituents.
constexpr uint32_t kShape = 18;
constexpr uint32_t kTensor = 19;  // tensor_arm<4xi32>
constexpr uint32_t kPerms = 20;   // a tensor constant [0, 1, 2, 4]
constexpr uint32_t kZeros = 21;   // the null tensor
constexpr uint32_t kSpec = 22;    // a specialization constant
constexpr uint32_t kVoid = 23;
constexpr uint32_t kSignature = 24;
constexpr uint32_t kFunction = 25;
constexpr uint32_t kInput = 26;
constexpr uint32_t kWeight = 27;
constexpr uint32_t kEntry = 28;
// Has a type and a value but is no constant, so it serves as an id that exists and still cannot
// give an attribute.
constexpr uint32_t kUndef = 29;
// Decorated in the declarations, before any instruction has this id. The ids around it, 30 and 32
// to 40, are left free for the results that the tests number themselves.
constexpr uint32_t kDecorated = 31;
constexpr uint32_t kGraphType = 41;
constexpr uint32_t kGraphConstant = 42;
constexpr uint32_t kGraph = 43;
constexpr uint32_t kGraphInput = 44;
// No instruction defines this id, so looking it up must fail whether it stands for an attribute or
// for an operand.
constexpr uint32_t kNothing = 99;

// The types and constants that every case shares, a graph type and a graph constant.
WordBuilder &declarations(WordBuilder &b) {
  // Each id is defined before another declaration uses it: the array [4] comes before the tensor
  // type it shapes, and the tensor type before its constants, the function type and the graph
  // type. The decoration comes first because the SPIR-V layout puts annotations ahead of types.
  // The graph type's literal 1 counts its inputs, so the first tensor is the input and the second
  // the output.
  return b.header()
      .instruction(Opcode::OpExtInstImport, kSet, "TOSA.001000.1")
      .instruction(Opcode::OpDecorate, kDecorated, Decoration::RelaxedPrecision)
      .instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpTypeInt, kUlong, 64u, 0u)
      .instruction(Opcode::OpTypeBool, kBool)
      .instruction(Opcode::OpTypeFloat, kFloat, 32u)
      .instruction(Opcode::OpConstant, kUint, kZero, 0u)
      .instruction(Opcode::OpConstant, kUint, kOne, 1u)
      .instruction(Opcode::OpConstant, kUint, kTwo, 2u)
      .instruction(Opcode::OpConstant, kUint, kFour, 4u)
      .instruction(Opcode::OpConstant, kUint, kSeven, 7u)
      .instruction(Opcode::OpConstant, kUlong, kWide, 1u, 5u)
      .instruction(Opcode::OpConstantTrue, kBool, kTrue)
      .instruction(Opcode::OpConstantFalse, kBool, kFalse)
      .instruction(Opcode::OpConstant, kFloat, kHalf, 0x3F000000u)
      .instruction(Opcode::OpTypeArray, kPair, kUint, kTwo)
      .instruction(Opcode::OpConstantComposite, kPair, kPadding, kOne, kTwo)
      .instruction(Opcode::OpTypeArray, kShapeType, kUint, kOne)
      .instruction(Opcode::OpConstantComposite, kShapeType, kShape, kFour)
      .instruction(Opcode::OpTypeTensorARM, kTensor, kUint, kOne, kShape)
      .instruction(Opcode::OpConstantComposite, kTensor, kPerms, kZero, kOne, kTwo, kFour)
      .instruction(Opcode::OpConstantNull, kTensor, kZeros)
      .instruction(Opcode::OpSpecConstant, kUint, kSpec, 3u)
      .instruction(Opcode::OpUndef, kUint, kUndef)
      .instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeFunction, kSignature, kVoid, kTensor, kTensor)
      .instruction(Opcode::OpTypeGraphARM, kGraphType, 1u, kTensor, kTensor)
      .instruction(Opcode::OpGraphConstantARM, kTensor, kGraphConstant, 5u);
}

// The declarations, then a function of two tensor parameters whose block is open.
WordBuilder &prelude(WordBuilder &b) {
  // The two parameters become %0 and %1 in the printed block. Callers append their instructions
  // and then call endFunction, which has to come before the words are decoded.
  return declarations(b)
      .instruction(Opcode::OpFunction, kVoid, kFunction, 0u, kSignature)
      .instruction(Opcode::OpFunctionParameter, kTensor, kInput)
      .instruction(Opcode::OpFunctionParameter, kTensor, kWeight)
      .instruction(Opcode::OpLabel, kEntry);
}

// Instruction `number` of the set, of a tensor result.
WordBuilder &tosa(WordBuilder &b, uint32_t number, uint32_t result,
                  std::initializer_list<uint32_t> operands) {
  // The result type and result id come before the operands, and the decoder's "of N processed"
  // messages count both. An instruction given three operands here is therefore reported as having
  // 5.
  return b.instruction(Opcode::OpExtInst, kTensor, result, kSet, number,
                       std::vector<uint32_t>(operands));
}

// Constant items attach the constant's attribute as stored (integers of their width, booleans,
// floats, arrays, a tensor's dense elements, the null tensor as a splat) and make no operation;
// the TOSA enumerations name no value, so every enum attribute prints as its number, a 64-bit
// constant giving its low word; decorations follow the grammar attributes; a short instruction
// makes its operation with what it has.
TEST(Tosa, AttributesFromConstants) {
  WordBuilder b;
  prelude(b);
  // Both attributes come first, then the tensor: kZero gives axis 0 with its i32 type, while
  // kSeven goes through an enumeration and prints as a bare 7.
  tosa(b, 0, 30, {kZero, kSeven, kInput});
  // kWide is read as an enumeration here, so only its low word 1 remains. kZero appears in an
  // operand position, so it becomes a spirv.Constant (%3) ahead of the operation instead of an
  // attribute. The decorated result id adds relaxed_precision at the end.
  tosa(b, 2, kDecorated,
       {kPadding, kPerms, kPerms, kWide, kTrue, kInput, kWeight, kInput, kZero, kWeight});
  // The last two operands are the same id, yet each use makes its own constant, %5 and %6. This
  // shifts the numbers of all later values in the expected text.
  tosa(b, 65, 32, {kTrue, kTwo, kFalse, kFalse, kTrue, kInput, kWeight, kWeight, kZero, kZero});
  // The same constant as the convolution's acc_type, but an axis keeps the full width: 5 * 2^32 +
  // 1 = 21474836481.
  tosa(b, 53, 33, {kWide, kInput});
  // The minimum and maximum need not be of the same kind: the float bits 0x3F000000 give 0.5, and
  // the null tensor gives a splat of 0.
  tosa(b, 10, 34, {kHalf, kZeros, kOne, kInput});
  // The operand is the convolution's result id, so it prints as %4, whereas the tensor constant
  // becomes the perms attribute.
  tosa(b, 60, 35, {kPerms, kDecorated});
  tosa(b, 63, 36, {kOne, kInput, kWeight, kWeight, kWeight});
  // Takes a variable number of tensors after the axis. Ids 30 and 35 are the results of ArgMax and
  // Transpose, printed as %2 and %10.
  tosa(b, 54, 37, {kZero, kInput, 30, 35});
  tosa(b, 1, 38, {kPadding, kPadding, kPadding, kSeven, kInput, kZero, kZero});
  // Stops after the five attributes, so the operation is made with no operands. Its result id 39
  // carries no decoration, hence no relaxed_precision this time.
  tosa(b, 2, 39, {kPadding, kPerms, kPerms, kOne, kTrue});
  // With neither axis nor tensors, the operation prints as its bare name, without an attribute
  // dictionary.
  tosa(b, 54, 40, {});
  EXPECT_EQ(decode(endFunction(b).take()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.SpecConstant {sym_name = "spirv_spec_const_22", default_value = 3: i32}
    spirv.Func {sym_name = "spirv_fn_25", function_type = fn<(tensor_arm<4xi32>, tensor_arm<4xi32>), ()>, function_control = None}
      block1(%0: tensor_arm<4xi32>, %1: tensor_arm<4xi32>):
        %2: tensor_arm<4xi32> = spirv.Tosa.ArgMax %0 {axis = 0: i32, nan_mode = 7}
        %3: i32 = spirv.Constant {value = 0: i32}
        %4: tensor_arm<4xi32> = spirv.Tosa.Conv2D %0, %1, %0, %3, %1 {pad = [1: i32, 2: i32], stride = dense<[0: i32, 1: i32, 2: i32, 4: i32]> : tensor_arm<4xi32>, dilation = dense<[0: i32, 1: i32, 2: i32, 4: i32]> : tensor_arm<4xi32>, acc_type = 1, local_bound = true, relaxed_precision}
        %5: i32 = spirv.Constant {value = 0: i32}
        %6: i32 = spirv.Constant {value = 0: i32}
        %7: tensor_arm<4xi32> = spirv.Tosa.Rescale %0, %1, %1, %5, %6 {scale32 = true, rounding_mode = 2, per_channel = false, input_unsigned = false, output_unsigned = true}
        %8: tensor_arm<4xi32> = spirv.Tosa.ReduceSum %0 {axis = 21474836481: i64}
        %9: tensor_arm<4xi32> = spirv.Tosa.Clamp %0 {min_val = 0.5: f32, max_val = dense<splat 0: i32> : tensor_arm<4xi32>, nan_mode = 1}
        %10: tensor_arm<4xi32> = spirv.Tosa.Transpose %4 {perms = dense<[0: i32, 1: i32, 2: i32, 4: i32]> : tensor_arm<4xi32>}
        %11: tensor_arm<4xi32> = spirv.Tosa.Resize %0, %1, %1, %1 {mode = 1}
        %12: tensor_arm<4xi32> = spirv.Tosa.Concat %0, %2, %10 {axis = 0: i32}
        %13: i32 = spirv.Constant {value = 0: i32}
        %14: i32 = spirv.Constant {value = 0: i32}
        %15: tensor_arm<4xi32> = spirv.Tosa.AvgPool2D %0, %13, %14 {kernel = [1: i32, 2: i32], stride = [1: i32, 2: i32], pad = [1: i32, 2: i32], acc_type = 7}
        %16: tensor_arm<4xi32> = spirv.Tosa.Conv2D {pad = [1: i32, 2: i32], stride = dense<[0: i32, 1: i32, 2: i32, 4: i32]> : tensor_arm<4xi32>, dilation = dense<[0: i32, 1: i32, 2: i32, 4: i32]> : tensor_arm<4xi32>, acc_type = 1, local_bound = true}
        %17: tensor_arm<4xi32> = spirv.Tosa.Concat
        spirv.Return
)");
}

// In a graph, the usual home of these instructions: graph inputs and graph constants are
// operands, but a graph constant is no normal constant and gives no attribute.
TEST(Tosa, InAGraph) {
  // Builds the same graph each time and changes only the id given as the axis, so the accepted and
  // the refused module differ in one word.
  auto graph = [](uint32_t axis) {
    WordBuilder b;
    declarations(b)
        .instruction(Opcode::OpGraphARM, kGraphType, kGraph)
        .instruction(Opcode::OpGraphInputARM, kTensor, kGraphInput, kZero);
    // The graph constant is used as a tensor, which brings a spirv.ARM.GraphConstant into the
    // graph body as %1. The graph is closed by its own end instruction, so endFunction is not used
    // here.
    tosa(b, 54, 45, {axis, kGraphInput, kGraphConstant})
        .instruction(Opcode::OpGraphSetOutputARM, 45u, kZero)
        .instruction(Opcode::OpGraphEndARM);
    return decode(b.words());
  };
  EXPECT_EQ(graph(kOne).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.SpecConstant {sym_name = "spirv_spec_const_22", default_value = 3: i32}
    spirv.ARM.Graph {sym_name = "spirv_graph_43", function_type = graph<(tensor_arm<4xi32>), (tensor_arm<4xi32>)>}
      block1(%0: tensor_arm<4xi32>):
        %1: tensor_arm<4xi32> = spirv.ARM.GraphConstant {graph_constant_id = 5: i32}
        %2: tensor_arm<4xi32> = spirv.Tosa.Concat %0, %1 {axis = 1: i32}
        spirv.ARM.GraphOutputs %2
)");
  // The message joins the attribute name and the position without a space: "axis3 of 5" is
  // attribute axis, item 3 of 5, counting the result type, the result id and the axis itself.
  EXPECT_EQ(
      graph(kGraphConstant).diagnostics,
      std::vector<std::string>{"could not fetch constant attribute for axis3 of 5 processed"});
}

// Must stay an aggregate. Brace initialization of a namespace-scope table then extends the
// lifetime of the arrays behind the operand lists to that of the table; a constructor taking the
// list would leave them dangling.
struct Refusal {
  const char *what;
  uint32_t number;
  std::initializer_list<uint32_t> operands;
  std::string message;
};

// Enum attributes are refused with the offending id at the end; other attributes are refused with
// their name and position. For local_bound, the fourth of nine operands, that gives 2 + 4 = 6 of 9
// + 2 = 11. In the row with two undefined ids, 99 and 98, decoding stops at the first. The
// overlong rescale has eleven operands, so 13 items, of which 12 are consumed.
const Refusal kRefusals[] = {
    {"an accumulator type from a specialization constant",
     2,
     {kPadding, kPerms, kPerms, kSpec, kTrue, kInput, kWeight, kInput, kZero, kWeight},
     "expected an integer constant <id> for acc_type while deserializing "
     "::vesk::spirv::TosaConv2DOp, got 22"},
    {"a NaN mode that names nothing",
     7,
     {kPadding, kPadding, kPadding, kNothing, kInput},
     "expected an integer constant <id> for nan_mode while deserializing "
     "::vesk::spirv::TosaMaxPool2DOp, got 99"},
    {"a rounding mode from a boolean constant",
     65,
     {kTrue, kTrue, kFalse, kFalse, kTrue, kInput, kWeight, kWeight, kZero, kZero},
     "expected an integer constant <id> for rounding_mode while deserializing "
     "::vesk::spirv::TosaRescaleOp, got 12"},
    {"a resize mode from a tensor constant",
     63,
     {kPerms, kInput, kWeight, kWeight, kWeight},
     "expected an integer constant <id> for mode while deserializing "
     "::vesk::spirv::TosaResizeOp, got 20"},
    {"an axis from a specialization constant",
     48,
     {kSpec, kInput},
     "could not fetch constant attribute for axis3 of 4 processed"},
    {"a local bound from an undef",
     9,
     {kPadding, kPadding, kOne, kUndef, kInput, kWeight, kInput, kZero, kWeight},
     "could not fetch constant attribute for local_bound6 of 11 processed"},
    {"per_channel from a parameter",
     65,
     {kTrue, kOne, kInput, kFalse, kTrue, kInput, kWeight, kWeight, kZero, kZero},
     "could not fetch constant attribute for per_channel5 of 12 processed"},
    {"only the first bad item is reported",
     10,
     {kNothing, kHalf, kOne, 98u},
     "could not fetch constant attribute for min_val3 of 6 processed"},
    {"an operand of a concatenation that names nothing",
     54,
     {kZero, kInput, kNothing, kInput},
     "unknown result <id> : 99"},
    {"one word more than a whole rescale",
     65,
     {kTrue, kOne, kFalse, kFalse, kTrue, kInput, kWeight, kWeight, kZero, kZero, kZero},
     "found more operands than expected when deserializing ::vesk::spirv::TosaRescaleOp, only "
     "12 of 13 processed"},
};

TEST(Tosa, Refusals) {
  for (const auto &refusal : kRefusals) {
    SCOPED_TRACE(refusal.what);
    // A fresh builder for each row, so result id 30 can be used again and no refused instruction
    // carries over to the next module.
    WordBuilder b;
    tosa(prelude(b), refusal.number, 30, refusal.operands);
    // Comparing the whole list also proves that nothing else was reported after the first refusal.
    EXPECT_EQ(decode(endFunction(b).take()).diagnostics, std::vector<std::string>{refusal.message});
  }
}

}  // namespace
}  // namespace vesk::test
