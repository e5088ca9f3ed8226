#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processFunction, OpFunction)
VESK_PENDING_HANDLER(processLabel, OpLabel)
