/*
 * Builds SPIR-V word streams for ARM graphs in memory, decodes them and compares the result with
 * the expected text, argument locations or diagnostic. A module starts from prologue(), which
 * supplies shared types, constants and one global variable under fixed ids; passThrough(),
 * function() and debug() then append to the builder they are given, so the order of the calls is
 * the order of the instructions. The first tests cover streams that decode, with their symbols,
 * outputs and debug names. The last one runs a table of streams that must each be refused with
 * exactly one diagnostic. The ids are shared by the whole file, and some of them show up in
 * expected text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::test {
namespace {

using spirv::Capability;
using spirv::FunctionControl;
using spirv::Opcode;
using spirv::StorageClass;

// Ids of the prologue; those of the cases start at kGraph.
enum : uint32_t {
  kDebugSet = 1,
  kVoid,
  kU32,
  kU64,
  kZero,
  kOne,
  kTwo,
  // Built from the words 0 and 1, low word first, so its low word alone would read as 0.
  kWide,  // 2^32, a 64-bit constant
  kArray1,
  kShape2,
  kTensor,     // tensor_arm<2xi32>
  kTensorAny,  // tensor_arm<?xi32>
  kGraphTwo,   // two inputs, two outputs
  kGraphOne,   // one input, one output
  kGraphNone,  // one input, no output
  kPointer,
  kCell,
  kFnType,
  kFunction,
  kLabel,
  kSum32,
  kText,
  kBool,
  kTrue,
  kThen,
  kMerge,
  // The order from here on matters. passThrough() gives its input the id `graph + 1`, so kInA must
  // directly follow kGraph and kInSecond must directly follow kSecond. The numbers also reach
  // expected text: kSecond is 105, which is why the unnamed graph prints as spirv_graph_105, and
  // an id inserted before it would change that symbol.
  kGraph = 100,
  kInA,
  kInB,
  kSum,
  kWeights,
  kSecond,
  kInSecond,
  // Result id of the debug instructions that debug() appends. Several of them in one module share
  // it, and the decoder accepts that.
  kResult,
  kNetText,
  kSumText,
  kEmptyText,
  // No module defines this id or the next one. Rows that need two undefined ids use 999 and 1000,
  // so both must stay free.
  kUndefined = 999,
};

// Diagnostics print ids in plain decimal, so id(kUndefined) gives 999.
std::string id(uint32_t value) { return std::to_string(value); }

// Each id is declared before the type or constant that refers to it. A tensor type takes its
// element type, its rank and optionally its shape: rank kOne with the composite {2} gives
// tensor_arm<2xi32>, and without a shape the dimension prints as `?`. A graph type takes its
// number of inputs, then the input types followed by the output types, so 2 with four tensors
// means two inputs and two outputs, and 1 with a single tensor leaves no output.
WordBuilder prologue() {
  WordBuilder b;
  // header() without an argument makes the expected modules print version 1.0 in their vce_triple.
  b.header()
      .instruction(Opcode::OpCapability, Capability::Shader)
      .instruction(Opcode::OpCapability, Capability::GraphARM)
      .instruction(Opcode::OpCapability, Capability::TensorsARM)
      .instruction(Opcode::OpExtInstImport, kDebugSet, "NonSemantic.Graph.DebugInfo.1")
      .instruction(Opcode::OpMemoryModel, 0u, 1u)
      .instruction(Opcode::OpString, kText, "text")
      .instruction(Opcode::OpName, kCell, "cell")
      .instruction(Opcode::OpTypeVoid, kVoid)
      .instruction(Opcode::OpTypeInt, kU32, 32u, 0u)
      .instruction(Opcode::OpTypeInt, kU64, 64u, 0u)
      .instruction(Opcode::OpConstant, kU32, kZero, 0u)
      .instruction(Opcode::OpConstant, kU32, kOne, 1u)
      .instruction(Opcode::OpConstant, kU32, kTwo, 2u)
      .instruction(Opcode::OpConstant, kU64, kWide, 0u, 1u)
      .instruction(Opcode::OpTypeArray, kArray1, kU32, kOne)
      .instruction(Opcode::OpConstantComposite, kArray1, kShape2, kTwo)
      .instruction(Opcode::OpTypeTensorARM, kTensor, kU32, kOne, kShape2)
      .instruction(Opcode::OpTypeTensorARM, kTensorAny, kU32, kOne)
      .instruction(Opcode::OpTypeGraphARM, kGraphTwo, 2u, kTensor, kTensor, kTensor, kTensor)
      .instruction(Opcode::OpTypeGraphARM, kGraphOne, 1u, kTensor, kTensor)
      .instruction(Opcode::OpTypeGraphARM, kGraphNone, 1u, kTensor)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kU32)
      .instruction(Opcode::OpVariable, kPointer, kCell, StorageClass::Private)
      .instruction(Opcode::OpTypeFunction, kFnType, kVoid)
      .instruction(Opcode::OpTypeBool, kBool)
      .instruction(Opcode::OpConstantTrue, kBool, kTrue);
  // Module level is still open here: a test can go on with names, strings, graphs, functions or
  // entry points.
  return b;
}

// A graph of one input that passes it through, open after its input unless `end`.
WordBuilder &passThrough(WordBuilder &b, uint32_t graph = kGraph, bool end = true) {
  // The input has index kZero, the only valid one for kGraphOne, and its id is derived from the
  // graph's so that two graphs in one module do not clash.
  b.instruction(Opcode::OpGraphARM, kGraphOne, graph)
      .instruction(Opcode::OpGraphInputARM, kTensor, graph + 1, kZero);
  // With `end` false, neither the output nor the end is written. The refusal rows use this to
  // place a faulty instruction inside the open body.
  if (end)
    b.instruction(Opcode::OpGraphSetOutputARM, graph + 1, kZero).instruction(Opcode::OpGraphEndARM);
  return b;
}

// A function whose one block computes kSum32.
WordBuilder &function(WordBuilder &b) {
  // The ids are fixed, so a module can hold this function once. kSum32 is the value that later
  // rows try to use from outside it.
  return b.instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnType)
      .instruction(Opcode::OpLabel, kLabel)
      .instruction(Opcode::OpIAdd, kU32, kSum32, kOne, kOne)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
}

// The first operand is the instruction number within the debug set: 1 names a graph, 2 names
// operations and 3 names a tensor. The ids which that instruction needs follow it. `type` differs
// from void only in the rows that check the result type.
WordBuilder &debug(WordBuilder &b, std::vector<uint32_t> operands, uint32_t type = kVoid) {
  return b.instruction(Opcode::OpExtInst, type, kResult, kDebugSet, operands);
}

// Covers one module with two graphs, where several rules meet: binding by index, repeated outputs
// and constants, symbol clashes and debug names. In the expected text kInA is %1 and kInB is %0,
// because their input indices are 1 and 0, so the sum prints as `%1, %0`. Output 0 is set twice
// and the later value, the sum, is the one returned. Constant id 7 is kept over 8, and the
// constant is printed inside the graph, after the sum.
TEST(Graphs, InputsOutputsConstantsEntryPointAndDebugNames) {
  WordBuilder b = prologue();
  // The entry point comes first and is decoded last, just before its graph. A graph that shares
  // its OpName with a variable takes the generated symbol instead.
  b.instruction(Opcode::OpName, kGraph, "net")
      .instruction(Opcode::OpName, kSecond, "cell")
      .instruction(Opcode::OpGraphEntryPointARM, kGraph, "net", kCell)
      .instruction(Opcode::OpString, kNetText, "the net")
      .instruction(Opcode::OpString, kSumText, "sum")
      // The first definition of a graph constant wins.
      .instruction(Opcode::OpGraphConstantARM, kTensor, kWeights, 7u)
      .instruction(Opcode::OpGraphConstantARM, kTensor, kWeights, 8u);
  // Input indices 1 and 0: the first input binds the second argument.
  b.instruction(Opcode::OpGraphARM, kGraphTwo, kGraph)
      .instruction(Opcode::OpGraphInputARM, kTensor, kInA, kOne)
      .instruction(Opcode::OpGraphInputARM, kTensor, kInB, kZero)
      .instruction(Opcode::OpIAdd, kTensor, kSum, kInA, kInB)
      .instruction(Opcode::OpGraphSetOutputARM, kInA, kZero)
      .instruction(Opcode::OpGraphSetOutputARM, kSum, kZero)
      .instruction(Opcode::OpGraphSetOutputARM, kWeights, kOne)
      .instruction(Opcode::OpGraphEndARM);
  // kSecond asked for the name "cell", which the prologue's variable already has. An OpName is
  // only a wish, so this graph still decodes under a generated symbol.
  passThrough(b, kSecond);
  // Numbers 1 and 2 give the graph and the sum the locations `at "the net"` and `at "sum"` in the
  // printed module.
  debug(b, {1, kGraph, kNetText});
  debug(b, {2, kGraph, kSumText, kSum});
  // A normal constant has no operation to name yet.
  debug(b, {3, kTwo, kSumText});

  // An empty diagnostics list also shows that the debug name for the constant kTwo is passed over
  // silently. The refusal table has the contrast: an operation name for a constant is an error.
  Decoded decoded = decode(b.words());
  EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{});
  EXPECT_TRUE(decoded.ownMemory);
  EXPECT_EQ(
      decoded.ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader, GraphARM, TensorsARM], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "cell"}
    spirv.ARM.GraphEntryPoint {fn = @"net", interface = [@"cell"]}
    spirv.ARM.Graph {sym_name = "net", function_type = graph<(tensor_arm<2xi32>, tensor_arm<2xi32>), (tensor_arm<2xi32>, tensor_arm<2xi32>)>, entry_point} at "the net"
      block1(%0: tensor_arm<2xi32>, %1: tensor_arm<2xi32>):
        %2: tensor_arm<2xi32> = spirv.IAdd %1, %0 at "sum"
        %3: tensor_arm<2xi32> = spirv.ARM.GraphConstant {graph_constant_id = 7: i32}
        spirv.ARM.GraphOutputs %2, %3
    spirv.ARM.Graph {sym_name = "spirv_graph_105", function_type = graph<(tensor_arm<2xi32>), (tensor_arm<2xi32>)>}
      block2(%4: tensor_arm<2xi32>):
        spirv.ARM.GraphOutputs %4
)");
}

// Without an OpName the graph would be called spirv_graph_100, but the entry point's name replaces
// that symbol. The entry point stands after the graph in the stream and is still printed before
// it, and with no ids after its name its interface is empty.
TEST(Graphs, EntryPointRenamesAGraphWithoutAName) {
  WordBuilder b = prologue();
  passThrough(b).instruction(Opcode::OpGraphEntryPointARM, kGraph, "main");
  EXPECT_EQ(
      decode(b.words()).ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader, GraphARM, TensorsARM], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "cell"}
    spirv.ARM.GraphEntryPoint {fn = @"main", interface = []}
    spirv.ARM.Graph {sym_name = "main", function_type = graph<(tensor_arm<2xi32>), (tensor_arm<2xi32>)>, entry_point}
      block1(%0: tensor_arm<2xi32>):
        spirv.ARM.GraphOutputs %0
)");
}

// Argument locations do not print: they are read from the decoded graph.
TEST(Graphs, DebugNamesOnArguments) {
  // Both inputs are returned unchanged, so the body has no operation that could carry the names.
  // They must end up on the block arguments themselves.
  WordBuilder b = prologue();
  b.instruction(Opcode::OpString, kNetText, "lhs").instruction(Opcode::OpString, kEmptyText, "");
  b.instruction(Opcode::OpGraphARM, kGraphTwo, kGraph)
      .instruction(Opcode::OpGraphInputARM, kTensor, kInA, kZero)
      .instruction(Opcode::OpGraphInputARM, kTensor, kInB, kOne)
      .instruction(Opcode::OpGraphSetOutputARM, kInA, kZero)
      .instruction(Opcode::OpGraphSetOutputARM, kInB, kOne)
      .instruction(Opcode::OpGraphEndARM);
  // Either kind of debug instruction can name an argument: number 3 reaches the first one here,
  // and number 2 the second one below.
  debug(b, {3, kInA, kNetText});
  debug(b, {2, kGraph, kEmptyText, kInB});

  VeskContext context;
  spirv::registerSPIRVDialect(context);
  spirv::Deserializer deserializer(zarn::ArrayRef<uint32_t>(b.words()), &context, {});
  // This has to succeed before collect() is called, so the test stops here on failure instead of
  // going on with a module that was not decoded.
  ASSERT_TRUE(zarn::succeeded(deserializer.deserialize()));
  auto module = deserializer.collect();
  // The graph is the last thing the stream defines, after the prologue's variable, so it is the
  // last operation of the module's body. Anything added to the stream after it would break this
  // lookup.
  auto graph = zarn::cast<spirv::GraphARMOp>(&module->getBody()->back());
  Block &body = graph.getBody().front();
  EXPECT_EQ(formatLocation(body.getArgument(0).getLoc()), R"(at "lhs")");
  EXPECT_EQ(formatLocation(body.getArgument(1).getLoc()), R"(at "")");
}

// The name reaches a value that the structurizer moved into a selection's region.
TEST(Graphs, DebugNameOnAValueInsideASelection) {
  // The conditional branch goes to kThen or straight to kMerge, so kThen is the body of the
  // selection and the sum defined there is moved into the region. The debug instruction comes
  // after the function has ended, when its value must still be found.
  WordBuilder b = prologue();
  b.instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnType)
      .instruction(Opcode::OpLabel, kLabel)
      .instruction(Opcode::OpSelectionMerge, kMerge, 0u)
      .instruction(Opcode::OpBranchConditional, kTrue, kThen, kMerge)
      .instruction(Opcode::OpLabel, kThen)
      .instruction(Opcode::OpIAdd, kU32, kSum32, kOne, kOne)
      .instruction(Opcode::OpBranch, kMerge)
      .instruction(Opcode::OpLabel, kMerge)
      .instruction(Opcode::OpReturn)
      .instruction(Opcode::OpFunctionEnd);
  // No graph with the id kGraph exists in this module. The name is applied all the same, because
  // only the string and the named values have to resolve.
  debug(b, {2, kGraph, kText, kSum32});
  std::string ir = decode(b.words(), /*structurize=*/true).ir;
  // Positions in the printed text stand in for nesting: the sum has to appear after the selection
  // opens.
  size_t selection = ir.find("spirv.Selection");
  size_t sum = ir.find("= spirv.IAdd");
  // Both searches must succeed before the text is cut up, since substr() throws when its start is
  // npos.
  ASSERT_NE(selection, std::string::npos) << ir;
  ASSERT_NE(sum, std::string::npos) << ir;
  EXPECT_LT(selection, sum) << ir;
  // Compares the rest of the sum's line only. The constant 1 is used twice and prints as two
  // values, %1 and %2.
  EXPECT_EQ(ir.substr(sum, ir.find('\n', sum) - sum), R"(= spirv.IAdd %1, %2 at "text")") << ir;
}

