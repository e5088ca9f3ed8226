#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processSpecConstantComposite, OpSpecConstantComposite)
VESK_PENDING_HANDLER(processSpecConstantOperation, OpSpecConstantOp)
VESK_PENDING_HANDLER(processSpecConstantCompositeReplicateEXT, OpSpecConstantCompositeReplicateEXT)

// Unreachable until OpSpecConstantOp is recorded: its handler still reports it as unhandled.
vesk::Value vesk::spirv::Deserializer::materializeSpecConstantOperation(
    uint32_t /*id*/, Opcode /*enclosedOpcode*/, uint32_t /*resultTypeId*/,
    zarn::ArrayRef<uint32_t> /*enclosedOperands*/) {
  (void)reportUnhandled(Opcode::OpSpecConstantOp);
  return Value();
}
