// The opcode dispatcher. Its switch is made from the tables, a case per row, so it sits above them.
#include "DeserializeOps/GenericRows.h"
#include "Deserializer/State.h"
#include "decoders/Decoders.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

// Falls back to the raw number when stringifyOpcode gives an empty name, so the message still
// identifies the opcode.
zarn::LogicalResult Deserializer::State::reportUnhandled(Opcode opcode) {
  zarn::StringRef name = stringifyOpcode(opcode);
  if (name.empty())
    return emitError(d.unknownLoc, "unhandled opcode ") << static_cast<uint32_t>(opcode);
  return emitError(d.unknownLoc, "unhandled deserialization of ") << name;
}

// Instructions that the routing hands to handlers of their own.
#define UNSUPPORTED(CLASS, OPCODE)                                                  \
  template <>                                                                       \
  [[gnu::visibility("hidden")]] zarn::LogicalResult Deserializer::processOp<CLASS>( \
      zarn::ArrayRef<uint32_t>) {                                                   \
    return emitError(unknownLoc, "unsupported deserialization for ")                \
           << CLASS::getOperationName() << " op";                                   \
  }
#include "DeserializeOps/HandWritten.def"

// Each table row becomes a case label, so two rows with the same opcode, even from different
// tables, fail to compile as duplicate cases.
zarn::LogicalResult Deserializer::dispatchToAutogenDeserialization(Opcode opcode,
                                                                   zarn::ArrayRef<uint32_t> words) {
  // Switching on the integer lets plain numbers from the tables, such as 61 for LoadOp, serve as
  // labels.
  switch (static_cast<uint32_t>(opcode)) {
// Generic rows skip processOp: one shared routine reads them all, guided by the row's constant.
#define CORE_OP(CLASS, OPCODE, HAS_RESULT, OPERANDS) \
  case OPCODE:                                       \
    return state->processGenericRow(words, generic::k##CLASS);
#include "DeserializeOps/GenericInstructions.def"
#define DECODER(CLASS, OPCODE, RESULT, ...) \
  case OPCODE:                              \
    return processOp<CLASS>(words);
#include "decoders/Decoders.def"
#define HAND_WRITTEN(CLASS, OPCODE) \
  case OPCODE:                      \
    return processOp<CLASS>(words);
// Unsupported rows route like hand-written ones, but reach the specialisations defined above,
// which fail with the operation's name rather than through reportUnhandled.
#define UNSUPPORTED(CLASS, OPCODE) HAND_WRITTEN(CLASS, OPCODE)
#include "DeserializeOps/HandWritten.def"
    default:
      return state->reportUnhandled(opcode);
  }
}

}  // namespace vesk::spirv
