/*
 * Checks how decoding ties entry points and execution modes to functions, by comparing the printed
 * module or the diagnostics with expected text. One module comes from a test file; the others are
 * built word by word, with the instructions under test placed ahead of the types, variable and
 * functions they refer to, so their ids are forward references. The accepted modules show names
 * and interfaces carried through to the output, including a function renamed by later entry
 * points. The refused ones each hold a fault that must give one diagnostic and no output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::test {
namespace {

using spirv::ExecutionMode;
using spirv::ExecutionModel;
using spirv::Opcode;
using spirv::StorageClass;

// Entry points and execution modes print after the functions, and a call made before `main` is
// defined still uses its entry point name. Among the LocalSizeHintId operands a specialization
// constant stays a reference, `@"x"`, while an ordinary constant is replaced by its value, 4.
// Literal operands print as signed 32-bit numbers, as the -1 shows.
TEST(EntryPoints, ShaderInterface) {
  EXPECT_EQ(
      decodeFile("entrypoints_shader").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.4, [Shader], []>}
  block0:
    spirv.SpecConstant {sym_name = "x", default_value = 8: i32}
    spirv.GlobalVariable {type = ptr<i32, Input>, sym_name = "spirv_var_1"}
    spirv.GlobalVariable {type = ptr<i32, Output>, sym_name = "spirv_var_2"}
    spirv.Func {sym_name = "spirv_fn_18", function_type = fn<(), ()>, function_control = None}
      block1:
        spirv.FunctionCall {callee = @"main"}
        spirv.Return
    spirv.Func {sym_name = "main", function_type = fn<(), ()>, function_control = None}
      block2:
        spirv.Return
    spirv.Func {sym_name = "shade", function_type = fn<(), ()>, function_control = None}
      block3:
        spirv.Return
    spirv.Func {sym_name = "abc", function_type = fn<(), ()>, function_control = None}
      block4:
        spirv.Return
    spirv.EntryPoint {execution_model = GLCompute, fn = @"main", interface = [@"spirv_var_1", @"spirv_var_2"]}
    spirv.EntryPoint {execution_model = Fragment, fn = @"shade", interface = []}
    spirv.EntryPoint {execution_model = Vertex, fn = @"abc", interface = [@"spirv_var_2"]}
    spirv.ExecutionMode {fn = @"main", execution_mode = LocalSize, values = [8: i32, 4: i32, 1: i32]}
    spirv.ExecutionModeId {fn = @"main", execution_mode = LocalSizeHintId, values = [@"x", 4: i32, @"x"]}
    spirv.ExecutionMode {fn = @"shade", execution_mode = OriginUpperLeft, values = []}
    spirv.ExecutionMode {fn = @"abc", execution_mode = Invocations, values = [-1: i32]}
)");
}

// Ids of the hand-built modules: types, a constant, a private variable and two functions.
constexpr uint32_t kVoid = 1;
constexpr uint32_t kUint = 2;
constexpr uint32_t kSignature = 3;
// Id 4 also happens to hold the value 4; messages about it quote the id.
constexpr uint32_t kConstant = 4;
constexpr uint32_t kPointer = 5;
// The one id here that an entry point's interface accepts; it prints as `spirv_var_6` unless a
// case names it.
constexpr uint32_t kVariable = 6;
constexpr uint32_t kFunction = 7;
// A second function, needed where two functions compete for one name. Left unnamed it prints as
// `spirv_fn_8`.
constexpr uint32_t kOther = 8;

// Appends a function that does nothing but return. Its label takes `id + 10`, so 7 and 8 use up 17
// and 18; a case that defines ids of its own must avoid those as well as 1 to 8.
WordBuilder &function(WordBuilder &b, uint32_t id) {
  return b.instruction(Opcode::OpFunction, kVoid, id, 0u, kSignature)
      .instruction(Opcode::OpLabel, id + 10)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
}

// `instructions` come first, as a module states them; the definitions follow.
std::vector<uint32_t> module(const std::function<void(WordBuilder &)> &instructions) {
  // The order matters to the cases: whatever `instructions` writes cannot rely on an id defined
  // below having been seen yet. A case that needs a type earlier has to declare its own.
  WordBuilder b;
  b.header();
  instructions(b);
  b.instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpTypeFunction, kSignature, kVoid)
      .instruction(Opcode::OpConstant, kUint, kConstant, 4u)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kUint)
      .instruction(Opcode::OpVariable, kPointer, kVariable, StorageClass::Private);
  function(b, kFunction);
  function(b, kOther);
  return b.take();
}

// A rename reaches what named the function before it: an execution mode placed ahead of its entry
// point, and an entry point whose name a second one replaces.
TEST(EntryPoints, RenameReachesEarlierReferences) {
  // Both names have the `spirv_fn_` form that unnamed functions get, and a later entry point may
  // replace such a name. With plain names like "a" and then "b" the second entry point is refused,
  // as kRefusals shows.
  auto words = module([](WordBuilder &b) {
    b.instruction(Opcode::OpExecutionMode, kFunction, ExecutionMode::OriginUpperLeft)
        .instruction(Opcode::OpEntryPoint, ExecutionModel::Fragment, kFunction, "spirv_fn_a")
        .instruction(Opcode::OpEntryPoint, ExecutionModel::Fragment, kFunction, "spirv_fn_b",
                     kVariable);
  });
  // All three references to function 7 end up with the last name, `spirv_fn_b`, though two of them
  // were made before it was given. Each entry point keeps its own interface: empty for the first,
  // the variable for the second.
  EXPECT_EQ(decode(words).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_6"}
    spirv.Func {sym_name = "spirv_fn_b", function_type = fn<(), ()>, function_control = None}
      block1:
        spirv.Return
    spirv.Func {sym_name = "spirv_fn_8", function_type = fn<(), ()>, function_control = None}
      block2:
        spirv.Return
    spirv.ExecutionMode {fn = @"spirv_fn_b", execution_mode = OriginUpperLeft, values = []}
    spirv.EntryPoint {execution_model = Fragment, fn = @"spirv_fn_b", interface = []}
    spirv.EntryPoint {execution_model = Fragment, fn = @"spirv_fn_b", interface = [@"spirv_var_6"]}
)");
}

// Entry points that rename their function back and forth. Each rename once re-pointed every
// reference made so far: the square of their number in time, and in memory too, each reference
// getting an attribute list of its own at each move. 20,000 take milliseconds now, printing
// included, under the sanitizers too.
TEST(EntryPoints, RenamesBackAndForthCostTheirNumber) {
  // The count is even, so the last index, 19,999, is odd and the final name is `spirv_fn_b`. The
  // checks at the end depend on that.
  constexpr int kEntryPoints = 20'000;
  auto words = module([](WordBuilder &b) {
    for (int i = 0; i < kEntryPoints; ++i)
      b.instruction(Opcode::OpEntryPoint, ExecutionModel::Fragment, kFunction,
                    i % 2 == 0 ? "spirv_fn_a" : "spirv_fn_b", kVariable);
  });
  // The clock starts after the words are built, so only decode() counts towards the limit.
  auto start = std::chrono::steady_clock::now();
  Decoded result = decode(words);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Stops here on failure and shows the diagnostics; the searches below would say nothing useful
  // about a module that was not decoded.
  ASSERT_TRUE(result.decoded()) << testing::PrintToString(result.diagnostics);
  // Every entry point names the function by the name that the last one gave it.
  size_t named = 0;
  // Searching with the `fn = @` prefix leaves out the function's own `sym_name = "spirv_fn_b"`,
  // which would otherwise make the count 20,001.
  for (size_t at = result.ir.find("fn = @\"spirv_fn_b\""); at != std::string::npos;
       at = result.ir.find("fn = @\"spirv_fn_b\"", at + 1))
    ++named;
  EXPECT_EQ(named, static_cast<size_t>(kEntryPoints));
  // The replaced name must be gone everywhere, from the function's definition as well as from the
  // references.
  EXPECT_EQ(result.ir.find("spirv_fn_a"), std::string::npos);
}

// A faulty start of a module and the message it must give. `instructions` is what module() places
// before the shared definitions.
struct Refusal {
  const char *what;
  std::function<void(WordBuilder &)> instructions;
  std::string message;
};

// The descriptions read on from one row to the next. raw() writes instructions whose word count is
// the point of the case: firstWord(1, 15) is an OpEntryPoint of one word, with no operands at all.
// Several rows also fix the order of the checks. An OpExecutionMode with only the id 9 lacks both
// a known function and a mode, and the function is what gets reported.
const Refusal kRefusals[] = {
    {"an entry point needs its model", [](WordBuilder &b) { b.raw({firstWord(1, 15)}); },
     "missing Execution Model specification in OpEntryPoint"},
    {"and its function",
     [](WordBuilder &b) { b.instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute); },
     "missing <id> in OpEntryPoint"},
    {"and its name",
     [](WordBuilder &b) { b.instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute, 7u); },
     "OpEntryPoint has no NUL-terminated name"},
    {"whose NUL lies within the instruction",
     [](WordBuilder &b) {
       // The instruction claims four words and the last holds four non-zero bytes, so the name
       // does not end inside it. The OpTypeVoid that follows has zero bytes in its first word, so
       // a scan that ran past the word count would find an end there and wrongly accept the name.
       b.raw({firstWord(4, 15), 5, kFunction, 0x6E69616Du});
     },
     "OpEntryPoint has no NUL-terminated name"},
    {"the function must exist",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute, 9u, "m");
     },
     "no function matching <id> 9"},
    {"a name of the function's own stays",
     [](WordBuilder &b) {
       // A name given by OpName is fixed, so an entry point that calls the function something else
       // is an error rather than a rename.
       b.instruction(Opcode::OpName, kFunction, "f")
           .instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute, kFunction, "main");
     },
     "function name mismatch between OpEntryPoint and OpFunction with <id> 7: main vs. f"},
    {"so does the name the first entry point gave",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute, kFunction, "a")
           .instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute, kFunction, "b");
     },
     "function name mismatch between OpEntryPoint and OpFunction with <id> 7: b vs. a"},
    {"the interface holds module-level variables only",
     [](WordBuilder &b) {
       // The variable comes first and is accepted; the message then names id 4, the constant
       // behind it.
       b.instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute, kFunction, "abc", kVariable,
                     kConstant);
     },
     "undefined result <id> 4 while decoding OpEntryPoint"},
    {"two functions cannot take one name",
     [](WordBuilder &b) {
       // The first entry point takes `main` for function 7, so the clash is reported for function
       // 8, the later one.
       b.instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute, kFunction, "main")
           .instruction(Opcode::OpEntryPoint, ExecutionModel::Fragment, kOther, "main");
     },
     "OpEntryPoint cannot name function <id> 8 main: another symbol of the module has that name"},
    {"nor a function the name of a variable",
     [](WordBuilder &b) {
       // Functions and variables share one set of symbol names, so a variable called `main` blocks
       // the entry point.
       b.instruction(Opcode::OpName, kVariable, "main")
           .instruction(Opcode::OpEntryPoint, ExecutionModel::GLCompute, kFunction, "main");
     },
     "OpEntryPoint cannot name function <id> 7 main: another symbol of the module has that name"},
    {"an execution mode needs its function", [](WordBuilder &b) { b.raw({firstWord(1, 16)}); },
     "missing function result <id> in OpExecutionMode"},
    {"which is looked up before the mode is required",
     [](WordBuilder &b) { b.instruction(Opcode::OpExecutionMode, 9u); },
     "no function matching <id> 9"},
    {"an execution mode needs its mode",
     [](WordBuilder &b) { b.instruction(Opcode::OpExecutionMode, kFunction); },
     "missing Execution Mode in OpExecutionMode"},
    {"as do those with <id> operands", [](WordBuilder &b) { b.raw({firstWord(1, 331)}); },
     "missing function result <id> in OpExecutionModeId"},
    {"with the same order of checks",
     [](WordBuilder &b) { b.instruction(Opcode::OpExecutionModeId, kFunction); },
     "missing Execution Mode in OpExecutionModeId"},
    {"an <id> operand names a constant",
     [](WordBuilder &b) {
       // The first operand is a valid constant, so the message has to point at the second, id 6,
       // and not at the instruction as a whole.
       b.instruction(Opcode::OpExecutionModeId, kFunction, ExecutionMode::LocalSizeId, kConstant,
                     kVariable);
     },
     "OpExecutionModeId operand <id> 6 is neither a constant nor a specialization constant"},
    {"nor an operation on specialization constants",
     [](WordBuilder &b) {
       // Id 9 is defined after the execution mode, yet the message knows what kind of value it is,
       // so the operands are judged once the definitions have been read. The case declares its own
       // integer type, 20, and constant, 21, because the shared ones come only after these
       // instructions.
       b.instruction(Opcode::OpExecutionModeId, kFunction, ExecutionMode::LocalSizeId, 9u)
           .instruction(Opcode::OpTypeInt, 20u, 32u, 0u)
           .instruction(Opcode::OpConstant, 20u, 21u, 4u)
           .instruction(Opcode::OpSpecConstantOp, 20u, 9u, Opcode::OpIAdd, 21u, 21u);
     },
     "OpExecutionModeId operand <id> 9 has a value only where a function uses it"},
};

TEST(EntryPoints, Refusals) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    Decoded decoded = decode(module(r.instructions));
    // A refused module yields no partial text, even where the functions themselves are well
    // formed.
    EXPECT_EQ(decoded.ir, "");
    // The whole list is compared, so a second message caused by the same fault would fail the case
    // too.
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{r.message});
  }
}

}  // namespace
}  // namespace vesk::test
