/*
 * Decodes one function at a time, from OpFunction to OpFunctionEnd. processFunction checks the
 * signature, creates the FuncOp and binds the parameters to the entry block's arguments, and
 * processFunctionBody then feeds the instructions through the decoder until the end marker.
 * Branches and labels meet in blockMap: whichever names an id first creates the block, and the
 * other finds it there. processFunctionEnd wires block arguments, structurizes, checks the labels
 * and only then clears the state kept per body, so the next function starts from empty lists.
 * Graph bodies share the block lookup and the visibility checks.
 */
#include <string>

#include "Deserializer/State.h"
#include "Deserializer/Symbols.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// OpFunction [result type, function, control, function type]; OpFunctionParameter [type, id];
// OpLabel [id].
constexpr size_t kFunctionWords = 4;
constexpr size_t kFunctionParameterWords = 2;
constexpr size_t kLabelWords = 1;

constexpr zarn::StringRef kArgDecorationAttr = "spirv.decoration";

bool returnTypeMatches(FunctionType functionType, Type resultType) {
  if (isa<NoneType>(resultType)) return functionType.getNumResults() == 0;
  return functionType.getNumResults() != 1 || functionType.getResult(0) == resultType;
}
}  // namespace

zarn::LogicalResult Deserializer::processFunction(zarn::ArrayRef<uint32_t> operands) {
  // curFunction stays set until processFunctionEnd resets it, so a function whose end marker is
  // missing makes the next OpFunction fail here.
  if (curFunction) return emitError(unknownLoc, "found function inside function");
  if (curGraph) return emitError(unknownLoc, "found function inside graph");
  if (operands.size() != kFunctionWords)
    return emitError(unknownLoc, "OpFunction must have 4 parameters");
  Type resultType = typeMap.lookup(operands[0]);
  if (!resultType) return emitError(unknownLoc, "undefined result type from <id> ") << operands[0];
  uint32_t functionId = operands[1];
  if (funcMap.contains(functionId))
    return emitError(unknownLoc, "duplicate function definition/declaration");
  std::optional<FunctionControl> control = symbolizeFunctionControl(operands[2]);
  if (!control) return emitError(unknownLoc, "unknown Function Control: ") << operands[2];
  auto functionType = dyn_cast_or_null<FunctionType>(typeMap.lookup(operands[3]));
  if (!functionType)
    return emitError(unknownLoc, "unknown function type from <id> ") << operands[3];
  if (!returnTypeMatches(functionType, resultType))
    return emitError(unknownLoc, "mismatch in function type ")
           << functionType << " and return type " << resultType << " specified";

  zarn::ArrayRef<NamedAttribute> decorationAttrs;
  auto recorded = decorations.find(functionId);
  if (recorded != decorations.end()) decorationAttrs = recorded->second.getAttrs();
  auto function = FuncOp::create(opBuilder, unknownLoc, getFunctionSymbol(functionId), functionType,
                                 *control, decorationAttrs);
  // Registered before the body is decoded, so the id already resolves while the function's own
  // instructions are read, and a second OpFunction with this id is refused above.
  funcMap[functionId] = function;
  curFunction = function;
  // Set for this body only; processFunctionEnd turns it off again, whatever the option says.
  state->structurizing = options.structurizeControlFlowEnabled;
  // The entry block gets one argument per input of the function type. Parameter i is bound to
  // argument i below, so the parameters need no operations of their own.
  Block *entry = function.addEntryBlock();

  unsigned numInputs = functionType.getNumInputs();
  zarn::SmallVector<Attribute, 4> argAttrs;
  // The slots start as null attributes. setFunctionArgAttrs fills slot i on success, with an empty
  // dictionary if need be, which the cast in the loop relies on.
  argAttrs.resize(numInputs);
  zarn::SmallVector<uint32_t, 4> parameterIds;
  bool anyArgAttrs = false;
  for (unsigned i = 0; i < numInputs; ++i) {
    Opcode opcode;
    zarn::ArrayRef<uint32_t> words;
    if (zarn::failed(sliceInstruction(opcode, words, Opcode::OpFunctionParameter)))
      return zarn::failure();
    if (opcode != Opcode::OpFunctionParameter)
      return emitError(unknownLoc, "missing OpFunctionParameter instruction for argument ") << i;
    if (words.size() != kFunctionParameterWords)
      return emitError(unknownLoc, "expected result type and result <id> for OpFunctionParameter");
    Type parameterType = typeMap.lookup(words[0]);
    if (!parameterType || parameterType != functionType.getInput(i))
      return emitError(unknownLoc, "mismatch in argument type between function type definition ")
             << functionType << " and argument type definition " << parameterType << " at argument "
             << i;
    uint32_t parameterId = words[1];
    // Earlier parameters are already in valueMap, so this also catches one id given to two
    // parameters of the same function.
    if (state->isValueId(parameterId))
      return emitError(unknownLoc, "duplicate definition of result <id> ") << parameterId;
    if (zarn::failed(setFunctionArgAttrs(parameterId, argAttrs, i))) return zarn::failure();
    anyArgAttrs |= !cast<DictionaryAttr>(argAttrs[i]).empty();
    valueMap[parameterId] = entry->getArgument(i);
    parameterIds.push_back(parameterId);
  }
  // Skipped when every dictionary is empty, so an undecorated function carries no argument
  // attributes at all.
  if (anyArgAttrs) function.setAllArgAttrs(argAttrs);

  // An imported function is a declaration. Once its body is erased, processFunctionBody refuses an
  // OpLabel and accepts only OpFunctionEnd.
  LinkageAttributesAttr linkage = function.getLinkageAttributes();
  if (linkage && linkage.getLinkageType().getValue() == LinkageType::Import) {
    // The parameters go with the body: nothing may resolve to an argument that was freed.
    for (uint32_t parameterId : parameterIds) valueMap.erase(parameterId);
    function.eraseBody();
  }

  // processLabel moves the builder into the function's blocks. The result is held so that the
  // builder returns to its earlier place, ready for what follows the function, on failure as well
  // as on success.
  OpBuilder::InsertPoint saved = opBuilder.saveInsertionPoint();
  zarn::LogicalResult result = state->processFunctionBody(function);
  opBuilder.restoreInsertionPoint(saved);
  return result;
}

