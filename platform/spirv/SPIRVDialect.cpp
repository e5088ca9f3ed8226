/*
 * Registers the dialect's operations, types and attributes with a context and implements the
 * module operation. registerSPIRVDialect expands the rows of SPIRVOps.def into registerOperation
 * calls, then hands the context one printer hook for the type kinds and one for the attribute
 * kinds. ModuleOp::build gives a module one region with one block, and the body accessors rely on
 * that shape.
 */
#include "SPIRVInternal.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/SPIRVDialect/SPIRVAttributes.h"
#include "vesk/SPIRVDialect/SPIRVOps.h"
#include "vesk/SPIRVDialect/SPIRVTypes.h"

namespace vesk::spirv {

namespace {

// The trait names that rows of SPIRVOps.def may combine with '|'.
namespace row_traits {
constexpr uint32_t None = OperationProperties::None;
constexpr uint32_t Terminator = OperationProperties::IsTerminator;
constexpr uint32_t NoTerminator = OperationProperties::NoTerminator;
constexpr uint32_t SymbolTable = OperationProperties::SymbolTable;
constexpr uint32_t SingleBlock = OperationProperties::SingleBlock;
constexpr uint32_t IsolatedFromAbove = OperationProperties::IsolatedFromAbove;
}  // namespace row_traits

constexpr zarn::StringRef kModuleAttributeNames[] = {"addressing_model", "memory_model",
                                                     "vce_triple", "sym_name"};

}  // namespace

zarn::ArrayRef<zarn::StringRef> ModuleOp::getAttributeNames() { return kModuleAttributeNames; }

void ModuleOp::build(OpBuilder&, OperationState& state, std::optional<zarn::StringRef> name) {
  // getBody takes the front of region 0, so the block is made here even for a module with nothing
  // in it.
  state.addRegion()->push_back(Block::create(state.getContext()));
  if (name) state.addAttribute("sym_name", StringAttr::get(state.getContext(), *name));
}

Region& ModuleOp::getBodyRegion() { return getOperation()->getRegion(0); }
Block* ModuleOp::getBody() { return &getBodyRegion().front(); }

std::optional<zarn::StringRef> ModuleOp::getName() {
  auto name = dyn_cast_or_null<StringAttr>(getOperation()->getAttr("sym_name"));
  if (!name) return std::nullopt;
  return name.getValue();
}

void registerSPIRVDialect(VeskContext& context) {
  // A second call for the same context returns here, so nothing is registered twice.
  if (!context.markDialectLoaded("spirv")) return;
  using namespace row_traits;
// TRAITS is pasted in unqualified, so row_traits has to be in scope where the rows are expanded.
#define SPIRV_OP(CLASS, NAME, TRAITS) \
  context.registerOperation(NAME, OperationProperties(TRAITS, CLASS::getAttributeNames()));
#include "vesk/SPIRVDialect/SPIRVOps.def"
  context.registerTypePrinter(TypeKind::First, TypeKind::Last + 1, detail::printSPIRVType);
  context.registerAttributePrinter(AttrKind::First, AttrKind::Last + 1,
                                   detail::printSPIRVAttribute);
}

}  // namespace vesk::spirv
