/*
 * Tests how constants in a SPIR-V binary are decoded and which operation appears when a later use
 * asks for their id. A test takes its words from an assembled file or from a WordBuilder, decodes
 * them, then compares the printed operation of an id or, for a malformed module, the diagnostic.
 * The table-driven cases share one layout: a header, then declareTypes, then the body of the row,
 * in that order because the bodies refer to the ids that declareTypes defines. Further tests cover
 * ids at the extremes, the id map, and the limits that keep a few words from expanding into
 * billions of elements.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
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

using spirv::Opcode;

// A decoded module whose ids a test resolves, as a decoder of a later instruction would.
class Decoder {
 public:
  // The words move into the member before anything looks at them, because the deserializer reads
  // them through a view that does not own them. A view of the parameter would be left without its
  // storage.
  explicit Decoder(std::vector<uint32_t> words) : words_(std::move(words)) {
    spirv::registerSPIRVDialect(context_);
    // The handler captures this, so the object has to stay at its address for as long as the
    // context can report. It is set before the deserializer exists so that no message of the run
    // is missed.
    context_.setDiagnosticHandler(
        [this](const Diagnostic &diagnostic) { diagnostics_.push_back(diagnostic.str()); });
    deserializer_.emplace(zarn::ArrayRef<uint32_t>(words_.data(), words_.size()), &context_,
                          spirv::DeserializationOptions{});
    // The outcome is stored instead of asserted, since the ASSERT macros return from their
    // function and cannot be used in a constructor. A test checks decoded() before it resolves
    // ids.
    decoded_ = zarn::succeeded(deserializer_->deserialize());
  }

  bool decoded() const { return decoded_; }
  const std::vector<std::string> &diagnostics() const { return diagnostics_; }
  spirv::Deserializer &operator*() { return *deserializer_; }
  spirv::Deserializer *operator->() { return &*deserializer_; }

  // The operation that a use of `id` creates at the end of the module body, printed; "null" when
  // the id resolves to nothing.
  std::string use(uint32_t id) {
    // This is more than a query: a second call for the same id adds a second operation to the
    // module, as EachUseMaterialisesItsOwnOperation relies on.
    Value value = deserializer_->getValue(id);
    if (!value) return "null";
    std::string printed = printToString(value.getDefiningOp());
    // Drops one trailing newline, so that an expectation can be written as a single line of text.
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    return printed;
  }

  // Shows the module with the operations that earlier calls of use() appended, so the uses have to
  // come first. Gives an empty string when there is no module to collect.
  std::string printModule() {
    auto module = deserializer_->collect();
    return module ? printToString(module->getOperation()) : "";
  }

 private:
  // The order of these members matters. They are destroyed in reverse, so the deserializer goes
  // before the context it points to and before the words it views.
  std::vector<uint32_t> words_;
  VeskContext context_;
  std::vector<std::string> diagnostics_;
  // Optional so that construction can wait for the constructor body, after the dialect is
  // registered and the handler is set.
  std::optional<spirv::Deserializer> deserializer_;
  bool decoded_ = false;
};

// An id of an assembled file and the exact text that Decoder::use must print for it.
struct Use {
  uint32_t id;
  const char *op;
};

// Decodes the file once and resolves the ids in the given order in that one module. Each operation
// is printed on its own, which is why every expectation starts at %0 although the module keeps
// growing. A failed decode leaves only this function, after showing the collected diagnostics.
void expectUses(const std::string &file, std::initializer_list<Use> uses) {
  Decoder decoder(readAssembled(file));
  ASSERT_TRUE(decoder.decoded()) << testing::PrintToString(decoder.diagnostics());
  for (const Use &use : uses) EXPECT_EQ(decoder.use(use.id), use.op) << "id " << use.id;
}

TEST(Constants, ScalarsOfEveryWidthAndNulls) {
  // Signless integers print as signed: id 15 has the bits of 4000000000, and 4000000000 - 2^32 =
  // -294967296. Id 17 is 2 * 2^32 + 1 = 8589934593, so its two words differ and swapping them
  // would give 4294967298 instead. A null bool prints as 0: i1 while OpConstantFalse prints as
  // false, so ids 31 and 42 have different texts.
  expectUses("constants_scalars",
             {
                 {10, "%0: si8 = spirv.Constant {value = -128: si8}"},
                 {11, "%0: i8 = spirv.Constant {value = -1: i8}"},
                 {12, "%0: si16 = spirv.Constant {value = -2: si16}"},
                 {13, "%0: i16 = spirv.Constant {value = -1: i16}"},
                 {14, "%0: si32 = spirv.Constant {value = -7: si32}"},
                 {15, "%0: i32 = spirv.Constant {value = -294967296: i32}"},
                 {16, "%0: si64 = spirv.Constant {value = -9223372036854775808: si64}"},
                 {17, "%0: i64 = spirv.Constant {value = 8589934593: i64}"},
                 {20, "%0: f16 = spirv.Constant {value = 1: f16}"},
                 {21, "%0: f16 = spirv.Constant {value = -0.5: f16}"},
                 {22, "%0: f32 = spirv.Constant {value = 1.5: f32}"},
                 {23, "%0: f32 = spirv.Constant {value = 1e-45: f32}"},
                 {24, "%0: f64 = spirv.Constant {value = -0.1: f64}"},
                 {25, "%0: f64 = spirv.Constant {value = 8.98846567431158e+307: f64}"},
                 {30, "%0: i1 = spirv.Constant {value = true}"},
                 {31, "%0: i1 = spirv.Constant {value = false}"},
                 {40, "%0: i32 = spirv.Constant {value = 0: i32}"},
                 {41, "%0: f64 = spirv.Constant {value = 0: f64}"},
                 {42, "%0: i1 = spirv.Constant {value = 0: i1}"},
                 {43,
                  "%0: vector<4xf32> = spirv.Constant {value = dense<splat 0: f32> : "
                  "vector<4xf32>}"},
                 {44,
                  "%0: vector<2xi1> = spirv.Constant {value = dense<splat 0: i1> : "
                  "vector<2xi1>}"},
             });
}

TEST(Constants, Composites) {
  // Vectors become dense values, and equal components collapse to a splat, as in id 11. Arrays,
  // structs and matrices keep a list with one entry per constituent, so a vector inside them stays
  // a dense value of its own, as in ids 14 to 16.
  expectUses(
      "constants_composites",
      {
          {10,
           "%0: vector<2xf32> = spirv.Constant {value = dense<[1: f32, 0.5: f32]> : "
           "vector<2xf32>}"},
          {11,
           "%0: vector<2xf32> = spirv.Constant {value = dense<splat 0.5: f32> : "
           "vector<2xf32>}"},
          {12,
           "%0: vector<3xi1> = spirv.Constant {value = dense<[true, false, true]> : "
           "vector<3xi1>}"},
          {13, "%0: array<3 x i32> = spirv.Constant {value = [3: i32, 2: i32, 3: i32]}"},
          {14,
           "%0: struct<(i32, f32, vector<2xf32>)> = spirv.Constant {value = [2: i32, 1: f32, "
           "dense<[1: f32, 0.5: f32]> : vector<2xf32>]}"},
          {15,
           "%0: matrix<2 x vector<2xf32>> = spirv.Constant {value = [dense<[1: f32, 0.5: "
           "f32]> : vector<2xf32>, dense<splat 0: f32> : vector<2xf32>]}"},
          {16,
           "%0: array<2 x vector<2xf32>> = spirv.Constant {value = [dense<splat 0.5: f32> : "
           "vector<2xf32>, dense<splat 0: f32> : vector<2xf32>]}"},
      });
}

// Type ids of the hand-built modules below.
enum : uint32_t {
  // The numbers run on from 1 and some show up in expected messages: kTwo is 17, hence "component
  // <id> 17" in the refusals. A new enumerator placed before it shifts that number and breaks
  // those texts.
  kU32 = 1,
  kI8,
  kI64,
  kF16,
  kBF16,
  kF8E4M3,
  kF8E5M2,
  kF32,
  kF64,
  kVec4U32,
  kHugeVecU32,
  kArr2Vec4,
  kArr1U32,
  kArr2U32,
  kRank1,
  kRank2,
  kTwo,
  kShape2,
  kShape2x2,
  kTensor2,
  kTensor2x2,
  kHuge,
  kShapeHuge,
  kShape2xHuge,
  kTensorHuge,
  kTensor2xHuge
};

// Every type the hand-built modules use: scalars of each width and encoding, vectors, arrays,
// and tensors of shapes 2, 2x2, H and 2xH with H = 2^31-1.
void declareTypes(WordBuilder &b) {
  // Defines a 32-bit constant. Ranks, array lengths and dimensions are ids of such constants in
  // SPIR-V, not literal numbers, so they have to be defined before the types that use them.
  auto constant = [&](uint32_t id, uint32_t value) {
    b.instruction(Opcode::OpConstant, kU32, id, value);
  };
  // The last operand of an integer type is its signedness: 0 prints as i32, 1 as si8 or si64. A
  // float without an encoding operand is the IEEE format of its width, so the two 16-bit formats
  // differ only by that operand. The huge vector costs four words here, whatever its component
  // count.
  b.instruction(Opcode::OpTypeInt, kU32, 32u, 0u)
      .instruction(Opcode::OpTypeInt, kI8, 8u, 1u)
      .instruction(Opcode::OpTypeInt, kI64, 64u, 1u)
      .instruction(Opcode::OpTypeFloat, kF16, 16u)
      .instruction(Opcode::OpTypeFloat, kBF16, 16u, spirv::FPEncoding::BFloat16KHR)
      .instruction(Opcode::OpTypeFloat, kF8E4M3, 8u, spirv::FPEncoding::Float8E4M3EXT)
      .instruction(Opcode::OpTypeFloat, kF8E5M2, 8u, spirv::FPEncoding::Float8E5M2EXT)
      .instruction(Opcode::OpTypeFloat, kF32, 32u)
      .instruction(Opcode::OpTypeFloat, kF64, 64u)
      .instruction(Opcode::OpTypeVector, kVec4U32, kU32, 4u)
      .instruction(Opcode::OpTypeVector, kHugeVecU32, kU32, 0xFFFFFFFFu);
  // kRank2 and kTwo both hold 2 under different ids. These constants also serve as plain elements
  // in the cases: kRank1 is a handy 1 and kHuge a handy 2147483647.
  constant(kRank1, 1);
  constant(kRank2, 2);
  constant(kTwo, 2);
  constant(kHuge, 0x7FFFFFFF);
  // A tensor's shape is a constant array with one 32-bit entry per dimension, so rank 1 needs the
  // array type of length 1 and rank 2 the one of length 2. Both array types must precede the
  // shapes built from them.
  b.instruction(Opcode::OpTypeArray, kArr2Vec4, kVec4U32, kTwo)
      .instruction(Opcode::OpTypeArray, kArr1U32, kU32, kRank1)
      .instruction(Opcode::OpTypeArray, kArr2U32, kU32, kTwo)
      .instruction(Opcode::OpConstantComposite, kArr1U32, kShape2, kTwo)
      .instruction(Opcode::OpConstantComposite, kArr2U32, kShape2x2, kTwo, kTwo)
      .instruction(Opcode::OpConstantComposite, kArr1U32, kShapeHuge, kHuge)
      .instruction(Opcode::OpConstantComposite, kArr2U32, kShape2xHuge, kTwo, kHuge);
  // The operands after the result are the element type, the rank and the shape. The rank must
  // agree with the length of the shape array: kRank1 goes with one dimension, kRank2 with two.
  b.instruction(Opcode::OpTypeTensorARM, kTensor2, kU32, kRank1, kShape2)
      .instruction(Opcode::OpTypeTensorARM, kTensor2x2, kU32, kRank2, kShape2x2)
      .instruction(Opcode::OpTypeTensorARM, kTensorHuge, kU32, kRank1, kShapeHuge)
      .instruction(Opcode::OpTypeTensorARM, kTensor2xHuge, kU32, kRank2, kShape2xHuge);
}

// Ids the cases define start here, clear of the types above.
constexpr uint32_t kA = 100, kB = 101, kC = 102;

// A tensor<2 x 2048 x columns> constant whose two rows differ (all fives, all zeros), so that it
// cannot stay a splat: flattened, it holds 4096 * columns elements. Each of `more` names another
// such constant, flattened again.
void declareWideTensor(WordBuilder &b, uint32_t columns, uint32_t result,
                       const std::vector<uint32_t> &more = {}) {
  // These ids run from 200 to 213, clear of the types and of kA to kC. declareDoubledSplat is also
  // given 200 as its first id, so one module cannot hold both as they are called here.
  enum : uint32_t {
    k2048 = 200,
    kColumns,
    kFive,
    kRank3,
    kArr3,
    kShapeColumns,
    kShapeRow,
    kShapeAll,
    kColumnsTensor,
    kRowTensor,
    kAllTensor,
    kFives,
    kRowFives,
    kRowZeros
  };
  // Builds the tensor from the inside out: a row of fives, then 2048 of those rows, then that half
  // beside a null half. With 1024 columns the two long composites take 1027 and 2051 words, yet
  // the result stands for 2 * 2048 * 1024 = 4194304 elements. Needs declareTypes first, for kU32,
  // kTwo and the array types of length 1 and 2.
  b.instruction(Opcode::OpConstant, kU32, k2048, 2048u)
      .instruction(Opcode::OpConstant, kU32, kColumns, columns)
      .instruction(Opcode::OpConstant, kU32, kFive, 5u)
      .instruction(Opcode::OpConstant, kU32, kRank3, 3u)
      .instruction(Opcode::OpTypeArray, kArr3, kU32, kRank3)
      .instruction(Opcode::OpConstantComposite, kArr1U32, kShapeColumns, kColumns)
      .instruction(Opcode::OpConstantComposite, kArr2U32, kShapeRow, k2048, kColumns)
      .instruction(Opcode::OpConstantComposite, kArr3, kShapeAll, kTwo, k2048, kColumns)
      .instruction(Opcode::OpTypeTensorARM, kColumnsTensor, kU32, kRank1, kShapeColumns)
      .instruction(Opcode::OpTypeTensorARM, kRowTensor, kU32, kRank2, kShapeRow)
      .instruction(Opcode::OpTypeTensorARM, kAllTensor, kU32, kRank3, kShapeAll)
      .instruction(Opcode::OpConstantComposite, kColumnsTensor, kFives,
                   std::vector<uint32_t>(columns, kFive))
      .instruction(Opcode::OpConstantComposite, kRowTensor, kRowFives,
                   std::vector<uint32_t>(2048, kFives))
      .instruction(Opcode::OpConstantNull, kRowTensor, kRowZeros)
      .instruction(Opcode::OpConstantComposite, kAllTensor, result, kRowFives, kRowZeros);
  // Each extra constant costs five words but stands for the full element count again, which is how
  // a short module can ask for a lot of flattening.
  for (uint32_t id : more)
    b.instruction(Opcode::OpConstantComposite, kAllTensor, id, kRowFives, kRowZeros);
}

// A tensor of `rank` dimensions of 2 whose elements are all 2, a splat that two copies of the
// rank below make, at ids from `first` on. Returns the ids of its type and of the constant.
std::pair<uint32_t, uint32_t> declareDoubledSplat(WordBuilder &b, uint32_t rank, uint32_t first) {
  // Rank 0 is the starting point: the type is plain i32 and the constant is kTwo, so a call with
  // rank 0 would return just these two ids. declareTypes must have run, since it defines both.
  uint32_t next = first, type = kU32, splat = kTwo;
  for (uint32_t r = 1; r <= rank; ++r) {
    // Five ids per rank, taken in this order. Rank 32 from id 200 therefore uses 200 to 359, and
    // the caller has to keep that range free.
    uint32_t rankId = next++, arrayId = next++, shapeId = next++, tensor = next++, halves = next++;
    // The rank r constant is two copies of the rank r - 1 constant, so its element count doubles
    // while the module grows by a fixed five instructions. Rank 1 holds 2 elements, rank 2 holds
    // 4, and rank 32 holds 2^32.
    b.instruction(Opcode::OpConstant, kU32, rankId, r)
        .instruction(Opcode::OpTypeArray, arrayId, kU32, rankId)
        .instruction(Opcode::OpConstantComposite, arrayId, shapeId, std::vector<uint32_t>(r, kTwo))
        .instruction(Opcode::OpTypeTensorARM, tensor, kU32, rankId, shapeId)
        .instruction(Opcode::OpConstantComposite, tensor, halves, splat, splat);
    type = tensor;
    splat = halves;
  }
  return {type, splat};
}

// The rank of the tensor that `declareDoubledSplat` makes for a tensor of tensors: 2^32 elements,
// more than any list holds.
constexpr uint32_t kWideSplatRank = 32;

// The type name expected in the diagnostic for a tensor of two such tensors. With a rank of 2 in
// place of 32 it would read tensor_arm<2xtensor_arm<2x2xi32>>.
std::string tensorOfDoubledSplats() {
  std::string inner = "tensor_arm<";
  for (uint32_t r = 0; r < kWideSplatRank; ++r) inner += "2x";
  return "tensor_arm<2x" + inner + "i32>>";
}

// One row of the table of accepted modules: the body adds instructions after the shared types,
// then a use of the id must print exactly op.
struct BuiltUse {
  const char *what;
  std::function<void(WordBuilder &)> body;
  uint32_t id;
  std::string op;
};

// Where a value is narrower than its word, the upper bits are filled with junk to show that they
// are dropped: 0xFFFFFF80 leaves 0x80, which is -128 as si8, and 0xFFFF3C00 leaves 0x3C00, which
// is 1 as f16. For 64-bit values the words 1, 2 mean 2 * 2^32 + 1, and the words 0, 0xBFF00000
// form the f64 pattern of -1. The rows can reuse kA to kC because each gets a module of its own.
const BuiltUse kBuiltUses[] = {
    {"an 8-bit value is the low byte of its word",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kI8, kA, 0xFFFFFF80u); }, kA,
     "%0: si8 = spirv.Constant {value = -128: si8}"},
    {"a 64-bit value takes its low-order word first",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kI64, kA, 1u, 2u); }, kA,
     "%0: si64 = spirv.Constant {value = 8589934593: si64}"},
    {"an f64 takes the low half of its bit pattern from the first word",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF64, kA, 0u, 0xBFF00000u); }, kA,
     "%0: f64 = spirv.Constant {value = -1: f64}"},
    {"an f32 word is a bit pattern: 1 is the smallest denormal",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF32, kA, 1u); }, kA,
     "%0: f32 = spirv.Constant {value = 1e-45: f32}"},
    {"an f32 NaN keeps its payload",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF32, kA, 0x7FC00001u); }, kA,
     "%0: f32 = spirv.Constant {value = nan(0x7fc00001): f32}"},
    {"an f16 is the low half of its word",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF16, kA, 0xFFFF3C00u); }, kA,
     "%0: f16 = spirv.Constant {value = 1: f16}"},
    {"an f16 infinity",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF16, kA, 0xFC00u); }, kA,
     "%0: f16 = spirv.Constant {value = -inf: f16}"},
    {"a bf16 is the low half of its word",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kBF16, kA, 0xABCD3FC0u); }, kA,
     "%0: bf16 = spirv.Constant {value = 1.5: bf16}"},
    {"an f8E4M3FN is the low byte of its word",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF8E4M3, kA, 0xFFFFFF38u); }, kA,
     "%0: f8E4M3FN = spirv.Constant {value = 1: f8E4M3FN}"},
    {"an f8E4M3FN has no infinity: all ones is its NaN",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF8E4M3, kA, 0x7Fu); }, kA,
     "%0: f8E4M3FN = spirv.Constant {value = nan(0x7f): f8E4M3FN}"},
    {"an f8E5M2 is the low byte of its word",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF8E5M2, kA, 0x12345638u); }, kA,
     "%0: f8E5M2 = spirv.Constant {value = 0.5: f8E5M2}"},
    {"an f8E5M2 infinity",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF8E5M2, kA, 0x7Cu); }, kA,
     "%0: f8E5M2 = spirv.Constant {value = inf: f8E5M2}"},
    {"the first definition of an id wins",
     [](WordBuilder &b) {
       // The repeated id is accepted, and the value 2 is dropped. OpUndef goes the other way:
       // there the later definition counts.
       b.instruction(Opcode::OpConstant, kU32, kA, 1u)
           .instruction(Opcode::OpConstant, kU32, kA, 2u);
     },
     kA, "%0: i32 = spirv.Constant {value = 1: i32}"},
    {"a bool constant is i1 whatever its type id says, defined or not",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantTrue, 999u, kA); }, kA,
     "%0: i1 = spirv.Constant {value = true}"},
    {"a composite continued over several instructions",
     [](WordBuilder &b) {
       // The continuing instructions carry constituents only, with no type or result, so they
       // belong to the composite just before them. The pieces 5, then 1 and 5, then 2 give the
       // four components. The length can be judged only once they are joined, because the first
       // instruction alone has one component of four.
       b.instruction(Opcode::OpConstant, kU32, kA, 5u)
           .instruction(Opcode::OpConstantComposite, kVec4U32, kB, kA)
           .instruction(Opcode::OpConstantCompositeContinuedINTEL, kRank1, kA)
           .instruction(Opcode::OpConstantCompositeContinuedINTEL, kTwo);
     },
     kB,
     "%0: vector<4xi32> = spirv.Constant {value = dense<[5: i32, 1: i32, 5: i32, 2: i32]> : "
     "vector<4xi32>}"},
    {"a replicated composite keeps one element",
     [](WordBuilder &b) {
       // The result keeps the vector type, but its value is the single element 7, in an operation
       // of a different kind from spirv.Constant.
       b.instruction(Opcode::OpConstant, kU32, kA, 7u)
           .instruction(Opcode::OpConstantCompositeReplicateEXT, kVec4U32, kB, kA);
     },
     kB, "%0: vector<4xi32> = spirv.EXT.ConstantCompositeReplicate {value = 7: i32}"},
    {"a replicate of a replicate keeps the innermost element",
     [](WordBuilder &b) {
       // The outer value is the 7 itself, not the replicated vector, while the result type still
       // shows the full nesting of array and vector.
       b.instruction(Opcode::OpConstant, kU32, kA, 7u)
           .instruction(Opcode::OpConstantCompositeReplicateEXT, kVec4U32, kB, kA)
           .instruction(Opcode::OpConstantCompositeReplicateEXT, kArr2Vec4, kC, kB);
     },
     kC, "%0: array<2 x vector<4xi32>> = spirv.EXT.ConstantCompositeReplicate {value = 7: i32}"},
    {"a tensor of rank 2 is a composite of rank-1 tensors, flattened in row order",
     [](WordBuilder &b) {
       // The rows are [1, 2] and [2147483647, 1]. Their elements are distinct enough that a
       // column-first order would print 1, 2147483647, 2, 1 instead.
       b.instruction(Opcode::OpConstantComposite, kTensor2, kA, kRank1, kTwo)
           .instruction(Opcode::OpConstantComposite, kTensor2, kB, kHuge, kRank1)
           .instruction(Opcode::OpConstantComposite, kTensor2x2, kC, kA, kB);
     },
     kC,
     "%0: tensor_arm<2x2xi32> = spirv.Constant {value = dense<[1: i32, 2: i32, 2147483647: "
     "i32, 1: i32]> : tensor_arm<2x2xi32>}"},
    {"a null tensor is a splat of its element's zero",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantNull, kTensor2x2, kA); }, kA,
     "%0: tensor_arm<2x2xi32> = spirv.Constant {value = dense<splat 0: i32> : "
     "tensor_arm<2x2xi32>}"},
    {"a null vector of 2^32-1 components costs one element",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantNull, kHugeVecU32, kA); }, kA,
     "%0: vector<4294967295xi32> = spirv.Constant {value = dense<splat 0: i32> : "
     "vector<4294967295xi32>}"},
    {"a tensor of huge null rows stays a splat",
     [](WordBuilder &b) {
       // Two equal splats make a splat, so nothing is expanded. Flattened, this would be 2 *
       // 2147483647 = 4294967294 elements, far above the bound of 4194304.
       b.instruction(Opcode::OpConstantNull, kTensorHuge, kA)
           .instruction(Opcode::OpConstantComposite, kTensor2xHuge, kB, kA, kA);
     },
     kB,
     "%0: tensor_arm<2x2147483647xi32> = spirv.Constant {value = dense<splat 0: i32> : "
     "tensor_arm<2x2147483647xi32>}"},
    {"ids 0, 2^32-2 and 2^32-1 are ids like any other",
     [](WordBuilder &b) {
       // The extreme ids are used both as a type and as constants. A table that reserved one of
       // them to mark an empty slot would lose a definition here.
       b.instruction(Opcode::OpTypeInt, 0xFFFFFFFFu, 16u, 0u)
           .instruction(Opcode::OpConstant, 0xFFFFFFFFu, 0u, 3u)
           .instruction(Opcode::OpConstant, 0xFFFFFFFFu, 0xFFFFFFFEu, 4u)
           .instruction(Opcode::OpTypeVector, kB, 0xFFFFFFFFu, 2u)
           .instruction(Opcode::OpConstantComposite, kB, kA, 0u, 0xFFFFFFFEu);
     },
     kA, "%0: vector<2xi16> = spirv.Constant {value = dense<[3: i16, 4: i16]> : vector<2xi16>}"},
    {"a later OpUndef of an id replaces its type",
     [](WordBuilder &b) {
       // Both definitions use kA, and the use shows f32, the type of the second.
       b.instruction(Opcode::OpUndef, kU32, kA).instruction(Opcode::OpUndef, kF32, kA);
     },
     kA, "%0: f32 = spirv.Undef"},
    {"an id that no table holds resolves to nothing", [](WordBuilder &) {}, kA, "null"},
};

TEST(Constants, HandBuiltUses) {
  // A module that fails to decode ends the loop, because nothing could be resolved from it. A
  // wrong text is only recorded, and the remaining rows still run.
  for (const BuiltUse &c : kBuiltUses) {
    WordBuilder b;
    b.header();
    declareTypes(b);
    c.body(b);
    Decoder decoder(b.take());
    ASSERT_TRUE(decoder.decoded())
        << c.what << ": " << testing::PrintToString(decoder.diagnostics());
    EXPECT_EQ(decoder.use(c.id), c.op) << c.what;
  }
}

TEST(Constants, EachUseMaterialisesItsOwnOperation) {
  Decoder decoder(readAssembled("constants_values"));
  ASSERT_TRUE(decoder.decoded()) << testing::PrintToString(decoder.diagnostics());
  // Only the side effect counts here; the returned texts are dropped. Id 7 is a constant, id 5 the
  // address of a variable and id 8 an undef, and going round twice shows that no kind of use is
  // shared with an earlier one.
  for (uint32_t id : {7u, 5u, 8u, 7u, 5u, 8u}) decoder.use(id);
  // The variable comes from decoding itself, so it stands before the operations that the uses
  // append. Those follow in the order of the calls, with numbers that run through the whole
  // module.
  EXPECT_EQ(
      decoder.printModule(),
      R"(spirv.module {addressing_model = Logical, memory_model = GLSL450, vce_triple = vce<1.0, [Shader], []>}
  block0:
    spirv.GlobalVariable {type = ptr<i32, Private>, sym_name = "counter"}
    %0: i32 = spirv.Constant {value = 7: i32}
    %1: ptr<i32, Private> = spirv.AddressOf {variable = @"counter"}
    %2: ptr<i32, Private> = spirv.Undef
    %3: i32 = spirv.Constant {value = 7: i32}
    %4: ptr<i32, Private> = spirv.AddressOf {variable = @"counter"}
    %5: ptr<i32, Private> = spirv.Undef
)");
}

TEST(Constants, OnlyIntegerConstantsAreIntegerConstants) {
  Decoder decoder(readAssembled("constants_scalars"));
  ASSERT_TRUE(decoder.decoded());
  // Id 14 is the si32 constant -7 of the scalars file, so it is read back as a signed value.
  IntegerAttr integer = decoder->getConstantInt(14);
  ASSERT_TRUE(integer);
  EXPECT_EQ(integer.getSInt(), -7);
  // A float, a bool, a null vector and an id without a definition: each gives an empty attribute
  // instead of an error.
  for (uint32_t other : {22u, 30u, 43u, 999u})
    EXPECT_FALSE(decoder->getConstantInt(other)) << other;
  // The same null vector is still a constant in the general lookup, so the empty result above
  // comes from its kind and not from a missing id.
  EXPECT_TRUE(decoder->getConstant(43));
  EXPECT_FALSE(decoder->getConstant(999));
}

// Ids that differ only in their high bits must not meet in any table.
TEST(Constants, IdsThatDifferOnlyInTheirHighBits) {
  // n << 20 stays within 32 bits.
  constexpr uint32_t kCount = 4095;
  WordBuilder b;
  b.header().instruction(Opcode::OpTypeInt, kU32, 32u, 0u);
  // The ids run from 0x00100007 to 0xFFF00007 and share their low 20 bits, so a table that looked
  // at those bits alone would put all 4095 in one place. The value n tells which definition was
  // found.
  for (uint32_t n = 1; n <= kCount; ++n) b.instruction(Opcode::OpConstant, kU32, n << 20 | 7, n);
  Decoder decoder(b.take());
  ASSERT_TRUE(decoder.decoded());
  for (uint32_t n = 1; n <= kCount; ++n) {
    IntegerAttr value = decoder->getConstantInt(n << 20 | 7);
    ASSERT_TRUE(value) << n;
    EXPECT_EQ(value.getUInt(), n);
  }
  // Id 7 has the same low bits but was never defined, so a hit here would mean that the high bits
  // were ignored.
  EXPECT_FALSE(decoder->getConstantInt(7));
}

// The map behind constants and names: ids without a value read V(), a second insertion keeps or
// replaces as asked, and a visit goes through the values in the order their ids first got one.
TEST(IdValueMap, PlacesByIdOnEitherSideOfTheBound) {
  spirv::IdValueMap<std::string> map;
  // With a bound of 100, id 99 is the last below it and id 100 the first that is not. The
  // insertions go back and forth between the two sides, so the visiting order cannot come from
  // either side alone.
  map.setDenseBound(100, 100);
  for (uint32_t id : {99u, 5u, 0xFFFFFFFFu, 100u}) map.insert_or_assign(id, std::to_string(id));
  // try_emplace leaves an existing value alone and reports that nothing was inserted. The lookup
  // of id 5 further down confirms that it still reads "5".
  EXPECT_FALSE(map.try_emplace(5, "kept").second);
  map.insert_or_assign(100, "replaced");
  // Four ids are present: neither the refused insertion nor the replacement adds an entry.
  EXPECT_EQ(map.size(), 4u);
  // Absent ids from both sides of the bound, next to present ones. lookup gives an empty string
  // for them, so contains or getPointer is needed to tell a missing id from a stored empty value.
  for (uint32_t absent : {0u, 6u, 101u, 0xFFFFFFFEu}) {
    EXPECT_FALSE(map.contains(absent)) << absent;
    EXPECT_EQ(map.lookup(absent), "") << absent;
    EXPECT_EQ(map.getPointer(absent), nullptr) << absent;
  }
  for (uint32_t id : {99u, 5u, 0xFFFFFFFFu}) EXPECT_EQ(map.lookup(id), std::to_string(id)) << id;
  std::string visited;
  map.forEachValue([&](const std::string &value) { visited += value + " "; });
  // This is the order of first insertion, not of the ids. The value of id 100 has changed but
  // keeps its fourth place.
  EXPECT_EQ(visited, "99 5 4294967295 replaced ");
}

// A constant that doubles at each of 64 levels is uniqued, not copied: it decodes at once.
TEST(Constants, DoublingCompositeStaysSmall) {
  WordBuilder b;
  b.header().instruction(Opcode::OpTypeInt, kU32, 32u, 0u);
  b.instruction(Opcode::OpConstant, kU32, kTwo, 2u).instruction(Opcode::OpConstant, kU32, kA, 1u);
  uint32_t element = kU32, value = kA, next = 1000;
  // Each level is an array of two copies of the level below, so 64 levels stand for 2^64 leaves
  // while the module gains only two short instructions per level. The ids start at 1000, clear of
  // kTwo and kA.
  for (int level = 0; level < 64; ++level) {
    uint32_t array = next++, composite = next++;
    b.instruction(Opcode::OpTypeArray, array, element, kTwo)
        .instruction(Opcode::OpConstantComposite, array, composite, value, value);
    element = array;
    value = composite;
  }
  auto start = std::chrono::steady_clock::now();
  Decoder decoder(b.take());
  ASSERT_TRUE(decoder.decoded()) << testing::PrintToString(decoder.diagnostics());
  EXPECT_NE(decoder.use(value), "null");
  // The time covers decoding, creating the operation and printing it. None of these can visit 2^64
  // leaves one by one and finish within a second.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Up to the bound a tensor is flattened whole.
TEST(Constants, TensorAtTheElementBoundIsFlattened) {
  WordBuilder b;
  b.header();
  declareTypes(b);
  // 1024 columns give 4096 * 1024 = 4194304 elements, exactly the bound. The refusal below uses
  // 2048 columns and passes it, so together the two tests show that the limit itself is still
  // allowed.
  declareWideTensor(b, 1024, kA);
  Decoder decoder(b.take());
  ASSERT_TRUE(decoder.decoded()) << testing::PrintToString(decoder.diagnostics());
  auto constant = decoder->getConstant(kA);
  ASSERT_TRUE(constant);
  auto dense = dyn_cast<DenseElementsAttr>(constant->first);
  ASSERT_TRUE(dense);
  // The stored count equals the full element count, so the two halves really were expanded.
  EXPECT_EQ(dense.getStoredElements().size(), 2u * 2048 * 1024);
  // The first half fills the indices 0 to 2097151 with fives and the zeros begin at 2097152, so
  // these two checks pin the border between the halves.
  EXPECT_EQ(dense.getElement(0), dense.getElement(2048 * 1024 - 1));
  EXPECT_NE(dense.getElement(0), dense.getElement(2048 * 1024));
}

// One row of the table of rejected modules: the body adds the faulty instruction, and the message
// is the complete diagnostic. The text is a std::string because one row builds it at run time.
struct Refusal {
  const char *what;
  std::function<void(WordBuilder &)> body;
  std::string message;
};

// Ids in the messages are printed as numbers: 17 is kTwo, 101 is kB, 102 is kC, and 999 is an id
// that no module here defines.
const Refusal kRefusals[] = {
    {"OpConstant needs a type and a result",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kU32); },
     "OpConstant must have type <id> and result <id>"},
    {"OpConstant needs a value",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kU32, kA); },
     "OpConstant must have at least 1 more parameter"},
    {"OpSpecConstant needs a value",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstant, kU32, kA); },
     "OpSpecConstant must have at least 1 more parameter"},
    {"OpConstant of an undefined type",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, 999u, kA, 1u); },
     "undefined result type from <id> 999"},
    {"a 32-bit value takes one word",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kU32, kA, 1u, 0u); },
     "OpConstant should have 1 parameter for values with no more than 32 bits"},
    {"an 8-bit float takes one word",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kF8E5M2, kA, 1u, 0u); },
     "OpConstant should have 1 parameter for values with no more than 32 bits"},
    {"a 64-bit value takes two words",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstant, kI64, kA, 1u); },
     "OpSpecConstant should have 2 parameters for 64-bit values"},
    {"a 48-bit integer has no encoding",
     [](WordBuilder &b) {
       // The integer type is accepted on its own; the refusal comes with the constant. Two words
       // are supplied, the number a width between 33 and 64 bits takes, so the width is the only
       // thing left to refuse.
       b.instruction(Opcode::OpTypeInt, kB, 48u, 0u)
           .instruction(Opcode::OpSpecConstant, kB, kA, 1u, 2u);
     },
     "unsupported OpConstant bitwidth: 48"},
    {"OpConstant of a vector",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstant, kVec4U32, kA, 1u); },
     "OpConstant can only generate values of scalar integer or floating-point type"},
    {"OpConstantTrue has a type and a result only",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantTrue, 0u, kA, 1u); },
     "OpConstantTrue must have type <id> and result <id>"},
    {"OpSpecConstantFalse has a type and a result",
     [](WordBuilder &b) { b.instruction(Opcode::OpSpecConstantFalse, 0u); },
     "OpSpecConstantFalse must have type <id> and result <id>"},

    {"OpConstantComposite needs a type and a result",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantComposite, kVec4U32); },
     "OpConstantComposite must have type <id> and result <id>"},
    {"OpConstantComposite needs a constituent",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantComposite, kVec4U32, kA); },
     "OpConstantComposite must have at least 1 parameter"},
    {"OpConstantComposite of an undefined type",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantComposite, 999u, kA, kTwo); },
     "undefined result type from <id> 999"},
    {"a constituent must be a normal constant, not an undef",
     [](WordBuilder &b) {
       // The count and the first constituent are right, so the refusal must come from kB. An undef
       // has a type but no constant value to put into the array.
       b.instruction(Opcode::OpUndef, kU32, kB)
           .instruction(Opcode::OpConstantComposite, kArr2U32, kA, kTwo, kB);
     },
     "OpConstantComposite component <id> 101 must come from a normal constant"},
    {"a constituent must be a normal constant, not a replicated one",
     [](WordBuilder &b) {
       // The replicated vector has the very type the array expects, so it is refused for its kind
       // alone.
       b.instruction(Opcode::OpConstantCompositeReplicateEXT, kVec4U32, kB, kTwo)
           .instruction(Opcode::OpConstantComposite, kArr2Vec4, kA, kB, kB);
     },
     "OpConstantComposite component <id> 101 must come from a normal constant"},
    {"a vector constant of the wrong length",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantComposite, kVec4U32, kA, kTwo, kTwo); },
     "OpConstantComposite of type vector<4xi32> expects 4 constituents but found 2"},
    {"a vector constant of the wrong element type",
     [](WordBuilder &b) {
       // The number of constituents fits, so the check reaches their types and names the first one
       // that differs.
       b.instruction(Opcode::OpTypeVector, kB, kF32, 2u)
           .instruction(Opcode::OpConstantComposite, kB, kA, kTwo, kTwo);
     },
     "OpConstantComposite component <id> 17 has type i32 where vector<2xf32> expects f32"},
    {"an array constant with one constituent too many",
     [](WordBuilder &b) {
       b.instruction(Opcode::OpConstantComposite, kArr2U32, kA, kTwo, kTwo, kTwo);
     },
     "OpConstantComposite of type array<2 x i32> expects 2 constituents but found 3"},
    {"a struct constant whose members come in the wrong order",
     [](WordBuilder &b) {
       // Both members are present but swapped. The constituents are compared with the members in
       // order, so the first, an f16 where i32 is due, is the one reported.
       b.instruction(Opcode::OpTypeStruct, kB, kU32, kF16)
           .instruction(Opcode::OpConstant, kF16, kC, 0x3C00u)
           .instruction(Opcode::OpConstantComposite, kB, kA, kC, kTwo);
     },
     "OpConstantComposite component <id> 102 has type f16 where struct<(i32, f16)> expects i32"},
    {"a tensor's constituents are tensors of its inner dimensions",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantComposite, kTensor2x2, kA, kTwo, kTwo); },
     "OpConstantComposite component <id> 17 has type i32 where tensor_arm<2x2xi32> expects "
     "tensor_arm<2xi32>"},
    {"flattening a tensor is bounded by a total element count",
     [](WordBuilder &b) { declareWideTensor(b, 2048, kA); },
     "OpConstantComposite of type tensor_arm<2x2048x2048xi32> has more than 4194304 elements"},
    {"flattening tensors is bounded over the run as well: constants at the bound of a few words "
     "each are refused once they flatten more than two",
     [](WordBuilder &b) {
       // Each constant is exactly at the bound for a single one, so only the running total can
       // refuse the third: 3 * 4194304 = 12582912 against 8414672, which equals 2 * 4194304 + 8 *
       // 3258. The text depends on the module's word count, so adding an instruction to
       // declareTypes or declareWideTensor changes the expected numbers.
       declareWideTensor(b, 1024, kA, {kB, kC});
     },
     "OpConstantComposite <id> 102 would make decoding flatten more than 8414672 tensor "
     "elements from a module of 3258 words"},
    {"a tensor whose elements are tensors takes each constituent as one element, so one that "
     "stands for billions is refused without being copied",
     [](WordBuilder &b) {
       // Here the element type is itself a tensor, so a constituent is one element and is not
       // flattened. The two constituents differ, one all zeros and one all twos, so they cannot
       // merge into a splat either. Copied out, they would be 2 * 2^32 elements.
       auto [inner, splat] = declareDoubledSplat(b, kWideSplatRank, 200);
       b.instruction(Opcode::OpConstantNull, inner, kB)
           .instruction(Opcode::OpTypeTensorARM, kC, inner, kRank1, kShape2)
           .instruction(Opcode::OpConstantComposite, kC, kA, kB, splat);
     },
     "OpConstantComposite constituents do not form a constant of type " + tensorOfDoubledSplats()},
    {"a composite of a pointer type",
     [](WordBuilder &b) {
       // The pointer type is valid in itself, but it has no constituents that a composite could
       // fill.
       b.instruction(Opcode::OpTypePointer, kB, spirv::StorageClass::Private, kU32)
           .instruction(Opcode::OpConstantComposite, kB, kA, kTwo);
     },
     "unsupported OpConstantComposite type: ptr<i32, Private>"},
    {"a composite of a tensor without a shape",
     [](WordBuilder &b) {
       // A rank without a shape leaves the dimension unknown, printed as a question mark, so the
       // number of constituents cannot be checked.
       b.instruction(Opcode::OpTypeTensorARM, kB, kU32, kRank1)
           .instruction(Opcode::OpConstantComposite, kB, kA, kTwo);
     },
     "unsupported OpConstantComposite type: tensor_arm<?xi32>"},

    {"OpConstantCompositeReplicateEXT has exactly three words",
     [](WordBuilder &b) {
       // The three words are the type, the result and a single constituent; the fourth word here
       // would be a second constituent.
       b.instruction(Opcode::OpConstantCompositeReplicateEXT, kVec4U32, kA, kTwo, kTwo);
     },
     "OpConstantCompositeReplicateEXT expects 3 operands but found 4"},
    {"OpConstantCompositeReplicateEXT of an undefined type",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantCompositeReplicateEXT, 999u, kA, kTwo); },
     "undefined result type from <id> 999"},
    {"OpConstantCompositeReplicateEXT of a scalar",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantCompositeReplicateEXT, kU32, kA, kTwo); },
     "result type from <id> is not a composite type1"},
    {"OpConstantCompositeReplicateEXT of an undef",
     [](WordBuilder &b) {
       // Replication accepts a normal constant or another replicated one, and an undef is neither.
       // Its type i32 does match the vector's component type, so the type is not the reason.
       b.instruction(Opcode::OpUndef, kU32, kB)
           .instruction(Opcode::OpConstantCompositeReplicateEXT, kVec4U32, kA, kB);
     },
     "OpConstantCompositeReplicateEXT operand <id> 101 must come from a normal constant or a "
     "OpConstantCompositeReplicateEXT"},

    {"OpConstantNull has a type and a result only",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantNull, kU32, kA, 0u); },
     "OpConstantNull must only have type <id> and result <id>"},
    {"OpConstantNull of an undefined type",
     [](WordBuilder &b) { b.instruction(Opcode::OpConstantNull, 999u, kA); },
     "undefined result type from <id> 999"},
    {"OpConstantNull of a struct",
     [](WordBuilder &b) {
       // Only the null is refused: the struct type itself decodes, and a composite of a struct is
       // an accepted constant.
       b.instruction(Opcode::OpTypeStruct, kB, kU32).instruction(Opcode::OpConstantNull, kB, kA);
     },
     "unsupported OpConstantNull type: struct<(i32)>"},
    {"OpConstantNull of a tensor without a shape",
     [](WordBuilder &b) {
       // With rank 2 the type prints one question mark per dimension. The null needs a known shape
       // as much as a composite does.
       b.instruction(Opcode::OpTypeTensorARM, kB, kU32, kRank2)
           .instruction(Opcode::OpConstantNull, kB, kA);
     },
     "unsupported OpConstantNull type: tensor_arm<?x?xi32>"},

    {"OpUndef has a type and a result only",
     [](WordBuilder &b) { b.instruction(Opcode::OpUndef, kU32, kA, 0u); },
     "OpUndef instruction must have two operands"},
    {"OpUndef of something that is no type",
     [](WordBuilder &b) { b.instruction(Opcode::OpUndef, kTwo, kA); },
     "unknown type <id> with OpUndef instruction"},
};

// Each row decodes in its own module. The same header and types decode without error in
// HandBuiltUses, so a failure here comes from the body. Comparing the whole list demands exactly
// one diagnostic, so a second message after the right one also fails the row. The checks do not
// stop the loop, so one run reports every row that differs.
TEST(Constants, Refusals) {
  for (const Refusal &c : kRefusals) {
    WordBuilder b;
    b.header();
    declareTypes(b);
    c.body(b);
    Decoded result = decode(b.words());
    EXPECT_FALSE(result.decoded()) << c.what;
    EXPECT_EQ(result.diagnostics, std::vector<std::string>{c.message}) << c.what;
  }
}

}  // namespace
}  // namespace vesk::test
