// Variables, access chains, loads and stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder_harness.h"

namespace vesk::test {
namespace {

using spirv::Opcode;
using spirv::StorageClass;

// Masks with and without alignment, the three pointer chains, variables with and without an
// initializer, decorations after the grammar attributes, and the location of the OpLine in force.
TEST(Memory, FunctionBody) {
  // The chains differ in their first index: %8 steps into the struct with 0, then 1, while %11 and
  // the operand of %10 are element numbers that come before other indices. A chain without indices
  // keeps the type of its base. The line takes effect at the load %16 and stays in force for the
  // three stores, so the two loads before it have no location.
  EXPECT_EQ(
      decodeFile("memory_access").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.6, [Shader, Addresses], []>}
  block0:
    spirv.GlobalVariable {type = ptr<struct<(array<2 x i32>, i32)>, Private>, sym_name = "spirv_var_16"}
    spirv.Func {sym_name = "main", function_type = fn<(), ()>, function_control = None}
      block1:
        %0: ptr<i32, Function> = spirv.Variable {storage_class = Function, relaxed_precision}
        %1: i32 = spirv.Constant {value = 1: i32}
        %2: ptr<i32, Function> = spirv.Variable %1 {storage_class = Function}
        %3: ptr<struct<(array<2 x i32>, i32)>, Private> = spirv.AddressOf {variable = @"spirv_var_16"}
        %4: ptr<struct<(array<2 x i32>, i32)>, Private> = spirv.AccessChain %3
        %5: ptr<struct<(array<2 x i32>, i32)>, Private> = spirv.AddressOf {variable = @"spirv_var_16"}
        %6: i32 = spirv.Constant {value = 0: i32}
        %7: i32 = spirv.Constant {value = 1: i32}
        %8: ptr<i32, Private> = spirv.AccessChain %5, %6, %7 {no_contraction}
        %9: i32 = spirv.Constant {value = 1: i32}
        %10: ptr<i32, Private> = spirv.PtrAccessChain %8, %9
        %11: i32 = spirv.Constant {value = 1: i32}
        %12: i32 = spirv.Constant {value = 0: i32}
        %13: ptr<i32, Private> = spirv.InBoundsPtrAccessChain %8, %11, %12
        %14: i32 = spirv.Load %8
        %15: i32 = spirv.Load %10 {memory_access = Volatile}
        %16: i32 = spirv.Load %13 {memory_access = Volatile|Aligned, alignment = 16: i32} at "memory.comp":12:5
        spirv.Store %0, %14 at "memory.comp":12:5
        spirv.Store %0, %15 {memory_access = Aligned, alignment = 4: i32} at "memory.comp":12:5
        spirv.Store %2, %16 {memory_access = Nontemporal} at "memory.comp":12:5
        spirv.Return
)");
}

// Ids of the hand-made modules.
constexpr uint32_t kUint = 1;
constexpr uint32_t kOne = 2;
constexpr uint32_t kPointer = 3;
// Declared at module scope, so it prints as spirv.GlobalVariable and is reached in a function
// through a new spirv.AddressOf for each use.
constexpr uint32_t kCell = 4;
constexpr uint32_t kResult = 20;
// Must stay undefined in the modules below, whose expected messages spell out 99.
constexpr uint32_t kNothing = 99;

// Returns with the entry block open, so that instructions can be added; the caller ends it with
// endFunction.
WordBuilder &prelude(WordBuilder &b) {
  functionTypes(b.header())
      .instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpConstant, kUint, kOne, 1u)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kUint)
      .instruction(Opcode::OpVariable, kPointer, kCell, StorageClass::Private);
  return beginFunction(b);
}

