#ifndef VESK_DESERIALIZATION_DESERIALIZEOPS_LEAFBUILDER_H
#define VESK_DESERIALIZATION_DESERIALIZEOPS_LEAFBUILDER_H

// What the generic builder and the template decoder share: the result an instruction's words
// lead with, and the creation of its operation. Always inlined: called once per instruction on the
// hot path of decoding, they measured slower as calls.

#include <cstddef>
#include <cstdint>

#include "Deserializer/State.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/OperationSupport.h"
#include "vesk/spirv/Deserializer.h"
#include "zarn/ArrayRef.h"
#include "zarn/SmallVector.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {

// The result type and result <id>; the type is null without a result.
struct DecodedResult {
  Type type;
  uint32_t id = 0;
};

// How a decoder's messages begin for a missing result type, an unknown one and a missing result
// <id>: the operation's name follows the first and the last, the type's <id> the second.
struct ResultMessages {
  zarn::StringRef missingType;
  zarn::StringRef unknownType;
  zarn::StringRef missingId;
};

// The words of the result type and result <id>.
inline constexpr size_t kResultWords = 2;

[[gnu::always_inline]] inline zarn::LogicalResult Deserializer::State::readResult(
    zarn::ArrayRef<uint32_t> words, const ResultMessages &messages, zarn::StringRef opName,
    DecodedResult &result) {
  if (words.empty()) return emitError(d.unknownLoc, messages.missingType) << opName;
  result.type = d.typeMap.lookup(words[0]);
  if (!result.type) return emitError(d.unknownLoc, messages.unknownType) << words[0];
  if (words.size() == 1) return emitError(d.unknownLoc, messages.missingId) << opName;
  result.id = words[1];
  return zarn::success();
}

[[gnu::always_inline]] inline Value Deserializer::State::getOperandValue(uint32_t id) {
  if (uint16_t kinds = idKinds.lookup(id) & kMaterializedIds) return materializeValue(id, kinds);
  return d.valueMap.lookup(id);
}

[[gnu::always_inline]] inline void Deserializer::State::createDecodedOp(
    OperationName name, const DecodedResult &result, zarn::ArrayRef<Value> operands,
    zarn::ArrayRef<NamedAttribute> attributes, DictionaryAttr decorations) {
  DictionaryAttr dictionary = decorations;
  if (!attributes.empty() && !decorations) {
    dictionary = DictionaryAttr::get(d.context, attributes);
  } else if (!attributes.empty()) {
    zarn::SmallVector<NamedAttribute, 8> all(attributes.begin(), attributes.end());
    all.append(decorations.getValue().begin(), decorations.getValue().end());
    dictionary = DictionaryAttr::get(d.context, all);
  }
  Operation *op = Operation::createLeaf(currentLoc(), name, result.type, operands.data(),
                                        static_cast<unsigned>(operands.size()), dictionary);
  d.opBuilder.insert(op);
  if (result.type) defineValue(result.id, op->getResult(0));
  if (name.hasTrait<OpTrait::IsTerminator>()) d.clearDebugLine();
}

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_DESERIALIZEOPS_LEAFBUILDER_H
