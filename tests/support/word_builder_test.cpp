/*
 * Checks the word builder against a module file written by the assembler, then against words
 * worked out by hand. The string lengths run from empty to past a word boundary, where padding and
 * the terminator matter most.
 */
#include <gtest/gtest.h>

#include "support/WordBuilder.h"

namespace vesk::test {
namespace {

enum class Op : uint32_t { SourceExtension = 4, Name = 5, MemoryModel = 14 };
enum class AddressingModel : uint32_t { Logical = 0 };
enum class MemoryModel : uint32_t { GLSL450 = 1 };

// The assembler is the reference for the encoding: the builder must write the same words.
TEST(WordBuilder, WritesWhatTheAssemblerWrites) {
  auto assembled = readWordFile(VESK_SUPPORT_TEST_DIR "/strings.spv");
  ASSERT_TRUE(assembled);
  // The header must be complete before its words 2 and 3 are read below.
  ASSERT_GE(assembled->size(), 5u);

  WordBuilder builder;
  // The bound comes from the file, so the headers can differ only in the generator word, which is
  // copied over later.
  builder.header(0, (*assembled)[3])
      .instruction(Op::SourceExtension, "")
      .instruction(Op::SourceExtension, "abc")
      .instruction(Op::SourceExtension, "abcd")
      .instruction(Op::SourceExtension, std::string("abcdefg"))
      .instruction(Op::SourceExtension,
                   "gr\xc3\xbc\xc3\x9f"
                   "e")
      .instruction(Op::Name, 7, "main")
      .instruction(Op::MemoryModel, AddressingModel::Logical, MemoryModel::GLSL450);

  std::vector<uint32_t> built = builder.take();
  // The generator word names the tool that wrote the module; the decoder never reads it.
  built[2] = (*assembled)[2];
  EXPECT_EQ(built, *assembled);
}

TEST(WordBuilder, PacksStringsWithTheirTerminator) {
  EXPECT_EQ(stringWords(""), (std::vector<uint32_t>{0}));
  // The first letter, 0x61, lands in the lowest byte and the NUL fills the highest.
  EXPECT_EQ(stringWords("abc"), (std::vector<uint32_t>{0x00636261}));
  EXPECT_EQ(stringWords("abcd"), (std::vector<uint32_t>{0x64636261, 0}));
}

TEST(WordBuilder, RawWordsAndSpansGoInUnchanged) {
  std::vector<uint32_t> tail = {9, 8};
  WordBuilder builder;
  // The raw word claims a count of zero, which instruction() could not produce. The span adds its
  // two words, so the count is 1 + 2 + 1 = 4.
  builder.raw({firstWord(0, 17)}).instruction(Op::Name, tail, 7u);
  EXPECT_EQ(builder.words(), (std::vector<uint32_t>{0x00000011, firstWord(4, 5), 9, 8, 7}));
}

TEST(WordBuilder, ReadWordFileRefusesWhatIsNotWords) {
  EXPECT_FALSE(readWordFile(VESK_SUPPORT_TEST_DIR "/no-such-file.spv"));
  // A directory exists but is not a regular file, so it is refused before being opened.
  EXPECT_FALSE(readWordFile(VESK_SUPPORT_TEST_DIR));
}

}  // namespace
}  // namespace vesk::test
