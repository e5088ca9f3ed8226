// ARM graphs, their entry points and constants, and the graph debug-information instructions.
#include <string>

#include "Deserializer/State.h"
#include "Deserializer/Strings.h"
#include "Deserializer/Symbols.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/IR/SymbolTable.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// OpGraphARM [graph type, result]; OpGraphInputARM [result type, result, input index];
// OpGraphSetOutputARM [value, output index]; OpGraphEntryPointARM [graph, name, interface...];
// OpGraphConstantARM [result type, result, graph constant id].
constexpr size_t kGraphWords = 2;
constexpr size_t kGraphInputWords = 3;
constexpr size_t kGraphSetOutputWords = 2;
constexpr size_t kGraphEntryPointWords = 2;
// The name follows the graph <id> and takes a varying number of words, so the interface has no
// fixed position.
constexpr size_t kGraphEntryNameWord = 1;
constexpr size_t kGraphConstantWords = 3;

// OpExtInst of the graph debug-information set: [void type, result, set, instruction, ...].
constexpr size_t kExtInstWords = 4;
constexpr size_t kDebugInstructionWord = 3;
// The two positions below count from the result type: the instruction number is word 3, so its own
// operands begin at word 4.
constexpr size_t kDebugTargetWord = 4;
constexpr size_t kDebugStringWord = 5;
// The value <id>s run from here to the end of the instruction, so a DebugOperation with one value
// has the minimum of 7 words.
constexpr size_t kDebugOperationValuesWord = 6;
constexpr size_t kDebugGraphWords = 6;
constexpr size_t kDebugOperationWords = 7;
constexpr size_t kDebugTensorWords = 6;
constexpr uint32_t kDebugGraph = 1;
constexpr uint32_t kDebugOperation = 2;
constexpr uint32_t kDebugTensor = 3;
}  // namespace

//===--- Graphs ---===//

zarn::LogicalResult Deserializer::processGraphARM(zarn::ArrayRef<uint32_t> operands) {
  // `curGraph` and `graphOutputs` describe a single open graph, so a nested one would overwrite
  // the state of the graph around it.
  if (curGraph) return emitError(unknownLoc, "found graph inside graph");
  // A graph is a module-level symbol: inside a function its body would be a block's operation.
  if (curFunction) return emitError(unknownLoc, "found graph inside function");
  if (operands.size() < kGraphWords)
    return emitError(unknownLoc, "OpGraphARM must have at least 2 parameters");
  auto graphType = dyn_cast_or_null<GraphType>(typeMap.lookup(operands[0]));
  if (!graphType) return emitError(unknownLoc, "unknown graph type from <id> ") << operands[0];
  if (graphType.getNumResults() == 0) return emitError(unknownLoc, "expected at least one result");
  uint32_t graphId = operands[1];
  // Entry points and debug instructions find a graph through this map, and a second definition
  // would replace the first there.
  if (graphMap.contains(graphId))
    return emitError(unknownLoc, "duplicate graph definition/declaration");

  StringAttr symbol = state->claimSymbol(nameMap.lookup(graphId), kGraphSymbolPrefix, graphId);
  auto graph = GraphARMOp::create(opBuilder, unknownLoc, symbol, graphType,
                                  zarn::ArrayRef<NamedAttribute>(), /*entryPoint=*/false);
  graphMap[graphId] = graph;
  // Opened before the body is decoded, because createGraphBlock, OpGraphSetOutputARM and
  // OpGraphEndARM all refuse to work without a current graph. processGraphEndARM closes it again.
  curGraph = graph;
  Block *body = graph.addEntryBlock();
  for (unsigned i = 0, e = graphType.getNumInputs(); i < e; ++i)
    if (zarn::failed(state->processGraphInputARM(graphType, i, body))) return zarn::failure();
  // One empty slot for each result. OpGraphSetOutputARM fills them by index, and a slot still
  // empty at OpGraphEndARM is an error: if a graph of 2 results sets only output 1, output 0 is
  // reported as never set.
  graphOutputs.assign(graphType.getNumResults(), Value());

  // Decoding the body moves the insertion point into the graph. It is put back on failure as well
  // as success, so operations made afterwards do not land inside the body.
  OpBuilder::InsertPoint saved = opBuilder.saveInsertionPoint();
  // The entry block is registered under the graph's own <id> before createGraphBlock asks for a
  // block by that <id>.
  blockMap.insert_or_assign(graphId, body);
  zarn::LogicalResult result = createGraphBlock(graphId);
  if (zarn::succeeded(result)) result = state->processGraphBody();
  opBuilder.restoreInsertionPoint(saved);
  return result;
}

