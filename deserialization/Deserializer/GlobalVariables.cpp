/*
 * Decodes an OpVariable into a module-level variable operation and resolves the <id> of its
 * initializer. The words are checked first, then the type, the claimed symbol, the initializer and
 * the recorded decorations are gathered into one attribute dictionary, from which the operation is
 * made. The operation is then entered in the variable map, where the initializer of a later
 * variable can find it. Types, names and decorations come from tables keyed by <id>, so they must
 * be filled before the variable is decoded.
 */
#include "Deserializer/State.h"
#include "Deserializer/Symbols.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/SymbolTable.h"
#include "vesk/spirv/Deserializer.h"
#include "zarn/SmallVector.h"
#include "zarn/Twine.h"

namespace vesk::spirv {

namespace {
// OpVariable [result type, result, storage class, initializer?].
constexpr size_t kVariableWords = 3;
}  // namespace

zarn::LogicalResult Deserializer::processGlobalVariable(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < kVariableWords)
    return emitError(unknownLoc,
                     "OpVariable needs at least 3 operands, type, <id> and storage class");
  uint32_t typeId = operands[0];
  uint32_t resultId = operands[1];
  auto storageClass = static_cast<StorageClass>(operands[2]);
  Type type = typeMap.lookup(typeId);
  if (!type) return emitError(unknownLoc, "unknown result type <id> : ") << typeId;
  auto pointerType = zarn::dyn_cast<PointerType>(type);
  if (!pointerType)
    return emitError(unknownLoc, "expected a result type <id> to be a spirv.ptr, found : ") << type;
  // The storage class is stated twice, but only the pointer type goes into the operation, so a
  // differing third word would otherwise be lost silently.
  if (pointerType.getStorageClass() != storageClass)
    return emitError(unknownLoc, "mismatch in storage class of pointer type ")
           << type << " and that specified in OpVariable instruction  : "
           << stringifyStorageClass(storageClass);

  SymbolRefAttr initializer;
  size_t used = kVariableWords;
  if (operands.size() > kVariableWords) {
    initializer = state->getInitializerSymbol(operands[kVariableWords]);
    if (!initializer)
      return emitError(unknownLoc, "unknown <id> ")
             << operands[kVariableWords] << "used as initializer";
    ++used;
  }
  // With an initializer `used` is 4, so four words pass and five are refused as "4 of 5
  // processed".
  if (used != operands.size())
    return emitError(unknownLoc,
                     "found more operands than expected when deserializing OpVariable "
                     "instruction, only ")
           << used << " of " << operands.size() << " processed";

  State::GlobalVariableAttrNames &names = state->globalVariableAttrNames;
  // The names are made at the first variable and kept in the state for the later ones; a null
  // `type` means they are not made yet.
  if (!names.type)
    names = {context->getOperationName(GlobalVariableOp::getOperationName()),
             opBuilder.getStringAttr("type"), opBuilder.getStringAttr("sym_name"),
             opBuilder.getStringAttr("initializer")};
  NamedAttrList attrs;
  attrs.append(names.type, TypeAttr::get(type));
  StringAttr symbol = state->claimSymbol(nameMap.lookup(resultId), kVariablePrefix, resultId);
  attrs.append(names.symName, symbol);
  if (initializer) attrs.append(names.initializer, initializer);
  // Decorations must join the list before the dictionary is built, since the operation takes its
  // attributes from that dictionary alone.
  auto recorded = decorations.find(resultId);
  if (recorded != decorations.end())
    for (const NamedAttribute &decoration : recorded->second)
      attrs.set(decoration.getName(), decoration.getValue());
  DictionaryAttr dictionary = DictionaryAttr::get(context, attrs.getAttrs());
  // A leaf made directly: no operation state to fill and copy the attributes through.
  Operation *variable = Operation::createLeaf(createFileLineColLoc(opBuilder), names.op, Type(),
                                              nullptr, 0, dictionary);
  opBuilder.insert(variable);
  globalVariableMap.set(resultId, GlobalVariableOp(variable));
  state->markId(resultId, State::kGlobalVariableId);
  state->prepareVariableUses(resultId, dictionary, pointerType, symbol);
  return zarn::success();
}

// Tries global variables, then scalar and composite specialization constants. A null result means
// that none of them has this <id>; nothing is reported here, so the caller must do it.
SymbolRefAttr Deserializer::State::getInitializerSymbol(uint32_t id) {
  Operation *op = nullptr;
  if (GlobalVariableOp variable = d.globalVariableMap.lookup(id))
    op = variable.getOperation();
  else if (SpecConstantOp constant = d.getSpecConstant(id))
    op = constant.getOperation();
  else if (SpecConstantCompositeOp composite = d.getSpecConstantComposite(id))
    op = composite.getOperation();
  if (!op) return {};
  return SymbolRefAttr::get(SymbolTable::getSymbolName(op));
}

}  // namespace vesk::spirv
