#ifndef VESK_SPIRV_DESERIALIZATION_H
#define VESK_SPIRV_DESERIALIZATION_H

#include <cstdint>

#include "vesk/IR/OpDefinition.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/spirv/Export.h"
#include "zarn/ArrayRef.h"

namespace vesk {
class VeskContext;

namespace spirv {

// What the caller chooses for one run.
struct DeserializationOptions {
  // Rewrite each function's selection and loop constructs into structured regions.
  bool structurizeControlFlowEnabled;
};

// Reads a SPIR-V module and builds it as one spirv.module in `context`, which must have the SPIR-V
// dialect registered. On bad input, reports one error through the context and returns an empty
// reference. `binary` must stay valid and unchanged until the call returns.
VESK_SPIRV_API OwningOpRef<ModuleOp> deserialize(zarn::ArrayRef<uint32_t> binary,
                                                 VeskContext *context,
                                                 const DeserializationOptions &options);

}  // namespace spirv
}  // namespace vesk

#endif  // VESK_SPIRV_DESERIALIZATION_H
