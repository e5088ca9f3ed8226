#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processDebugString, OpString)
VESK_PENDING_HANDLER(processDebugLine, OpLine)

void vesk::spirv::Deserializer::clearDebugLine() { debugLine.reset(); }
