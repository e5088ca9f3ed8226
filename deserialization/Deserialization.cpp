/*
 * Turns a SPIR-V word stream into a module the caller owns, using one Deserializer per call;
 * failure returns an empty reference.
 */
#include "vesk/spirv/Deserialization.h"

#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

OwningOpRef<ModuleOp> deserialize(zarn::ArrayRef<uint32_t> binary, VeskContext *context,
                                  const DeserializationOptions &options) {
  Deserializer deserializer(binary, context, options);
  if (zarn::failed(deserializer.deserialize())) return {};
  return deserializer.collect();
}

}  // namespace vesk::spirv