// Takes the next instruction from the stream itself instead of waiting for the dispatcher, since
// the inputs must directly follow OpGraphARM, one for each input of the graph type. It creates no
// operation: the result <id> is bound to an argument of the entry block.
zarn::LogicalResult Deserializer::State::processGraphInputARM(GraphType graphType,
                                                              unsigned position, Block *body) {
  Opcode opcode;
  zarn::ArrayRef<uint32_t> words;
  if (zarn::failed(d.sliceInstruction(opcode, words, Opcode::OpGraphInputARM)))
    return zarn::failure();
  if (opcode != Opcode::OpGraphInputARM)
    return emitError(d.unknownLoc, "missing OpGraphInputARM instruction for input ") << position;
  if (words.size() != kGraphInputWords)
    return emitError(d.unknownLoc,
                     "expected result type, result <id> and input index for OpGraphInputARM");
  Type inputType = d.typeMap.lookup(words[0]);
  if (!inputType) return emitError(d.unknownLoc, "unknown operand type <id> ") << words[0];
  if (inputType != graphType.getInput(position))
    return emitError(d.unknownLoc, "mismatch in argument type between graph type definition ")
           << graphType << " and argument type definition " << inputType << " at argument "
           << position;
  // Asked of the tables rather than of `getValue`, which would materialise a constant here.
  if (isValueId(words[1]))
    return emitError(d.unknownLoc, "duplicate definition of result <id> ") << words[1];
  IntegerAttr index = d.getConstantInt(words[2]);
  if (!index)
    return emitError(d.unknownLoc, "unable to read inputIndex value from constant op ") << words[2];
  // The whole value: a wide index is out of range, not its low word.
  uint64_t argument = index.getValue().getZExtValue();
  // Compared in 64 bits before the cast below narrows it. A graph of 2 inputs accepts 0 and 1; a
  // 32-bit constant of -1 reads as 4294967295 and is refused.
  if (argument >= graphType.getNumInputs())
    return emitError(d.unknownLoc, "input index ")
           << argument << " of OpGraphInputARM is out of range for a graph of "
           << graphType.getNumInputs() << " inputs";
  d.valueMap[words[1]] = body->getArgument(static_cast<unsigned>(argument));
  return zarn::success();
}

// Passes the body's instructions to the ordinary handlers until OpGraphEndARM has been processed,
// so the graph is already closed when this returns success. Each failure ends the loop at once and
// leaves the graph open.
zarn::LogicalResult Deserializer::State::processGraphBody() {
  while (true) {
    Opcode opcode;
    zarn::ArrayRef<uint32_t> words;
    if (zarn::failed(d.sliceInstruction(opcode, words))) return zarn::failure();
    if (zarn::failed(d.processInstruction(opcode, words))) return zarn::failure();
    // Tested before the terminator check, as the end is the one instruction allowed to close the
    // block.
    if (opcode == Opcode::OpGraphEndARM) return zarn::success();
    // The body is one block, and only the graph's end may close it.
    Block *block = d.opBuilder.getInsertionBlock();
    // Without this, a branch or return would leave its terminator in the middle of the block once
    // more operations follow. The block may still be empty here, because some instructions create
    // no operation, and then it has no last one to ask.
    if (block && !block->empty() && block->back().getName().hasTrait<OpTrait::IsTerminator>())
      return emitError(d.unknownLoc) << stringifyOpcode(opcode) << " cannot appear inside a graph";
  }
}

