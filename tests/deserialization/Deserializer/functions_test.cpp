/*
 * Checks how functions, their parameters and their labels are decoded from SPIR-V words. Accepted
 * modules are compared with the printed IR, and broken ones with the single diagnostic they must
 * give. Small helpers append the types, an opened function or its closing to a WordBuilder, and
 * they only append, so the order of the calls is the order of the instructions. The entries of a
 * table use them to go wrong at a chosen point, and one test decodes each entry from a fresh
 * builder. A last test covers the symbol a function gets when its name is already taken.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::test {
namespace {

using spirv::Decoration;
using spirv::FunctionControl;
using spirv::LinkageType;
using spirv::Opcode;

// The expected text fixes several rules at once: a function without a name is called spirv_fn_ and
// its id, functions keep the order of the module rather than of their ids (2, 7, 6, 20), and an
// imported one prints no block. Block and value numbers run on across functions, so adding a block
// or a parameter to one function renumbers those printed after it.
TEST(Functions, SymbolsParametersDeclarationsAndBlockOrder) {
  EXPECT_EQ(
      decodeFile("functions_symbols", /*structurize=*/false).ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader, Linkage], []>}
  block0:
    spirv.Func {sym_name = "named", function_type = fn<(), ()>, function_control = Inline|Pure}
      block1:
        spirv.Branch -> block2
      block2:
        spirv.Branch -> block3
      block3:
        spirv.Return
    spirv.Func {sym_name = "spirv_fn_2", function_type = fn<(si32, si32), (si32)>, function_control = None, arg_attrs = [{}, {spirv.decoration = Restrict}]}
      block4(%0: si32, %1: si32):
    spirv.Func {sym_name = "spirv_fn_7", function_type = fn<(si32, si32), (si32)>, function_control = DontInline, linkage_attributes = linkage<"shared", Export>, arg_attrs = [{spirv.decoration = Aliased}, {spirv.decoration = RelaxedPrecision}]}
      block5(%2: si32, %3: si32):
        %4: si32 = spirv.IAdd %2, %3
        spirv.ReturnValue %4
    spirv.Func {sym_name = "spirv_fn_6", function_type = fn<(si32), ()>, function_control = None, linkage_attributes = linkage<"outside", Import>}
    spirv.Func {sym_name = "spirv_fn_20", function_type = fn<(), ()>, function_control = None}
      block6:
        spirv.Return
)");
}

// One module that must be refused. The test writes the header before it calls the body, so a body
// appends instructions only.
struct Refusal {
  // Shown through SCOPED_TRACE, so that a failure inside the shared loop tells which entry it
  // belongs to.
  const char *what;
  std::function<void(WordBuilder &)> body;
  // Compared as a whole with the only diagnostic, including the ids and types printed in it.
  std::string message;
};

// Ids of the refusals: types, a constant, functions, labels, parameters.
constexpr uint32_t kVoid = 1;
// Signed, as types() declares it with signedness 1, which is why messages print it as si32.
// Several of these ids also appear as plain numbers in the expected messages, such as 7, 20, 21
// and 30, so renumbering one means changing its messages too.
constexpr uint32_t kInt = 2;
constexpr uint32_t kBool = 3;
constexpr uint32_t kFnVoid = 4;
constexpr uint32_t kFnTakingInt = 5;
// Takes nothing and returns an int. The entries pair it with a void or bool result type to get a
// mismatch.
constexpr uint32_t kFnReturningInt = 6;
constexpr uint32_t kOne = 7;
constexpr uint32_t kFunction = 10;
// A second function needs an id of its own unless the duplicate is what the entry tests.
constexpr uint32_t kOtherFunction = 11;
constexpr uint32_t kEntry = 20;
constexpr uint32_t kLabel = 21;
constexpr uint32_t kOtherEntry = 22;
// Serves as the target of the decorations and as the result id of the parameter, which is what
// ties the two together.
constexpr uint32_t kParameter = 30;
constexpr uint32_t kUndefined = 99;

// Declares ids 1 to 7, each after the ids it refers to. An entry calls it once, directly or
// through withParameter, and writes any decorations before it.
WordBuilder &types(WordBuilder &b) {
  return b.instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeInt, kInt, 32u, 1u)
      .instruction(Opcode::OpTypeBool, kBool)
      .instruction(Opcode::OpTypeFunction, kFnVoid, kVoid)
      .instruction(Opcode::OpTypeFunction, kFnTakingInt, kVoid, kInt)
      .instruction(Opcode::OpTypeFunction, kFnReturningInt, kInt)
      .instruction(Opcode::OpConstant, kInt, kOne, 1u);
}

