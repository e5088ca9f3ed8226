// The generic instruction table and the generated-decoder table, each swept row by row, and the
// template's behaviour that no single decoder's table shows.
#include "decoders/Template.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "decoder_harness.h"
#include "support/Decode.h"
#include "support/WordBuilder.h"
#include "vesk/IR/Operation.h"

// Counts allocations, so that a test can measure those of one decoded instruction. A replaced
// allocator has no object to keep its count in; the count is per thread and only read here.
namespace {
thread_local size_t allocationCount = 0;
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
// The replacements pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(size_t size) {
  ++allocationCount;
  if (void *pointer = std::malloc(size == 0 ? 1 : size)) return pointer;
  throw std::bad_alloc();
}
void operator delete(void *pointer) noexcept { std::free(pointer); }
void operator delete(void *pointer, size_t) noexcept { std::free(pointer); }

namespace vesk::spirv::decoders::row {
namespace {

// A row of the generic table, and one of the decoder table.
struct GenericRow {
  const char *set;  // null for a core instruction
  uint32_t key;     // the opcode or the instruction number
  zarn::StringRef name;
  bool hasResult;
  unsigned operands;
};

const GenericRow kGenericRows[] = {
#define CORE_OP(CLASS, OPCODE, HAS_RESULT, OPERANDS) \
  {nullptr, OPCODE, CLASS::getOperationName(), HAS_RESULT, OPERANDS},
#define EXT_OP(CLASS, SET, NUMBER, OPERANDS) \
  {#SET, NUMBER, CLASS::getOperationName(), true, OPERANDS},
#include "DeserializeOps/GenericInstructions.def"
};

struct DecoderRow {
  zarn::StringRef className;
  zarn::StringRef operationName;
  const char *set;  // null for a core instruction
  uint32_t key;     // the opcode or the instruction number
  bool hasResult;
  std::vector<Item> items;
};

const DecoderRow kDecoderRows[] = {
#define DECODER(CLASS, OPCODE, RESULT, ...) \
  {#CLASS, CLASS::getOperationName(), nullptr, OPCODE, RESULT, {__VA_ARGS__}},
#define EXT_DECODER(CLASS, SET, NUMBER, ...) \
  {#CLASS, CLASS::getOperationName(), #SET, NUMBER, true, {__VA_ARGS__}},
#include "decoders/Decoders.def"
};

}  // namespace
}  // namespace vesk::spirv::decoders::row

namespace vesk::test {
namespace {

using spirv::Decoration;
using spirv::Opcode;
using spirv::StorageClass;
using spirv::decoders::ItemKind;
using spirv::decoders::row::kDecoderRows;
using spirv::decoders::row::kGenericRows;

// Ids of the prelude.
constexpr uint32_t kUint = 1;
constexpr uint32_t kOne = 2;  // an integer constant
constexpr uint32_t kPointer = 3;
constexpr uint32_t kVariable = 4;
constexpr uint32_t kFloat = 5;
constexpr uint32_t kFloatOne = 6;
constexpr uint32_t kUlong = 7;
constexpr uint32_t kWide = 8;  // a 64-bit constant whose low word is 2
constexpr uint32_t kBool = 9;
constexpr uint32_t kTrue = 11;
constexpr uint32_t kOdd = 10;  // 77, which no scope is
constexpr uint32_t kResult = 20;
constexpr uint32_t kNothing = 99;

WordBuilder &prelude(WordBuilder &b) {
  return b.instruction(Opcode::OpTypeInt, kUint, 32u, 0u)
      .instruction(Opcode::OpConstant, kUint, kOne, 1u)
      .instruction(Opcode::OpTypePointer, kPointer, StorageClass::Private, kUint)
      .instruction(Opcode::OpVariable, kPointer, kVariable, StorageClass::Private)
      .instruction(Opcode::OpTypeFloat, kFloat, 32u)
      .instruction(Opcode::OpConstant, kFloat, kFloatOne, 0x3F800000u)
      .instruction(Opcode::OpTypeInt, kUlong, 64u, 0u)
      .instruction(Opcode::OpConstant, kUlong, kWide, 2u, 1u)
      .instruction(Opcode::OpTypeBool, kBool)
      .instruction(Opcode::OpConstantTrue, kBool, kTrue)
      .instruction(Opcode::OpConstant, kUint, kOdd, 77u);
}

std::vector<uint32_t> preludeModule() {
  WordBuilder b;
  prelude(b.header().instruction(Opcode::OpCapability, 11u /*Int64*/));
  return b.take();
}

std::string setName(const char *row) {
  std::string name = row;
  if (name == "GLSLstd450") return "GLSL.std.450";
  if (name == "OpenCLstd") return "OpenCL.std";
  if (name == "ArmML") return "Arm.ExperimentalMLOperations.1";
  return "TOSA.001000.1";
}

// Hands WORDS to the dispatcher of ROW: by opcode for a core instruction, else by set and number.
template <typename Row>
bool dispatchRow(DecoderHarness &harness, const Row &row, const std::vector<uint32_t> &words) {
  if (!row.set) return harness.dispatch(static_cast<Opcode>(row.key), words);
  return harness.dispatchExtended(setName(row.set), row.key, words);
}

// Every generic row decodes with its operand count, and one word more gets the builder's message.
TEST(GenericTable, EveryRowDecodesAndRefusesOneWordMore) {
  DecoderHarness harness(preludeModule());
  for (const auto &row : kGenericRows) {
    SCOPED_TRACE(row.name.str());
    std::vector<uint32_t> words;
    if (row.hasResult) words = {kUint, kResult};
    words.insert(words.end(), row.operands, kOne);
    ASSERT_TRUE(dispatchRow(harness, row, words)) << harness.message();
    Operation *op = harness.last();
    EXPECT_EQ(op->getName().getStringRef(), row.name);
    EXPECT_EQ(op->getNumOperands(), row.operands);
    EXPECT_EQ(op->getNumResults(), row.hasResult ? 1u : 0u);

    words.push_back(kOne);
    EXPECT_FALSE(dispatchRow(harness, row, words));
    EXPECT_EQ(harness.message(), "found more operands than expected when deserializing for " +
                                     row.name.str() + "; only " + std::to_string(words.size() - 1) +
                                     " of " + std::to_string(words.size()) + " processed");
  }
}

// The words that fill every item of a row once, and what the operation must then hold.
struct Instance {
  std::vector<uint32_t> words;
  unsigned operands = 0;
  std::vector<std::string> attributes;
  std::vector<size_t> itemWords;  // where each item's first word is
};

Instance instanceOf(const spirv::decoders::row::DecoderRow &row) {
  Instance in;
  if (row.hasResult) in.words = {kUint, kResult};
  for (const auto &item : row.items) {
    in.itemWords.push_back(in.words.size());
    switch (item.kind) {
      case ItemKind::Operand:
        in.words.push_back(kOne);
        ++in.operands;
        continue;
      case ItemKind::OperandTail:
        in.words.insert(in.words.end(), {kOne, kOne});
        in.operands += 2;
        continue;
      case ItemKind::ConstantEnum:
      case ItemKind::ConstantAttribute:
        in.words.push_back(kOne);
        break;
      case ItemKind::LiteralEnum:
      case ItemKind::LiteralI32:
        in.words.push_back(7);
        break;
      case ItemKind::MemoryOperands:
        in.words.insert(in.words.end(), {0x2 /*Aligned*/, 16});
        in.attributes.push_back(item.name.str());
        in.attributes.push_back("alignment");
        continue;
      case ItemKind::LiteralI32Array:
        in.words.insert(in.words.end(), {1, 2});
        break;
      case ItemKind::TypeAttribute:
        in.words.push_back(kUint);
        break;
    }
    in.attributes.push_back(item.name.str());
  }
  return in;
}

std::vector<std::string> attributeNames(Operation *op) {
  std::vector<std::string> names;
  for (const auto &attr : op->getAttrs()) names.push_back(attr.getName().getValue().str());
  return names;
}

// Every decoder row decodes with its operands and attributes in order; one word more is refused
// with the template's message, or read as one more operand or literal by a row that ends in a list.
TEST(DecoderTable, EveryRowDecodesAndRefusesOneWordMore) {
  DecoderHarness harness(preludeModule());
  for (const auto &row : kDecoderRows) {
    SCOPED_TRACE(row.className.str());
    Instance in = instanceOf(row);
    ASSERT_TRUE(dispatchRow(harness, row, in.words)) << harness.message();
    Operation *op = harness.last();
    EXPECT_EQ(op->getName().getStringRef(), row.operationName);
    EXPECT_EQ(op->getNumOperands(), in.operands);
    EXPECT_EQ(op->getNumResults(), row.hasResult ? 1u : 0u);
    EXPECT_EQ(attributeNames(op), in.attributes);

    in.words.push_back(kOne);
    ItemKind last = row.items.back().kind;
    if (last == ItemKind::OperandTail || last == ItemKind::LiteralI32Array) {
      ASSERT_TRUE(dispatchRow(harness, row, in.words)) << harness.message();
      EXPECT_EQ(harness.last()->getNumOperands(), in.operands + (last == ItemKind::OperandTail));
      continue;
    }
    EXPECT_FALSE(dispatchRow(harness, row, in.words));
    EXPECT_EQ(harness.message(),
              "found more operands than expected when deserializing ::vesk::spirv::" +
                  row.className.str() + ", only " + std::to_string(in.words.size() - 1) + " of " +
                  std::to_string(in.words.size()) + " processed");
  }
}

// Every item that must name an integer constant, a type or a constant refuses an <id> that names
// none (a float constant for the integer constants) with its own message.
TEST(DecoderTable, EveryConstantOrTypeItemRefusesOtherIds) {
  DecoderHarness harness(preludeModule());
  for (const auto &row : kDecoderRows) {
    SCOPED_TRACE(row.className.str());
    Instance in = instanceOf(row);
    std::string className = "::vesk::spirv::" + row.className.str();
    for (size_t i = 0; i < row.items.size(); ++i) {
      const auto &item = row.items[i];
      std::vector<uint32_t> words = in.words;
      std::string expected;
      if (item.kind == ItemKind::ConstantEnum) {
        words[in.itemWords[i]] = kFloatOne;
        expected = "expected an integer constant <id> for " + item.name.str() +
                   " while deserializing " + className + ", got " + std::to_string(kFloatOne);
      } else if (item.kind == ItemKind::TypeAttribute) {
        words[in.itemWords[i]] = kNothing;
        expected = "expected a type <id> for " + item.name.str() + " while deserializing " +
                   className + ", got " + std::to_string(kNothing);
      } else if (item.kind == ItemKind::ConstantAttribute) {
        words[in.itemWords[i]] = kNothing;
        expected = "could not fetch constant attribute for " + item.name.str() +
                   std::to_string(in.itemWords[i] + 1) + " of " + std::to_string(words.size()) +
                   " processed";
      } else {
        continue;
      }
      SCOPED_TRACE(item.name.str());
      EXPECT_FALSE(dispatchRow(harness, row, words));
      EXPECT_EQ(harness.message(), expected);
    }
  }
}

// The integer-constant enum items take only a normal integer constant.
const InstructionRefusal kRefusals[] = {
    {"no words",
     Opcode::OpAtomicIAdd,
     {},
     "expected result type <id> while deserializing ::vesk::spirv::AtomicIAddOp"},
    {"a result type that names no type",
     Opcode::OpAtomicIAdd,
     {kNothing},
     "unknown type result <id> : 99"},
    {"no result <id>",
     Opcode::OpAtomicIAdd,
     {kUint},
     "expected result <id> while deserializing ::vesk::spirv::AtomicIAddOp"},
    {"a pointer that names nothing",
     Opcode::OpAtomicIAdd,
     {kUint, kResult, kNothing},
     "unknown result <id> : 99"},
    {"a scope that names nothing",
     Opcode::OpAtomicIAdd,
     {kUint, kResult, kVariable, kNothing},
     "expected an integer constant <id> for memory_scope while deserializing "
     "::vesk::spirv::AtomicIAddOp, got 99"},
    {"a scope that is a float constant",
     Opcode::OpAtomicIAdd,
     {kUint, kResult, kVariable, kFloatOne},
     "expected an integer constant <id> for memory_scope while deserializing "
     "::vesk::spirv::AtomicIAddOp, got 6"},
    {"semantics that is a boolean constant",
     Opcode::OpAtomicIAdd,
     {kUint, kResult, kVariable, kOne, kTrue},
     "expected an integer constant <id> for semantics while deserializing "
     "::vesk::spirv::AtomicIAddOp, got 11"},
    {"semantics that is a variable",
     Opcode::OpAtomicStore,
     {kVariable, kOne, kVariable},
     "expected an integer constant <id> for semantics while deserializing "
     "::vesk::spirv::AtomicStoreOp, got 4"},
};

TEST(Template, Refusals) {
  // Module-level instructions: no function around them.
  expectRefusals([](WordBuilder &b) -> WordBuilder & { return prelude(b.header()); }, kRefusals,
                 [](WordBuilder &b) -> WordBuilder & { return b; });
}

// What the template states as intended: a short instruction makes its operation with what it
// has, enum values pass unvalidated, a 64-bit constant gives its low word, decorations
// follow the grammar attributes and only operations with a result take them, and a repeated
// result id replaces the earlier value without a word.
TEST(Template, IntendedBehaviour) {
  WordBuilder b;
  b.header()
      .instruction(Opcode::OpDecorate, kResult, Decoration::RelaxedPrecision)
      .instruction(Opcode::OpDecorate, 0u, Decoration::RelaxedPrecision);
  prelude(b)
      .instruction(Opcode::OpAtomicStore)
      .instruction(Opcode::OpAtomicLoad, kUint, 21u)
      .instruction(Opcode::OpAtomicLoad, kUint, kResult, kVariable, kOdd, kWide)
      .instruction(Opcode::OpAtomicIAdd, kUint, kResult, kVariable, kOne, kOne, kOne)
      .instruction(Opcode::OpAtomicStore, kVariable, kOne, kOne, kResult);
  EXPECT_EQ(decode(b.words()).ir,
            R"(spirv.module {vce_triple = vce<1.0, [], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "spirv_var_4"}
    spirv.AtomicStore
    %0: i32 = spirv.AtomicLoad
    %1: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
    %2: i32 = spirv.AtomicLoad %1 {memory_scope = 77, semantics = Acquire, relaxed_precision}
    %3: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
    %4: i32 = spirv.Constant {value = 1: i32}
    %5: i32 = spirv.AtomicIAdd %3, %4 {memory_scope = Device, semantics = 1, relaxed_precision}
    %6: ptr<i32, Private> = spirv.AddressOf {variable = @"spirv_var_4"}
    spirv.AtomicStore %6, %5 {memory_scope = Device, semantics = 1}
)");
}

// At most one allocation per operation, for the operation itself, with four operands and four
// attributes.
TEST(Template, OneAllocationPerOperation) {
  WordBuilder b;
  b.header();
  for (auto decoration : {Decoration::RelaxedPrecision, Decoration::NoContraction,
                          Decoration::Restrict, Decoration::Aliased})
    b.instruction(Opcode::OpDecorate, 22u, decoration);
  b.instruction(Opcode::OpDecorate, 21u, Decoration::RelaxedPrecision)
      .instruction(Opcode::OpDecorate, 21u, Decoration::NoContraction);
  prelude(b);
  DecoderHarness harness(b.take());
  ASSERT_TRUE(harness.dispatch(Opcode::OpVariable, {kPointer, kResult, 7 /*Function*/}));

  struct Case {
    Opcode opcode;
    std::vector<uint32_t> words;
  };
  const Case cases[] = {
      {Opcode::OpLoad, {kUint, 21, kResult, 0x3 /*Volatile|Aligned*/, 4}},
      {Opcode::OpPtrAccessChain, {kPointer, 22, kResult, 21, 21, 21}},
      {Opcode::OpCompositeExtract, {kUint, 23, 21, 0, 1, 2}},
      {Opcode::OpStore, {kResult, 21, 0x2, 8}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(spirv::stringifyOpcode(c.opcode).str());
    zarn::ArrayRef<uint32_t> words = harness.keep(c.words);
    // The first time interns the names and uniques the attributes.
    ASSERT_TRUE(succeeded(harness->dispatchToAutogenDeserialization(c.opcode, words)));
    size_t before = allocationCount;
    ASSERT_TRUE(succeeded(harness->dispatchToAutogenDeserialization(c.opcode, words)));
    EXPECT_LE(allocationCount - before, 1u);
  }
}

// The dispatcher's entries for instructions that the routing sends elsewhere, and opcodes that
// nothing decodes.
TEST(Dispatcher, UnsupportedAndUnhandled) {
  const std::pair<Opcode, std::string> cases[] = {
      {Opcode::OpBranch, "unsupported deserialization for spirv.Branch op"},
      {Opcode::OpBranchConditional, "unsupported deserialization for spirv.BranchConditional op"},
      {Opcode::OpSwitch, "unsupported deserialization for spirv.Switch op"},
      {Opcode::OpGraphConstantARM, "unsupported deserialization for spirv.ARM.GraphConstant op"},
      {Opcode::OpGraphEntryPointARM,
       "unsupported deserialization for spirv.ARM.GraphEntryPoint op"},
      {Opcode::OpConstantCompositeReplicateEXT,
       "unsupported deserialization for spirv.EXT.ConstantCompositeReplicate op"},
      {Opcode::OpSpecConstantCompositeReplicateEXT,
       "unsupported deserialization for spirv.EXT.SpecConstantCompositeReplicate op"},
      {Opcode::OpImageSampleDrefImplicitLod,
       "unhandled deserialization of OpImageSampleDrefImplicitLod"},
      {Opcode::OpInBoundsAccessChain, "unhandled deserialization of OpInBoundsAccessChain"},
      {Opcode::OpCopyObject, "unhandled deserialization of OpCopyObject"},
      {static_cast<Opcode>(0xFFFE), "unhandled opcode 65534"},
  };
  DecoderHarness harness(preludeModule());
  size_t before = harness.body()->getOperations().size();
  for (const auto &[opcode, message] : cases) {
    EXPECT_FALSE(harness.dispatch(opcode, {kOne, kOne}));
    EXPECT_EQ(harness.message(), message);
  }
  EXPECT_EQ(harness.body()->getOperations().size(), before);
}

}  // namespace
}  // namespace vesk::test
