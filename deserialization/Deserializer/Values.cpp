/*
 * Finds the IR value for a SPIR-V id. Ids of constants, module-level variables, specialization
 * constants, undefs and graph constants have no single defining operation: getValue reads their
 * kind bits from idKinds, and materializeValue inserts a fresh operation at the builder's position
 * for every use. Other ids are read from valueMap. To keep repeated uses cheap, the attributes of
 * constant and symbol uses are built once and cached by id. initMaterializedNames must have run
 * before the first such use, since the operation and attribute names come from it.
 */
#include "Deserializer/State.h"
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
Type typeAttrValue(Attribute attr) {
  // Accepts a null attribute, as getAttr may find none under the name asked for, and also an
  // attribute that is not a TypeAttr.
  auto type = dyn_cast_or_null<TypeAttr>(attr);
  return type ? type.getValue() : Type();
}

// The type of a specialization constant's uses: its default value's; null when it has none.
Type defaultValueType(Attribute defaultValue) {
  return defaultValue ? defaultValue.getType() : Type();
}
}  // namespace

// Looks the names up once, so that materialising a use needs no search by string. The values are
// matched to the fields by position: a name added or moved here must be added or moved in the
// struct as well.
void Deserializer::State::initMaterializedNames() {
  materializedNames = {
      d.context->getOperationName(ConstantOp::getOperationName()),
      d.context->getOperationName(EXTConstantCompositeReplicateOp::getOperationName()),
      d.context->getOperationName(AddressOfOp::getOperationName()),
      d.context->getOperationName(ReferenceOfOp::getOperationName()),
      d.context->getOperationName(UndefOp::getOperationName()),
      d.context->getOperationName(GraphConstantARMOp::getOperationName()),
      StringAttr::get(d.context, kConstantValueAttr),
      StringAttr::get(d.context, kAddressOfVariableAttr),
      StringAttr::get(d.context, kReferenceOfSpecConstAttr),
      StringAttr::get(d.context, kGraphConstantIdAttr),
      StringAttr::get(d.context, kTypeAttr),
      StringAttr::get(d.context, kDefaultValueAttr),
      StringAttr::get(d.context, SymbolTable::getSymbolAttrName())};
}

Value Deserializer::getValue(uint32_t id) {
  // The mask leaves only the kinds that are materialised. An id without any of these bits goes
  // straight to valueMap, so a table entry whose id was never marked is not seen here.
  if (uint16_t kinds = state->idKinds.lookup(id) & State::kMaterializedIds)
    return state->materializeValue(id, kinds);
  return valueMap.lookup(id);
}

