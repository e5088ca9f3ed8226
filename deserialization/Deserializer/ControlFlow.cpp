#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processPhi, OpPhi)
VESK_PENDING_HANDLER(processLoopMerge, OpLoopMerge)
VESK_PENDING_HANDLER(processSelectionMerge, OpSelectionMerge)
VESK_PENDING_HANDLER(processBranch, OpBranch)
VESK_PENDING_HANDLER(processBranchConditional, OpBranchConditional)
VESK_PENDING_HANDLER(processSwitch, OpSwitch)
