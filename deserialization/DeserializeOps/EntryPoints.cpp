// The hand-written decoders of entry points and execution modes, run in the replay after the
// whole module has been read.
#include "DeserializeOps/HandWritten.h"
#include "Deserializer/State.h"
#include "Deserializer/Strings.h"
#include "Deserializer/Symbols.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/SymbolTable.h"
#include "vesk/IR/Walk.h"

namespace vesk::spirv {

namespace {
// OpEntryPoint [execution model, function, name, interface...].
constexpr size_t kEntryFunctionWord = 1;
constexpr size_t kEntryNameWord = 2;
// OpExecutionMode(Id) [function, mode, operands...].
constexpr size_t kModeWord = 1;
constexpr size_t kModeHeaderWords = 2;

constexpr zarn::StringRef kFnAttr = "fn";

// The attribute through which an operation names a function, or null.
StringAttr getReferencedFunction(Operation *op) {
  zarn::StringRef attrName;
  if (isa<FunctionCallOp>(op))
    attrName = kCalleeAttr;
  else if (isa<EntryPointOp, ExecutionModeOp, ExecutionModeIdOp>(op))
    attrName = kFnAttr;
  else
    return StringAttr();
  auto reference = op->getAttrOfType<SymbolRefAttr>(attrName);
  return reference ? reference.getAttr() : StringAttr();
}
}  // namespace

template <>
VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<EntryPointOp>(
    zarn::ArrayRef<uint32_t> words) {
  if (words.empty())
    return emitError(unknownLoc, "missing Execution Model specification in OpEntryPoint");
  auto model = ExecutionModelAttr::get(context, static_cast<ExecutionModel>(words[0]));
  if (words.size() == 1) return emitError(unknownLoc, "missing <id> in OpEntryPoint");
  uint32_t functionId = words[kEntryFunctionWord];
  std::optional<LiteralString> name = readLiteralString(words, kEntryNameWord);
  if (!name) return emitError(unknownLoc, "OpEntryPoint has no NUL-terminated name");
  FuncOp function = funcMap.lookup(functionId);
  if (!function) return emitError(unknownLoc, "no function matching <id> ") << functionId;

  StringAttr current = SymbolTable::getSymbolName(function.getOperation());
  zarn::StringRef currentName = current ? current.getValue() : zarn::StringRef();
  if (currentName != name->text) {
    if (!currentName.starts_with(kFunctionSymbolPrefix))
      return emitError(unknownLoc,
                       "function name mismatch between OpEntryPoint and OpFunction with <id> ")
             << functionId << ": " << name->text << " vs. " << currentName;
    if (zarn::failed(state->renameEntryFunction(function, functionId, name->text)))
      return zarn::failure();
  }

  zarn::SmallVector<Attribute, 8> interface;
  if (zarn::failed(state->collectInterface(words.drop_front(kEntryNameWord + name->wordCount),
                                           "OpEntryPoint", interface)))
    return zarn::failure();
  auto fn = SymbolRefAttr::get(opBuilder.getStringAttr(name->text));
  auto entryPoint =
      EntryPointOp::create(opBuilder, unknownLoc, model, fn, opBuilder.getArrayAttr(interface));
  // A later entry point may still rename the function.
  state->functionReferences[fn.getAttr()].push_back(entryPoint);
  return zarn::success();
}

template <>
VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<ExecutionModeOp>(
    zarn::ArrayRef<uint32_t> words) {
  return state->processExecutionMode(words, /*withIds=*/false);
}

template <>
VESK_SPIRV_API zarn::LogicalResult Deserializer::processOp<ExecutionModeIdOp>(
    zarn::ArrayRef<uint32_t> words) {
  return state->processExecutionMode(words, /*withIds=*/true);
}

zarn::LogicalResult Deserializer::State::processExecutionMode(zarn::ArrayRef<uint32_t> words,
                                                              bool withIds) {
  zarn::StringRef instruction = withIds ? "OpExecutionModeId" : "OpExecutionMode";
  if (words.empty())
    return emitError(d.unknownLoc, "missing function result <id> in ") << instruction;
  FuncOp function = d.funcMap.lookup(words[0]);
  if (!function) return emitError(d.unknownLoc, "no function matching <id> ") << words[0];
  if (words.size() == 1)
    return emitError(d.unknownLoc, "missing Execution Mode in ") << instruction;
  auto mode = ExecutionModeAttr::get(d.context, static_cast<ExecutionMode>(words[kModeWord]));

  zarn::SmallVector<Attribute, 4> values;
  values.reserve(words.size() - kModeHeaderWords);
  for (uint32_t word : words.drop_front(kModeHeaderWords)) {
    Attribute value = withIds
                          ? getExecutionModeIdValue(word)
                          : Attribute(d.opBuilder.getI32IntegerAttr(static_cast<int32_t>(word)));
    if (!value) return zarn::failure();
    values.push_back(value);
  }
  auto fn = SymbolRefAttr::get(SymbolTable::getSymbolName(function.getOperation()));
  ArrayAttr valuesAttr = d.opBuilder.getArrayAttr(values);
  Operation *op =
      withIds
          ? ExecutionModeIdOp::create(d.opBuilder, d.unknownLoc, fn, mode, valuesAttr)
                .getOperation()
          : ExecutionModeOp::create(d.opBuilder, d.unknownLoc, fn, mode, valuesAttr).getOperation();
  // A later entry point may still rename the function.
  functionReferences[fn.getAttr()].push_back(op);
  return zarn::success();
}

Attribute Deserializer::State::getExecutionModeIdValue(uint32_t id) {
  if (Attribute value = getModuleLevelConstituent(id)) return value;
  if (d.specConstOperationMap.contains(id)) {
    emitError(d.unknownLoc, "OpExecutionModeId operand <id> ")
        << id << " has a value only where a function uses it";
    return Attribute();
  }
  emitError(d.unknownLoc, "OpExecutionModeId operand <id> ")
      << id << " is neither a constant nor a specialization constant";
  return Attribute();
}

zarn::LogicalResult Deserializer::State::renameEntryFunction(FuncOp function, uint32_t id,
                                                             zarn::StringRef name) {
  if (!functionReferencesIndexed) indexFunctionReferences();
  StringAttr newName = d.opBuilder.getStringAttr(name);
  if (isSymbolHeld(newName))
    return emitError(d.unknownLoc, "OpEntryPoint cannot name function <id> ")
           << id << " " << name << ": another symbol of the module has that name";

  StringAttr oldName = SymbolTable::getSymbolName(function.getOperation());
  SymbolTable::setSymbolName(function.getOperation(), newName);
  moveSymbol(oldName, newName);

  // The references follow the name, and take it when the replay is over: each entry point may
  // rename the function again, and re-pointing them all at every rename would cost the square of
  // their number. The shorter list joins the longer, so that a reference moves few times.
  auto references = functionReferences.find(oldName);
  if (references == functionReferences.end()) return zarn::success();
  zarn::SmallVector<Operation *, 1> moving = std::move(references->second);
  functionReferences.erase(references);
  zarn::SmallVector<Operation *, 1> &joined = functionReferences[newName];
  if (joined.size() < moving.size()) std::swap(joined, moving);
  joined.append(moving.begin(), moving.end());
  functionsRenamed = true;
  return zarn::success();
}

void Deserializer::State::settleFunctionReferences() {
  if (!functionsRenamed) return;
  for (auto &[name, references] : functionReferences) {
    auto reference = SymbolRefAttr::get(name);
    // Unchanged where the reference was made under this name.
    for (Operation *op : references)
      op->setAttr(isa<FunctionCallOp>(op) ? kCalleeAttr : kFnAttr, reference);
  }
}

bool Deserializer::State::isSymbolHeld(StringAttr name) const {
  return isSymbolClaimed(name) && !unheldSymbols.contains(name);
}

void Deserializer::State::moveSymbol(StringAttr oldName, StringAttr newName) {
  unheldSymbols.insert(oldName);
  unheldSymbols.erase(newName);
  addClaimedSymbol(newName);
}

zarn::LogicalResult Deserializer::State::collectInterface(
    zarn::ArrayRef<uint32_t> ids, zarn::StringRef instruction,
    zarn::SmallVectorImpl<Attribute> &interface) {
  for (uint32_t id : ids) {
    GlobalVariableOp variable = d.globalVariableMap.lookup(id);
    if (!variable)
      return emitError(d.unknownLoc, "undefined result <id> ")
             << id << " while decoding " << instruction;
    interface.push_back(SymbolRefAttr::get(SymbolTable::getSymbolName(variable.getOperation())));
  }
  return zarn::success();
}

void Deserializer::State::indexFunctionReferences() {
  functionReferencesIndexed = true;
  // Every symbol of the module was claimed, but a call to a function never defined claims one
  // that no operation holds.
  for (const auto &[id, symbol] : functionSymbols)
    if (!d.funcMap.contains(id)) unheldSymbols.insert(symbol);
  // Entry points and execution modes were recorded as they were made; calls are the only other
  // references, and without one no body is walked.
  if (!anyFunctionCall) return;
  d.module->getOperation()->walk([this](Operation *op) {
    if (!isa<FunctionCallOp>(op)) return;
    if (StringAttr function = getReferencedFunction(op)) functionReferences[function].push_back(op);
  });
}

}  // namespace vesk::spirv