// A decoded graph answers with the symbol it holds now, which can differ from its recorded name
// after an entry point renames it. Otherwise the recorded name is used, or the prefix followed by
// the <id>, such as the prefix and "7" for an unnamed graph 7.
std::string Deserializer::getGraphSymbol(uint32_t id) {
  if (GraphARMOp graph = graphMap.lookup(id)) return graph.getSymName().str();
  zarn::StringRef name = nameMap.lookup(id);
  if (!name.empty()) return name.str();
  return kGraphSymbolPrefix.str() + std::to_string(id);
}

zarn::LogicalResult Deserializer::createGraphBlock(uint32_t id) {
  if (!curGraph) return emitError(unknownLoc, "a graph block must appear inside a graph");
  Block *block = getOrCreateBlock(id);
  if (!block) return zarn::failure();
  // The insertion point and `curBlock` must move together: checkSpecConstantOperationUse refuses a
  // use when either block is missing.
  opBuilder.setInsertionPointToStart(block);
  curBlock = block;
  blockMap.insert_or_assign(id, block);
  return zarn::success();
}

// Only records the value in its slot; the operation that returns the outputs is made at
// OpGraphEndARM. Outputs may therefore be set in any order, and setting a slot again replaces its
// value.
zarn::LogicalResult Deserializer::processOpGraphSetOutputARM(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() != kGraphSetOutputWords)
    return emitError(unknownLoc, "expected value id and output index for OpGraphSetOutputARM");
  Value value = getValue(operands[0]);
  if (!value) return emitError(unknownLoc, "could not find result <id> ") << operands[0];
  if (zarn::failed(state->checkVisibleHere(operands[0], value))) return zarn::failure();
  IntegerAttr index = getConstantInt(operands[1]);
  if (!index)
    return emitError(unknownLoc, "unable to read outputIndex value from constant op ")
           << operands[1];
  uint64_t slot = index.getValue().getZExtValue();
  // With no graph open the slots are empty and the range check would refuse the index too, but it
  // would speak of a graph of 0 outputs.
  if (!curGraph)
    return emitError(unknownLoc, "output index ")
           << slot << " of OpGraphSetOutputARM names no output: no graph is open";
  if (slot >= graphOutputs.size())
    return emitError(unknownLoc, "output index ")
           << slot << " of OpGraphSetOutputARM is out of range for a graph of "
           << graphOutputs.size() << " outputs";
  graphOutputs[static_cast<size_t>(slot)] = value;
  return zarn::success();
}

// Turns the collected slots into the operation that ends the body, then resets the state of the
// open graph so that another graph or a function can follow.
zarn::LogicalResult Deserializer::processGraphEndARM(zarn::ArrayRef<uint32_t> operands) {
  // Outside a graph the outputs would end a function's block or sit in the module body.
  if (!curGraph) return emitError(unknownLoc, "OpGraphEndARM must appear inside a graph");
  // The slots become operands as they stand, so an unset one would give the operation a null
  // operand.
  for (size_t slot = 0; slot < graphOutputs.size(); ++slot)
    if (!graphOutputs[slot])
      return emitError(unknownLoc, "output ") << slot << " of graph " << curGraph->getSymName()
                                              << " is never set by OpGraphSetOutputARM";
  GraphOutputsARMOp::create(opBuilder, unknownLoc, ValueRange(graphOutputs));
  if (!operands.empty()) return emitError(unknownLoc, "unexpected operands for OpGraphEndARM");
  curBlock = nullptr;
  // A graph left open here would make the next OpGraphARM look nested.
  curGraph.reset();
  graphOutputs.clear();
  // A graph is never structurized: merges recorded in its body concern no function.
  mergeInfoByHeader.clear();
  return zarn::success();
}