// A void function without parameters, opened at its entry label.
WordBuilder &begin(WordBuilder &b, uint32_t function = kFunction, uint32_t entry = kEntry) {
  // The function is left open, so the caller decides whether it is closed, continued or cut off.
  // Passing an id already in use is how some entries make their duplicates.
  return b.instruction(Opcode::OpFunction, kVoid, function, FunctionControl::None, kFnVoid)
      .instruction(Opcode::OpLabel, entry);
}

// Terminates the current block as well as the function, so it fits only where a block is still
// open.
WordBuilder &end(WordBuilder &b) {
  return b.instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd);
}

// A function taking one int, up to its parameter, whose decorations come first.
WordBuilder &withParameter(WordBuilder &b, std::vector<Decoration> decorations) {
  // The decorations name an id that is not defined yet; they have to be known by the time the
  // parameter is read, since that is where they are judged.
  for (Decoration decoration : decorations)
    b.instruction(Opcode::OpDecorate, kParameter, decoration);
  // Stops after the parameter, with neither label nor OpFunctionEnd. The decoration entries still
  // expect a message about the decoration, so the refusal has to come before the end of the module
  // is noticed.
  return types(b)
      .instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnTakingInt)
      .instruction(Opcode::OpFunctionParameter, kInt, kParameter);
}