// Reads the first label apart from the loop, because its block already exists and holds the
// function's arguments. Later labels go through processInstruction like other instructions.
zarn::LogicalResult Deserializer::State::processFunctionBody(FuncOp function) {
  Opcode opcode;
  zarn::ArrayRef<uint32_t> words;
  if (zarn::failed(d.sliceInstruction(opcode, words, Opcode::OpFunctionEnd)))
    return zarn::failure();
  if (opcode == Opcode::OpFunctionEnd) return d.processFunctionEnd(words);
  if (opcode != Opcode::OpLabel)
    return emitError(d.unknownLoc, "a basic block must start with OpLabel");
  if (words.size() != kLabelWords)
    return emitError(d.unknownLoc, "OpLabel should only have result <id>");
  if (function.isDeclaration())
    return emitError(d.unknownLoc, "a function with Import linkage cannot have a body");

  // Binds the label to the existing entry block before processLabel runs; without this,
  // getOrCreateBlock would append a second block and leave the entry empty. A slot that already
  // holds a block means the id is taken.
  auto [label, inserted] = d.blockMap.try_emplace(words[0], nullptr);
  if (*label) return reportLabelOfAnotherBody(words[0]);
  *label = &function.getBody().front();
  noteFunctionLabel(words[0], *label);
  if (zarn::failed(d.processLabel(words))) return zarn::failure();

  while (true) {
    // sliceInstruction runs only when next returns false, and it may still deliver the
    // instruction. Decoding stops only when both fail.
    if (!stream.next(opcode, words) &&
        zarn::failed(d.sliceInstruction(opcode, words, Opcode::OpFunctionEnd)))
      return zarn::failure();
    if (opcode == Opcode::OpFunctionEnd) return d.processFunctionEnd(words);
    if (zarn::failed(d.processInstruction(opcode, words))) return zarn::failure();
  }
}

