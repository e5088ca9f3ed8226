/*
 * Checks how names and decorations, which SPIR-V places ahead of what they describe, are collected
 * by id and turned into attributes once the id is defined. Prepared files cover the printed forms,
 * and modules built from words cover cache controls, whose entries for one id gather into an
 * array, along with the malformed instructions. Decorations that refer to another id are settled
 * only after the whole module is read, so their faults need a complete module to show. The last
 * test uses the table of decorations directly, without decoding anything.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "test_files.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"
#include "vesk/SPIRVDialect/SPIRVEnums.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::test {
namespace {

using spirv::Decoration;
using spirv::Opcode;
using spirv::StorageClass;

// Ids of the words-built modules below: a 32-bit integer and a private pointer to it.
constexpr uint32_t kUint = 1;
constexpr uint32_t kPointer = 2;

// The integer comes first because the pointer type refers to it. Bodies that define a variable
// must call this before variable().
WordBuilder &types(WordBuilder &b) {
  return b.instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kUint);
}

// Decorations for the id have to be in the stream before this call to end up on the variable.
// Without an OpName, the variable is named after its id, such as spirv_var_11.
WordBuilder &variable(WordBuilder &b, uint32_t id) {
  return b.instruction(Opcode::OpVariable, kPointer, id, StorageClass::Private);
}

// The level and the control are plain literals: level 0 with control 1 prints as
// cache_control_load<0, CachedINTEL>.
WordBuilder &cacheLoad(WordBuilder &b, uint32_t target, uint32_t level, uint32_t control) {
  return b.instruction(Opcode::OpDecorate, target, Decoration::CacheControlLoadINTEL, level,
                       control);
}

// Ends with a line break, so the expected text that follows has to bring the indentation of its
// first variable.
constexpr const char *kModuleLine =
    "spirv.module {vce_triple = vce<1.0, [], []>}\n"
    "  block0:\n";

// Decorations without an operand print as a bare name, such as flat, and those with one as name =
// value. The integer literals print as signed 32-bit numbers, which is why a location can read -1.
TEST(Decorations, BecomeSnakeCaseAttributesOfWhatTheyDecorate) {
  EXPECT_EQ(
      decodeFile("decorations_attributes").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.4, [Shader, Linkage], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "bound", binding = 4: i32, descriptor_set = 1: i32}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "flat", flat, no_contraction, restrict_pointer, no_signed_wrap}
    spirv.GlobalVariable {type = ptr<vector<3xi32>, Input>, sym_name = "builtin", built_in = "GlobalInvocationId"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "located", location = -1: i32, spec_id = 7: i32}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "math", fp_fast_math_mode = NotNaN|NotInf, fp_rounding_mode = RTE}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "linked", linkage_attributes = linkage<"lib", Export>}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "stride"}
)");
}

// The number in brackets after a member is its offset, followed by its other decorations. The
// matrix starts at 16 and has a stride of 8, the size of one column of two 32-bit floats.
TEST(Decorations, MemberNamesAndDecorationsReachTheirStruct) {
  EXPECT_EQ(
      decodeFile("decorations_members").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader], []>}
  block0:
    spirv.GlobalVariable {type = ptr<struct<(f32 [0], matrix<2 x vector<2xf32>> [16, ColMajor, MatrixStride=8]), Block>, Uniform>, sym_name = "block"}
)");
}

// "aligned" refers to a variable that comes two lines after it, so its symbol is not known when
// "aligned" is decoded and has to be filled in at the end.
TEST(Decorations, IdDecorationsAreResolvedAfterTheModule) {
  EXPECT_EQ(
      decodeFile("decorations_id").ir,
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.4, [Shader, Addresses], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "aligned", alignment_id = @"alignment", max_byte_offset_id = @"alignment"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "limit"}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "alignment"}
)");
}

// Cache controls of one kind on one id accumulate in stream order, also across instructions
// between them, and the two kinds stay apart.
TEST(Decorations, CacheControlsAccumulateInStreamOrder) {
  WordBuilder b;
  b.header();
  // The first of three load controls on id 10. The others follow after a store control, a
  // decoration of id 11, a name and the type definitions, and the printed array must still read 0,
  // 1, 2.
  cacheLoad(b, 10, 0, 1);
  b.instruction(Opcode::OpDecorate, 10u, Decoration::CacheControlStoreINTEL, 1u, 2u)
      .instruction(Opcode::OpDecorate, 11u, Decoration::Binding, 1u);
  cacheLoad(b, 11, 7, 0);
  b.instruction(Opcode::OpName, 10u, "p");
  cacheLoad(b, 10, 1, 0);
  types(b);
  cacheLoad(b, 10, 2, 3);
  // The variable is defined last, so by now the arrays for its id must be complete.
  variable(b, 10);
  variable(b, 11);
  EXPECT_EQ(
      decode(b.words()).ir,
      std::string(kModuleLine) +
          R"(    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "p", cache_control_load_intel = [cache_control_load<0, CachedINTEL>, cache_control_load<1, UncachedINTEL>, cache_control_load<2, InvalidateAfterReadINTEL>], cache_control_store_intel = [cache_control_store<1, WriteBackINTEL>]}
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_11", binding = 1: i32, cache_control_load_intel = [cache_control_load<7, UncachedINTEL>]}
)");
}

// 50,000 cache controls on one id: an array grown by a copy per decoration would take over
// 10 GB and many seconds; folded, they become one array, built once.
TEST(Decorations, ManyCacheControlsOnOneIdStayLinear) {
  // A copy for each decoration would handle 25,000 entries on average, 1.25 billion in total,
  // which at 8 bytes an entry gives the 10 GB.
  constexpr uint32_t kLevels = 50'000;
  WordBuilder b;
  b.header();
  for (uint32_t level = 0; level < kLevels; ++level)
    cacheLoad(b, 10, level, static_cast<uint32_t>(spirv::LoadCacheControl::StreamingINTEL));
  types(b);
  variable(b, 10);

  // Declared before the deserializer and the module so that it is destroyed after both.
  VeskContext context;
  spirv::registerSPIRVDialect(context);
  spirv::Deserializer deserializer(zarn::ArrayRef<uint32_t>(b.words()), &context, {});
  ASSERT_TRUE(zarn::succeeded(deserializer.deserialize()));
  OwningOpRef<spirv::ModuleOp> module = deserializer.collect();
  // The only operation in the body is the variable. The cast gives null for a missing attribute or
  // one of another kind, and the assertion below then stops the test before anything is read from
  // it.
  auto controls = zarn::dyn_cast_or_null<ArrayAttr>(
      module->getBody()->front().getAttr("cache_control_load_intel"));
  ASSERT_TRUE(controls);
  // An assertion and not an expectation, because the loop below indexes up to kLevels - 1.
  ASSERT_EQ(controls.size(), kLevels);
  // Looks at entries 0, 25,000 and 49,999, so entries lost or out of order at either end or in the
  // middle would show.
  for (uint32_t level : {0u, kLevels / 2, kLevels - 1}) {
    auto control = zarn::cast<spirv::CacheControlLoadINTELAttr>(controls[level]);
    EXPECT_EQ(control.getCacheLevel(), level);
    EXPECT_EQ(control.getCacheControl(), spirv::LoadCacheControl::StreamingINTEL);
  }
}

// Each definition between two cache controls of one id forces a copy of the array so far; the
// copies are bounded by the size of the module.
TEST(Decorations, CacheControlsSplitByDefinitionsAreBounded) {
  WordBuilder b;
  b.header();
  // A round adds only 9 words, but copying the array so far in every round would move 0 + 1 + ...
  // + 999 = 499,500 entries, far more than the module's roughly 9,000 words.
  for (uint32_t level = 0; level < 1000; ++level) {
    cacheLoad(b, 10, level, 0);
    // A type definition ends the run of decorations. The ids 100 to 1099 stay clear of the
    // decorated id 10, which is never defined because the module is refused first.
    b.instruction(Opcode::OpTypeInt, 100 + level, 32u, 0u);
  }
  EXPECT_EQ(
      decode(b.words()).diagnostics,
      std::vector<std::string>{
          "too many CacheControlLoadINTEL decorations of <id> 10 between other instructions"});
}

// The body writes after the header, and message must be the full text of the only diagnostic.
struct Refusal {
  const char *what;
  std::function<void(WordBuilder &)> body;
  std::string message;
};

// Most bodies are a single instruction on ids that are never defined, which works because the form
// of a decoration is checked when it is read, without regard to its target. The last two entries
// are well formed and fail only when ids are resolved at the end.
const Refusal kRefusals[] = {
    {"a name needs a target and a string",
     [](WordBuilder &b) { b.instruction(Opcode::OpName, 1u); }, "OpName needs at least 2 operands"},
    {"a name has nothing after its string",
     [](WordBuilder &b) { b.instruction(Opcode::OpName, 1u, "abcd", 0u); },
     "unexpected trailing words in OpName instruction"},
    {"a name without its NUL is refused, not read past the instruction",
     [](WordBuilder &b) { b.instruction(Opcode::OpName, 1u, 0x41414141u); },
     "unterminated string in OpName instruction"},
    {"a member name needs a struct, an index and a string",
     [](WordBuilder &b) { b.instruction(Opcode::OpMemberName, 1u, 0u); },
     "OpMemberName must have at least 3 operands"},
    {"a member name has nothing after its string",
     [](WordBuilder &b) { b.instruction(Opcode::OpMemberName, 1u, 0u, "x", 0u); },
     "unexpected trailing words in OpMemberName instruction"},
    {"a member name without its NUL is refused",
     [](WordBuilder &b) { b.instruction(Opcode::OpMemberName, 1u, 0u, 0x41414141u); },
     "unterminated string in OpMemberName instruction"},
    {"a decoration needs a target and a decoration",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u); },
     "OpDecorate must have at least result <id> and Decoration"},
    {"OpDecorateId is held to the same",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorateId, 1u); },
     "OpDecorate must have at least result <id> and Decoration"},
    {"a decoration number without a name is refused before its words are counted",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, 100000u, 1u, 2u, 3u); },
     "invalid Decoration code : 100000"},
    {"a unit decoration takes no literal",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, Decoration::Flat, 0u); },
     "OpDecorate with Flat needs a single target <id>"},
    {"an integer decoration needs its literal",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, Decoration::Location); },
     "OpDecorate with Location needs a single integer literal"},
    {"an integer decoration takes one literal only",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, Decoration::Binding, 1u, 2u); },
     "OpDecorate with Binding needs a single integer literal"},
    {"an array stride needs its literal",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, Decoration::ArrayStride); },
     "OpDecorate with ArrayStride needs a single integer literal"},
    {"a built-in needs its literal",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, Decoration::BuiltIn); },
     "OpDecorate with BuiltIn needs a single integer literal"},
    {"a rounding mode needs its literal",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, Decoration::FPRoundingMode); },
     "OpDecorate with FPRoundingMode needs a single integer literal"},
    {"a fast-math mode needs its literal",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, Decoration::FPFastMathMode); },
     "OpDecorate with FPFastMathMode needs a single integer literal"},
    {"a decoration the reader does not take is named, with no closing quote",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorate, 1u, Decoration::RowMajor); },
     "unhandled Decoration : 'RowMajor"},
    {"linkage needs a string and a type",
     [](WordBuilder &b) {
       // Three characters and their NUL fill exactly one word, so the name is complete and no
       // operand is left for the linkage type.
       b.instruction(Opcode::OpDecorate, 1u, Decoration::LinkageAttributes, "abc");
     },
     "OpDecorate with LinkageAttributes needs at least 1 string and 1 integer literal"},
    {"a linkage name that fills the instruction leaves no word for the type",
     [](WordBuilder &b) {
       // Four characters need a second word for the NUL. The instruction is longer than the one
       // above, yet again nothing follows the name, so the check has to count from the end of the
       // string.
       b.instruction(Opcode::OpDecorate, 1u, Decoration::LinkageAttributes, "abcd");
     },
     "OpDecorate with LinkageAttributes needs at least 1 string and 1 integer literal"},
    {"a linkage name without its NUL is refused",
     [](WordBuilder &b) {
       // Neither word contains a zero byte, so the string would run past the instruction. That is
       // reported as unterminated, not as a missing type.
       b.instruction(Opcode::OpDecorate, 1u, Decoration::LinkageAttributes, 0x41414141u,
                     0x41414141u);
     },
     "unterminated string in OpDecorate instruction"},
    {"an id decoration needs exactly one id",
     [](WordBuilder &b) { b.instruction(Opcode::OpDecorateId, 1u, Decoration::AlignmentId); },
     "OpDecorateId with AlignmentId needs a single <id> operand"},
    {"a counter buffer too",
     [](WordBuilder &b) {
       // The target and the decoration are followed by two ids where one is allowed, so too many
       // are refused as well as too few.
       b.instruction(Opcode::OpDecorateId, 1u, Decoration::CounterBuffer, 2u, 3u);
     },
     "OpDecorateId with CounterBuffer needs a single <id> operand"},
    {"a load cache control has a level and a control",
     [](WordBuilder &b) {
       // Level and control are there, but a third literal follows them.
       b.instruction(Opcode::OpDecorate, 1u, Decoration::CacheControlLoadINTEL, 0u, 1u, 2u);
     },
     "OpDecorate with CacheControlLoadINTEL needs a cache control integer literal and a load "
     "cache control literal"},
    {"a store cache control too, also when it follows well-formed ones",
     [](WordBuilder &b) {
       // The first decoration is complete and starts a run; the second lacks its control.
       // Gathering a run into one array must not skip the check of its later members.
       b.instruction(Opcode::OpDecorate, 1u, Decoration::CacheControlStoreINTEL, 0u, 1u)
           .instruction(Opcode::OpDecorate, 1u, Decoration::CacheControlStoreINTEL, 0u);
     },
     "OpDecorate with CacheControlStoreINTEL needs a cache control integer literal and a store "
     "cache control literal"},
    {"a member decoration needs a struct, an index and a decoration",
     [](WordBuilder &b) { b.instruction(Opcode::OpMemberDecorate, 1u, 0u); },
     "OpMemberDecorate must have at least 3 operands"},
    {"a member offset needs its literal, not read past the words",
     [](WordBuilder &b) { b.instruction(Opcode::OpMemberDecorate, 1u, 0u, Decoration::Offset); },
     " missing offset specification in OpMemberDecorate with Offset decoration"},
    {"an id decoration must reference a global variable or specialization constant",
     [](WordBuilder &b) {
       // Id 3 is defined, but as an ordinary constant, which has no symbol that an attribute could
       // refer to.
       types(b).instruction(Opcode::OpConstant, kUint, 3u, 4u);
       // The target is a proper variable, so only the id it refers to is at fault.
       variable(b, 0xFFFFFFFF);
       b.instruction(Opcode::OpDecorateId, 0xFFFFFFFFu, Decoration::AlignmentId, 3u);
     },
     "OpDecorateId with AlignmentId references <id> 3 which is not a global variable or "
     "specialization constant"},
    {"an id decoration must decorate something that was defined",
     [](WordBuilder &b) {
       // Here the roles are swapped: id 4 becomes a variable and could be referred to, but nothing
       // defines the target 0.
       b.instruction(Opcode::OpDecorateId, 0u, Decoration::MaxByteOffsetId, 4u);
       types(b);
       variable(b, 4);
     },
     "OpDecorateId with MaxByteOffsetId references unknown target <id> 0"},
};

TEST(Decorations, Refusals) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.what);
    WordBuilder builder;
    builder.header();
    r.body(builder);
    Decoded decoded = decode(builder.words());
    // A refused module has to give no IR at all, not the part decoded before the fault.
    EXPECT_EQ(decoded.ir, "");
    EXPECT_EQ(decoded.diagnostics, std::vector<std::string>{r.message});
  }
}

// Lists are found by id whatever the order of the lookups: in the order decorated (which reads
// the next entry), backwards, again, after ids decorated since, and for ids never decorated.
TEST(DecorationTable, FindsEachIdInAnyOrder) {
  VeskContext context;
  StringAttr name = StringAttr::get(&context, "n");
  spirv::DecorationTable table;
  // The ids below are chosen on both sides of 100: 7, 3 and 50 lie under it, while 0xFFFFFFF0 is
  // far above and must be found just the same.
  table.setDenseBound(100, 100);
  auto decorate = [&](uint32_t id) {
    // Indexing creates the list if the id has none yet. The stored value is the id itself, so a
    // lookup that lands on another id's list gives a wrong number.
    table[id].set(name, IntegerAttr::get(IntegerType::get(&context, 32), id));
  };
  // Uses find() and not the index operator, which would add an entry for an absent id and spoil
  // the later checks. The key of the entry found is compared too.
  auto valueOf = [&](uint32_t id) -> std::optional<uint64_t> {
    const auto *entry = table.find(id);
    if (entry == table.end()) return std::nullopt;
    EXPECT_EQ(entry->first, id);
    return cast<IntegerAttr>(entry->second.get(name)).getUInt();
  };
  for (uint32_t id : {7u, 3u, 50u, 0xFFFFFFF0u}) decorate(id);
  // The first four lookups follow the order of decoration; then come 50, 3 and 7 going back, 7
  // once more, and a step forward to 3.
  for (uint32_t id : {7u, 3u, 50u, 0xFFFFFFF0u, 50u, 3u, 7u, 7u, 3u})
    EXPECT_EQ(valueOf(id), id) << id;
  // 4 and 0xFFFFFFF1 are direct neighbours of decorated ids, and 0 and 99 lie at the two ends of
  // the range under 100.
  for (uint32_t absent : {0u, 4u, 99u, 0xFFFFFFF1u})
    EXPECT_EQ(valueOf(absent), std::nullopt) << absent;
  // Adding an id after lookups must leave the older lists reachable, so 3 and 50 are looked up
  // again between two lookups of 60.
  decorate(60);
  for (uint32_t id : {60u, 3u, 50u, 60u}) EXPECT_EQ(valueOf(id), id) << id;
}

}  // namespace
}  // namespace vesk::test
