#ifndef VESK_SPIRVDIALECT_SPIRVOPS_H
#define VESK_SPIRVDIALECT_SPIRVOPS_H

// The operation classes of the SPIR-V dialect, one per row of SPIRVOps.def. Each has its
// operation name and the generic build from result types, operands and attributes;
// `XOp::create(builder, location, ...)` builds and inserts at the builder's insertion point.

#include <optional>

#include "vesk/IR/Block.h"
#include "vesk/IR/Builders.h"
#include "vesk/IR/OpDefinition.h"
#include "vesk/IR/Region.h"
#include "vesk/SPIRVDialect/Export.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"

namespace vesk {
class VeskContext;
}

namespace vesk::spirv {

// The generic build (result types, operands, attributes) and create come from Op.
#define SPIRV_OP(CLASS, NAME, TRAITS)                                         \
  class CLASS : public ::vesk::Op<CLASS> {                                    \
   public:                                                                    \
    using Op::Op;                                                             \
    static constexpr zarn::StringRef getOperationName() { return NAME; }      \
    static zarn::ArrayRef<zarn::StringRef> getAttributeNames() { return {}; } \
  };
#define SPIRV_CUSTOM_OP(CLASS, NAME, TRAITS)
#include "vesk/SPIRVDialect/SPIRVOps.def"

// The module: one region with one block holding the module-level operations, no terminator.
class VESK_SPIRV_DIALECT_API ModuleOp : public ::vesk::Op<ModuleOp> {
 public:
  using Op::Op;
  static constexpr zarn::StringRef getOperationName() { return "spirv.module"; }
  // The inherent attributes, in this order: addressing model, memory model, the triple, name.
  static zarn::ArrayRef<zarn::StringRef> getAttributeNames();

  using Op::build;
  // An empty module, named when `name` is given.
  static void build(OpBuilder& builder, OperationState& state,
                    std::optional<zarn::StringRef> name = std::nullopt);

  Region& getBodyRegion();
  Block* getBody();
  // The name, when the module has one.
  std::optional<zarn::StringRef> getName();
};

// Registers every operation of the dialect with its traits and inherent attribute names, and
// the printers of the dialect's types and attributes. Registering again does nothing.
VESK_SPIRV_DIALECT_API void registerSPIRVDialect(VeskContext& context);

}  // namespace vesk::spirv

// The hand-written classes of the table, by concern.
#include "vesk/SPIRVDialect/SPIRVControlFlowOps.h"
#include "vesk/SPIRVDialect/SPIRVGraphOps.h"
#include "vesk/SPIRVDialect/SPIRVModuleOps.h"
#include "vesk/SPIRVDialect/SPIRVStructuredOps.h"

#endif  // VESK_SPIRVDIALECT_SPIRVOPS_H