std::string Deserializer::getFunctionSymbol(uint32_t id) { return state->functionSymbol(id).str(); }

StringAttr Deserializer::State::functionSymbol(uint32_t id) {
  // Claimed once, so that a function never shares its symbol with a variable or constant of
  // the same name, and every call names the symbol the function gets.
  auto [symbol, isNew] = functionSymbols.try_emplace(id);
  if (isNew) symbol->second = claimSymbol(d.nameMap.lookup(id), kFunctionSymbolPrefix, id);
  return symbol->second;
}

// Turns the decorations recorded for a parameter into a single dictionary entry. One of the four
// aliasing decorations or RelaxedPrecision is accepted; two of these five fail in either order,
// and a record with none of them fails too. For example, a parameter at index 1 decorated only
// with Restrict gets a dictionary whose one entry, spirv.decoration, holds Restrict.
zarn::LogicalResult Deserializer::setFunctionArgAttrs(uint32_t argId,
                                                      zarn::SmallVectorImpl<Attribute> &argAttrs,
                                                      size_t argIndex) {
  auto recorded = decorations.find(argId);
  if (recorded == decorations.end()) {
    argAttrs[argIndex] = DictionaryAttr::get(context);
    return zarn::success();
  }

  const Decoration aliasing[] = {Decoration::Aliased, Decoration::Restrict,
                                 Decoration::AliasedPointer, Decoration::RestrictPointer};
  StringAttr relaxedPrecision = state->getDecorationAttrName(Decoration::RelaxedPrecision);
  std::optional<Decoration> found;
  for (const NamedAttribute &attr : recorded->second.getAttrs()) {
    for (Decoration decoration : aliasing) {
      // Decorations are recorded as named attributes, so a kind is recognised by comparing
      // attribute names.
      if (attr.getName() != state->getDecorationAttrName(decoration)) continue;
      if (found)
        return emitError(unknownLoc,
                         "more than one Aliased/Restrict decorations for function argument with "
                         "result <id> ")
               << argId;
      found = decoration;
      break;
    }
    if (attr.getName() == relaxedPrecision) {
      if (found)
        return emitError(unknownLoc,
                         "already found a decoration for function argument with result <id> ")
               << argId;
      found = Decoration::RelaxedPrecision;
    }
  }
  if (!found)
    return emitError(unknownLoc,
                     "unimplemented decoration support for function argument with result <id> ")
           << argId;

  NamedAttribute entry(opBuilder.getStringAttr(kArgDecorationAttr),
                       DecorationAttr::get(context, *found));
  argAttrs[argIndex] = DictionaryAttr::get(context, entry);
  return zarn::success();
}

