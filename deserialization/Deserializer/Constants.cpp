#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processConstantComposite, OpConstantComposite)
VESK_PENDING_HANDLER(processConstantNull, OpConstantNull)
VESK_PENDING_HANDLER(processConstantCompositeReplicateEXT, OpConstantCompositeReplicateEXT)

zarn::LogicalResult vesk::spirv::Deserializer::processConstant(zarn::ArrayRef<uint32_t>,
                                                               bool isSpec) {
  return reportUnhandled(isSpec ? Opcode::OpSpecConstant : Opcode::OpConstant);
}

zarn::LogicalResult vesk::spirv::Deserializer::processConstantBool(bool value,
                                                                   zarn::ArrayRef<uint32_t>,
                                                                   bool isSpec) {
  if (isSpec)
    return reportUnhandled(value ? Opcode::OpSpecConstantTrue : Opcode::OpSpecConstantFalse);
  return reportUnhandled(value ? Opcode::OpConstantTrue : Opcode::OpConstantFalse);
}
