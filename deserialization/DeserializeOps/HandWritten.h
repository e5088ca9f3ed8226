#ifndef VESK_DESERIALIZATION_DESERIALIZEOPS_HANDWRITTEN_H
#define VESK_DESERIALIZATION_DESERIALIZEOPS_HANDWRITTEN_H

// Declares the exported processOp<Class> of every hand-written decoder of HandWritten.def, so
// that a caller sees each specialisation before it calls it.

#include <cstdint>

#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

#define HAND_WRITTEN(CLASS, OPCODE)                                  \
  template <>                                                        \
  VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<CLASS>( \
      zarn::ArrayRef<uint32_t> words);
#include "DeserializeOps/HandWritten.def"

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_DESERIALIZEOPS_HANDWRITTEN_H
