#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processUndef, OpUndef)
