#include "DeserializeOps/GenericRows.h"
#include "DeserializeOps/LeafBuilder.h"
#include "Deserializer/State.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
constexpr ResultMessages kResultMessages{
    "expected result type <id> while deserializing for ",
    "unknown type result <id>: ", "expected result <id> while deserializing for "};
}  // namespace

// Inlined into both callers: the row's decoder then costs one call, not two.
[[gnu::always_inline]] inline zarn::LogicalResult Deserializer::State::buildGenericOp(
    zarn::ArrayRef<uint32_t> words, OperationName name, const generic::RowInfo &row) {
  DecodedResult result;
  if (row.hasResult && failed(readResult(words, kResultMessages, row.name, result)))
    return zarn::failure();
  size_t wordIndex = row.hasResult ? kResultWords : 0;

  // Every row fits the array; only a caller's own count may need the heap.
  Value inlineOperands[generic::kMaxOperands];
  zarn::SmallVector<Value, 0> heapOperands;
  Value *operands = inlineOperands;
  if (row.numOperands > generic::kMaxOperands) {
    heapOperands.resize(row.numOperands);
    operands = heapOperands.data();
  }
  unsigned numOperands = 0;
  for (; numOperands < row.numOperands && wordIndex < words.size(); ++wordIndex) {
    Value value = getOperandValue(words[wordIndex]);
    if (!value) return emitError(d.unknownLoc, "unknown result <id>: ") << words[wordIndex];
    if (zarn::failed(checkVisibleHere(words[wordIndex], value))) return zarn::failure();
    operands[numOperands++] = value;
  }
  if (numOperands < row.numOperands)
    return emitError(d.unknownLoc, "found less operands than expected when deserializing for ")
           << row.name << "; only " << numOperands << " of " << row.numOperands << " processed";
  if (wordIndex < words.size())
    return emitError(d.unknownLoc, "found more operands than expected when deserializing for ")
           << row.name << "; only " << wordIndex << " of " << words.size() << " processed";

  // Without a result, the decorations looked up are those of id 0, as they always were.
  createDecodedOp(name, result, zarn::ArrayRef<Value>(operands, numOperands), {},
                  getDecorationDictionary(result.id));
  return zarn::success();
}

zarn::LogicalResult Deserializer::processOpWithoutGrammarAttr(zarn::ArrayRef<uint32_t> words,
                                                              zarn::StringRef opName,
                                                              bool hasResult,
                                                              unsigned numOperands) {
  return state->buildGenericOp(words, context->getOperationName(opName),
                               generic::RowInfo{opName, hasResult, numOperands});
}

zarn::LogicalResult Deserializer::State::processGenericRow(zarn::ArrayRef<uint32_t> words,
                                                           uint16_t row) {
  const generic::RowInfo &info = generic::kRows[row];
  // Sized here rather than with the run: the core includes nothing of the layers above it.
  if (genericRowNames.empty()) [[unlikely]]
    genericRowNames.resize(generic::kNumRows);
  OperationName &name = genericRowNames[row];
  if (!name) [[unlikely]]
    name = d.context->getOperationName(info.name);
  return buildGenericOp(words, name, info);
}

// Each generic row's exported decoder; the dispatchers call the builder directly.
#define CORE_OP(CLASS, OPCODE, HAS_RESULT, OPERANDS)                 \
  template <>                                                        \
  VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<CLASS>( \
      zarn::ArrayRef<uint32_t> words) {                              \
    return state->processGenericRow(words, generic::k##CLASS);       \
  }
#define EXT_OP(CLASS, SET, NUMBER, OPERANDS) CORE_OP(CLASS, 0, true, OPERANDS)
#include "DeserializeOps/GenericInstructions.def"

}  // namespace vesk::spirv
