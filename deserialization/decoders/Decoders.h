#ifndef VESK_DESERIALIZATION_DECODERS_DECODERS_H
#define VESK_DESERIALIZATION_DECODERS_DECODERS_H

// Declares the exported processOp<Class> of every generated decoder, and through
// DeserializeOps/HandWritten.h of every hand-written one, so that a caller sees each
// specialisation before it calls it.

#include "DeserializeOps/HandWritten.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

#define VESK_DECLARE_DECODER(CLASS)                                  \
  template <>                                                        \
  VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<CLASS>( \
      zarn::ArrayRef<uint32_t> words);
#define DECODER(CLASS, OPCODE, RESULT, ...) VESK_DECLARE_DECODER(CLASS)
#define EXT_DECODER(CLASS, SET, NUMBER, ...) VESK_DECLARE_DECODER(CLASS)
#include "decoders/Decoders.def"
#undef VESK_DECLARE_DECODER

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_DECODERS_DECODERS_H
