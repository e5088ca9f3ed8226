// The hand-written decoders of function calls, memory copies and explicit generic casts.
#include "DeserializeOps/HandWritten.h"
#include "DeserializeOps/MemoryOperands.h"
#include "Deserializer/State.h"
#include "Deserializer/Symbols.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"

namespace vesk::spirv {

namespace {
// OpFunctionCall [result type, result, function, arguments...].
constexpr size_t kCallHeaderWords = 3;
constexpr size_t kCallFunctionWord = 2;
// OpCopyMemory [target, source, masks...].
constexpr size_t kCopyOperands = 2;
// OpGenericCastToPtrExplicit [result type, result, pointer, storage class].
constexpr size_t kCastWords = 4;
constexpr size_t kCastPointerWord = 2;

// One memory-operands mask of a copy and the names its attributes take.
struct CopyMask {
  zarn::StringRef maskName;
  zarn::StringRef alignmentName;
};
constexpr CopyMask kTargetMask{"memory_access", "alignment"};
constexpr CopyMask kSourceMask{"source_memory_access", "source_alignment"};

// Mask bits whose operands follow the alignment in the SPIR-V standard. A copy reads none of
// them, so the words after such a mask would be taken for the next mask or refused as excess:
// a scope <id> read as the source mask would change what the copy means.
constexpr uint32_t kMaskBitsWithIdOperands =
    static_cast<uint32_t>(MemoryAccess::MakePointerAvailable) |
    static_cast<uint32_t>(MemoryAccess::MakePointerVisible) |
    static_cast<uint32_t>(MemoryAccess::AliasScopeINTELMask) |
    static_cast<uint32_t>(MemoryAccess::NoAliasINTELMask);
}  // namespace

template <>
VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<FunctionCallOp>(
    zarn::ArrayRef<uint32_t> words) {
  if (words.size() < kCallHeaderWords)
    return emitError(unknownLoc, "OpFunctionCall must have at least 3 operands");
  Type resultType = typeMap.lookup(words[0]);
  if (!resultType) return emitError(unknownLoc, "undefined result type from <id> ") << words[0];

  OperationState state(unknownLoc, FunctionCallOp::getOperationName());
  // By symbol, so that a callee defined later in the stream is found by name.
  state.addAttribute(kCalleeAttr,
                     SymbolRefAttr::get(this->state->functionSymbol(words[kCallFunctionWord])));
  for (uint32_t id : words.drop_front(kCallHeaderWords)) {
    Value argument = getValue(id);
    if (!argument) return emitError(unknownLoc, "unknown <id> ") << id << " used by OpFunctionCall";
    if (failed(this->state->checkVisibleHere(id, argument))) return zarn::failure();
    state.operands.push_back(argument);
  }
  bool hasResult = !isa<NoneType>(resultType);
  if (hasResult) state.types.push_back(resultType);
  Operation *op = opBuilder.create(state);
  this->state->anyFunctionCall = true;
  if (hasResult) this->state->defineValue(words[1], op->getResult(0));
  return zarn::success();
}

template <>
VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<CopyMemoryOp>(
    zarn::ArrayRef<uint32_t> words) {
  OperationState state(unknownLoc, CopyMemoryOp::getOperationName());
  size_t wordIndex = 0;
  for (; wordIndex < kCopyOperands && wordIndex < words.size(); ++wordIndex) {
    Value value = getValue(words[wordIndex]);
    if (!value) return emitError(unknownLoc, "unknown result <id> : ") << words[wordIndex];
    if (failed(this->state->checkVisibleHere(words[wordIndex], value))) return zarn::failure();
    state.operands.push_back(value);
  }
  for (const CopyMask &names : {kTargetMask, kSourceMask}) {
    if (wordIndex == words.size()) break;
    uint32_t mask = words[wordIndex++];
    if (mask & kMaskBitsWithIdOperands)
      return emitError(unknownLoc,
                       "unsupported memory operands in OpCopyMemory: an <id> operand follows "
                       "mask ")
             << mask;
    state.attributes.append(
        opBuilder.getNamedAttr(names.maskName, MemoryAccessAttr::get(context, MemoryAccess(mask))));
    if (hasAlignment(mask) && wordIndex < words.size())
      state.attributes.append(opBuilder.getNamedAttr(
          names.alignmentName,
          opBuilder.getI32IntegerAttr(static_cast<int32_t>(words[wordIndex++]))));
  }
  if (wordIndex != words.size())
    return emitError(unknownLoc,
                     "found more operands than expected when deserializing spirv::CopyMemoryOp, "
                     "only ")
           << wordIndex << " of " << words.size() << " processed";

  state.location = createFileLineColLoc(opBuilder);
  opBuilder.create(state);
  return zarn::success();
}

template <>
VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<GenericCastToPtrExplicitOp>(
    zarn::ArrayRef<uint32_t> words) {
  if (words.size() != kCastWords)
    return emitError(unknownLoc, "expected 4 words in GenericCastToPtrExplicitOp but got : ")
           << words.size();
  Type resultType = typeMap.lookup(words[0]);
  if (!resultType) return emitError(unknownLoc, "unknown type result <id> : ") << words[0];
  Value pointer = getValue(words[kCastPointerWord]);
  if (!pointer) return emitError(unknownLoc, "unknown result <id> : ") << words[kCastPointerWord];
  if (failed(this->state->checkVisibleHere(words[kCastPointerWord], pointer)))
    return zarn::failure();

  // The storage class word only repeats what the result type says.
  OperationState state(createFileLineColLoc(opBuilder),
                       GenericCastToPtrExplicitOp::getOperationName());
  state.operands.push_back(pointer);
  state.types.push_back(resultType);
  Operation *op = opBuilder.create(state);
  this->state->defineValue(words[1], op->getResult(0));
  return zarn::success();
}

}  // namespace vesk::spirv
