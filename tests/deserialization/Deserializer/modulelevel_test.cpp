/*
 * Feeds short module-level instruction streams to the decoder and compares what comes out with a
 * table. Each row of kCases appends its instructions to a fresh builder that holds only a header,
 * and gives either the printed module or the one message of its refusal. The rows that decode come
 * first and cover capabilities, extensions, memory models and imports; the refusals after them
 * cover wrong word counts, unknown names and strings without an end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::test {
namespace {

using spirv::AddressingModel;
using spirv::Capability;
using spirv::MemoryModel;
using spirv::Opcode;

// A module-level instruction stream after the header, and what the decoder must make of it:
// the printed module, or the one message of its refusal.
struct Case {
  // Identifies the row in the output of a failed check.
  const char *what;
  // Runs after the header is written, so it adds instructions only.
  std::function<void(WordBuilder &)> body;
  // Stays empty in a row that expects a refusal, since a refused stream prints nothing.
  std::string ir;
  // Stays empty in a row that decodes, which makes the test expect no diagnostics at all. A row
  // fills in either this or `ir`, never both.
  std::string message;
};

// The words of a 36-character extension name, the last all NUL.
constexpr const char *kLongExtension = "SPV_KHR_storage_buffer_storage_class";

// The expected texts contain `vce<1.3`, which comes from the header(3) call in the test. Changing
// that argument means changing these rows.
const Case kCases[] = {
    {"an empty module carries the header's version", [](WordBuilder &) {},
     "spirv.module {vce_triple = vce<1.3, [], []>}\n  block0:\n", ""},
    {"capabilities keep their first-seen order, each once",
     [](WordBuilder &b) {
       // Shader comes three times, the last time after Matrix. The result [Shader, Matrix] shows
       // that a repeat neither adds an entry nor moves the first one.
       b.instruction(Opcode::OpCapability, Capability::Shader)
           .instruction(Opcode::OpCapability, Capability::Shader)
           .instruction(Opcode::OpCapability, Capability::Matrix)
           .instruction(Opcode::OpCapability, Capability::Shader);
     },
     "spirv.module {vce_triple = vce<1.3, [Shader, Matrix], []>}\n  block0:\n", ""},
    {"extensions keep their first-seen order; a 36-character name takes 10 words",
     [](WordBuilder &b) {
       // A length that divides by four is the edge case: 36 characters fill 9 words exactly, so
       // the NUL needs a tenth word of its own. The name is given twice, around another one, to
       // show that the repeat is dropped.
       b.instruction(Opcode::OpExtension, kLongExtension)
           .instruction(Opcode::OpExtension, "SPV_KHR_float_controls")
           .instruction(Opcode::OpExtension, kLongExtension);
     },
     "spirv.module {vce_triple = vce<1.3, [], [SPV_KHR_storage_buffer_storage_class, "
     "SPV_KHR_float_controls]>}\n  block0:\n",
     ""},
    {"the memory model sets both attributes; a later one replaces them",
     [](WordBuilder &b) {
       // Both values of the first instruction differ from those of the second, so a leftover from
       // either would show in the printed module.
       b.instruction(Opcode::OpMemoryModel, AddressingModel::Physical32, MemoryModel::Simple)
           .instruction(Opcode::OpMemoryModel, AddressingModel::Logical, MemoryModel::GLSL450);
     },
     "spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.3, "
     "[], []>}\n  block0:\n",
     ""},
    {"memory model words outside the enumerations are taken as they come",
     [](WordBuilder &b) { b.instruction(Opcode::OpMemoryModel, 77u, 0xFFFFFFFFu); },
     "spirv.module {addressing_model = 77, memory_model = 4294967295, vce_triple = vce<1.3, "
     "[], []>}\n  block0:\n",
     ""},
    {"an imported set that nothing uses is accepted, known or not",
     [](WordBuilder &b) {
       // Id 1 is imported twice and the other id is the largest that a word can hold. None of this
       // is an error, and the printed module is the same as for an empty stream.
       b.instruction(Opcode::OpExtInstImport, 1u, "GLSL.std.450")
           .instruction(Opcode::OpExtInstImport, 0xFFFFFFFFu, "no.such.set")
           .instruction(Opcode::OpExtInstImport, 1u, "");
     },
     "spirv.module {vce_triple = vce<1.3, [], []>}\n  block0:\n", ""},

    {"a capability needs its word", [](WordBuilder &b) { b.instruction(Opcode::OpCapability); }, "",
     "OpCapability must have one parameter"},
    {"a capability has one word only",
     [](WordBuilder &b) { b.instruction(Opcode::OpCapability, Capability::Shader, 0u); }, "",
     "OpCapability must have one parameter"},
    {"an unknown capability is refused",
     [](WordBuilder &b) { b.instruction(Opcode::OpCapability, 123456u); }, "",
     "unknown capability: 123456"},
    {"an extension needs its name", [](WordBuilder &b) { b.instruction(Opcode::OpExtension); }, "",
     "OpExtension must have a literal string for the extension name"},
    {"an extension name has nothing after it",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtension, kLongExtension, 0u); }, "",
     "unexpected trailing words in OpExtension instruction"},
    {"an unknown extension is refused",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtension, "SPV_nope"); }, "",
     "unknown extension: SPV_nope"},
    {"the empty extension name is looked up like any other",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtension, ""); }, "", "unknown extension: "},
    {"an extension name without its NUL is refused",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtension, 0x5F565053u, 0x5F52484Bu); }, "",
     "unterminated string in OpExtension instruction"},
    {"an import needs an id and a name",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtInstImport, 1u); }, "",
     "OpExtInstImport must have a result <id> and a literal string for the extended "
     "instruction set name"},
    {"an import name has nothing after it",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtInstImport, 1u, "GLSL.std.450", 0u); }, "",
     "unexpected trailing words in OpExtInstImport"},
    {"an import name without its NUL is refused",
     [](WordBuilder &b) { b.instruction(Opcode::OpExtInstImport, 1u, 0x4C534C47u); }, "",
     "unterminated string in OpExtInstImport instruction"},
    {"a memory model has two words, not three",
     [](WordBuilder &b) {
       // The first two words are valid, so only the extra third one can cause the refusal.
       b.instruction(Opcode::OpMemoryModel, AddressingModel::Logical, MemoryModel::GLSL450, 0u);
     },
     "", "OpMemoryModel must have two operands"},
    {"a memory model has two words, not one",
     [](WordBuilder &b) { b.instruction(Opcode::OpMemoryModel, AddressingModel::Logical); }, "",
     "OpMemoryModel must have two operands"},
};

// Runs the rows one after another and goes on after a failed one, because the checks are EXPECT
// and not ASSERT.
TEST(ModuleLevel, Instructions) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    WordBuilder builder;
    // The argument is the minor version: 3 prints as 1.3.
    builder.header(3);
    c.body(builder);
    Decoded decoded = decode(builder.words());
    EXPECT_EQ(decoded.ir, c.ir);
    std::vector<std::string> messages;
    // An empty message adds nothing to the list, so the comparison below demands no diagnostics
    // for rows that decode and exactly one for the others.
    if (!c.message.empty()) messages.push_back(c.message);
    EXPECT_EQ(decoded.diagnostics, messages);
  }
}

}  // namespace
}  // namespace vesk::test