// One stream that the decoder must refuse.
struct Refusal {
  // Shown by SCOPED_TRACE, so a failure inside the loop tells which row it belongs to.
  const char *what;
  // Appends to a builder that already holds the prologue, so a row contains just what leads to its
  // refusal.
  std::function<void(WordBuilder &)> body;
  // The whole text of the only diagnostic expected, not a part of it.
  std::string message;
};

// Several rows are wrong in two ways on purpose, to pin down which check runs first. Most other
// rows keep the remaining operands valid, so that the message can come from one cause alone.
const Refusal kRefusals[] = {
    // Graphs and their inputs.
    {"a graph inside a graph",
     [](WordBuilder &b) {
       // The first graph is left open, so the refusal comes from the second OpGraphARM.
       passThrough(b, kGraph, false);
       passThrough(b, kSecond);
     },
     "found graph inside graph"},
    {"a graph inside a function",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnType)
           .instruction(Opcode::OpLabel, kLabel);
       passThrough(b);
     },
     "found graph inside function"},
    {"a graph needs a type and an id",
     [](WordBuilder &b) { b.instruction(Opcode::OpGraphARM, kGraphOne); },
     "OpGraphARM must have at least 2 parameters"},
    {"a graph of a type that is no graph type",
     [](WordBuilder &b) { b.instruction(Opcode::OpGraphARM, kU32, kGraph); },
     "unknown graph type from <id> " + id(kU32)},
    {"a graph type without results, also for an id taken",
     [](WordBuilder &b) {
       // The id is already taken and the type has no results. The missing result is reported, so
       // the type is checked before the id.
       passThrough(b);
       b.instruction(Opcode::OpGraphARM, kGraphNone, kGraph);
     },
     "expected at least one result"},
    {"two graphs of one id",
     [](WordBuilder &b) {
       passThrough(b);
       passThrough(b);
     },
     "duplicate graph definition/declaration"},
    {"the stream ends before the inputs do",
     [](WordBuilder &b) { b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph); },
     "expected OpGraphInputARM instruction"},
    {"another instruction where an input stands",
     [](WordBuilder &b) {
       // The graph type promises one input, and its inputs must come directly after OpGraphARM.
       // The message counts them from 0.
       b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph).instruction(Opcode::OpGraphEndARM);
     },
     "missing OpGraphInputARM instruction for input 0"},
    {"an input without its index",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph)
           .instruction(Opcode::OpGraphInputARM, kTensor, kInA);
     },
     "expected result type, result <id> and input index for OpGraphInputARM"},
    {"an input of an undefined type",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph)
           .instruction(Opcode::OpGraphInputARM, kUndefined, kInA, kZero);
     },
     "unknown operand type <id> " + id(kUndefined)},
    {"an input of another type than the graph type's",
     [](WordBuilder &b) {
       // The two types differ only in their dimension, 2 against `?`. An unknown size does not
       // match a known one: the types must be equal.
       b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph)
           .instruction(Opcode::OpGraphInputARM, kTensorAny, kInA, kZero);
     },
     "mismatch in argument type between graph type definition graph<(tensor_arm<2xi32>), "
     "(tensor_arm<2xi32>)> and argument type definition tensor_arm<?xi32> at argument 0"},
    {"an input with the id of a constant",
     [](WordBuilder &b) {
       // Type and index are right here. Graph inputs share one id space with module constants, so
       // reusing kOne is refused.
       b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph)
           .instruction(Opcode::OpGraphInputARM, kTensor, kOne, kZero);
     },
     "duplicate definition of result <id> " + id(kOne)},
    {"an input whose index is no integer constant",
     [](WordBuilder &b) {
       // kCell is a defined id, but it belongs to a variable and not to a constant.
       b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph)
           .instruction(Opcode::OpGraphInputARM, kTensor, kInA, kCell);
     },
     "unable to read inputIndex value from constant op " + id(kCell)},
    {"an input index past the inputs",
     [](WordBuilder &b) {
       // Valid indices run from 0 to the number of inputs minus 1, so a graph of one input accepts
       // index 0 only.
       b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph)
           .instruction(Opcode::OpGraphInputARM, kTensor, kInA, kOne);
     },
     "input index 1 of OpGraphInputARM is out of range for a graph of 1 inputs"},
    {"a 64-bit input index is not cut to its low word",
     [](WordBuilder &b) {
       // The words 0 and 1 give 1 * 2^32 = 4294967296. Reading just the low word would give 0, a
       // valid index, and the stream would wrongly decode.
       b.instruction(Opcode::OpGraphARM, kGraphOne, kGraph)
           .instruction(Opcode::OpGraphInputARM, kTensor, kInA, kWide);
     },
     "input index 4294967296 of OpGraphInputARM is out of range for a graph of 1 inputs"},
    {"the stream ends inside the body", [](WordBuilder &b) { passThrough(b, kGraph, false); },
     "expected more instruction"},
    {"a terminator inside the body",
     [](WordBuilder &b) { passThrough(b, kGraph, false).instruction(Opcode::OpReturn); },
     "OpReturn cannot appear inside a graph"},

    // Outputs and the graph's end.
    {"an output without its index",
     [](WordBuilder &b) {
       passThrough(b, kGraph, false).instruction(Opcode::OpGraphSetOutputARM, kInA);
     },
     "expected value id and output index for OpGraphSetOutputARM"},
    {"an output of an undefined value",
     [](WordBuilder &b) {
       passThrough(b, kGraph, false).instruction(Opcode::OpGraphSetOutputARM, kUndefined, kZero);
     },
     "could not find result <id> " + id(kUndefined)},
    {"an output of a value of another function",
     [](WordBuilder &b) {
       // kSum32 is defined and its function has ended, so the id is known, but a value can be used
       // only within the function or graph that defines it. This message is therefore different
       // from the one for an undefined id.
       function(b);
       passThrough(b, kGraph, false).instruction(Opcode::OpGraphSetOutputARM, kSum32, kZero);
     },
     "result <id> " + id(kSum32) + " is used outside the function or graph that defines it"},
    {"an output whose index is no integer constant",
     [](WordBuilder &b) {
       passThrough(b, kGraph, false).instruction(Opcode::OpGraphSetOutputARM, kInA, kCell);
     },
     "unable to read outputIndex value from constant op " + id(kCell)},
    {"an output index past the outputs",
     [](WordBuilder &b) {
       // kInA is a valid value to return; only index 1 is wrong, since kGraphOne has the single
       // output 0.
       passThrough(b, kGraph, false).instruction(Opcode::OpGraphSetOutputARM, kInA, kOne);
     },
     "output index 1 of OpGraphSetOutputARM is out of range for a graph of 1 outputs"},
    {"an output outside a graph",
     [](WordBuilder &b) { b.instruction(Opcode::OpGraphSetOutputARM, kOne, kZero); },
     "output index 0 of OpGraphSetOutputARM names no output: no graph is open"},
    {"an output never set",
     [](WordBuilder &b) { passThrough(b, kGraph, false).instruction(Opcode::OpGraphEndARM); },
     "output 0 of graph spirv_graph_" + id(kGraph) + " is never set by OpGraphSetOutputARM"},
    {"an end with operands",
     [](WordBuilder &b) {
       // The output is set first, because otherwise the missing output would be a second reason to
       // refuse the stream.
       passThrough(b, kGraph, false)
           .instruction(Opcode::OpGraphSetOutputARM, kInA, kZero)
           .instruction(Opcode::OpGraphEndARM, kZero);
     },
     "unexpected operands for OpGraphEndARM"},
    {"an end outside a graph", [](WordBuilder &b) { b.instruction(Opcode::OpGraphEndARM); },
     "OpGraphEndARM must appear inside a graph"},
    {"an end inside a function",
     [](WordBuilder &b) {
       // An open function does not count as an open graph, so the message is the same as at module
       // level.
       b.instruction(Opcode::OpFunction, kVoid, kFunction, FunctionControl::None, kFnType)
           .instruction(Opcode::OpLabel, kLabel)
           .instruction(Opcode::OpGraphEndARM);
     },
     "OpGraphEndARM must appear inside a graph"},

    // Entry points.
    {"an entry point without a name",
     [](WordBuilder &b) { passThrough(b).instruction(Opcode::OpGraphEntryPointARM, kGraph); },
     "missing graph defintion in OpGraphEntryPointARM"},
    {"an entry point of a function",
     [](WordBuilder &b) {
       // The function has a valid id, but entry points are looked up among the graphs only.
       function(b).instruction(Opcode::OpGraphEntryPointARM, kFunction, "main");
     },
     "missing graph definition/declaration with id " + id(kFunction)},
    {"an entry point name without its NUL",
     [](WordBuilder &b) {
       // One raw word with four nonzero bytes and nothing after it, so the name runs to the end of
       // the instruction without a NUL.
       passThrough(b).instruction(Opcode::OpGraphEntryPointARM, kGraph, 0x6E69616Du);
     },
     "OpGraphEntryPointARM has no NUL-terminated name"},
    {"two entry point names for one graph",
     [](WordBuilder &b) {
       // The message quotes the first name, which the graph keeps.
       passThrough(b)
           .instruction(Opcode::OpGraphEntryPointARM, kGraph, "a")
           .instruction(Opcode::OpGraphEntryPointARM, kGraph, "b");
     },
     "graph <id> " + id(kGraph) + " is already the entry point a: a graph takes one " +
         "OpGraphEntryPointARM"},
    {"an entry point name that another symbol holds",
     [](WordBuilder &b) {
       // The prologue's variable holds "cell". An OpName that clashes gives way to a generated
       // symbol, but an entry point's name has to be kept as written, so the clash is refused.
       passThrough(b).instruction(Opcode::OpGraphEntryPointARM, kGraph, "cell");
     },
     "OpGraphEntryPointARM cannot name graph <id> " + id(kGraph) +
         " cell: another symbol of the module has that name"},
    {"an interface id that is no variable",
     [](WordBuilder &b) {
       // kCell is a proper interface variable and passes. The constant kOne after it shows that
       // the later ids are checked too.
       passThrough(b).instruction(Opcode::OpGraphEntryPointARM, kGraph, "main", kCell, kOne);
     },
     "undefined result <id> " + id(kOne) + " while decoding OpGraphEntryPoint"},

    // Graph constants.
    {"a graph constant without its literal",
     [](WordBuilder &b) { b.instruction(Opcode::OpGraphConstantARM, kTensor, kWeights); },
     "OpGraphConstantARM must have at least 2 operands"},
    {"a graph constant of an undefined type",
     [](WordBuilder &b) { b.instruction(Opcode::OpGraphConstantARM, kUndefined, kWeights, 1u); },
     "undefined result type from <id> " + id(kUndefined)},
    {"a graph constant that is no tensor",
     [](WordBuilder &b) { b.instruction(Opcode::OpGraphConstantARM, kU32, kWeights, 1u); },
     "result must be of type OpTypeTensorARM"},

    // Debug information.
    {"a debug instruction of a result type other than void",
     [](WordBuilder &b) {
       // Graph and string are both valid, which leaves the result type as the only cause.
       debug(passThrough(b), {1, kGraph, kText}, kU32);
     },
     "DebugInfo instructions must have OpTypeVoid result type"},
    {"a debug instruction whose result type is no type",
     [](WordBuilder &b) {
       // kOne is a constant, not a type. It gets the same message as a type other than void.
       debug(passThrough(b), {1, kGraph, kText}, kOne);
     },
     "DebugInfo instructions must have OpTypeVoid result type"},
    {"an instruction number past the set", [](WordBuilder &b) { debug(b, {4}); },
     "unknown DebugInfo instruction opcode: 4"},
    {"instruction number 0",
     [](WordBuilder &b) {
       debug(b, {0, kGraph, kText});
     },
     "unknown DebugInfo instruction opcode: 0"},
    {"a graph name without its string",
     [](WordBuilder &b) {
       debug(passThrough(b), {1, kGraph});
     },
     "DebugGraph must have graph and string IDs"},
    {"a graph name for a function",
     [](WordBuilder &b) {
       // kFunction is defined, yet it counts as undefined here, because the name must belong to a
       // graph.
       debug(function(b), {1, kFunction, kText});
     },
     "undefined graph <id> " + id(kFunction) + " in DebugGraph"},
    {"a graph name with the graph and the string undefined: the graph is reported",
     [](WordBuilder &b) {
       debug(b, {1, kUndefined, kUndefined + 1});
     },
     "undefined graph <id> " + id(kUndefined) + " in DebugGraph"},
    {"an operation name without an operation",
     [](WordBuilder &b) {
       debug(passThrough(b), {2, kGraph, kText});
     },
     "DebugOperation must have graph, string and instruction IDs"},
    {"an operation name with the string and the value undefined: the string is reported",
     [](WordBuilder &b) {
       // The graph id is undefined as well, but it is not reported: the string is checked before
       // the values, and the graph not at all.
       debug(b, {2, kGraph, kUndefined, kUndefined + 1});
     },
     "undefined string <id> " + id(kUndefined) + " in DebugInfo"},
    {"an operation name for a normal constant",
     [](WordBuilder &b) {
       // The list of values is checked one by one: the graph's argument kGraph + 1 is accepted,
       // then the constant kOne is refused.
       debug(passThrough(b), {2, kGraph, kText, kGraph + 1, kOne});
     },
     "undefined operation <id> " + id(kOne) + " in DebugOperation"},
    {"a tensor name without its string",
     [](WordBuilder &b) {
       debug(b, {3, kTwo});
     },
     "DebugTensor must have tensor and string IDs"},
    {"a tensor name for an undefined tensor",
     [](WordBuilder &b) {
       debug(b, {3, kUndefined, kText});
     },
     "undefined tensor <id> " + id(kUndefined) + " in DebugTensor"},
};

// Each row gets a fresh prologue, so ids can be reused between rows. A refusal must leave no
// printed module, and comparing the whole list makes a second diagnostic fail the row too.
TEST(Graphs, Refusals) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    WordBuilder b = prologue();
    r.body(b);
    Decoded decoded = decode(b.words());
    EXPECT_EQ(decoded.ir, "");
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{r.message});
  }
}

}  // namespace
}  // namespace vesk::test
