#ifndef VESK_DESERIALIZATION_PENDING_H
#define VESK_DESERIALIZATION_PENDING_H

#include "vesk/spirv/Deserializer.h"

// Defines a handler whose instruction is routed but not decoded yet: it reports the instruction
// as unhandled, so a module that uses it is refused with a clear message.
#define VESK_PENDING_HANDLER(HANDLER, OPCODE)                                                   \
  zarn::LogicalResult vesk::spirv::Deserializer::HANDLER(zarn::ArrayRef<uint32_t> /*words*/) { \
    return reportUnhandled(Opcode::OPCODE);                                                     \
  }

#endif  // VESK_DESERIALIZATION_PENDING_H
