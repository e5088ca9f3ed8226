#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processName, OpName)
VESK_PENDING_HANDLER(processMemberName, OpMemberName)
VESK_PENDING_HANDLER(processDecoration, OpDecorate)
VESK_PENDING_HANDLER(processMemberDecoration, OpMemberDecorate)

zarn::LogicalResult vesk::spirv::Deserializer::resolveDeferredIdDecorations() {
  if (deferredIdDecorations.empty()) return zarn::success();
  return reportUnhandled(Opcode::OpDecorateId);
}
