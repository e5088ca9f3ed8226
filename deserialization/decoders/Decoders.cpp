// The exported decoder of every row of the generated-decoder tables.
#include "decoders/Template.h"

namespace vesk::spirv {

#define DECODER(CLASS, OPCODE, RESULT, ...) VESK_DEFINE_DECODER(CLASS, RESULT, __VA_ARGS__)
#define EXT_DECODER(CLASS, SET, NUMBER, ...) VESK_DEFINE_DECODER(CLASS, yes, __VA_ARGS__)
#include "decoders/Decoders.def"

}  // namespace vesk::spirv
