#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::test {
namespace {

using spirv::Opcode;

// A whole word stream and the one message its refusal must give.
struct Refusal {
  const char *what;
  std::vector<uint32_t> words;
  std::string message;
};

std::vector<uint32_t> headerAnd(std::initializer_list<uint32_t> rest, uint32_t minor = 0) {
  std::vector<uint32_t> words = WordBuilder().header(minor).take();
  words.insert(words.end(), rest);
  return words;
}

// One case a row or two, as written: the formatter would break the rows unevenly.
// clang-format off
const Refusal kRefusals[] = {
    {"no words at all", {}, "SPIR-V binary module must have a 5-word header"},
    {"four words", {kMagicNumber, versionWord(1, 0), 0, 1},
     "SPIR-V binary module must have a 5-word header"},
    {"the other byte order", {0x03022307, versionWord(1, 0), 0, 1, 0}, "incorrect magic number"},
    {"major version 2", {kMagicNumber, versionWord(2, 0), 0, 1, 0},
     "unsupported SPIR-V major version: 2"},
    {"the major version is tested first", {kMagicNumber, versionWord(2, 7), 0, 1, 0},
     "unsupported SPIR-V major version: 2"},
    {"minor version 7", {kMagicNumber, versionWord(1, 7), 0, 1, 0},
     "unsupported SPIR-V minor version: 7"},
    {"a word count of zero", headerAnd({firstWord(0, 3)}), "word count cannot be zero"},
    {"an instruction running past the end", headerAnd({firstWord(3, 3), 0}),
     "insufficient words for the last instruction"},
    {"OpNop reaches the opcode dispatcher", headerAnd({firstWord(1, 0)}),
     "unhandled deserialization of OpNop"},
    {"an opcode without a name", headerAnd({firstWord(1, 0xFFFF)}), "unhandled opcode 65535"},
    {"a continuation after the wrong base",
     headerAnd({firstWord(2, 30), 1, firstWord(2, 6091), 2}),
     "unhandled deserialization of OpConstantCompositeContinuedINTEL"},
    {"a continuation with nothing before it", headerAnd({firstWord(2, 6090), 2}),
     "unhandled deserialization of OpTypeStructContinuedINTEL"},
    // The queued instructions wait for the end of the stream, whatever they hold, and come back
    // in stream order.
    {"a malformed entry point waits for the replay",
     headerAnd({firstWord(1, 15), firstWord(1, 0)}), "unhandled deserialization of OpNop"},
    {"the replay keeps stream order",
     headerAnd({firstWord(2, 16), 7, firstWord(1, 15), firstWord(2, 331), 9}),
     "no function matching <id> 7"},
};
// clang-format on

class StreamRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(StreamRefusal, GivesItsOneMessage) {
  Decoded decoded = decode(GetParam().words);
  EXPECT_FALSE(decoded.decoded());
  EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(Stream, StreamRefusal, testing::ValuesIn(kRefusals), [](const auto &info) {
  std::string name = info.param.what;
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

TEST(Stream, AcceptsHeaderAndIgnoredInstructions) {
  // Generator, bound and schema are never read; bits outside the version bytes change nothing;
  // OpNoLine may carry words; an instruction may end exactly at the last word.
  std::vector<uint32_t> words = {kMagicNumber, 0xAB010612, 0xFFFFFFFF, 1, 0xFFFFFFFF};
  WordBuilder rest;
  rest.instruction(Opcode::OpSource, 2u, 450u)
      .instruction(Opcode::OpSourceContinued, "more")
      .instruction(Opcode::OpSourceExtension, "GL_ext")
      .instruction(Opcode::OpModuleProcessed, "pass")
      .instruction(Opcode::OpNoLine, 1u, 2u);
  words.insert(words.end(), rest.words().begin(), rest.words().end());
  Decoded decoded = decode(words);
  EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{});
  EXPECT_EQ(decoded.ir, "spirv.module {vce_triple = vce<1.6, [], []>}\n  block0:\n");
}

// Drives a Deserializer by hand to watch the continuation merge.
class Continuations : public testing::Test {
 protected:
  Continuations() {
    spirv::registerSPIRVDialect(context);
    context.setDiagnosticHandler([](const Diagnostic &) {});
  }

  // The operands that the first instruction after the header reaches its handler with, and the
  // opcode of the instruction sliced after it.
  std::pair<std::vector<uint32_t>, std::optional<Opcode>> merged(
      const std::vector<uint32_t> &words) {
    spirv::Deserializer deserializer(zarn::ArrayRef<uint32_t>(words.data(), words.size()), &context,
                                     {});
    EXPECT_TRUE(zarn::succeeded(deserializer.processHeader()));
    Opcode opcode, next;
    zarn::ArrayRef<uint32_t> operands;
    EXPECT_TRUE(zarn::succeeded(deserializer.sliceInstruction(opcode, operands)));
    zarn::SmallVector<uint32_t, 0> buffer;
    deserializer.mergeLongCompositeContinuations(opcode, operands, buffer);
    std::vector<uint32_t> result(operands.begin(), operands.end());
    zarn::ArrayRef<uint32_t> ignored;
    if (zarn::failed(deserializer.sliceInstruction(next, ignored))) return {result, std::nullopt};
    return {result, next};
  }

  VeskContext context;
};

TEST_F(Continuations, JoinEveryContinuationThatFollowsInOrder) {
  auto [operands, next] = merged(headerAnd({firstWord(5, 30), 1, 10, 11, 12, firstWord(3, 6090), 13,
                                            14, firstWord(2, 6090), 15, firstWord(1, 0)}));
  EXPECT_EQ(operands, (std::vector<uint32_t>{1, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(next, Opcode::OpNop);
}

TEST_F(Continuations, LeaveOtherInstructionsAlone) {
  struct Case {
    std::vector<uint32_t> words;
    std::vector<uint32_t> operands;
  };
  const Case cases[] = {
      // Another base's continuation.
      {headerAnd({firstWord(2, 44), 1, firstWord(2, 6090), 2}), {1}},
      // A continuation that does not fit is left for the main loop to report.
      {headerAnd({firstWord(2, 80), 1, firstWord(4, 6096), 2}), {1}},
      // A continuation word with a zero count.
      {headerAnd({firstWord(2, 51), 1, firstWord(0, 6092)}), {1}},
      // Nothing follows.
      {headerAnd({firstWord(2, 30), 1}), {1}},
  };
  for (const Case &c : cases) EXPECT_EQ(merged(c.words).first, c.operands);
}

TEST_F(Continuations, AreOnlyJoinedToAnInstructionJustSliced) {
  std::vector<uint32_t> words = headerAnd({firstWord(2, 6096), 2});
  spirv::Deserializer deserializer(zarn::ArrayRef<uint32_t>(words.data(), words.size()), &context,
                                   {});
  ASSERT_TRUE(zarn::succeeded(deserializer.processHeader()));
  // Operands that live elsewhere, as those a specialization constant encloses.
  std::vector<uint32_t> enclosed = {7, 8};
  zarn::ArrayRef<uint32_t> operands(enclosed.data(), enclosed.size());
  zarn::SmallVector<uint32_t, 0> buffer;
  deserializer.mergeLongCompositeContinuations(Opcode::OpCompositeConstruct, operands, buffer);
  EXPECT_EQ(std::vector<uint32_t>(operands.begin(), operands.end()), enclosed);
}

TEST(Deserializer, CollectHandsOutTheModuleOnce) {
  VeskContext context;
  spirv::registerSPIRVDialect(context);
  std::vector<uint32_t> words = WordBuilder().header(3).take();
  OwningOpRef<spirv::ModuleOp> module;
  {
    spirv::Deserializer deserializer(zarn::ArrayRef<uint32_t>(words.data(), words.size()), &context,
                                     {});
    ASSERT_TRUE(zarn::succeeded(deserializer.deserialize()));
    module = deserializer.collect();
    EXPECT_FALSE(deserializer.collect());
  }
  ASSERT_TRUE(module);
  EXPECT_TRUE(module->getOperation()->getAttr("vce_triple"));
}

}  // namespace
}  // namespace vesk::test
