// Function calls, memory copies and explicit generic casts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "decoder_harness.h"

namespace vesk::test {
namespace {

using spirv::Opcode;
using spirv::StorageClass;

// Calls to a function defined later and to a named one (at no location, whatever OpLine says),
// copies with both masks, and a cast that drops its storage class.
TEST(CallsAndCopies, FunctionBodies) {
  // Every use of a variable gets a fresh AddressOf, which is why each copy is preceded by two new
  // values. The void calls print no `%n`, so numbering starts at the constant. Only the first copy
  // carries a location. In the third copy the alignment 8 belongs to the target's mask, and the
  // source's mask follows it; in the last copy each mask has an alignment of its own, 16 for the
  // target and 4 for the source.
  EXPECT_EQ(
      decodeFile("calls_and_copies").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.6, [Shader, Kernel, GenericPointer], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_11"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_12"}
    spirv.Func {sym_name = "spirv_fn_13", function_type = fn<(), ()>, function_control = None}
      block1:
        spirv.FunctionCall {callee = @"spirv_fn_16"}
        %0: i32 = spirv.Constant {value = 3: i32}
        %1: i32 = spirv.FunctionCall %0 {callee = @"twice"}
        %2: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_11"}
        %3: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        spirv.CopyMemory %2, %3 at "calls.comp":7:3
        %4: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_11"}
        %5: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        spirv.CopyMemory %4, %5 {memory_access = Aligned, alignment = 4: i32}
        %6: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_11"}
        %7: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        spirv.CopyMemory %6, %7 {memory_access = Volatile|Aligned, alignment = 8: i32, source_memory_access = Nontemporal}
        %8: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_11"}
        %9: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        spirv.CopyMemory %8, %9 {memory_access = Volatile, source_memory_access = Nontemporal}
        %10: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_11"}
        %11: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_12"}
        spirv.CopyMemory %10, %11 {memory_access = Aligned, alignment = 16: i32, source_memory_access = Aligned, source_alignment = 4: i32}
        spirv.Return
    spirv.Func {sym_name = "twice", function_type = fn<(i32), (i32)>, function_control = None}
      block2(%12: i32):
        %13: ptr<i32, Function> = spirv.Variable {storage_class = Function}
        %14: ptr<i32, Generic> = spirv.PtrCastToGeneric %13
        %15: ptr<i32, Function> = spirv.GenericCastToPtrExplicit %14
        spirv.ReturnValue %12
    spirv.Func {sym_name = "spirv_fn_16", function_type = fn<(), ()>, function_control = None}
      block3:
        spirv.Return
)");
}

// Ids of the hand-made modules.
constexpr uint32_t kUint = 1;
// A constant of value 3. It serves as a call argument and as the scope operand behind a memory
// access mask.
constexpr uint32_t kThree = 2;
constexpr uint32_t kPointer = 3;
// A module-level variable without a name, so it prints as `spirv_var_4`, after its id.
constexpr uint32_t kCell = 4;
// The result id of the calls and casts under test; the prelude leaves it undefined.
constexpr uint32_t kResult = 20;
// No function in these modules has this id, so a call to it prints the name made from the number,
// `spirv_fn_30`.
constexpr uint32_t kCallee = 30;
// Nothing defines this id, so each lookup of it fails and the message shows which operand was
// being resolved.
constexpr uint32_t kNothing = 99;

// Declares what the bodies refer to and opens a function. The caller appends its instructions next
// and must then call endFunction() before decoding, since the function is left open here.
WordBuilder &prelude(WordBuilder &b) {
  functionTypes(b.header())
      .instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpConstant, kUint, kThree, 3u)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kUint)
      .instruction(Opcode::OpVariable, kPointer, kCell, StorageClass::Private);
  return beginFunction(b);
}

