#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processGlobalVariable, OpVariable)
