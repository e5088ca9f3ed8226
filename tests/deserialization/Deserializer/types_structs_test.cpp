/*
 * Checks how the decoder turns OpTypeStruct into printed struct types: members, decorations,
 * suffixes that tell bodies of one name apart, and structs that wait for a forward-declared
 * pointer. Each case writes words into a WordBuilder and marks with observe the ids whose types it
 * wants back. outcome puts base types in front, decodes the words and returns one string, either
 * the observed types or the refusal. The table and the two large tests compare that string with
 * the expected one. The last two tests decode assembled files and look at the printed module
 * itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::test {
namespace {

using spirv::Decoration;
using spirv::Opcode;
using spirv::StorageClass;

// outcome defines these four ids ahead of every body, so a case may use them but must not define
// them again. kU32 has signedness 0 and prints as i32.
constexpr uint32_t kU32 = 1, kF32 = 2, kVec4 = 3, kMat4 = 4;
// Struct ids, forward-declared pointer ids, and an id nothing defines.
constexpr uint32_t kS = 50, kS2 = 51, kS3 = 52, kP = 60, kQ = 61, kUndefined = 77;
// Used by the case that holds one struct directly and another through an array, inside an outer
// struct.
constexpr uint32_t kArray = 70, kOuter = 71;
// Class of the forward-declared pointers and of the OpTypePointer that later defines each. It
// differs from the Private of observe, so a pointer inside a struct cannot end the match in
// outcome.
constexpr auto kBuffer = StorageClass::PhysicalStorageBuffer;

// Shows the type `id` in the printed module, through a private variable of a pointer to it.
void observe(WordBuilder &b, uint32_t id) {
  // Both helper ids derive from `id`, so a body can observe several types without choosing ids: 50
  // gives pointer 1000050 and variable 2000050. This works for ids below 1'000'000, each observed
  // once.
  constexpr uint32_t kPointerOffset = 1'000'000, kVariableOffset = 2'000'000;
  // The pointee must be defined by now, as an unknown one is refused. A struct that still waits
  // for a pointer counts as defined.
  b.instruction(Opcode::OpTypePointer, id + kPointerOffset, StorageClass::Private, id)
      .instruction(Opcode::OpVariable, id + kPointerOffset, id + kVariableOffset,
                   StorageClass::Private);
}

// Several ids may get the same text, and the cases on shared names rest on that. Every case calls
// this ahead of the OpTypeStruct it names.
void name(WordBuilder &b, uint32_t id, const char *text) {
  b.instruction(Opcode::OpName, id, text);
}

// `member` counts from 0, and `bytes` prints in brackets after the member's type: offset(b, kS, 1,
// 16) turns an f32 at index 1 into f32 [16].
void offset(WordBuilder &b, uint32_t id, uint32_t member, uint32_t bytes) {
  b.instruction(Opcode::OpMemberDecorate, id, member, Decoration::Offset, bytes);
}

// The printed pointee types of the observed variables, one a line, or the diagnostics of the
// refusal.
std::string outcome(const std::function<void(WordBuilder &)> &body) {
  WordBuilder b;
  b.header();
  b.instruction(Opcode::OpTypeInt, kU32, 32u, 0u)
      .instruction(Opcode::OpTypeFloat, kF32, 32u)
      .instruction(Opcode::OpTypeVector, kVec4, kF32, 4u)
      .instruction(Opcode::OpTypeMatrix, kMat4, kVec4, 4u);
  // Everything the body adds lands in one module behind the base types, so several observed types
  // can be compared in one result.
  body(b);
  Decoded decoded = decode(b.words());
  std::string result;
  if (!decoded.decoded()) {
    // The separator makes the number of messages part of the result: a case that expects one
    // message fails when a second follows it.
    for (const std::string &message : decoded.diagnostics)
      result += (result.empty() ? "" : " | ") + message;
    // Keeps a silent refusal apart from an accepted module in which nothing was observed, which
    // gives an empty string.
    return result.empty() ? "refused without a diagnostic" : result;
  }
  // Compiled once for all calls. The capture cannot cross a line end and runs to the last `,
  // Private>, sym_name` of its line, so commas and angle brackets inside the type belong to it.
  static const std::regex kVariableType(R"(type = ptr<([^\n]*), Private>, sym_name)");
  // Matches come in the order of the printed variables, which follows the order of the observe
  // calls. Group 1 is the pointee without the pointer around it.
  for (std::sregex_iterator it(decoded.ir.begin(), decoded.ir.end(), kVariableType), end; it != end;
       ++it)
    result += (result.empty() ? "" : "\n") + (*it)[1].str();
  return result;
}

struct Case {
  // Printed when the comparison fails, since the rows share one test and have no test name of
  // their own.
  const char *what;
  std::function<void(WordBuilder &)> body;
  // The printed types, or the one message of the refusal.
  const char *expected;
};

// Rows do not affect each other, because outcome starts a new builder for each. That is why they
// can all reuse the same few ids.
const Case kCases[] = {
    // Kinds of struct.
    {"a struct without members",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpTypeStruct, kS);
       observe(b, kS);
     },
     "struct<()>"},
    {"a named struct without members",
     [](WordBuilder &b) {
       name(b, kS, "Empty");
       b.instruction(Opcode::OpTypeStruct, kS);
       observe(b, kS);
     },
     "struct<Empty, ()>"},
    {"a struct without a name is uniqued by its body",
     [](WordBuilder &b) {
       // Two ids with the same members. Both lines of the result read alike and carry no suffix,
       // because suffixes are added to names only.
       b.instruction(Opcode::OpTypeStruct, kS, kU32, kF32)
           .instruction(Opcode::OpTypeStruct, kS2, kU32, kF32);
       observe(b, kS);
       observe(b, kS2);
     },
     "struct<(i32, f32)>\nstruct<(i32, f32)>"},
    {"an empty name makes no identified struct",
     [](WordBuilder &b) {
       name(b, kS, "");
       b.instruction(Opcode::OpTypeStruct, kS, kU32);
       observe(b, kS);
     },
     "struct<(i32)>"},
    {"a member must be a type or a forward-declared pointer",
     [](WordBuilder &b) { b.instruction(Opcode::OpTypeStruct, kS, kU32, kUndefined); },
     "OpTypeStruct references undefined <id> 77"},

    // Member decorations.
    {"offsets for every member",
     [](WordBuilder &b) {
       offset(b, kS, 0, 0);
       offset(b, kS, 1, 16);
       b.instruction(Opcode::OpTypeStruct, kS, kU32, kF32);
       observe(b, kS);
     },
     "struct<(i32 [0], f32 [16])>"},
    {"a member without an Offset gets 0 once another has one",
     [](WordBuilder &b) {
       offset(b, kS, 1, 16);
       b.instruction(Opcode::OpTypeStruct, kS, kU32, kF32);
       observe(b, kS);
     },
     "struct<(i32 [0], f32 [16])>"},
    {"a decoration with a literal holds a 32-bit integer, one without it a unit",
     [](WordBuilder &b) {
       // 0xFFFFFFF0 has its top bit set and must print as 4294967280, not as -16. RowMajor is
       // given second but prints first, so the printed order is not the order of the instructions.
       b.instruction(Opcode::OpMemberDecorate, kS, 0u, Decoration::MatrixStride, 0xFFFFFFF0u)
           .instruction(Opcode::OpMemberDecorate, kS, 0u, Decoration::RowMajor);
       b.instruction(Opcode::OpTypeStruct, kS, kMat4);
       observe(b, kS);
     },
     "struct<(matrix<4 x vector<4xf32>> [RowMajor, MatrixStride=4294967280])>"},
    {"decorations of members past the last are ignored",
     [](WordBuilder &b) {
       // The struct has members 0 and 1, so 2 is the first index past the end. The Offset on
       // member 5 must not switch offsets on for the struct either, or both members would print
       // [0].
       offset(b, kS, 5, 16);
       b.instruction(Opcode::OpMemberDecorate, kS, 2u, Decoration::RowMajor);
       b.instruction(Opcode::OpTypeStruct, kS, kU32, kF32);
       observe(b, kS);
     },
     "struct<(i32, f32)>"},
    {"an Offset without its literal is refused",
     [](WordBuilder &b) {
       // The instruction ends after Decoration::Offset, with no byte count. Nothing is observed,
       // since the module is refused.
       b.instruction(Opcode::OpMemberDecorate, kS, 0u, Decoration::Offset);
       b.instruction(Opcode::OpTypeStruct, kS, kU32);
     },
     " missing offset specification in OpMemberDecorate with Offset decoration"},
    {"decorations in another order give the same struct",
     [](WordBuilder &b) {
       // Both structs are called S, so if the order of decorations counted, the second would come
       // out as S_1. Both print as S, with ColMajor ahead of MatrixStride.
       name(b, kS, "S");
       name(b, kS2, "S");
       b.instruction(Opcode::OpMemberDecorate, kS, 0u, Decoration::MatrixStride, 16u)
           .instruction(Opcode::OpMemberDecorate, kS, 0u, Decoration::ColMajor)
           .instruction(Opcode::OpMemberDecorate, kS2, 0u, Decoration::ColMajor)
           .instruction(Opcode::OpMemberDecorate, kS2, 0u, Decoration::MatrixStride, 16u)
           .instruction(Opcode::OpTypeStruct, kS, kMat4)
           .instruction(Opcode::OpTypeStruct, kS2, kMat4);
       observe(b, kS);
       observe(b, kS2);
     },
     "struct<S, (matrix<4 x vector<4xf32>> [ColMajor, MatrixStride=16])>\n"
     "struct<S, (matrix<4 x vector<4xf32>> [ColMajor, MatrixStride=16])>"},

    // Decorations of the struct itself.
    {"a struct decorated Block",
     [](WordBuilder &b) {
       // A decoration of the struct prints after the member list, while those of a member print in
       // brackets behind its type.
       b.instruction(Opcode::OpDecorate, kS, Decoration::Block);
       offset(b, kS, 0, 0);
       b.instruction(Opcode::OpTypeStruct, kS, kVec4);
       observe(b, kS);
     },
     "struct<(vector<4xf32> [0]), Block>"},
    {"a decoration whose name has a run of capitals",
     [](WordBuilder &b) {
       // The literal 1 prints as the flag name NotNaN, while the literal 3 of Binding prints as a
       // number.
       b.instruction(Opcode::OpDecorate, kS, Decoration::FPFastMathMode, 1u)
           .instruction(Opcode::OpDecorate, kS, Decoration::Binding, 3u);
       b.instruction(Opcode::OpTypeStruct, kS, kF32);
       observe(b, kS);
     },
     "struct<(f32), FPFastMathMode=NotNaN, Binding=3>"},

    // One name, several bodies: the first keeps the name, each other body is a type of its own.
    {"two bodies under one name are two types",
     [](WordBuilder &b) {
       name(b, kS, "S");
       name(b, kS2, "S");
       // kS is read first and stays S. kS2 has one member more and becomes S_1.
       b.instruction(Opcode::OpTypeStruct, kS, kU32)
           .instruction(Opcode::OpTypeStruct, kS2, kU32, kU32);
       observe(b, kS);
       observe(b, kS2);
     },
     "struct<S, (i32)>\nstruct<S_1, (i32, i32)>"},
    {"three bodies of which two match",
     [](WordBuilder &b) {
       name(b, kS, "S");
       name(b, kS2, "S");
       name(b, kS3, "S");
       // Only the offsets tell the bodies apart: 0, 4 and 4. The third equals the second, so it
       // must find S_1 again and not open S_2.
       offset(b, kS, 0, 0);
       offset(b, kS2, 0, 4);
       offset(b, kS3, 0, 4);
       b.instruction(Opcode::OpTypeStruct, kS, kU32)
           .instruction(Opcode::OpTypeStruct, kS2, kU32)
           .instruction(Opcode::OpTypeStruct, kS3, kU32);
       observe(b, kS);
       observe(b, kS2);
       observe(b, kS3);
     },
     "struct<S, (i32 [0])>\nstruct<S_1, (i32 [4])>\nstruct<S_1, (i32 [4])>"},
    {"an empty body under a name taken",
     [](WordBuilder &b) {
       name(b, kS, "S");
       name(b, kS2, "S");
       // An empty body is still a body. Taking it for a mere mention of S would print the (i32) of
       // kS.
       b.instruction(Opcode::OpTypeStruct, kS, kU32).instruction(Opcode::OpTypeStruct, kS2);
       observe(b, kS2);
     },
     "struct<S_1, ()>"},
    {"bodies that differ only in a decoration are two bodies",
     [](WordBuilder &b) {
       name(b, kS, "S");
       name(b, kS2, "S");
       // The member lists are equal, so the Block on kS2 alone has to make the difference.
       b.instruction(Opcode::OpDecorate, kS2, Decoration::Block);
       b.instruction(Opcode::OpTypeStruct, kS, kU32).instruction(Opcode::OpTypeStruct, kS2, kU32);
       observe(b, kS2);
     },
     "struct<S_1, (i32), Block>"},
    {"a suffixed name that an OpName spells out is skipped",
     [](WordBuilder &b) {
       name(b, kS, "S");
       name(b, kS2, "S");
       // kS3 claims S_1 through OpName although its struct is defined last. kS2 must pass over _1
       // and take _2, so the decoder has to look at the names given, not only at the structs built
       // so far.
       name(b, kS3, "S_1");
       b.instruction(Opcode::OpTypeStruct, kS, kU32)
           .instruction(Opcode::OpTypeStruct, kS2, kF32)
           .instruction(Opcode::OpTypeStruct, kS3, kVec4);
       observe(b, kS2);
       observe(b, kS3);
     },
     "struct<S_2, (f32)>\nstruct<S_1, (vector<4xf32>)>"},
    {"a waiting struct keeps its name from a later body",
     [](WordBuilder &b) {
       name(b, kS, "S");
       name(b, kS2, "S");
       // When kS2 arrives, kS still waits for kP. The name S is held for it all the same, and kS2
       // becomes S_1 although its body is complete first.
       b.instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypeStruct, kS, kP)
           .instruction(Opcode::OpTypeStruct, kS2, kU32)
           .instruction(Opcode::OpTypePointer, kP, kBuffer, kS);
       observe(b, kS);
       observe(b, kS2);
     },
     "struct<S, (ptr<struct<S>, PhysicalStorageBuffer>)>\nstruct<S_1, (i32)>"},
    {"a forward-declared struct named like an earlier one",
     [](WordBuilder &b) {
       name(b, kS, "Node");
       name(b, kS2, "Node");
       // The complete kS holds the name Node, so kS2 needs its suffix while it still waits. The
       // reference inside it must carry the suffix too: a plain Node there would mean the i32
       // struct.
       b.instruction(Opcode::OpTypeStruct, kS, kU32)
           .instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypeStruct, kS2, kF32, kP)
           .instruction(Opcode::OpTypePointer, kP, kBuffer, kS2);
       observe(b, kS);
       observe(b, kS2);
     },
     "struct<Node, (i32)>\n"
     "struct<Node_1, (f32, ptr<struct<Node_1>, PhysicalStorageBuffer>)>"},
    {"two structs of one name that each point to themselves",
     [](WordBuilder &b) {
       name(b, kS, "Node");
       name(b, kS2, "Node");
       // The pointers are defined in the reverse order of the structs, so kS2 completes first.
       // Node still goes to kS: the order of the OpTypeStruct instructions decides the names, not
       // the order of completion.
       b.instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypeForwardPointer, kQ, kBuffer)
           .instruction(Opcode::OpTypeStruct, kS, kU32, kP)
           .instruction(Opcode::OpTypeStruct, kS2, kF32, kQ)
           .instruction(Opcode::OpTypePointer, kQ, kBuffer, kS2)
           .instruction(Opcode::OpTypePointer, kP, kBuffer, kS);
       observe(b, kS);
       observe(b, kS2);
     },
     "struct<Node, (i32, ptr<struct<Node>, PhysicalStorageBuffer>)>\n"
     "struct<Node_1, (f32, ptr<struct<Node_1>, PhysicalStorageBuffer>)>"},
    {"each use sees its own struct: members, arrays and pointers",
     [](WordBuilder &b) {
       name(b, kS, "S");
       name(b, kS2, "S");
       // kOuter holds kS directly and kS2 as the element of a runtime array. Finding them by the
       // name S instead of by id would put one struct in both places.
       b.instruction(Opcode::OpTypeStruct, kS, kU32)
           .instruction(Opcode::OpTypeStruct, kS2, kF32)
           .instruction(Opcode::OpTypeRuntimeArray, kArray, kS2)
           .instruction(Opcode::OpTypeStruct, kOuter, kS, kArray);
       observe(b, kOuter);
     },
     "struct<(struct<S, (i32)>, rtarray<struct<S_1, (f32)>>)>"},

    // Completion through forward-declared pointers.
    {"a struct that points to itself",
     [](WordBuilder &b) {
       name(b, kS, "Node");
       // The inner struct<Node> prints as a bare name, since spelling out its members again would
       // never end.
       b.instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypeStruct, kS, kU32, kP)
           .instruction(Opcode::OpTypePointer, kP, kBuffer, kS);
       observe(b, kS);
     },
     "struct<Node, (i32, ptr<struct<Node>, PhysicalStorageBuffer>)>"},
    {"each pointer completes the structs that wait only for it",
     [](WordBuilder &b) {
       name(b, kS, "S1");
       name(b, kS2, "S2");
       // kS needs kP for members 0 and 2 and kQ for member 1, so defining kP leaves it waiting.
       // kS2 needs kP alone and is complete at once.
       b.instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypeForwardPointer, kQ, kBuffer)
           .instruction(Opcode::OpTypeStruct, kS, kP, kQ, kP)
           .instruction(Opcode::OpTypeStruct, kS2, kP)
           .instruction(Opcode::OpTypePointer, kP, kBuffer, kU32);
       // Stands before the definition of kQ, so kS2 is used while kS still waits. It also puts S2
       // first in the result.
       observe(b, kS2);
       b.instruction(Opcode::OpTypePointer, kQ, kBuffer, kF32);
       observe(b, kS);
     },
     "struct<S2, (ptr<i32, PhysicalStorageBuffer>)>\n"
     "struct<S1, (ptr<i32, PhysicalStorageBuffer>, ptr<f32, PhysicalStorageBuffer>, "
     "ptr<i32, PhysicalStorageBuffer>)>"},
    {"two structs that point to each other",
     [](WordBuilder &b) {
       name(b, kS, "A");
       name(b, kS2, "B");
       // B waits for kP and is already the pointee of kQ when A uses it. kP then closes the loop
       // on A, and this must show through kQ: B prints with its member filled in, and A inside it
       // as a bare name.
       b.instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypeStruct, kS2, kP)
           .instruction(Opcode::OpTypePointer, kQ, kBuffer, kS2)
           .instruction(Opcode::OpTypeStruct, kS, kU32, kQ)
           .instruction(Opcode::OpTypePointer, kP, kBuffer, kS);
       observe(b, kS);
     },
     "struct<A, (i32, ptr<struct<B, (ptr<struct<A>, PhysicalStorageBuffer>)>, "
     "PhysicalStorageBuffer>)>"},
    {"a forward-declared pointer defined already is an ordinary member",
     [](WordBuilder &b) {
       // kP is defined by the time the struct uses it, so there is nothing to wait for. That is
       // why this struct may go without a name, unlike the refused one further down.
       b.instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypePointer, kP, kBuffer, kU32)
           .instruction(Opcode::OpTypeStruct, kS, kP);
       observe(b, kS);
     },
     "struct<(ptr<i32, PhysicalStorageBuffer>)>"},
    {"ids 0 and 0xFFFFFFFF are ids like any other",
     [](WordBuilder &b) {
       name(b, 0xFFFFFFFFu, "Node");
       // The pointer is 0 and the struct 0xFFFFFFFF, the two ends of the id range. The struct is
       // shown through kS because observe adds its offsets to the id, and 0xFFFFFFFF + 1000000
       // would wrap round to 999999.
       b.instruction(Opcode::OpTypeForwardPointer, 0u, kBuffer)
           .instruction(Opcode::OpTypeStruct, 0xFFFFFFFFu, 0u)
           .instruction(Opcode::OpTypePointer, 0u, kBuffer, 0xFFFFFFFFu)
           .instruction(Opcode::OpTypeStruct, kS, 0xFFFFFFFFu);
       observe(b, kS);
     },
     "struct<(struct<Node, (ptr<struct<Node>, PhysicalStorageBuffer>)>)>"},
    {"a struct without a name cannot wait",
     [](WordBuilder &b) {
       // An open struct is referred to by its name, so one without a name cannot be left open. The
       // message gives both the struct, 50, and the pointer, 60.
       b.instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypeStruct, kS, kU32, kP);
     },
     "OpTypeStruct <id> 50 has no name, so its member <id> 60 cannot be a pointer that is "
     "declared but not defined yet"},
    {"a pointer that never comes is reported once",
     [](WordBuilder &b) {
       name(b, kS, "Node");
       b.instruction(Opcode::OpTypeForwardPointer, kP, kBuffer)
           .instruction(Opcode::OpTypeStruct, kS, kU32, kP);
       // Uses the unfinished struct once more, and the result must still hold a single message.
       // Members count from 0, so kP is member 1.
       observe(b, kS);
     },
     "OpTypeStruct \"Node\" has member 1 of forward-declared pointer type <id> 60, which no "
     "OpTypePointer defines"},
};

TEST(StructTypes, Table) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row.
  for (const Case &c : kCases) EXPECT_EQ(outcome(c.body), c.expected) << c.what;
}

// Each pointer visits only the structs that wait for it: many waiting structs complete in time
// linear in their number.
TEST(StructTypes, ManyWaitingStructsCompleteInLinearTime) {
  // Structs take ids 100000 to 149999 and pointers 200000 to 249999. Both ranges stay clear of
  // each other and of the helper ids of observe, which start at 1100000 here.
  constexpr uint32_t kStructs = 50'000, kFirstStruct = 100'000, kFirstPointer = 200'000;
  std::string outcomeText = outcome([](WordBuilder &b) {
    for (uint32_t i = 0; i < kStructs; ++i) {
      // Each struct has a name of its own, which it needs in order to wait and which keeps
      // suffixes out of this test.
      name(b, kFirstStruct + i, ("S" + std::to_string(i)).c_str());
      b.instruction(Opcode::OpTypeForwardPointer, kFirstPointer + i, kBuffer)
          .instruction(Opcode::OpTypeStruct, kFirstStruct + i, kFirstPointer + i);
    }
    // Counts from 49999 down to 0; the test comes before the decrement, as an unsigned `i >= 0`
    // would never fail. The last struct completes first, so a scan of all waiting structs from the
    // front would make about 1.25 billion visits.
    for (uint32_t i = kStructs; i-- > 0;)
      b.instruction(Opcode::OpTypePointer, kFirstPointer + i, kBuffer, kFirstStruct + i);
    // S0 is the last struct to complete, since the loop above defines its pointer at the end.
    observe(b, kFirstStruct);
  });
  EXPECT_EQ(outcomeText, "struct<S0, (ptr<struct<S0>, PhysicalStorageBuffer>)>");
}

// Every body of one name finds its variant at once, and the suffixes are not searched again from
// the first: many bodies under one name take time linear in their number.
TEST(StructTypes, ManyBodiesUnderOneNameTakeLinearTime) {
  // `static` lets the lambda, which captures nothing, use these constants even where a call binds
  // them to a reference.
  static constexpr uint32_t kStructs = 20'000, kFirstStruct = 100'000;
  std::string outcomeText = outcome([](WordBuilder &b) {
    name(b, kFirstStruct, "S");
    b.instruction(Opcode::OpTypeStruct, kFirstStruct, kU32);
    // Each struct holds the one before, so that no two bodies are alike.
    for (uint32_t i = 1; i < kStructs; ++i) {
      // Struct i ends up as S_i, up to S_19999. Trying the suffixes from _1 again for each would
      // take about 200 million lookups.
      name(b, kFirstStruct + i, "S");
      b.instruction(Opcode::OpTypeStruct, kFirstStruct + i, kFirstStruct + i - 1);
    }
    // Shows the third struct, because a printed type spells out each struct nested in it and the
    // last one would be 20'000 levels deep.
    observe(b, kFirstStruct + 2);
  });
  EXPECT_EQ(outcomeText, "struct<S_2, (struct<S_1, (struct<S, (i32)>)>)>");
}

// Every use of each block sees its own struct: the variables, and the access chains through them.
TEST(StructTypes, GeometryShaderWithTwoPerVertexBlocks) {
  Decoded decoded = decodeFile("types_per_vertex");
  // Ends the test on a refusal, because the searches below need the printed module.
  ASSERT_TRUE(decoded.decoded()) << testing::PrintToString(decoded.diagnostics);
  // Both blocks are called gl_PerVertex, but one has a single member and the other two, so one of
  // them must carry the suffix wherever it is used.
  const std::string out = "struct<gl_PerVertex, (vector<4xf32> [BuiltIn=0]), Block>";
  const std::string in =
      "struct<gl_PerVertex_1, (vector<4xf32> [BuiltIn=0], f32 [BuiltIn=1]), Block>";
  // Each line is searched for within the module, so the instructions around it are not fixed. A
  // variable without a name prints as spirv_var_ and its id, here 23.
  for (const std::string &line : {
           "spirv.GlobalVariable {type = ptr<" + out + ", Output>, sym_name = \"spirv_var_23\"}",
           "spirv.GlobalVariable {type = ptr<array<3 x " + in + ">, Input>, sym_name = \"gl_in\"}",
           "ptr<array<3 x " + in + ">, Input> = spirv.AddressOf {variable = @\"gl_in\"}",
           "ptr<" + out + ", Output> = spirv.AddressOf {variable = @\"spirv_var_23\"}",
       })
    EXPECT_NE(decoded.ir.find(line), std::string::npos) << line << "\nin\n" << decoded.ir;
}

TEST(StructTypes, OfABlockAndALinkedListFromAssembly) {
  // Compares the whole module, line ends included. The Camera offsets follow from the sizes: 4
  // columns of 16 bytes fill 0 to 63, the vec2 at 64 ends at 72, and the array with stride 16
  // starts at the next multiple of 16, which is 80. Both members of Lists print the same complete
  // Node, whose own pointer names it without a body.
  EXPECT_EQ(
      decodeFile("types_structs").ir,
      R"(spirv.module {addressing_model = PhysicalStorageBuffer64, memory_model = GLSL450, vce_triple = vce<1.5, [Shader, Linkage, PhysicalStorageBufferAddresses], [SPV_KHR_physical_storage_buffer]>}
  block0:
    spirv.GlobalVariable {type = ptr<struct<Camera, (matrix<4 x vector<4xf32>> [0, ColMajor, MatrixStride=16], vector<2xf32> [64], array<3 x vector<4xf32>, stride=16> [80]), Block>, Uniform>, sym_name = "camera"}
    spirv.GlobalVariable {type = ptr<struct<Lists, (ptr<struct<Node, (i32 [0], ptr<struct<Node>, PhysicalStorageBuffer> [8])>, PhysicalStorageBuffer> [0], ptr<struct<Node, (i32 [0], ptr<struct<Node>, PhysicalStorageBuffer> [8])>, PhysicalStorageBuffer> [8]), Block>, StorageBuffer>, sym_name = "lists"}
)");
}

}  // namespace
}  // namespace vesk::test