// The first table that holds the id wins, in this order, whatever else holds it too.
Value Deserializer::State::materializeValue(uint32_t id, uint16_t kinds) {
  if (kinds & kConstantId) {
    // A constant's entry never changes once made, nor does what its uses get.
    ConstantUse use = constantUses.lookup(id);
    // Null attributes mean that nothing is cached for this id yet. The first use then builds them
    // from constantMap, and later uses skip that table.
    if (!use.attributes) {
      if (const auto *constant = d.constantMap.getPointer(id))
        use = prepareConstantUses(id, constant->first, constant->second);
    }
    if (use.attributes) {
      // Constants keep a location of their own where one was recorded; the other kinds created
      // here use unknownLoc.
      LocationAttr recorded = d.constantLocMap.lookup(id);
      return createMaterialized(recorded ? Location(recorded) : d.unknownLoc,
                                materializedNames.constant, use.type, use.attributes);
    }
  }
  if (kinds & kConstantCompositeReplicateId) {
    if (auto replicated = d.getConstantCompositeReplicate(id))
      return createMaterialized(
          d.unknownLoc, materializedNames.constantCompositeReplicate, replicated->second,
          DictionaryAttr::get(d.context,
                              NamedAttribute(materializedNames.value, replicated->first)));
  }
  if (kinds & kGlobalVariableId) {
    if (GlobalVariableOp variable = d.globalVariableMap.lookup(id)) {
      // createSymbolUse gives a null Value when the variable has no type attribute. The search
      // then goes on with the remaining kinds instead of returning null.
      if (Value use =
              createSymbolUse(id, materializedNames.addressOf, variable.getOperation(),
                              materializedNames.type, typeAttrValue, materializedNames.variable))
        return use;
    }
  }
  if (kinds & kSpecConstantId) {
    if (SpecConstantOp constant = d.getSpecConstant(id)) {
      // The type of the use is read from the default value here, whereas the composite forms below
      // read it from their type attribute.
      if (Value use = createSymbolUse(id, materializedNames.referenceOf, constant.getOperation(),
                                      materializedNames.defaultValue, defaultValueType,
                                      materializedNames.specConst))
        return use;
    }
  }
  if (kinds & kSpecConstantCompositeId) {
    if (SpecConstantCompositeOp composite = d.getSpecConstantComposite(id)) {
      if (Value use =
              createSymbolUse(id, materializedNames.referenceOf, composite.getOperation(),
                              materializedNames.type, typeAttrValue, materializedNames.specConst))
        return use;
    }
  }
  if (kinds & kSpecConstantCompositeReplicateId) {
    if (EXTSpecConstantCompositeReplicateOp replicated =
            d.specConstCompositeReplicateMap.lookup(id)) {
      if (Value use =
              createSymbolUse(id, materializedNames.referenceOf, replicated.getOperation(),
                              materializedNames.type, typeAttrValue, materializedNames.specConst))
        return use;
    }
  }
  if (kinds & kSpecConstantOperationId) {
    // The table gains no entry while a use is materialised, so the entry stays where it is.
    auto operation = d.specConstOperationMap.find(id);
    // Unlike the symbol uses above, this result is returned as it is, so a null Value ends the
    // search.
    if (operation != d.specConstOperationMap.end())
      return materializeSpecConstantUse(id, operation->second);
  }
  if (kinds & kUndefId) {
    // An undef has no attributes, hence the null dictionary; its type is the one processUndef
    // recorded.
    if (Type type = d.getUndefType(id))
      return createMaterialized(d.unknownLoc, materializedNames.undef, type, DictionaryAttr());
  }
  if (kinds & kGraphConstantId) {
    if (auto graphConstant = d.getGraphConstantARM(id))
      return createMaterialized(
          d.unknownLoc, materializedNames.graphConstant, graphConstant->resultType,
          DictionaryAttr::get(d.context, NamedAttribute(materializedNames.graphConstantId,
                                                        graphConstant->graphConstantId)));
  }
  // A kind bit only says where to look. If none of the marked tables gave a value, the id is
  // treated like an ordinary one.
  return d.valueMap.lookup(id);
}

// Inlined into materializeValue, whose every use of a constant or a variable makes one.
[[gnu::always_inline]] inline Value Deserializer::State::createMaterialized(
    Location loc, OperationName name, Type type, DictionaryAttr attributes) {
  // Each call makes a new operation, so two uses of one id give two operations. Result 0 is read
  // without a test, so the type passed in must not be null.
  Operation *op = Operation::createLeaf(loc, name, type, nullptr, 0, attributes);
  d.opBuilder.insert(op);
  return op->getResult(0);
}

// Makes an operation that refers to symbolOp by name. typeSource names the attribute that typeOf
// turns into the type of the use, and attrName is the attribute under which the new operation
// holds the symbol.
Value Deserializer::State::createSymbolUse(uint32_t id, OperationName name, Operation *symbolOp,
                                           StringAttr typeSource, Type (*typeOf)(Attribute),
                                           StringAttr attrName) {
  DictionaryAttr source = symbolOp->getAttrDictionary();
  // The reference points into the table, so nothing may add an entry to symbolUseForms while it is
  // in use; makeSymbolUseForm only builds and returns a value.
  SymbolUseForm &form = symbolUseForms[id];
  // The cached form is good only for the attribute dictionary it was built from. If the operation
  // has since been given another dictionary, for instance through a new symbol name, the form is
  // rebuilt. The last test keeps an entry with a null source from passing as filled.
  if (form.source != source || form.name != name || !form.source) {
    Type type = typeOf(symbolOp->getAttr(typeSource));
    // The entry made above stays unfilled in this case, so a later use tries again.
    if (!type) return Value();
    // The symbol as SymbolTable::getSymbolName finds it.
    auto symbol = dyn_cast_or_null<StringAttr>(symbolOp->getAttr(materializedNames.symName));
    form = makeSymbolUseForm(source, name, type, attrName, symbol);
  }
  return createMaterialized(d.unknownLoc, name, form.type, form.attributes);
}

