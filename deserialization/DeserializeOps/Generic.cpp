#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/OperationSupport.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

zarn::LogicalResult Deserializer::processOpWithoutGrammarAttr(zarn::ArrayRef<uint32_t> words,
                                                              zarn::StringRef opName,
                                                              bool hasResult,
                                                              unsigned numOperands) {
  zarn::SmallVector<Type, 1> resultTypes;
  uint32_t resultId = 0;
  size_t wordIndex = 0;
  if (hasResult) {
    if (words.empty())
      return emitError(unknownLoc, "expected result type <id> while deserializing for ") << opName;
    Type type = typeMap.lookup(words[0]);
    if (!type) return emitError(unknownLoc, "unknown type result <id>: ") << words[0];
    resultTypes.push_back(type);
    if (words.size() == 1)
      return emitError(unknownLoc, "expected result <id> while deserializing for ") << opName;
    resultId = words[1];
    wordIndex = 2;
  }

  zarn::SmallVector<Value, 4> operands;
  for (; operands.size() < numOperands && wordIndex < words.size(); ++wordIndex) {
    Value value = getValue(words[wordIndex]);
    if (!value) return emitError(unknownLoc, "unknown result <id>: ") << words[wordIndex];
    if (zarn::failed(checkVisibleHere(words[wordIndex], value))) return zarn::failure();
    operands.push_back(value);
  }
  if (operands.size() < numOperands)
    return emitError(unknownLoc, "found less operands than expected when deserializing for ")
           << opName << "; only " << operands.size() << " of " << numOperands << " processed";
  if (wordIndex < words.size())
    return emitError(unknownLoc, "found more operands than expected when deserializing for ")
           << opName << "; only " << wordIndex << " of " << words.size() << " processed";

  OperationState state(createFileLineColLoc(opBuilder), opName);
  state.addOperands(operands);
  state.addTypes(resultTypes);
  auto recorded = decorations.find(resultId);
  if (recorded != decorations.end()) state.addAttributes(recorded->second.getAttrs());
  Operation *op = opBuilder.create(state);

  if (hasResult) valueMap[resultId] = op->getResult(0);
  if (op->getName().hasTrait<OpTrait::IsTerminator>()) clearDebugLine();
  return zarn::success();
}

// Each generic row's exported decoder; the dispatchers call the builder directly.
#define CORE_OP(CLASS, NAME, OPCODE, HAS_RESULT, OPERANDS)                                 \
  template <>                                                                              \
  VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<CLASS>(                       \
      zarn::ArrayRef<uint32_t> words) {                                                    \
    return processOpWithoutGrammarAttr(words, NAME, HAS_RESULT, OPERANDS);                 \
  }
#define EXT_OP(CLASS, NAME, SET, NUMBER, OPERANDS) CORE_OP(CLASS, NAME, 0, true, OPERANDS)
#include "DeserializeOps/GenericInstructions.def"

}  // namespace vesk::spirv