// Finishes a body in a fixed order: close, wire, structurize, check, clean up. A failure returns
// before the cleanup, so the state is reset only after a body that passed every check.
zarn::LogicalResult Deserializer::processFunctionEnd(zarn::ArrayRef<uint32_t> operands) {
  State &s = *state;
  if (!operands.empty()) return emitError(unknownLoc, "unexpected operands for OpFunctionEnd");
  // processLabel closes a block when the next label opens; the last block has no next label, so it
  // is closed here.
  s.closeBlock();
  // blockMap forgets a body's labels, so reuse of an id by a later body shows only through
  // kClosedLabelId, which is never cleared here. If one function used label 12 and a later one
  // branches to 12, the branch gets a new block and the clash is reported at the later function's
  // end. This needs each id listed once per body, which holds because noteFunctionLabel is called
  // only when an empty slot has just been filled.
  for (uint32_t id : s.functionLabelIds) {
    if (s.idKinds.lookup(id) & State::kClosedLabelId) return s.reportLabelOfAnotherBody(id);
    s.markId(id, State::kClosedLabelId);
  }
  if (zarn::failed(wireUpBlockArgument())) return zarn::failure();
  if (zarn::failed(structurizeControlFlow())) return zarn::failure();
  // A label that a branch, a merge instruction or a phi names, but that no OpLabel of the body
  // opens, would leave its block empty, with no terminator. Checked after the phi wiring and the
  // structurizer, whose messages name such a block more precisely when they meet it.
  for (uint32_t id : s.functionLabelIds)
    if (!(s.idKinds.lookup(id) & State::kLabelledId))
      return emitError(unknownLoc, "label <id> ") << id << " names a block that no OpLabel opens";
  // Kept or not, the merges of this body concern no other: the list stays one body's size.
  mergeInfoByHeader.clear();
  // These describe blocks and values of the finished body and must not reach the next one, whose
  // structurizing would mix them with its own.
  s.crossBlockValues.clear();
  s.innerBranchBlocks.clear();
  s.deferredSplits.clear();
  s.blockGraph.clear();
  s.enteredFromBefore = 0;

  for (uint32_t id : s.functionLabelIds) {
    blockMap.erase(id);
    // Only the marks that concern one body are dropped; the closed mark stays. The complement is
    // computed as an int, hence the cast back to 16 bits.
    s.idKinds[id] &= static_cast<uint16_t>(~(State::kLabelledId | State::kSplitHeaderId));
  }
  s.functionLabelIds.clear();
  curBlock = nullptr;
  curFunction.reset();
  s.structurizing = false;
  return zarn::success();
}

// Opens the block for a label, which an earlier branch may already have created. The duplicate
// test must come before the mark is set, or every label would look like a second one.
zarn::LogicalResult Deserializer::processLabel(zarn::ArrayRef<uint32_t> operands) {
  State &s = *state;
  if (!curFunction) return emitError(unknownLoc, "OpLabel must appear inside a function");
  if (operands.size() != kLabelWords)
    return emitError(unknownLoc, "OpLabel should only have result <id>");
  Block *block = getOrCreateBlock(operands[0]);
  if (!block) return zarn::failure();
  // Within a function, an id names one block.
  if (s.idKinds.lookup(operands[0]) & State::kLabelledId)
    return emitError(unknownLoc, "a second OpLabel for <id> ") << operands[0];
  s.markId(operands[0], State::kLabelledId);
  // Must run before curBlock and curLabelId move on, while they still name the block being closed.
  s.closeBlock();
  opBuilder.setInsertionPointToStart(block);
  curBlock = block;
  s.curLabelId = operands[0];
  if (s.isStructurizing()) {
    // Adds one if a block decoded earlier already branches here. A loop header entered from above
    // counts once; its back edge comes later and adds nothing, and a block reached only from later
    // blocks counts zero.
    s.curBlockNumber = s.blockNumbers.lookup(operands[0]);
    // Only branches use blocks, and the entry block has no use.
    s.enteredFromBefore += !block->use_empty();
  }
  return zarn::success();
}

// Has to run while curBlockNumber still numbers the branch's block, that is, before processLabel
// opens the next one; otherwise another block would lose its edges.
void Deserializer::State::noteInnerBranch() {
  Block *block = curBlockBranch->getBlock();
  innerBranchBlocks.push_back(block);
  // Every branch was noted, so the block's last operation has the edges noted last, or none
  // when it is no branch.
  if (block->back().getNumSuccessors() == 0) blockGraph.setSuccessors(curBlockNumber, {});
}

// Returns the block for a label, creating it on first mention so that a branch can target a label
// not yet opened. New blocks are appended to the region at that first mention. Null means that an
// error was already reported.
Block *Deserializer::getOrCreateBlock(uint32_t id) {
  Region *body = state->getOpenBody();
  auto [entry, inserted] = blockMap.try_emplace(id, nullptr);
  if (Block *block = *entry) {
    // Being in the map is not enough: the block must also sit in the region of the body now open.
    if (body && block->getParent() == body) return block;
    (void)state->reportLabelOfAnotherBody(id);
    return nullptr;
  }
  // Blocks are created only inside a function; in a graph, a label has to be known already.
  if (!curFunction) {
    emitError(unknownLoc, "label <id> ") << id << " names no block of this body";
    return nullptr;
  }
  auto *block = Block::create(context);
  body->push_back(block);
  *entry = block;
  state->noteFunctionLabel(id, block);
  return block;
}

