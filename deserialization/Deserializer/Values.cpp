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

// The type that a module-level operation keeps in its "type" attribute; null when it has none.
Type typeAttrOf(Operation *op) {
  auto attr = dyn_cast_or_null<TypeAttr>(op->getAttr(kTypeAttr));
  return attr ? attr.getValue() : Type();
}

// The type of a specialization constant's uses: its default value's; null when it has none.
Type defaultValueTypeOf(Operation *op) {
  Attribute defaultValue = op->getAttr(kDefaultValueAttr);
  return defaultValue ? defaultValue.getType() : Type();
}

// A flat reference to a module-level operation's symbol.
SymbolRefAttr symbolOf(Operation *op) { return SymbolRefAttr::get(SymbolTable::getSymbolName(op)); }
}  // namespace

void Deserializer::initMaterializedNames() {
  materializedNames = {
      context->getOperationName(ConstantOp::getOperationName()),
      context->getOperationName(EXTConstantCompositeReplicateOp::getOperationName()),
      context->getOperationName(AddressOfOp::getOperationName()),
      context->getOperationName(ReferenceOfOp::getOperationName()),
      context->getOperationName(UndefOp::getOperationName()),
      context->getOperationName(GraphConstantARMOp::getOperationName()),
      StringAttr::get(context, kConstantValueAttr),
      StringAttr::get(context, kAddressOfVariableAttr),
      StringAttr::get(context, kReferenceOfSpecConstAttr),
      StringAttr::get(context, kGraphConstantIdAttr)};
}

Value Deserializer::getValue(uint32_t id) {
  if (uint16_t kinds = idKinds.lookup(id) & kMaterializedIds) return materializeValue(id, kinds);
  return valueMap.lookup(id);
}

// The first table that holds the id wins, in this order, whatever else holds it too.
Value Deserializer::materializeValue(uint32_t id, uint16_t kinds) {
  if (kinds & kConstantId) {
    // A constant's entry never changes once made, nor does what its uses get.
    ConstantUse use = constantUses.lookup(id);
    if (!use.attributes) {
      if (const auto *constant = constantMap.getPointer(id)) {
        auto [value, type] = *constant;
        use = {type, DictionaryAttr::get(context, NamedAttribute(materializedNames.value, value))};
        constantUses.insert_or_assign(id, use);
      }
    }
    if (use.attributes) {
      LocationAttr recorded = constantLocMap.lookup(id);
      return createMaterialized(recorded ? Location(recorded) : unknownLoc,
                                materializedNames.constant, use.type, use.attributes);
    }
  }
  if (kinds & kConstantCompositeReplicateId) {
    if (auto replicated = getConstantCompositeReplicate(id))
      return createMaterialized(
          unknownLoc, materializedNames.constantCompositeReplicate, replicated->second,
          DictionaryAttr::get(context, NamedAttribute(materializedNames.value, replicated->first)));
  }
  if (kinds & kGlobalVariableId) {
    if (GlobalVariableOp variable = globalVariableMap.lookup(id)) {
      if (Value use = createSymbolUse(id, materializedNames.addressOf, variable.getOperation(),
                                      typeAttrOf, materializedNames.variable))
        return use;
    }
  }
  if (kinds & kSpecConstantId) {
    if (SpecConstantOp constant = getSpecConstant(id)) {
      if (Value use = createSymbolUse(id, materializedNames.referenceOf, constant.getOperation(),
                                      defaultValueTypeOf, materializedNames.specConst))
        return use;
    }
  }
  if (kinds & kSpecConstantCompositeId) {
    if (SpecConstantCompositeOp composite = getSpecConstantComposite(id)) {
      if (Value use = createSymbolUse(id, materializedNames.referenceOf, composite.getOperation(),
                                      typeAttrOf, materializedNames.specConst))
        return use;
    }
  }
  if (kinds & kSpecConstantCompositeReplicateId) {
    if (EXTSpecConstantCompositeReplicateOp replicated =
            specConstCompositeReplicateMap.lookup(id)) {
      if (Value use = createSymbolUse(id, materializedNames.referenceOf, replicated.getOperation(),
                                      typeAttrOf, materializedNames.specConst))
        return use;
    }
  }
  if (kinds & kSpecConstantOperationId) {
    // The table gains no entry while a use is materialised, so the entry stays where it is.
    auto operation = specConstOperationMap.find(id);
    if (operation != specConstOperationMap.end())
      return materializeSpecConstantUse(id, operation->second);
  }
  if (kinds & kUndefId) {
    if (Type type = getUndefType(id))
      return createMaterialized(unknownLoc, materializedNames.undef, type, DictionaryAttr());
  }
  if (kinds & kGraphConstantId) {
    if (auto graphConstant = getGraphConstantARM(id))
      return createMaterialized(
          unknownLoc, materializedNames.graphConstant, graphConstant->resultType,
          DictionaryAttr::get(context, NamedAttribute(materializedNames.graphConstantId,
                                                      graphConstant->graphConstantId)));
  }
  return valueMap.lookup(id);
}

Value Deserializer::createMaterialized(Location loc, OperationName name, Type type,
                                       DictionaryAttr attributes) {
  Operation *op = Operation::createLeaf(loc, name, type, nullptr, 0, attributes);
  opBuilder.insert(op);
  return op->getResult(0);
}

Value Deserializer::createSymbolUse(uint32_t id, OperationName name, Operation *symbolOp,
                                    Type (*typeOf)(Operation *), StringAttr attrName) {
  DictionaryAttr source = symbolOp->getAttrDictionary();
  SymbolUseForm &form = symbolUseForms[id];
  if (form.source != source || form.name != name || !form.source) {
    Type type = typeOf(symbolOp);
    if (!type) return Value();
    form = {source, name, type,
            DictionaryAttr::get(context, NamedAttribute(attrName, symbolOf(symbolOp)))};
  }
  return createMaterialized(unknownLoc, name, form.type, form.attributes);
}

DictionaryAttr Deserializer::getDecorationDictionary(uint32_t id) {
  if (!(idKinds.lookup(id) & kDecoratedId)) return DictionaryAttr();
  auto recorded = decorations.find(id);
  if (recorded == decorations.end() || recorded->second.empty()) return DictionaryAttr();
  return recorded->second.getDictionary(context);
}

IntegerAttr Deserializer::getConstantInt(uint32_t id) {
  const auto *constant = constantMap.getPointer(id);
  return constant ? dyn_cast<IntegerAttr>(constant->first) : IntegerAttr();
}

std::optional<std::pair<Attribute, Type>> Deserializer::getConstant(uint32_t id) {
  const auto *constant = constantMap.getPointer(id);
  if (!constant) return std::nullopt;
  return *constant;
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
  markId(operands[1], kUndefId);
  return zarn::success();
}

}  // namespace vesk::spirv
