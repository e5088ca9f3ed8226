/*
 * Checks which source location a decoded operation gets from the OpString and OpLine instructions
 * before it. A line stays in force for the operations that follow until another OpLine or an
 * OpNoLine changes it, and its file id is looked up among the strings read so far. The tests look
 * at this through printed IR, through the state of a Deserializer at the end of a module, and
 * through the diagnostics for malformed instructions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::test {
namespace {

using spirv::Opcode;
using spirv::StorageClass;

// "still" repeats the location of "at_file", which shows that a line is not used up by one
// operation. Where the file has no usable string, the name prints as <unknown> but line and column
// are kept. The column 4294967295 shows that it is read as unsigned.
TEST(DebugInfo, OperationsTakeTheLineInForce) {
  EXPECT_EQ(
      decodeFile("debuginfo_locations").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "before"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "at_file"} at "a.comp":10:2
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "still"} at "a.comp":10:2
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "no_string"} at "<unknown>":3:4
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "empty_string"} at "<unknown>":3:4
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "extremes"} at "a.comp":0:4294967295
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "no_line"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "late_string"} at "b.comp":7:8
)");
}

// The location that the next decoded operation would get, once the whole module is read.
std::string locationAtEnd(const WordBuilder &b) {
  VeskContext context;
  spirv::registerSPIRVDialect(context);
  spirv::Deserializer deserializer(zarn::ArrayRef<uint32_t>(b.words()), &context, {});
  // This cannot be confused with a result, since a location prints either as nothing or as text
  // that starts with "at".
  if (zarn::failed(deserializer.deserialize())) return "refused";
  // Asks the same deserializer after its last instruction, so it sees the state that the module
  // left behind.
  return formatLocation(deserializer.createFileLineColLoc(OpBuilder(&context)));
}

TEST(DebugInfo, LocationOfTheLineInForce) {
  // A string alone puts no line in force.
  WordBuilder none;
  none.header().instruction(Opcode::OpString, 5u, "a.comp");
  EXPECT_EQ(locationAtEnd(none), "");

  // This builder keeps growing: each later check decodes the whole module again with the new
  // instructions at its end.
  WordBuilder line;
  line.header()
      .instruction(Opcode::OpLine, 0xFFFFFFFFu, 4294967295u, 0u)
      .instruction(Opcode::OpString, 0xFFFFFFFFu, "");
  EXPECT_EQ(locationAtEnd(line), R"(at "<unknown>":4294967295:0)");

  // An empty string under an id is replaced silently; a later OpLine replaces the earlier one.
  line.instruction(Opcode::OpString, 0xFFFFFFFFu, "later.comp")
      .instruction(Opcode::OpLine, 0xFFFFFFFFu, 1u, 2u);
  EXPECT_EQ(locationAtEnd(line), R"(at "later.comp":1:2)");

  line.instruction(Opcode::OpNoLine);
  EXPECT_EQ(locationAtEnd(line), "");
}

// The unnamed namespace keeps this type apart from those of the same name in other test files.
struct Refusal {
  const char *what;
  std::function<void(WordBuilder &)> body;
  std::string message;
};

const Refusal kRefusals[] = {
    {"a string needs an id and its characters",
     [](WordBuilder &b) { b.instruction(Opcode::OpString, 5u); },
     "OpString needs at least 2 operands"},
    {"a second non-empty string under one id",
     [](WordBuilder &b) {
       // Both strings have text. An empty one in first place would be replaced without complaint.
       b.instruction(Opcode::OpString, 0u, "a.comp").instruction(Opcode::OpString, 0u, "b.comp");
     },
     "duplicate debug string found for result <id> 0"},
    {"four characters take two words, the second all NUL: without it the string is unterminated",
     [](WordBuilder &b) { b.instruction(Opcode::OpString, 5u, 0x64636261u); },
     "unterminated string in OpString instruction"},
    {"a string has nothing after it",
     [](WordBuilder &b) { b.instruction(Opcode::OpString, 5u, "abcd", 0u); },
     "unexpected trailing words in OpString instruction"},
    {"a line has a file, a line and a column: not two",
     [](WordBuilder &b) { b.instruction(Opcode::OpLine, 5u, 1u); }, "OpLine must have 3 operands"},
    {"nor four", [](WordBuilder &b) { b.instruction(Opcode::OpLine, 5u, 1u, 2u, 3u); },
     "OpLine must have 3 operands"},
};

TEST(DebugInfo, Refusals) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    WordBuilder builder;
    builder.header();
    r.body(builder);
    Decoded decoded = decode(builder.words());
    EXPECT_EQ(decoded.ir, "");
    // Exactly one diagnostic may come out, with this very text.
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{r.message});
  }
}

}  // namespace
}  // namespace vesk::test