zarn::LogicalResult Deserializer::State::reportLabelOfAnotherBody(uint32_t id) {
  return emitError(d.unknownLoc, "label <id> ")
         << id << " is used by more than one function or graph";
}

// Null when neither a function nor a graph is open, and also for a graph whose operation has no
// region. Callers must handle that.
Region *Deserializer::State::getOpenBody() const {
  if (d.curFunction) return &d.curFunction->getBody();
  if (d.curGraph && d.curGraph->getOperation()->getNumRegions() != 0)
    return &d.curGraph->getOperation()->getRegion(0);
  return nullptr;
}

// Compares regions only: two blocks of one body see each other whatever their order, so dominance
// is not checked here. A block detached from its region sees nothing, not even itself.
bool Deserializer::State::isVisibleHere(Block *definedIn) const {
  Block *here = d.opBuilder.getInsertionBlock();
  if (!here) return false;
  // Most operands come from the block being decoded.
  if (definedIn == here) return here->getParent() != nullptr;
  Region *defined = definedIn->getParent();
  return defined && defined == here->getParent();
}

zarn::LogicalResult Deserializer::State::checkVisibleElsewhere(uint32_t id, Value value) {
  Block *definedIn = value.getParentBlock();
  if (isVisibleHere(definedIn)) {
    // The mark keeps an id to one entry, however many uses it has. It may outlive the cleared
    // list, since a use from another body fails the region check first.
    if (isStructurizing() && !(idKinds.lookup(id) & kCrossBlockValueId)) {
      markId(id, kCrossBlockValueId);
      crossBlockValues.push_back({value, recentBlockNumber(definedIn)});
    }
    return zarn::success();
  }
  return emitError(d.unknownLoc, "result <id> ")
         << id << " is used outside the function or graph that defines it";
}

// Tells whether an id already names a value. Some maps can hold an empty entry, which must not
// count, so those are tested by the looked-up value and the others by mere presence. A new kind of
// value map has to be added here, or duplicates of its ids go unnoticed.
bool Deserializer::State::isValueId(uint32_t id) const {
  auto present = [id](const auto &map) { return static_cast<bool>(map.lookup(id)); };
  return d.constantMap.contains(id) || d.constantCompositeReplicateMap.contains(id) ||
         present(d.globalVariableMap) || present(d.specConstMap) ||
         present(d.specConstCompositeMap) || present(d.specConstCompositeReplicateMap) ||
         d.specConstOperationMap.contains(id) || present(d.undefMap) ||
         d.graphConstantMap.contains(id) || d.valueMap.contains(id);
}

// Finds the label by scanning the body's labels, so the cost grows with their number. Zero stands
// for no label, as SPIR-V ids start at 1.
uint32_t Deserializer::State::getLabelId(Block *block) const {
  auto labelOf = [&](Block *labelled) -> uint32_t {
    for (uint32_t id : functionLabelIds)
      if (d.blockMap.lookup(id) == labelled) return id;
    return 0;
  };
  if (uint32_t id = labelOf(block)) return id;
  // The block that took the branch of a header split as it closed goes by the header's label;
  // the header's branch is its one use.
  auto uses = block->getUses();
  // Without exactly one use, the block cannot be the tail of a split header.
  if (uses.begin() == uses.end() || std::next(uses.begin()) != uses.end()) return 0;
  uint32_t header = labelOf(uses.begin()->getOwner()->getBlock());
  // The mark separates a split from an ordinary unlabelled block with one predecessor. If header 5
  // was split, the block its branch enters yields 5; if 5 has no such mark, the result is 0.
  return idKinds.lookup(header) & kSplitHeaderId ? header : 0;
}

}  // namespace vesk::spirv