// Gives an already decoded graph its entry name and puts the entry point operation in front of it.
// The graph must be in `graphMap` by now, so this has to run after its definition.
zarn::LogicalResult Deserializer::processGraphEntryPointARM(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < kGraphEntryPointWords)
    return emitError(unknownLoc, "missing graph defintion in OpGraphEntryPointARM");
  uint32_t graphId = operands[0];
  GraphARMOp graph = graphMap.lookup(graphId);
  if (!graph)
    return emitError(unknownLoc, "missing graph definition/declaration with id ") << graphId;
  std::optional<LiteralString> name = readLiteralString(operands, kGraphEntryNameWord);
  if (!name) return emitError(unknownLoc, "OpGraphEntryPointARM has no NUL-terminated name");
  // A second name would leave the first entry point naming a symbol that no longer exists.
  if (graph.getEntryPoint())
    return emitError(unknownLoc, "graph <id> ")
           << graphId << " is already the entry point " << graph.getSymName()
           << ": a graph takes one OpGraphEntryPointARM";
  if (zarn::failed(state->renameEntryGraph(graph, graphId, name->text))) return zarn::failure();
  graph.setEntryPoint(true);

  zarn::SmallVector<Attribute, 8> interface;
  // The interface starts after the graph <id> and the name. "main" fills 2 words with its
  // terminating NUL, so 1 + 2 words are dropped and the interface starts at word 3.
  if (zarn::failed(
          state->collectInterface(operands.drop_front(kGraphEntryNameWord + name->wordCount),
                                  "OpGraphEntryPoint", interface)))
    return zarn::failure();
  OpBuilder::InsertPoint saved = opBuilder.saveInsertionPoint();
  opBuilder.setInsertionPoint(graph.getOperation());
  // The symbol is read after the rename, so the reference holds the entry name and not the one
  // claimed at the definition.
  GraphEntryPointARMOp::create(opBuilder, unknownLoc, SymbolRefAttr::get(graph.getSymNameAttr()),
                               opBuilder.getArrayAttr(interface));
  opBuilder.restoreInsertionPoint(saved);
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::renameEntryGraph(GraphARMOp graph, uint32_t id,
                                                          zarn::StringRef name) {
  StringAttr newName = d.opBuilder.getStringAttr(name);
  StringAttr oldName = graph.getSymNameAttr();
  // Must come before the check for held symbols, where the graph's own name would count as taken.
  if (newName == oldName) return zarn::success();
  // The same record of held symbols that renamed entry functions consult and keep.
  if (!functionReferencesIndexed) indexFunctionReferences();
  if (isSymbolHeld(newName))
    return emitError(d.unknownLoc, "OpGraphEntryPointARM cannot name graph <id> ")
           << id << " " << name << ": another symbol of the module has that name";
  graph.setSymName(newName);
  // The record has to follow the rename, or later checks would go by the old name.
  moveSymbol(oldName, newName);
  return zarn::success();
}

// Creates no operation: the type and the constant's number are kept under the result <id> for
// materialising the constant later.
zarn::LogicalResult Deserializer::processGraphConstantARM(zarn::ArrayRef<uint32_t> operands) {
  if (operands.size() < kGraphConstantWords)
    return emitError(unknownLoc, "OpGraphConstantARM must have at least 2 operands");
  Type type = typeMap.lookup(operands[0]);
  if (!type) return emitError(unknownLoc, "undefined result type from <id> ") << operands[0];
  if (!isa<TensorArmType>(type))
    return emitError(unknownLoc, "result must be of type OpTypeTensorARM");
  // The third word is the number itself, not the <id> of a constant as the index of
  // OpGraphInputARM is, so it needs no lookup.
  IntegerAttr graphConstantId =
      opBuilder.getIntegerAttr(opBuilder.getIntegerType(32), zarn::APInt(32, operands[2]));
  graphConstantMap.try_emplace(operands[1],
                               GraphConstantARMOpMaterializationInfo{type, graphConstantId});
  state->markId(operands[1], State::kGraphConstantId);
  return zarn::success();
}

//===--- Graph debug information ---===//

