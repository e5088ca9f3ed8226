#ifndef VESK_DESERIALIZATION_DESERIALIZEOPS_MEMORYOPERANDS_H
#define VESK_DESERIALIZATION_DESERIALIZEOPS_MEMORYOPERANDS_H

// What a memory-operands mask says about the words after it, for the hand-written decoders and
// the template decoder alike.

#include <cstdint>

#include "vesk/SPIRVDialect/SPIRVEnums.h"

namespace vesk::spirv {

// Whether a memory-operands mask is followed by its alignment.
constexpr bool hasAlignment(uint32_t mask) {
  return (mask & static_cast<uint32_t>(MemoryAccess::Aligned)) != 0;
}

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_DESERIALIZEOPS_MEMORYOPERANDS_H
