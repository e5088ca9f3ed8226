#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/SymbolTable.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// OpUndef [result type, result].
constexpr size_t kUndefWords = 2;

// Attribute names of the operations that are materialised at each use.
constexpr zarn::StringRef kConstantValueAttr = "value";
constexpr zarn::StringRef kAddressOfVariableAttr = "variable";
constexpr zarn::StringRef kReferenceOfSpecConstAttr = "spec_const";
constexpr zarn::StringRef kGraphConstantIdAttr = "graph_constant_id";
// Attribute names of the module-level operations whose symbols uses refer to.
constexpr zarn::StringRef kTypeAttr = "type";
constexpr zarn::StringRef kDefaultValueAttr = "default_value";

// Creates an operation of one result and at most one attribute at the builder's point.
template <typename OpT>
Value createResultOp(OpBuilder &builder, Location loc, Type type, zarn::StringRef attrName = {},
                     Attribute attr = {}) {
  NamedAttribute named;
  zarn::ArrayRef<NamedAttribute> attrs;
  if (attr) {
    named = NamedAttribute(builder.getStringAttr(attrName), attr);
    attrs = zarn::ArrayRef<NamedAttribute>(named);
  }
  return OpT::create(builder, loc, TypeRange(type), ValueRange(), attrs)->getResult(0);
}

// The type that a module-level operation keeps in its "type" attribute; null when it has none.
Type typeAttrOf(Operation *op) {
  auto attr = dyn_cast_or_null<TypeAttr>(op->getAttr(kTypeAttr));
  return attr ? attr.getValue() : Type();
}

// A flat reference to a module-level operation's symbol.
SymbolRefAttr symbolOf(Operation *op) { return SymbolRefAttr::get(SymbolTable::getSymbolName(op)); }
}  // namespace

Value Deserializer::getValue(uint32_t id) {
  if (auto constant = getConstant(id)) {
    LocationAttr recorded = constantLocMap.lookup(id);
    return createResultOp<ConstantOp>(opBuilder, recorded ? Location(recorded) : unknownLoc,
                                      constant->second, kConstantValueAttr, constant->first);
  }
  if (auto replicated = getConstantCompositeReplicate(id))
    return createResultOp<EXTConstantCompositeReplicateOp>(
        opBuilder, unknownLoc, replicated->second, kConstantValueAttr, replicated->first);
  if (GlobalVariableOp variable = globalVariableMap.lookup(id)) {
    if (Type type = typeAttrOf(variable.getOperation()))
      return createResultOp<AddressOfOp>(opBuilder, unknownLoc, type, kAddressOfVariableAttr,
                                         symbolOf(variable.getOperation()));
  }
  if (SpecConstantOp constant = getSpecConstant(id)) {
    if (Attribute defaultValue = constant->getAttr(kDefaultValueAttr))
      return createResultOp<ReferenceOfOp>(opBuilder, unknownLoc, defaultValue.getType(),
                                           kReferenceOfSpecConstAttr,
                                           symbolOf(constant.getOperation()));
  }
  if (SpecConstantCompositeOp composite = getSpecConstantComposite(id)) {
    if (Type type = typeAttrOf(composite.getOperation()))
      return createResultOp<ReferenceOfOp>(opBuilder, unknownLoc, type, kReferenceOfSpecConstAttr,
                                           symbolOf(composite.getOperation()));
  }
  if (EXTSpecConstantCompositeReplicateOp replicated = specConstCompositeReplicateMap.lookup(id)) {
    if (Type type = typeAttrOf(replicated.getOperation()))
      return createResultOp<ReferenceOfOp>(opBuilder, unknownLoc, type, kReferenceOfSpecConstAttr,
                                           symbolOf(replicated.getOperation()));
  }
  if (auto operation = getSpecConstantOperation(id))
    return materializeSpecConstantOperation(id, operation->enclosedOpcode, operation->resultTypeId,
                                            operation->enclosedOperands);
  if (Type type = getUndefType(id)) return createResultOp<UndefOp>(opBuilder, unknownLoc, type);
  if (auto graphConstant = getGraphConstantARM(id))
    return createResultOp<GraphConstantARMOp>(opBuilder, unknownLoc, graphConstant->resultType,
                                              kGraphConstantIdAttr, graphConstant->graphConstantId);
  return valueMap.lookup(id);
}

IntegerAttr Deserializer::getConstantInt(uint32_t id) {
  auto it = constantMap.find(id);
  if (it == constantMap.end()) return IntegerAttr();
  return dyn_cast<IntegerAttr>(it->second.first);
}

std::optional<std::pair<Attribute, Type>> Deserializer::getConstant(uint32_t id) {
  auto it = constantMap.find(id);
  if (it == constantMap.end()) return std::nullopt;
  return it->second;
}

std::optional<std::pair<Attribute, Type>> Deserializer::getConstantCompositeReplicate(uint32_t id) {
  auto it = constantCompositeReplicateMap.find(id);
  if (it == constantCompositeReplicateMap.end()) return std::nullopt;
  return it->second;
}

std::optional<SpecConstOperationMaterializationInfo> Deserializer::getSpecConstantOperation(
    uint32_t id) {
  auto it = specConstOperationMap.find(id);
  if (it == specConstOperationMap.end()) return std::nullopt;
  return it->second;
}

std::optional<GraphConstantARMOpMaterializationInfo> Deserializer::getGraphConstantARM(
    uint32_t id) {
  auto it = graphConstantMap.find(id);
  if (it == graphConstantMap.end()) return std::nullopt;
  return it->second;
}

SpecConstantOp Deserializer::getSpecConstant(uint32_t id) { return specConstMap.lookup(id); }

SpecConstantCompositeOp Deserializer::getSpecConstantComposite(uint32_t id) {
  return specConstCompositeMap.lookup(id);
}

Type Deserializer::getUndefType(uint32_t id) { return undefMap.lookup(id); }

zarn::LogicalResult Deserializer::processUndef(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != kUndefWords)
    return emitError(unknownLoc, "OpUndef instruction must have two operands");
  Type type = typeMap.lookup(operands[0]);
  if (!type) return emitError(unknownLoc, "unknown type <id> with OpUndef instruction");
  undefMap.insert_or_assign(operands[1], type);
  return zarn::success();
}

}  // namespace vesk::spirv
