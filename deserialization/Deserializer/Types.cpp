#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processTypeForwardPointer, OpTypeForwardPointer)

zarn::LogicalResult vesk::spirv::Deserializer::processType(Opcode opcode,
                                                           zarn::ArrayRef<uint32_t>) {
  return reportUnhandled(opcode);
}
