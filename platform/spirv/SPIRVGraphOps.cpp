/*
 * Implements the graph operations: the graph itself, its outputs, its entry point declaration and
 * graph constants. Each build fills an OperationState with attributes, operands, result types or a
 * region count. The getters read attributes back through the same name constants, so a build and
 * its getters must agree on the constant.
 */
#include "vesk/SPIRVDialect/SPIRVGraphOps.h"

#include "SPIRVInternal.h"
#include "vesk/IR/OperationSupport.h"

namespace vesk::spirv {

namespace {
constexpr zarn::StringRef kSymNameAttr = "sym_name";
constexpr zarn::StringRef kFunctionTypeAttr = "function_type";
constexpr zarn::StringRef kEntryPointAttr = "entry_point";
constexpr zarn::StringRef kFnAttr = "fn";
constexpr zarn::StringRef kInterfaceAttr = "interface";
constexpr zarn::StringRef kGraphConstantIdAttr = "graph_constant_id";

constexpr zarn::StringRef kGraphAttributeNames[] = {kSymNameAttr, kFunctionTypeAttr,
                                                    kEntryPointAttr};
constexpr zarn::StringRef kGraphEntryPointAttributeNames[] = {kFnAttr, kInterfaceAttr};
constexpr zarn::StringRef kGraphConstantAttributeNames[] = {kGraphConstantIdAttr};
}  // namespace

//===--- GraphARMOp ---===//

zarn::ArrayRef<zarn::StringRef> GraphARMOp::getAttributeNames() { return kGraphAttributeNames; }

void GraphARMOp::build(OpBuilder& builder, OperationState& state, StringAttr name, GraphType type,
                       zarn::ArrayRef<NamedAttribute> attributes, bool entryPoint) {
  state.addAttribute(kSymNameAttr, name);
  state.addAttribute(kFunctionTypeAttr, builder.getTypeAttr(type));
  state.addAttributes(attributes);
  // The flag is stored as the presence of a unit attribute; false adds nothing, which
  // getEntryPoint reads as false.
  if (entryPoint) state.addAttribute(kEntryPointAttr, builder.getUnitAttr());
  // Asks for one region without blocks. The entry block comes later from addEntryBlock, which
  // needs the finished operation and its function type.
  state.numRegions = 1;
}

StringAttr GraphARMOp::getSymNameAttr() const {
  return getOperation()->getAttrOfType<StringAttr>(kSymNameAttr);
}

// A graph without the attribute yields an empty name, so a caller that must tell missing from
// empty has to use getSymNameAttr.
zarn::StringRef GraphARMOp::getSymName() const {
  StringAttr name = getSymNameAttr();
  return name ? name.getValue() : zarn::StringRef();
}

void GraphARMOp::setSymName(StringAttr name) { getOperation()->setAttr(kSymNameAttr, name); }

// Null both when the attribute is missing and when it holds a type other than a GraphType;
// addEntryBlock tests for that.
GraphType GraphARMOp::getFunctionType() const {
  auto type = getOperation()->getAttrOfType<TypeAttr>(kFunctionTypeAttr);
  return type ? dyn_cast<GraphType>(type.getValue()) : GraphType();
}

bool GraphARMOp::getEntryPoint() const { return getOperation()->hasAttr(kEntryPointAttr); }

// Clearing has to remove the attribute, since any value left under that name would count as true.
// The result is dropped because clearing an unset flag is fine.
void GraphARMOp::setEntryPoint(bool entryPoint) {
  if (entryPoint)
    getOperation()->setAttr(kEntryPointAttr, UnitAttr::get(getContext()));
  else
    (void)getOperation()->removeAttr(kEntryPointAttr);
}

Block* GraphARMOp::addEntryBlock() {
  GraphType type = getFunctionType();
  // Gives one block argument per graph input, or none without a graph type. The block is appended,
  // so it is the entry only if the body was empty.
  return detail::appendEntryBlock(getBody(), type ? type.getInputs() : TypeRange(), getLoc());
}

//===--- GraphOutputsARMOp ---===//

void GraphOutputsARMOp::build(OpBuilder&, OperationState& state, ValueRange values) {
  state.addOperands(values);
}

//===--- GraphEntryPointARMOp ---===//

zarn::ArrayRef<zarn::StringRef> GraphEntryPointARMOp::getAttributeNames() {
  return kGraphEntryPointAttributeNames;
}

void GraphEntryPointARMOp::build(OpBuilder&, OperationState& state, SymbolRefAttr fn,
                                 ArrayAttr interface) {
  state.addAttribute(kFnAttr, fn);
  state.addAttribute(kInterfaceAttr, interface);
}

SymbolRefAttr GraphEntryPointARMOp::getFn() const {
  return getOperation()->getAttrOfType<SymbolRefAttr>(kFnAttr);
}

ArrayAttr GraphEntryPointARMOp::getInterface() const {
  return getOperation()->getAttrOfType<ArrayAttr>(kInterfaceAttr);
}

//===--- GraphConstantARMOp ---===//

zarn::ArrayRef<zarn::StringRef> GraphConstantARMOp::getAttributeNames() {
  return kGraphConstantAttributeNames;
}

void GraphConstantARMOp::build(OpBuilder&, OperationState& state, Type type,
                               IntegerAttr graphConstantId) {
  state.addTypes(type);
  state.addAttribute(kGraphConstantIdAttr, graphConstantId);
}

IntegerAttr GraphConstantARMOp::getGraphConstantId() const {
  return getOperation()->getAttrOfType<IntegerAttr>(kGraphConstantIdAttr);
}

}  // namespace vesk::spirv