// What the decoders take as it comes: instructions cut short, a mask whose alignment is missing,
// a variable of another storage class with two initializer words, and a mask no enumerant names.
TEST(Memory, ShortAndOddInstructions) {
  WordBuilder b;
  // Both loads define kResult, and the store after them takes the later one, %2. The mask 0x2 has
  // no alignment word and yields Aligned alone; 0x40000000 has no name and prints as the number
  // 1073741824. Being inside a function, the last variable becomes spirv.Variable despite its
  // Private class, with one operand for each of the two initializer words.
  prelude(b)
      .instruction(Opcode::OpStore)
      .instruction(Opcode::OpLoad, kUint, kResult)
      .instruction(Opcode::OpLoad, kUint, kResult, kCell, 0x2u)
      .instruction(Opcode::OpStore, kCell, kResult, 0x40000000u)
      .instruction(Opcode::OpPtrAccessChain, kPointer, 21u, kCell)
      .instruction(Opcode::OpVariable, kPointer, 22u, StorageClass::Private, kOne, kOne);
  endFunction(b);
  EXPECT_EQ(decode(b.words()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_4"}
    spirv.Func {sym_name = "spirv_fn_902", function_type = fn<(), ()>, function_control = None}
      block1:
        spirv.Store
        %0: i32 = spirv.Load
        %1: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
        %2: i32 = spirv.Load %1 {memory_access = Aligned}
        %3: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
        spirv.Store %3, %2 {memory_access = 1073741824}
        %4: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
        %5: ptr<i32, Private> = spirv.PtrAccessChain %4
        %6: i32 = spirv.Constant {value = 1: i32}
        %7: i32 = spirv.Constant {value = 1: i32}
        %8: ptr<i32, Private> = spirv.Variable %6, %7 {storage_class = Private}
        spirv.Return
)");
}

// A load's words are type, result, pointer, mask and alignment, so a surplus word is reported
// after 4 without an alignment and after 5 with one. Mask 0xA is 0x8 and 0x2 together: the
// alignment 4 is taken and the scope remains. A store has no type or result, so its count after
// the alignment is 4.
const InstructionRefusal kRefusals[] = {
    {"a load of no words",
     Opcode::OpLoad,
     {},
     "expected result type <id> while deserializing ::vesk::spirv::LoadOp"},
    {"a load whose type is no type", Opcode::OpLoad, {kNothing}, "unknown type result <id> : 99"},
    {"a load of its type alone",
     Opcode::OpLoad,
     {kUint},
     "expected result <id> while deserializing ::vesk::spirv::LoadOp"},
    {"a load of nothing", Opcode::OpLoad, {kUint, kResult, kNothing}, "unknown result <id> : 99"},
    {"a word after a mask without alignment",
     Opcode::OpLoad,
     {kUint, kResult, kCell, 0x1, 4},
     excess("LoadOp", 4)},
    {"a word after the alignment",
     Opcode::OpLoad,
     {kUint, kResult, kCell, 0x2, 4, 4},
     excess("LoadOp", 5)},
    {"a load's scope is not read",
     Opcode::OpLoad,
     {kUint, kResult, kCell, 0x8, kOne},
     excess("LoadOp", 4)},
    {"nor after an alignment",
     Opcode::OpLoad,
     {kUint, kResult, kCell, 0xA, 4, kOne},
     excess("LoadOp", 5)},
    {"a store of nothing", Opcode::OpStore, {kCell, kNothing}, "unknown result <id> : 99"},
    {"a word after a store's alignment",
     Opcode::OpStore,
     {kCell, kOne, 0x2, 4, 4},
     excess("StoreOp", 4)},
    {"an index that names nothing",
     Opcode::OpAccessChain,
     {kPointer, kResult, kCell, kOne, kOne, kNothing},
     "unknown result <id> : 99"},
    {"an element that names nothing",
     Opcode::OpInBoundsPtrAccessChain,
     {kPointer, kResult, kCell, kNothing},
     "unknown result <id> : 99"},
    {"an initializer that names nothing",
     Opcode::OpVariable,
     {kPointer, kResult, 7 /*Function*/, kNothing},
     "unknown result <id> : 99"},
};

// Read with the test above, these mark the limit for short loads: the type and the result id are
// required, the pointer after them is not.
TEST(Memory, Refusals) { expectRefusals(prelude, kRefusals); }

// Ids are module-wide, but a value lives in the function that defines it.
TEST(Memory, ValueOfAnotherFunction) {
  WordBuilder b;
  // Closes the first function after the load, so kResult is a known id whose value belongs to
  // function 902.
  endFunction(prelude(b).instruction(Opcode::OpLoad, kUint, kResult, kCell));
  // The second function needs new ids for itself and its label but can share the function type.
  // Its store may use kCell, a module-scope variable; kResult is the operand that gets refused.
  b.instruction(Opcode::OpFunction, kVoidType, 904u, 0u, kVoidFunctionType)
      .instruction(Opcode::OpLabel, 905u)
      .instruction(Opcode::OpStore, kCell, kResult);
  // The message differs from "unknown result <id>" because the id is defined, just in another
  // function.
  EXPECT_EQ(decode(endFunction(b).words()).diagnostics,
            std::vector<std::string>{
                "result <id> 20 is used outside the function or graph that defines it"});
}

}  // namespace
}  // namespace vesk::test