// Nested helper calls read from the inside out: end(begin(types(b))) writes the types, then
// OpFunction and its label, then OpReturn and OpFunctionEnd. Entries do not depend on each other,
// so they can be added or moved freely.
const Refusal kRefusals[] = {
    {"no function inside a function",
     [](WordBuilder &b) { begin(begin(types(b)), kOtherFunction, kLabel); },
     "found function inside function"},
    {"OpFunction has four operands",
     [](WordBuilder &b) {
       // Result type, id and control mask make three operands; the function type is the one left
       // out.
       types(b).instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None);
     },
     "OpFunction must have 4 parameters"},
    {"its result type is defined",
     [](WordBuilder &b) {
       // Id 99 is declared nowhere, while the function type is valid, so only the result type can
       // be at fault.
       types(b).instruction(Opcode::OpFunction, kUndefined, kFunction, FunctionControl::None,
                            kFnVoid);
     },
     "undefined result type from <id> 99"},
    {"a function id is defined once",
     [](WordBuilder &b) { begin(end(begin(types(b))), kFunction, kLabel); },
     "duplicate function definition/declaration"},
    {"its control mask has only known bits",
     [](WordBuilder &b) {
       // The mask is given in hexadecimal but reported in decimal: 0x80 is 128.
       types(b).instruction(Opcode::OpFunction, kVoid, kFunction, 0x80u, kFnVoid);
     },
     "unknown Function Control: 128"},
    {"its type is a function type",
     [](WordBuilder &b) {
       // Id 2 is defined, but as an integer, so this differs from an id that is unknown.
       types(b).instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kInt);
     },
     "unknown function type from <id> 2"},
    {"a void function returns nothing",
     [](WordBuilder &b) {
       // A void result type stands for no result at all, hence "none" in the message, while the
       // function type promises one si32.
       types(b).instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None,
                            kFnReturningInt);
     },
     "mismatch in function type fn<(), (si32)> and return type none specified"},
    {"a function returns its result type",
     [](WordBuilder &b) {
       // Both sides have one result here, so it is the types that are compared: bool, printed as
       // i1, against si32.
       types(b).instruction(Opcode::OpFunction, kBool, kFunction, FunctionControl::None,
                            kFnReturningInt);
     },
     "mismatch in function type fn<(), (si32)> and return type i1 specified"},
    {"each input has its parameter",
     [](WordBuilder &b) {
       // The label stands where the parameter is due. The message counts arguments from 0.
       types(b)
           .instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnTakingInt)
           .instruction(Opcode::OpLabel, kEntry);
     },
     "missing OpFunctionParameter instruction for argument 0"},
    {"the module ends before the parameter",
     [](WordBuilder &b) {
       // Here no instruction follows at all, which gives another message than a wrong instruction
       // in the parameter's place.
       types(b).instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None,
                            kFnTakingInt);
     },
     "expected OpFunctionParameter instruction"},
    {"a parameter has a type and an id",
     [](WordBuilder &b) {
       // The single operand is the type, so the result id is missing.
       types(b)
           .instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnTakingInt)
           .instruction(Opcode::OpFunctionParameter, kInt);
     },
     "expected result type and result <id> for OpFunctionParameter"},
    {"a parameter has its input's type",
     [](WordBuilder &b) {
       // The type exists but is i1, where the function type asks for si32 at that position.
       types(b)
           .instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnTakingInt)
           .instruction(Opcode::OpFunctionParameter, kBool, kParameter);
     },
     "mismatch in argument type between function type definition fn<(si32), ()> and argument "
     "type definition i1 at argument 0"},
    {"a parameter type that is no type prints as null",
     [](WordBuilder &b) {
       // Unlike an undefined result type of OpFunction, this one is not reported by its id: it
       // goes through the same comparison as a wrong type and prints as a null type.
       types(b)
           .instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnTakingInt)
           .instruction(Opcode::OpFunctionParameter, kUndefined, kParameter);
     },
     "mismatch in argument type between function type definition fn<(si32), ()> and argument "
     "type definition <<null type>> at argument 0"},
    {"a parameter id is new",
     [](WordBuilder &b) {
       // Id 7 already belongs to the constant that types() declares.
       types(b)
           .instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnTakingInt)
           .instruction(Opcode::OpFunctionParameter, kInt, kOne);
     },
     "duplicate definition of result <id> 7"},
    {"one aliasing decoration per parameter",
     [](WordBuilder &b) {
       // Restrict alone would be accepted; the second decoration brings the refusal.
       withParameter(b, {Decoration::Restrict, Decoration::Aliased});
     },
     "more than one Aliased/Restrict decorations for function argument with result <id> 30"},
    {"no relaxed precision after aliasing",
     [](WordBuilder &b) {
       // The order matters: a relaxed precision that comes second has a message of its own.
       withParameter(b, {Decoration::RestrictPointer, Decoration::RelaxedPrecision});
     },
     "already found a decoration for function argument with result <id> 30"},
    {"no aliasing after relaxed precision",
     [](WordBuilder &b) {
       // With the order turned round, the aliasing decoration comes second and gives the same text
       // as two aliasing decorations do.
       withParameter(b, {Decoration::RelaxedPrecision, Decoration::AliasedPointer});
     },
     "more than one Aliased/Restrict decorations for function argument with result <id> 30"},
    {"other parameter decorations are not supported",
     [](WordBuilder &b) { withParameter(b, {Decoration::NonWritable}); },
     "unimplemented decoration support for function argument with result <id> 30"},
    {"a body starts with a label",
     [](WordBuilder &b) {
       // The function type has no inputs, so a label is due right after OpFunction.
       types(b)
           .instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnVoid)
           .instruction(Opcode::OpReturn);
     },
     "a basic block must start with OpLabel"},
    {"the first label has only its id",
     [](WordBuilder &b) {
       // The second operand is a surplus word, whatever id it holds.
       types(b)
           .instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnVoid)
           .instruction(Opcode::OpLabel, kEntry, kLabel);
     },
     "OpLabel should only have result <id>"},
    {"a later label has only its id",
     [](WordBuilder &b) {
       // The entry label is well formed here, so the check has to hold for labels reached further
       // on in the body too.
       begin(types(b))
           .instruction(Opcode::OpBranch, kLabel)
           .instruction(Opcode::OpLabel, kLabel, kOne);
     },
     "OpLabel should only have result <id>"},
    {"the module ends inside a body", [](WordBuilder &b) { begin(types(b)); },
     "expected OpFunctionEnd instruction"},
    {"OpFunctionEnd has no operands",
     [](WordBuilder &b) {
       // The block is terminated first, which leaves the extra operand as the only thing wrong.
       begin(types(b)).instruction(Opcode::OpReturn).instruction(Opcode::OpFunctionEnd, kOne);
     },
     "unexpected operands for OpFunctionEnd"},
    {"a label belongs in a function",
     [](WordBuilder &b) { types(b).instruction(Opcode::OpLabel, kEntry); },
     "OpLabel must appear inside a function"},
    {"an imported function has no body",
     [](WordBuilder &b) {
       // The decoration targets id 10, the id that begin() uses by default.
       b.instruction(Opcode::OpDecorate, kFunction, Decoration::LinkageAttributes, "outside",
                     LinkageType::Import);
       // The label that begin() writes is what gives the function a body.
       begin(types(b));
     },
     "a function with Import linkage cannot have a body"},
    {"an imported function's parameters go with its body",
     [](WordBuilder &b) {
       // The imported function itself is valid, with a parameter and no label. The refusal comes
       // from the second function, which uses parameter 30 after the import has ended.
       b.instruction(Opcode::OpDecorate, kFunction, Decoration::LinkageAttributes, "outside",
                     LinkageType::Import);
       withParameter(b, {}).instruction(Opcode::OpFunctionEnd);
       // The types were already written by withParameter, so begin() gets the bare builder. Id 40
       // is new and kOne is defined, which leaves the parameter as the one unknown operand.
       begin(b, kOtherFunction).instruction(Opcode::OpIAdd, kInt, 40u, kParameter, kOne);
     },
     "unknown result <id>: 30"},
    {"a block has one label",
     [](WordBuilder &b) {
       // The first definition of label 21 is complete and terminated, so the repeat is refused for
       // its id alone.
       begin(types(b))
           .instruction(Opcode::OpBranch, kLabel)
           .instruction(Opcode::OpLabel, kLabel)
           .instruction(Opcode::OpReturn)
           .instruction(Opcode::OpLabel, kLabel);
     },
     "a second OpLabel for <id> 21"},
    {"the entry block has one label",
     [](WordBuilder &b) {
       // The same rule for the label that opens the body, which no branch has named.
       begin(types(b)).instruction(Opcode::OpReturn).instruction(Opcode::OpLabel, kEntry);
     },
     "a second OpLabel for <id> 20"},
    {"no branch to a label of another function",
     [](WordBuilder &b) {
       // The first function is valid: it owns labels 20 and 21, and end() terminates the block of
       // 21. The second has its own entry label 22, so 21 is all they share.
       end(begin(types(b))
               .instruction(Opcode::OpBranch, kLabel)
               .instruction(Opcode::OpLabel, kLabel));
       // Refused when the second function ends, as the labels of both are known by then.
       b.instruction(Opcode::OpFunction, kVoid, kOtherFunction, FunctionControl::None, kFnVoid)
           .instruction(Opcode::OpLabel, kOtherEntry)
           .instruction(Opcode::OpBranch, kLabel)
           .instruction(Opcode::OpFunctionEnd);
     },
     "label <id> 21 is used by more than one function or graph"},
    {"no entry label that another function has",
     [](WordBuilder &b) { end(begin(end(begin(types(b))), kOtherFunction, kEntry)); },
     "label <id> 20 is used by more than one function or graph"},
};

