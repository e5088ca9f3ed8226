#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processGraphConstantARM, OpGraphConstantARM)
VESK_PENDING_HANDLER(processGraphEntryPointARM, OpGraphEntryPointARM)
VESK_PENDING_HANDLER(processGraphARM, OpGraphARM)
VESK_PENDING_HANDLER(processOpGraphSetOutputARM, OpGraphSetOutputARM)
VESK_PENDING_HANDLER(processGraphEndARM, OpGraphEndARM)

zarn::LogicalResult vesk::spirv::Deserializer::processDebugInfoExtInst(
    zarn::ArrayRef<uint32_t> words, bool deferInstructions) {
  if (deferInstructions) {
    deferredInstructions.emplace_back(Opcode::OpExtInst, words);
    return zarn::success();
  }
  return reportUnhandled(Opcode::OpExtInst);
}