zarn::LogicalResult Deserializer::processDebugInfoExtInst(zarn::ArrayRef<uint32_t> words,
                                                          bool deferInstructions) {
  // Decoded in the replay, when every graph, value and string it names exists.
  if (deferInstructions) {
    deferredInstructions.emplace_back(Opcode::OpExtInst, words);
    return zarn::success();
  }
  if (words.size() < kExtInstWords)
    return emitError(unknownLoc,
                     "OpExtInst must have at least 4 operands, result type <id>, result <id>, "
                     "set <id> and instruction opcode");
  // One test covers both an unknown type <id>, whose lookup is null, and a known type other than
  // void.
  if (!isa_and_nonnull<NoneType>(typeMap.lookup(words[0])))
    return emitError(unknownLoc, "DebugInfo instructions must have OpTypeVoid result type");
  // Only the four header words are certain at this point, so each handler checks its own length
  // before it reads further.
  switch (words[kDebugInstructionWord]) {
    case kDebugGraph:
      return state->processDebugGraph(words);
    case kDebugOperation:
      return state->processDebugOperation(words);
    case kDebugTensor:
      return state->processDebugTensor(words);
    default:
      return emitError(unknownLoc, "unknown DebugInfo instruction opcode: ")
             << words[kDebugInstructionWord];
  }
}

zarn::LogicalResult Deserializer::State::processDebugGraph(zarn::ArrayRef<uint32_t> words) {
  if (words.size() < kDebugGraphWords)
    return emitError(d.unknownLoc, "DebugGraph must have graph and string IDs");
  GraphARMOp graph = d.graphMap.lookup(words[kDebugTargetWord]);
  if (!graph)
    return emitError(d.unknownLoc, "undefined graph <id> ")
           << words[kDebugTargetWord] << " in DebugGraph";
  LocationAttr loc = getDebugNameLoc(words[kDebugStringWord]);
  if (!loc) return zarn::failure();
  graph->setLoc(loc);
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::processDebugOperation(zarn::ArrayRef<uint32_t> words) {
  if (words.size() < kDebugOperationWords)
    return emitError(d.unknownLoc, "DebugOperation must have graph, string and instruction IDs");
  LocationAttr loc = getDebugNameLoc(words[kDebugStringWord]);
  if (!loc) return zarn::failure();
  // All the listed values share one location: an instruction of 8 words names two of them, in
  // words 6 and 7.
  for (uint32_t id : words.drop_front(kDebugOperationValuesWord)) {
    // Looked up directly, since `getValue` could materialise a constant instead of finding an
    // existing value.
    Value value = d.valueMap.lookup(id);
    if (!value)
      return emitError(d.unknownLoc, "undefined operation <id> ") << id << " in DebugOperation";
    value.setLoc(loc);
  }
  return zarn::success();
}

zarn::LogicalResult Deserializer::State::processDebugTensor(zarn::ArrayRef<uint32_t> words) {
  if (words.size() < kDebugTensorWords)
    return emitError(d.unknownLoc, "DebugTensor must have tensor and string IDs");
  LocationAttr loc = getDebugNameLoc(words[kDebugStringWord]);
  if (!loc) return zarn::failure();
  uint32_t id = words[kDebugTargetWord];
  // A normal constant has no operation yet: the location goes to those made for it later.
  if (d.constantMap.contains(id)) {
    // A later DebugTensor for the same constant replaces the earlier location.
    d.constantLocMap.insert_or_assign(id, loc);
    return zarn::success();
  }
  Value value = d.valueMap.lookup(id);
  if (!value) return emitError(d.unknownLoc, "undefined tensor <id> ") << id << " in DebugTensor";
  value.setLoc(loc);
  return zarn::success();
}

// Reports an unknown string itself, so callers only pass the failure on when the location is null.
LocationAttr Deserializer::State::getDebugNameLoc(uint32_t stringId) {
  auto text = d.debugStringMap.find(stringId);
  if (text == d.debugStringMap.end()) {
    emitError(d.unknownLoc, "undefined string <id> ") << stringId << " in DebugInfo";
    return LocationAttr();
  }
  return NameLoc::get(debugString(text->second, stringId));
}

}  // namespace vesk::spirv
