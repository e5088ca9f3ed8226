/*
 * Checks how extended instructions are decoded, and how they are refused. One test compares the
 * printed IR of a stored module with its expected text. The other builds a small module for each
 * refusal case: it writes the import, types and constant, opens a function, lets the case append
 * its instruction, then closes the function and decodes the words. The cases rely on the ids
 * declared here, so a change to the shared part must keep them defined before the body runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "decoder_harness.h"
#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::test {
namespace {

using spirv::Opcode;

TEST(ExtInst, GenericRowsOfBothMathSets) {
  EXPECT_EQ(
      decodeFile("extinst_sets").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader, Kernel, Addresses], []>}
  block0:
    spirv.Func {sym_name = "spirv_fn_16", function_type = fn<(f32, i32), ()>, function_control = None}
      block1(%0: f32, %1: i32):
        %2: f32 = spirv.GL.Round %0
        %3: f32 = spirv.GL.Pow %0, %2
        %4: f32 = spirv.GL.FClamp %0, %2, %3
        %5: i32 = spirv.GL.FindUMsb %1
        %6: f32 = spirv.CL.acos %0
        %7: f32 = spirv.CL.fmax %0, %6
        %8: f32 = spirv.CL.mix %0, %6, %7
        %9: i32 = spirv.CL.s_abs %1
        %10: i32 = spirv.CL.u_min %1, %9
        spirv.Return
)");
}

// Ids of the hand-built modules: a float type and constant, one set per import.
constexpr uint32_t kFloat = 1;
constexpr uint32_t kValue = 2;
// Id 8 must stay without an import, because the undefined-set case names it.
constexpr uint32_t kSet = 5;
constexpr uint32_t kResult = 9;

struct Refusal {
  const char *what;
  const char *set;
  // A std::function rather than a function pointer, since the closures from extInst carry captured
  // values.
  std::function<void(WordBuilder &)> body;
  std::string message;
};

// An OpExtInst of instruction `number` of the imported set over `operands` values.
std::function<void(WordBuilder &)> extInst(uint32_t number, int operands = 1) {
  // Captures by copy, because both parameters are gone by the time the test calls the closure.
  return [=](WordBuilder &b) {
    std::vector<uint32_t> values(operands, kValue);
    b.instruction(Opcode::OpExtInst, kFloat, kResult, kSet, number, values);
  };
}

// OpenCL.stx has the ten characters of OpenCL.std, so only a comparison of content tells them
// apart. The last two messages count differently: Round with two values reports 3 of 4, where the
// type and result count as well, while fma with two values reports 2 of 3, counting operands
// alone.
const Refusal kRefusals[] = {
    {"an instruction needs its type, result, set and number", "GLSL.std.450",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtInst, kFloat, kResult, kSet); },
     "OpExtInst must have at least 4 operands, result type <id>, result <id>, set <id> and "
     "instruction opcode"},
    {"so does one of the graph debug-information set", "NonSemantic.Graph.DebugInfo.1",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtInst, kFloat, kResult, kSet); },
     "OpExtInst must have at least 4 operands, result type <id>, result <id>, set <id> and "
     "instruction opcode"},
    {"the set must be imported", "GLSL.std.450",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtInst, kFloat, kResult, 8u, 1u, kValue); },
     "undefined set <id> in OpExtInst"},
    {"a set of a known length with other content", "OpenCL.stx", extInst(0),
     "unhandled deserialization of extended instruction set OpenCL.stx"},
    {"a set of another length", "NonSemantic.Shader.DebugInfo.100", extInst(0),
     "unhandled deserialization of extended instruction set NonSemantic.Shader.DebugInfo.100"},
    {"GLSL.std.450 numbers from 1", "GLSL.std.450", extInst(0),
     "unhandled deserializations of 0 from extension set GLSL.std.450"},
    {"to 75", "GLSL.std.450", extInst(76),
     "unhandled deserializations of 76 from extension set GLSL.std.450"},
    {"with gaps", "GLSL.std.450", extInst(34),
     "unhandled deserializations of 34 from extension set GLSL.std.450"},
    {"OpenCL.std has gaps too", "OpenCL.std", extInst(2),
     "unhandled deserializations of 2 from extension set OpenCL.std"},
    {"TOSA.001000.1 numbers to 65", "TOSA.001000.1", extInst(66),
     "unhandled deserializations of 66 from extension set TOSA.001000.1"},
    {"the ML call is the only instruction of its set", "Arm.ExperimentalMLOperations.1", extInst(1),
     "unhandled deserializations of 1 from extension set Arm.ExperimentalMLOperations.1"},
    {"a generic row counts its operands", "GLSL.std.450", extInst(1, 2),
     "found more operands than expected when deserializing for spirv.GL.Round; only 3 of 4 "
     "processed"},
    {"both ways", "OpenCL.std", extInst(26, 2),
     "found less operands than expected when deserializing for spirv.CL.fma; only 2 of 3 "
     "processed"},
};

TEST(ExtInst, Refusals) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    WordBuilder b;
    b.header()
        .instruction(Opcode::OpExtInstImport, kSet, r.set)
        .instruction(Opcode::OpTypeFloat, kFloat, 32u)
        .instruction(Opcode::OpConstant, kFloat, kValue, 0x3F800000u);
    // An OpExtInst belongs in a block, so the function types and the function come before the
    // body.
    beginFunction(functionTypes(b));
    r.body(b);
    Decoded decoded = decode(endFunction(b).words());
    EXPECT_EQ(decoded.ir, "");
    // Comparing the whole vector also fails when a refusal is followed by a second diagnostic.
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{r.message});
  }
}

}  // namespace
}  // namespace vesk::test