// Keeps source in the form beside the finished attributes, because createSymbolUse compares it to
// learn whether the form is still current.
Deserializer::State::SymbolUseForm Deserializer::State::makeSymbolUseForm(DictionaryAttr source,
                                                                          OperationName name,
                                                                          Type type,
                                                                          StringAttr attrName,
                                                                          StringAttr symbol) {
  return {source, name, type,
          DictionaryAttr::get(d.context, NamedAttribute(attrName, SymbolRefAttr::get(symbol)))};
}

// Stores the form under the id and also returns it, so the first use need not look it up again.
Deserializer::State::ConstantUse Deserializer::State::prepareConstantUses(uint32_t id,
                                                                          Attribute value,
                                                                          Type type) {
  ConstantUse use{type,
                  DictionaryAttr::get(d.context, NamedAttribute(materializedNames.value, value))};
  constantUses[id] = use;
  return use;
}

// Fills the cache ahead of the first use. createSymbolUse takes this form only if source is the
// dictionary the variable still has by then; otherwise it builds its own.
void Deserializer::State::prepareVariableUses(uint32_t id, DictionaryAttr source,
                                              PointerType type, StringAttr symbol) {
  symbolUseForms[id] = makeSymbolUseForm(source, materializedNames.addressOf, type,
                                         materializedNames.variable, symbol);
}

// An id without an entry and one whose entry is empty both give a null dictionary, so callers have
// one case to test.
DictionaryAttr Deserializer::State::getRecordedDecorations(uint32_t id) {
  auto recorded = d.decorations.find(id);
  if (recorded == d.decorations.end() || recorded->second.empty()) return DictionaryAttr();
  return recorded->second.getDictionary(d.context);
}

// Null stands both for an id without a constant and for a constant that is not an integer; callers
// that need to tell them apart must look in constantMap.
IntegerAttr Deserializer::getConstantInt(uint32_t id) {
  const auto *constant = constantMap.getPointer(id);
  return constant ? dyn_cast<IntegerAttr>(constant->first) : IntegerAttr();
}

// Returns a copy of the pair, so the result does not depend on the table staying unchanged.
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

// Copies the whole entry; materializeValue searches the table itself and passes the entry on in
// place.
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

// Gives a null operation for an id that is not in the table, which materializeValue tests before
// using it.
SpecConstantOp Deserializer::getSpecConstant(uint32_t id) { return specConstMap.lookup(id); }

SpecConstantCompositeOp Deserializer::getSpecConstantComposite(uint32_t id) {
  return specConstCompositeMap.lookup(id);
}

Type Deserializer::getUndefType(uint32_t id) { return undefMap.lookup(id); }

// Creates no operation: only the type is recorded, and each later use of the id gets its own
// undef. A repeated id takes the type given last.
zarn::LogicalResult Deserializer::processUndef(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != kUndefWords)
    return emitError(unknownLoc, "OpUndef instruction must have two operands");
  Type type = typeMap.lookup(operands[0]);
  if (!type) return emitError(unknownLoc, "unknown type <id> with OpUndef instruction");
  undefMap.insert_or_assign(operands[1], type);
  // Without this mark getValue would not look in undefMap and would search valueMap instead.
  state->markId(operands[1], State::kUndefId);
  return zarn::success();
}

}  // namespace vesk::spirv