// What the decoders accept as it comes: a callee that is never defined, copies that stop after
// any word, and any storage class word in a cast.
TEST(CallsAndCopies, ShortAndOddInstructions) {
  WordBuilder b;
  // The copies stop after zero, one and three operands. In the last of them 0x2 is the Aligned
  // mask with no alignment word behind it, so `memory_access` prints without an `alignment`. The
  // cast takes 0xFFFF as its storage class and prints no trace of it. The call and the cast share
  // kResult, but a void call records no value, so the id stands for the cast alone.
  prelude(b)
      .instruction(Opcode::OpFunctionCall, kVoidType, kResult, kCallee)
      .instruction(Opcode::OpCopyMemory)
      .instruction(Opcode::OpCopyMemory, kCell)
      .instruction(Opcode::OpCopyMemory, kCell, kCell, 0x2u)
      .instruction(Opcode::OpGenericCastToPtrExplicit, kPointer, kResult, kCell, 0xFFFFu);
  endFunction(b);
  EXPECT_EQ(decode(b.words()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_4"}
    spirv.Func {sym_name = "spirv_fn_902", function_type = fn<(), ()>, function_control = None}
      block1:
        spirv.FunctionCall {callee = @"spirv_fn_30"}
        spirv.CopyMemory
        %0: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
        spirv.CopyMemory %0
        %1: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
        %2: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
        spirv.CopyMemory %1, %2 {memory_access = Aligned}
        %3: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
        %4: ptr<i32, Private> = spirv.GenericCastToPtrExplicit %3
        spirv.Return
)");
}

// One malformed body and the single diagnostic it must cause. `body` runs inside the function that
// prelude() opened, and `what` labels the case in a failure report.
struct Refusal {
  const char *what;
  std::function<void(WordBuilder &)> body;
  std::string message;
};

// Makes a body of one instruction. The capture is by value because `operands` is gone by the time
// the test runs the body.
auto one(Opcode opcode, std::vector<uint32_t> operands) {
  return [=](WordBuilder &b) { b.instruction(opcode, operands); };
}

// The mask appears in decimal in the message, so 0x28 is expected as 40 and 0x10000 as 65536.
std::string copyScope(uint32_t mask) {
  return "unsupported memory operands in OpCopyMemory: an <id> operand follows mask " +
         std::to_string(mask);
}

// Apart from the operand under test, the ids in a case are defined, so a lookup failure has one
// cause. The counts in the messages leave out the instruction's first word: the copy with 0x2, 4,
// 0x2, 4, 0 has seven operands, of which two pointers, two masks and two alignments are processed,
// giving "6 of 7". With masks of 1 there are no alignments to take, hence "4 of 5". In 0x28, 0x30
// and 0xA a second bit is set beside the one that calls for a scope, so the decoder has to test
// bits rather than compare whole masks.
const Refusal kRefusals[] = {
    {"a call needs a type, a result and a function", one(Opcode::OpFunctionCall, {kUint, kResult}),
     "OpFunctionCall must have at least 3 operands"},
    {"a call's type must be a type", one(Opcode::OpFunctionCall, {kNothing, kResult, kCallee}),
     "undefined result type from <id> 99"},
    {"a call's argument must be a value",
     one(Opcode::OpFunctionCall, {kUint, kResult, kCallee, kThree, kNothing}),
     "unknown <id> 99 used by OpFunctionCall"},
    {"a void call records no value",
     [](WordBuilder &b) {
       // The call itself is accepted; the addition after it is what fails, as it looks up 20 and
       // finds no value there.
       b.instruction(Opcode::OpFunctionCall, kVoidType, kResult, kCallee)
           .instruction(Opcode::OpIAdd, kUint, 21u, kResult, kResult);
     },
     "unknown result <id>: 20"},
    {"a copy's target must be a value", one(Opcode::OpCopyMemory, {kNothing, kCell}),
     "unknown result <id> : 99"},
    {"a copy's source must be a value", one(Opcode::OpCopyMemory, {kCell, kNothing}),
     "unknown result <id> : 99"},
    {"a word after both masks and alignments",
     one(Opcode::OpCopyMemory, {kCell, kCell, 0x2, 4, 0x2, 4, 0}),
     "found more operands than expected when deserializing spirv::CopyMemoryOp, only 6 of 7 "
     "processed"},
    {"a word after two masks without alignment", one(Opcode::OpCopyMemory, {kCell, kCell, 1, 1, 0}),
     "found more operands than expected when deserializing spirv::CopyMemoryOp, only 4 of 5 "
     "processed"},
    // The scope would otherwise be read as the source mask.
    {"a target mask that makes the pointer available",
     one(Opcode::OpCopyMemory, {kCell, kCell, 0x28, kThree}), copyScope(0x28)},
    {"a source mask that makes the pointer visible",
     one(Opcode::OpCopyMemory, {kCell, kCell, 0x0, 0x30, kThree}), copyScope(0x30)},
    {"an available pointer even when its scope is missing",
     one(Opcode::OpCopyMemory, {kCell, kCell, 0xA, 4}), copyScope(0xA)},
    {"a mask with an alias scope", one(Opcode::OpCopyMemory, {kCell, kCell, 0x10000, kThree}),
     copyScope(0x10000)},
    {"a cast of three words", one(Opcode::OpGenericCastToPtrExplicit, {kPointer, kResult, kCell}),
     "expected 4 words in GenericCastToPtrExplicitOp but got : 3"},
    {"a cast of five words",
     one(Opcode::OpGenericCastToPtrExplicit, {kPointer, kResult, kCell, 6, 6}),
     "expected 4 words in GenericCastToPtrExplicitOp but got : 5"},
    {"a cast's type must be a type",
     one(Opcode::OpGenericCastToPtrExplicit, {kNothing, kResult, kCell, 6}),
     "unknown type result <id> : 99"},
    {"a cast's pointer must be a value",
     one(Opcode::OpGenericCastToPtrExplicit, {kPointer, kResult, kNothing, 6}),
     "unknown result <id> : 99"},
};

TEST(CallsAndCopies, Refusals) {
  for (const auto &refusal : kRefusals) {
    // Names the table row in any failure, since all rows share the same expectation below.
    SCOPED_TRACE(refusal.what);
    WordBuilder b;
    refusal.body(prelude(b));
    // Comparing the whole vector also checks that one fault gives exactly one diagnostic, with no
    // follow-up errors from the rest of the module.
    EXPECT_EQ(decode(endFunction(b).words()).diagnostics,
              std::vector<std::string>{refusal.message});
  }
}

}  // namespace
}  // namespace vesk::test
