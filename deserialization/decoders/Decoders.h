#ifndef VESK_DESERIALIZATION_DECODERS_DECODERS_H
#define VESK_DESERIALIZATION_DECODERS_DECODERS_H

// Declares the exported processOp<Class> of every generated and hand-written decoder, so that a
// caller sees each specialisation before it calls it.

#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

#define VESK_DECLARE_DECODER(CLASS)                                  \
  template <>                                                        \
  VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<CLASS>( \
      zarn::ArrayRef<uint32_t> words);
#define DECODER(CLASS, OPCODE, RESULT, ...) VESK_DECLARE_DECODER(CLASS)
#define EXT_DECODER(CLASS, SET, NUMBER, ...) VESK_DECLARE_DECODER(CLASS)
#include "decoders/Decoders.def"
#define HAND_WRITTEN(CLASS, OPCODE) VESK_DECLARE_DECODER(CLASS)
#include "../DeserializeOps/HandWritten.def"
#undef VESK_DECLARE_DECODER

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_DECODERS_DECODERS_H
