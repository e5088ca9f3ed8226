/*
 * Instantiates the handler macro that pairs processExtInst with the OpExtInst opcode.
 */
#include "Deserializer/Pending.h"

VESK_PENDING_HANDLER(processExtInst, OpExtInst)
