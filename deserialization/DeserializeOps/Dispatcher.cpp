/*
 * Decodes opcodes by table: a switch expanded from GenericInstructions.def passes the operand
 * words to one shared decoder, and an opcode without a row ends in an error.
 */
#include "vesk/IR/Diagnostics.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

zarn::LogicalResult Deserializer::reportUnhandled(Opcode opcode) {
  zarn::StringRef name = stringifyOpcode(opcode);
  // An empty name means the opcode has no known spelling, so its number is reported.
  if (name.empty())
    return emitError(unknownLoc, "unhandled opcode ") << static_cast<uint32_t>(opcode);
  return emitError(unknownLoc, "unhandled deserialization of ") << name;
}

zarn::LogicalResult Deserializer::dispatchToAutogenDeserialization(
    Opcode opcode, zarn::ArrayRef<uint32_t> words) {
  switch (static_cast<uint32_t>(opcode)) {
// Each row becomes one case label, so listing an opcode twice fails to compile.
#define CORE_OP(CLASS, NAME, OPCODE, HAS_RESULT, OPERANDS) \
  case OPCODE:                                             \
    return processOpWithoutGrammarAttr(words, NAME, HAS_RESULT, OPERANDS);
#include "DeserializeOps/GenericInstructions.def"
    default:
      return reportUnhandled(opcode);
  }
}

}  // namespace vesk::spirv