// Decodes every entry of the table on its own builder, so nothing carries over from one to the
// next.
TEST(Functions, Refusals) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    WordBuilder builder;
    builder.header();
    r.body(builder);
    Decoded decoded = decode(builder.words(), /*structurize=*/false);
    // A refused module yields no IR, not even the part read before the error.
    EXPECT_EQ(decoded.ir, "");
    // Comparing the whole list also rules out follow-up messages after the first.
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{r.message});
  }
}

}  // namespace
}  // namespace vesk::test

namespace vesk::test {
namespace {

// A function shares no symbol with a variable of its name, and calls made before the function
// name the symbol it gets.
TEST(Functions, TakeASymbolNoOtherEntityHolds) {
  // Numbered from 1 in order, which makes kCallee 7 and so explains spirv_fn_7 below. Inserting an
  // id before it changes the expected symbol. The local kEntry hides the one declared for the
  // refusals.
  enum : uint32_t {
    kVoidType = 1,
    kFnType,
    kIntType,
    kPtrType,
    kVariable,
    kCaller,
    kCallee,
    kEntry,
    kCall,
    kCalleeEntry
  };
  WordBuilder b;
  // The order is the point of this module: the variable comes before both functions and so takes
  // "twin" first, and the call is read before the function it names is defined.
  b.header()
      .instruction(Opcode::OpCapability, spirv::Capability::Shader)
      .instruction(Opcode::OpMemoryModel, spirv::AddressingModel::Logical,
                   spirv::MemoryModel::GLSL450)
      .instruction(Opcode::OpName, kVariable, "twin")
      .instruction(Opcode::OpName, kCallee, "twin")
      .instruction(Opcode::OpTypeVoid, kVoidType)
      .instruction(Opcode::OpTypeFunction, kFnType, kVoidType)
      .instruction(Opcode::OpTypeInt, kIntType, 32u, 0u)
      .instruction(Opcode::OpTypePointer, kPtrType, spirv::StorageClass::Private, kIntType)
      .instruction(Opcode::OpVariable, kPtrType, kVariable, spirv::StorageClass::Private)
      .instruction(Opcode::OpFunction, kVoidType, kCaller, FunctionControl::None, kFnType)
      .instruction(Opcode::OpLabel, kEntry)
      .instruction(Opcode::OpFunctionCall, kVoidType, kCall, kCallee)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd)
      .instruction(Opcode::OpFunction, kVoidType, kCallee, FunctionControl::None, kFnType)
      .instruction(Opcode::OpLabel, kCalleeEntry)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  Decoded decoded = decode(b.words(), /*structurize=*/false);
  EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{});
  EXPECT_NE(
      decoded.ir.find(R"(spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "twin"})"),
      std::string::npos);
  // The call and the definition must agree on the replacement name, or the call would refer to the
  // variable or to nothing.
  EXPECT_NE(decoded.ir.find(R"(spirv.FunctionCall {callee = @"spirv_fn_7"})"), std::string::npos);
  EXPECT_NE(decoded.ir.find(R"(spirv.Func {sym_name = "spirv_fn_7")"), std::string::npos);
}

}  // namespace
}  // namespace vesk::test
