/*
 * Checks how OpVariable becomes a global variable with a symbol, an initializer and decorations,
 * and which malformed ones are refused. Much of it concerns symbols: a made name comes from the
 * id, a taken name is replaced or given a suffix, and deserializers that share a context must not
 * disturb each other's claims. Most tests build words, decode them once and compare the printed IR
 * or the diagnostics; the one about shared contexts drives a deserializer instruction by
 * instruction to pause it halfway.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/IR/Printer.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::test {
namespace {

using spirv::Decoration;
using spirv::Opcode;
using spirv::StorageClass;

// An unnamed variable is called spirv_var_ and its id. Of two variables named "twin" the first
// keeps the name and the second falls back to spirv_var_5, while an id defined twice gets a
// suffix, as with spirv_var_90 and spirv_var_90_1.
TEST(GlobalVariables, SymbolsInitializersAndDecorations) {
  EXPECT_EQ(
      decodeFile("globals_symbols").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Uniform>, sym_name = "spirv_var_7"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "named"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "renamed"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_3"}
    spirv.GlobalVariable {type = ptr<i32, Uniform>, sym_name = "spirv_var_8", descriptor_set = 2: i32, binding = 5: i32}
    spirv.GlobalVariable {type = ptr<ptr<i32, Private>, Private>, sym_name = "spirv_var_13", initializer = @"named"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "twin"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_5"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_90"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_90_1"}
)");
}

// Runs in one context keep their claimed symbols apart: a run decoding while another holds the
// strings' mark keeps its own, and a later run is not misled by the marks left behind.
TEST(GlobalVariables, RunsSharingAContextClaimSymbolsApart) {
  std::vector<uint32_t> words = readAssembled("globals_symbols");
  // Comes from a run made before the shared context below exists, so it cannot be affected by it.
  std::string expected = decode(words).ir;
  ASSERT_FALSE(expected.empty());
  VeskContext context;
  spirv::registerSPIRVDialect(context);
  // Held by pointer so that the test can choose when a run is destroyed.
  auto makeRun = [&] {
    return std::make_unique<spirv::Deserializer>(
        zarn::ArrayRef<uint32_t>(words.data(), words.size()), &context,
        spirv::DeserializationOptions());
  };
  // Collects the module from the run, so it is called only once the run has read all its
  // instructions.
  auto printed = [](spirv::Deserializer &run) {
    std::ostringstream out;
    printOperation(out, run.collect()->getOperation());
    return out.str();
  };
  // The instructions of the module, then the first run's stop: just after "twin" is claimed
  // by the first of the two variables that OpName calls so.
  constexpr size_t kInstructions = 26, kPausedAfter = 23;
  auto first = makeRun();
  // The header has to be consumed before the first instruction can be sliced off.
  ASSERT_TRUE(zarn::succeeded(first->processHeader()));
  // Does by hand what a whole run does for each instruction: slice it off, then process it. Both
  // counts together must reach the end of the module, 23 and then 3 of 26, so a change to the
  // input file means changing the constants.
  auto step = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      spirv::Opcode opcode;
      zarn::ArrayRef<uint32_t> operands;
      ASSERT_TRUE(zarn::succeeded(first->sliceInstruction(opcode, operands)));
      ASSERT_TRUE(zarn::succeeded(first->processInstruction(opcode, operands)));
    }
  };
  step(kPausedAfter);
  // Claims the same names from start to end in the same context while the first run is paused.
  auto second = makeRun();
  ASSERT_TRUE(zarn::succeeded(second->deserialize()));
  EXPECT_EQ(printed(*second), expected);
  step(kInstructions - kPausedAfter);
  // The first run never goes through deserialize(), so the vce_triple attribute that the expected
  // text contains is attached by hand.
  first->attachVCETriple();
  EXPECT_EQ(printed(*first), expected);
  // Both runs are gone before the last one starts, so any marks it meets in the context belong to
  // runs that no longer exist.
  first.reset();
  second.reset();
  auto later = makeRun();
  ASSERT_TRUE(zarn::succeeded(later->deserialize()));
  EXPECT_EQ(printed(*later), expected);
}

// No id is reserved: the extreme ids name a type, a pointer and a variable like any other.
TEST(GlobalVariables, ExtremeIds) {
  WordBuilder b;
  // Id 0 is used for the integer type and again for a variable, which is accepted. The second
  // variable takes the first as its initializer through id 0xFFFFFFFF.
  b.header()
      .instruction(Opcode::OpName, 0xFFFFFFFFu, "edge")
      .instruction(Opcode::OpDecorate, 0xFFFFFFFFu, Decoration::Binding, 0xFFFFFFFFu)
      .instruction(Opcode::OpDecorate, 0u, Decoration::Binding, 0u)
      .instruction(Opcode::OpTypeInt, 0u, 32u, 1u)
      .instruction(Opcode::OpTypePointer, 0xFFFFFFFEu, StorageClass::Workgroup, 0u)
      .instruction(Opcode::OpVariable, 0xFFFFFFFEu, 0xFFFFFFFFu, StorageClass::Workgroup)
      .instruction(Opcode::OpVariable, 0xFFFFFFFEu, 0u, StorageClass::Workgroup, 0xFFFFFFFFu);
  // The binding 0xFFFFFFFF is printed as a signed 32-bit value, hence -1.
  EXPECT_EQ(decode(b.words()).ir, R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.GlobalVariable {type = ptr<si32, Workgroup>, sym_name = "edge", binding = -1: i32}
    spirv.GlobalVariable {type = ptr<si32, Workgroup>, sym_name = "spirv_var_0", initializer = @"edge", binding = 0: i32}
)");
}

// An id defined again and again takes the next free suffix of its made name each time, past one
// that an OpName spelled out, without trying those taken before it: 20,000 definitions once took
// seconds, trying each suffix from the first again.
TEST(GlobalVariables, AnIdDefinedAgainAndAgainTakesTheNextSuffixAtOnce) {
  constexpr uint32_t kDefinitions = 20'000;
  WordBuilder b;
  // Id 6 is defined before the loop, so its spelled-out name already occupies suffix 2 when id 5
  // gets there.
  b.header()
      .instruction(Opcode::OpName, 6u, "spirv_var_5_2")
      .instruction(Opcode::OpTypeInt, 1u, 32u, 0u)
      .instruction(Opcode::OpTypePointer, 2u, StorageClass::Private, 1u)
      .instruction(Opcode::OpVariable, 2u, 6u, StorageClass::Private);
  for (uint32_t i = 0; i < kDefinitions; ++i)
    b.instruction(Opcode::OpVariable, 2u, 5u, StorageClass::Private);
  // Only decoding is timed; building the words is left out.
  auto start = std::chrono::steady_clock::now();
  Decoded result = decode(b.words());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The first definition has no suffix, the second takes 1, the third skips 2 and takes 3, and
  // from there the number of the definition is its suffix, up to 20000. The quotes belong to the
  // search, as a bare spirv_var_5 would also match the longer names.
  for (const char *symbol :
       {"\"spirv_var_5\"", "\"spirv_var_5_1\"", "\"spirv_var_5_3\"", "\"spirv_var_5_20000\""})
    EXPECT_NE(result.ir.find(symbol), std::string::npos) << symbol;
  // Shows that one suffix was skipped and no more.
  EXPECT_EQ(result.ir.find("\"spirv_var_5_20001\""), std::string::npos);
}

// The body appends instructions after the header, and the message must equal the only diagnostic,
// ids and printed types included.
struct Refusal {
  const char *what;
  std::function<void(WordBuilder &)> body;
  std::string message;
};

// Ids of the refusals: a 32-bit integer, a private pointer to it, a constant, a variable.
constexpr uint32_t kUint = 1;
constexpr uint32_t kPointer = 2;
constexpr uint32_t kConstant = 3;

// Declares ids 1 to 3. The entries use 9 for the variable under test and 8 for an id that is
// undefined unless they define it themselves.
WordBuilder &types(WordBuilder &b) {
  return b.instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kUint)
      .instruction(Opcode::OpConstant, kUint, kConstant, 7u);
}

const Refusal kRefusals[] = {
    {"a variable needs a type, an id and a storage class",
     [](WordBuilder &b) { types(b).instruction(Opcode::OpVariable, kPointer, 9u); },
     "OpVariable needs at least 3 operands, type, <id> and storage class"},
    {"its type must be defined",
     [](WordBuilder &b) {
       types(b).instruction(Opcode::OpVariable, 8u, 9u, StorageClass::Private);
     },
     "unknown result type <id> : 8"},
    {"its type must be a pointer",
     [](WordBuilder &b) {
       // The type is defined this time, but it is the integer itself and not the pointer to it.
       types(b).instruction(Opcode::OpVariable, kUint, 9u, StorageClass::Private);
     },
     "expected a result type <id> to be a spirv.ptr, found : i32"},
    {"its storage class must be the pointer's",
     [](WordBuilder &b) {
       // The pointer type was declared with Private, so the operand of the instruction disagrees
       // with it.
       types(b).instruction(Opcode::OpVariable, kPointer, 9u, StorageClass::Uniform);
     },
     "mismatch in storage class of pointer type ptr<i32, Private> and that specified in OpVariable "
     "instruction  : Uniform"},
    {"a normal constant is no initializer",
     [](WordBuilder &b) {
       // Id 3 is defined, yet it is reported as unknown, because a plain constant does not count
       // as an initializer.
       types(b).instruction(Opcode::OpVariable, kPointer, 9u, StorageClass::Private, kConstant);
     },
     "unknown <id> 3used as initializer"},
    {"the initializer is checked before the word count",
     [](WordBuilder &b) {
       // Two things are wrong, the undefined id 8 and the surplus word after it, and the first
       // must be the one reported.
       types(b).instruction(Opcode::OpVariable, kPointer, 9u, StorageClass::Private, 8u, 0u);
     },
     "unknown <id> 8used as initializer"},
    {"nothing may follow the initializer",
     [](WordBuilder &b) {
       // Id 8 is now a real variable, so the initializer passes and the surplus word is reported:
       // type, id, storage class and initializer are the 4 processed of 5.
       types(b)
           .instruction(Opcode::OpVariable, kPointer, 8u, StorageClass::Private)
           .instruction(Opcode::OpVariable, kPointer, 9u, StorageClass::Private, 8u, 0u);
     },
     "found more operands than expected when deserializing OpVariable instruction, only 4 of 5 "
     "processed"},
};

// Each entry must leave no IR and exactly one diagnostic, so a second message caused by the first
// error would fail it as well.
TEST(GlobalVariables, Refusals) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    WordBuilder builder;
    builder.header();
    r.body(builder);
    Decoded decoded = decode(builder.words());
    EXPECT_EQ(decoded.ir, "");
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{r.message});
  }
}

}  // namespace
}  // namespace vesk::test
