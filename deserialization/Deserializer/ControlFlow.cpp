#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "Deserializer/Prefetch.h"
#include "Deserializer/State.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {
// Operand words: OpBranch [label]; OpBranchConditional [condition, true, false] with or without
// [true weight, false weight]; OpSwitch [selector, default, (literal, label)...]; OpSelectionMerge
// [merge, control]; OpLoopMerge [merge, continue, control, parameters...]; OpPhi [type, result,
// (value, parent)...].
constexpr size_t kBranchWords = 1;
constexpr size_t kBranchConditionalWords = 3;
constexpr size_t kWeightedBranchConditionalWords = 5;
constexpr size_t kSwitchMinWords = 2;
constexpr size_t kSelectionMergeMinWords = 2;
constexpr size_t kLoopMergeMinWords = 3;
constexpr size_t kPhiMinWords = 4;

// Case literals are read as one word each. Those of a wider selector take two words, which would
// be misread as literal and label.
constexpr unsigned kMaxSwitchSelectorWidth = 32;

// No phi edge: an index that `phiEdges` never reaches.
constexpr uint32_t kNoEdge = UINT32_MAX;

// The parents of the block whose phis are read are found by a scan of its edges up to this many;
// past it, by a table of them, which would cost more than the scan for a few.
constexpr size_t kMaxScannedPhiParents = 8;

// A step of a scan of the edges costs a few instructions, an entry of their index a hundred or
// more: scans of a body may take this many steps per edge before its edges are indexed.
constexpr uint64_t kPhiEdgeScanStepsPerEdge = 4;

bool isBranch(Operation *op) { return isa<BranchOp, BranchConditionalOp, SwitchOp>(op); }

// How the budget's message names a branch: "OpSwitch in block <id> 20".
class BranchName {
 public:
  BranchName(Operation *branch, uint32_t labelId) {
    zarn::StringRef opcode = isa<SwitchOp>(branch)              ? "OpSwitch"
                             : isa<BranchConditionalOp>(branch) ? "OpBranchConditional"
                                                                : "OpBranch";
    zarn::StringRef in = " in block <id> ";
    char *end = std::copy(opcode.begin(), opcode.end(), text);
    end = std::copy(in.begin(), in.end(), end);
    size = static_cast<size_t>(std::to_chars(end, text + sizeof text, labelId).ptr - text);
  }
  operator zarn::StringRef() const { return {text, size}; }

 private:
  char text[48];
  size_t size;
};
}  // namespace

Block *Deserializer::State::getTargetBlock(uint32_t id, zarn::StringRef instruction) {
  Block *block = d.getOrCreateBlock(id);
  if (block && block->isEntryBlock()) {
    emitError(d.unknownLoc, instruction) << " cannot target the entry block <id> " << id;
    return nullptr;
  }
  return block;
}

zarn::LogicalResult Deserializer::processBranch(zarn::ArrayRef<uint32_t> operands) {
  if (!curBlock) return emitError(unknownLoc, "OpBranch must appear inside a block");
  if (operands.size() != kBranchWords)
    return emitError(unknownLoc, "OpBranch must take exactly one target label");
  Block *target = state->getTargetBlock(operands[0], "OpBranch");
  if (!target) return zarn::failure();
  Operation *branch = BranchOp::create(opBuilder, createFileLineColLoc(opBuilder), target);
  state->noteBranch(branch, operands);
  clearDebugLine();
  return zarn::success();
}

zarn::LogicalResult Deserializer::processBranchConditional(zarn::ArrayRef<uint32_t> operands) {
  if (!curBlock) return emitError(unknownLoc, "OpBranchConditional must appear inside a block");
  if (operands.size() != kBranchConditionalWords &&
      operands.size() != kWeightedBranchConditionalWords)
    return emitError(unknownLoc,
                     "OpBranchConditional must have condition, true label, false label, and "
                     "optionally two branch weights");
  Value condition = getValue(operands[0]);
  if (!condition)
    return emitError(unknownLoc, "unknown condition <id> ")
           << operands[0] << " in OpBranchConditional";
  if (zarn::failed(state->checkVisibleHere(operands[0], condition))) return zarn::failure();
  Block *trueBlock = state->getTargetBlock(operands[1], "OpBranchConditional");
  if (!trueBlock) return zarn::failure();
  Block *falseBlock = state->getTargetBlock(operands[2], "OpBranchConditional");
  if (!falseBlock) return zarn::failure();

  std::optional<std::pair<uint32_t, uint32_t>> weights;
  if (operands.size() == kWeightedBranchConditionalWords) weights = {operands[3], operands[4]};
  Operation *branch =
      BranchConditionalOp::create(opBuilder, createFileLineColLoc(opBuilder), condition, trueBlock,
                                  ValueRange(), falseBlock, ValueRange(), weights);
  state->noteBranch(branch, operands.slice(1, 2));
  clearDebugLine();
  return zarn::success();
}

zarn::LogicalResult Deserializer::processSwitch(zarn::ArrayRef<uint32_t> operands) {
  if (!curBlock) return emitError(unknownLoc, "OpSwitch must appear in a block");
  if (operands.size() < kSwitchMinWords)
    return emitError(unknownLoc, "OpSwitch must at least specify selector and a default target");
  Value selector = getValue(operands[0]);
  if (!selector)
    return emitError(unknownLoc, "unknown selector <id> ") << operands[0] << " in OpSwitch";
  if (zarn::failed(state->checkVisibleHere(operands[0], selector))) return zarn::failure();
  auto selectorType = dyn_cast<IntegerType>(selector.getType());
  if (!selectorType)
    return emitError(unknownLoc, "OpSwitch selector must be a scalar integer, not ")
           << selector.getType();
  if (selectorType.getWidth() > kMaxSwitchSelectorWidth)
    return emitError(unknownLoc, "OpSwitch on a ")
           << selectorType.getWidth()
           << "-bit selector is not supported: its case literals take more than one word";
  // After the width: the cases of a wide selector have a word count of either parity.
  if (operands.size() % 2 != 0)
    return emitError(unknownLoc,
                     "OpSwitch must at have an even number of operands: selector, default target "
                     "and any number of literal and label <id> pairs");
  Block *defaultBlock = state->getTargetBlock(operands[1], "OpSwitch");
  if (!defaultBlock) return zarn::failure();
  Location loc = createFileLineColLoc(opBuilder);

  size_t numCases = (operands.size() - kSwitchMinWords) / 2;
  zarn::SmallVector<Attribute, 16> literals;
  // The default first, then the cases, as the successors go.
  zarn::SmallVector<Block *, 16> targets{defaultBlock};
  literals.reserve(numCases);
  targets.reserve(numCases + 1);
  for (size_t i = kSwitchMinWords; i < operands.size(); i += 2) {
    literals.push_back(state->getCaseLiteral(operands[i]));
    Block *target = state->getTargetBlock(operands[i + 1], "OpSwitch");
    if (!target) return zarn::failure();
    targets.push_back(target);
  }
  // The literals are those that `getCaseLiteral` made once for the run.
  Operation *branch = SwitchOp::create(opBuilder, loc, selector, opBuilder.getArrayAttr(literals),
                                       BlockRange(zarn::ArrayRef<Block *>(targets)));
  // The labels are every second operand from the default on.
  state->noteBranch(branch, targets.size(), [&](size_t i) { return operands[2 * i + 1]; });
  clearDebugLine();
  return zarn::success();
}

zarn::LogicalResult Deserializer::processSelectionMerge(zarn::ArrayRef<uint32_t> operands) {
  if (!curBlock) return emitError(unknownLoc, "OpSelectionMerge must appear in a block");
  if (operands.size() < kSelectionMergeMinWords)
    return emitError(unknownLoc,
                     "OpSelectionMerge must specify merge target and selection control");
  Block *mergeBlock = state->getTargetBlock(operands[0], "OpSelectionMerge");
  if (!mergeBlock) return zarn::failure();
  BlockMergeInfo info{mergeBlock, nullptr, createFileLineColLoc(opBuilder), operands[1]};
  info.mergeNumber = state->blockNumbers.lookup(operands[0]);
  if (!state->recordMergeInfo(info))
    return emitError(unknownLoc, "a block cannot have more than one OpSelectionMerge instruction");
  return zarn::success();
}

zarn::LogicalResult Deserializer::processLoopMerge(zarn::ArrayRef<uint32_t> operands) {
  if (!curBlock) return emitError(unknownLoc, "OpLoopMerge must appear in a block");
  if (operands.size() < kLoopMergeMinWords)
    return emitError(unknownLoc,
                     "OpLoopMerge must specify merge target, continue target and loop control");
  Block *mergeBlock = state->getTargetBlock(operands[0], "OpLoopMerge");
  if (!mergeBlock) return zarn::failure();
  Block *continueBlock = state->getTargetBlock(operands[1], "OpLoopMerge");
  if (!continueBlock) return zarn::failure();
  BlockMergeInfo info{mergeBlock, continueBlock, createFileLineColLoc(opBuilder), operands[2]};
  info.mergeNumber = state->blockNumbers.lookup(operands[0]);
  info.continueNumber = state->blockNumbers.lookup(operands[1]);
  if (!state->recordMergeInfo(info))
    return emitError(unknownLoc, "a block cannot have more than one OpLoopMerge instruction");
  return zarn::success();
}

bool Deserializer::State::recordMergeInfo(const BlockMergeInfo &info) {
  if (!d.mergeInfoByHeader.empty() && d.mergeInfoByHeader.back().first == d.curBlock) return false;
  d.mergeInfoByHeader.emplace_back(d.curBlock, info).second.headerNumber = curBlockNumber;
  headerOpen = isStructurizing();
  return true;
}

zarn::LogicalResult Deserializer::processPhi(zarn::ArrayRef<uint32_t> operands) {
  State &s = *state;
  if (!curBlock) return emitError(unknownLoc, "OpPhi must appear in a block");
  if (operands.size() < kPhiMinWords)
    return emitError(unknownLoc,
                     "OpPhi must specify result type, result <id>, and variable-parent pairs");
  if (operands.size() % 2 != 0)
    return emitError(unknownLoc, "OpPhi <id> ") << operands[1] << " has a value without a parent";
  Type type = typeMap.lookup(operands[0]);
  if (!type)
    return emitError(unknownLoc, "unknown result type <id> ") << operands[0] << " of OpPhi";
  // The entry block has no predecessor whose branch could pass the value.
  if (curBlock->isEntryBlock())
    return emitError(unknownLoc, "OpPhi <id> ") << operands[1] << " cannot be in the entry block";

  BlockArgument argument = curBlock->addArgument(type, unknownLoc);
  if (argument.getArgNumber() == 0) {
    s.phiBlocks.push_back(curBlock);
    s.openPhiEdgesFirst = s.openPhiEdgesIndexed = static_cast<uint32_t>(s.phiEdges.size());
    if (!s.openPhiEdges.empty()) s.openPhiEdges.clear();
  }
  s.defineValue(operands[1], argument);
  // Every OpPhi of a block appends once to the list of each parent, so the k-th phi finds k
  // entries there; any other count means that this phi or an earlier one names the parent
  // twice or leaves it out, and the values would feed the wrong arguments.
  size_t phiIndex = argument.getArgNumber();
  for (size_t i = 2; i < operands.size(); i += 2) {
    Block *parent = getOrCreateBlock(operands[i + 1]);
    if (!parent) return zarn::failure();
    State::PhiEdge &edge = s.phiEdges[s.getOpenPhiEdge(parent, operands[i + 1], (i - 2) / 2)];
    if (edge.count > phiIndex)
      return emitError(unknownLoc, "OpPhi <id> ")
             << operands[1] << " names parent <id> " << operands[i + 1] << " more than once";
    if (edge.count < phiIndex)
      return emitError(unknownLoc, "OpPhi <id> ")
             << operands[1] << " names parent <id> " << operands[i + 1]
             << ", which an earlier OpPhi of its block leaves out";
    auto index = static_cast<uint32_t>(s.phiEdgeValues.size());
    s.phiEdgeValues.push_back({operands[i], 0});
    if (edge.count == 0)
      edge.first = index;
    else
      s.phiEdgeValues[edge.last].next = index;
    edge.last = index;
    ++edge.count;
  }
  return zarn::success();
}

uint32_t Deserializer::State::getOpenPhiEdge(Block *parent, uint32_t parentId, size_t pairIndex) {
  auto end = static_cast<uint32_t>(phiEdges.size());
  // Later phis of a block mostly name its parents in the order that the first one did.
  size_t guess = openPhiEdgesFirst + pairIndex;
  if (guess < end && phiEdges[guess].parent == parent) return static_cast<uint32_t>(guess);
  uint32_t found = kNoEdge;
  if (end - openPhiEdgesFirst < kMaxScannedPhiParents) {
    for (uint32_t e = openPhiEdgesFirst; e < end && found == kNoEdge; ++e)
      if (phiEdges[e].parent == parent) found = e;
  } else {
    for (; openPhiEdgesIndexed < end; ++openPhiEdgesIndexed)
      openPhiEdges.try_emplace(phiEdges[openPhiEdgesIndexed].parent, openPhiEdgesIndexed);
    // Entered ahead of the edge that it names, made below.
    auto [slot, isNew] = openPhiEdges.try_emplace(parent, end);
    if (isNew)
      ++openPhiEdgesIndexed;
    else
      found = slot->second;
  }
  if (found != kNoEdge) return found;
  phiEdges.push_back({parent, d.curBlock, parentId, 0, 0, 0});
  return end;
}

zarn::LogicalResult Deserializer::wireUpBlockArgument() {
  State &s = *state;
  if (s.phiEdges.empty()) return zarn::success();
  OpBuilder::InsertPoint saved = opBuilder.saveInsertionPoint();
  Block *savedBlock = curBlock;
  zarn::LogicalResult result = zarn::success();
  // Each parent's terminator is rebuilt once, whatever its edges, taking them all; a parent
  // of another body is left to checkPhiEdges, which refuses it.
  Region *body = &curFunction->getBody();
  // Parents whose branch left their edge untaken take none later: each is looked at once,
  // however many blocks' phis name it.
  zarn::DenseSet<Block *> settled;
  s.phiEdgeScanSteps = kPhiEdgeScanStepsPerEdge * s.phiEdges.size();
  for (size_t e = 0; e < s.phiEdges.size(); ++e) {
    // Buys 11 to 37% on nested constructs at 8x, by machine: the parents and their branches were
    // made long before, so each is asked for a few edges ahead.
    prefetchBlocksAhead(e, s.phiEdges.size(), [&](size_t i) { return s.phiEdges[i].parent; });
    Block *parent = s.phiEdges[e].parent;
    if (s.phiEdges[e].count == 0 || parent->getParent() != body || settled.contains(parent))
      continue;
    if (zarn::failed(result = s.wirePhiOperands(parent, static_cast<uint32_t>(e)))) break;
    if (s.phiEdges[e].count != 0) settled.insert(parent);
  }
  if (zarn::succeeded(result)) result = s.checkPhiEdges();
  curBlock = savedBlock;
  opBuilder.restoreInsertionPoint(saved);
  if (zarn::succeeded(result)) {
    s.openPhiEdges.clear();
    s.phiEdgeIndex.clear();
    s.phiEdges.clear();
    s.phiEdgeValues.clear();
    s.phiBlocks.clear();
  }
  return result;
}

zarn::LogicalResult Deserializer::State::wirePhiOperands(Block *block, uint32_t knownEdge) {
  if (block->empty()) return zarn::success();
  // A header split as it closed ends in a branch to the block that holds its own.
  Block *branchBlock = idKinds.lookup(phiEdges[knownEdge].parentId) & kSplitHeaderId
                           ? block->back().getSuccessor(0)
                           : block;
  Operation *terminator = &branchBlock->back();
  if (!isBranch(terminator)) return zarn::success();
  // A branch is made without successor operands: one that has them was rebuilt already (for
  // an earlier edge of its block), and the edges left over are checkPhiEdges' to refuse.
  if (terminator->getNumOperands() != terminator->getNumNonSuccessorOperands())
    return zarn::success();
  unsigned numSuccessors = terminator->getNumSuccessors();
  uint64_t numPassed = 0;
  for (unsigned i = 0; i < numSuccessors; ++i)
    numPassed += terminator->getSuccessor(i)->getNumArguments();
  if (numPassed == 0) return zarn::success();
  // Every edge passes all the phi values of its target: a switch that names one block on many
  // edges passes the product of two counts, paid for before any of it is made.
  if (zarn::failed(chargeDerivedNamed(
          numPassed, [&] { return BranchName(terminator, phiEdges[knownEdge].parentId); })))
    return zarn::failure();

  // Values resolve at the end of the block: materialised constants belong to this branch.
  d.opBuilder.setInsertionPoint(&block->back());
  d.curBlock = block;
  phiValues.clear();
  phiValues.reserve(numPassed);
  zarn::SmallVector<uint32_t, 8> groupEnds;
  PhiEdgeCursor cursor{block, knownEdge, knownEdge};
  for (unsigned i = 0; i < numSuccessors; ++i) {
    Block *successor = terminator->getSuccessor(i);
    if (successor->getNumArguments() != 0 &&
        zarn::failed(appendPhiValues(block, successor, findPhiEdge(successor, cursor))))
      return zarn::failure();
    groupEnds.push_back(static_cast<uint32_t>(phiValues.size()));
  }
  // The builder is left before the erased branch; the next body sets it again.
  Operation::replaceBranch(terminator, terminator->getSuccessors(), phiValues, groupEnds);
  return zarn::success();
}

template <typename Matches>
bool Deserializer::State::scanPhiEdges(uint32_t start, Matches matches, uint32_t &found) {
  uint64_t limit = phiEdges.size() - start;
  if (limit > phiEdgeScanSteps) return false;
  uint32_t e = start;
  while (e < phiEdges.size() && !matches(phiEdges[e])) ++e;
  phiEdgeScanSteps -= e - start;
  found = e < phiEdges.size() ? e : kNoEdge;
  return true;
}

uint32_t Deserializer::State::findPhiEdge(Block *successor, PhiEdgeCursor &cursor) {
  // The edges of a block come in the order that the phis of its successors named it, which is
  // mostly the order of the successors: most are the block's next edge, and most branches have
  // one edge, which is the next.
  uint32_t edge = cursor.next;
  if (edge < phiEdges.size() && phiEdges[edge].parent == cursor.parent &&
      phiEdges[edge].target == successor) {
    cursor.next = edge + 1;
    return edge;
  }
  return findPhiEdgeFurther(successor, cursor);
}

uint32_t Deserializer::State::findPhiEdgeFurther(Block *successor, PhiEdgeCursor &cursor) {
  uint32_t edge = cursor.next;
  if (edge < phiEdges.size() && phiEdges[edge].parent != cursor.parent &&
      !scanPhiEdges(
          edge, [&](const PhiEdge &e) { return e.parent == cursor.parent; }, edge))
    edge = kNoEdge;
  if (edge < phiEdges.size() && phiEdges[edge].target == successor) {
    cursor.next = edge + 1;
    return edge;
  }
  if (scanPhiEdges(
          cursor.first,
          [&](const PhiEdge &e) { return e.parent == cursor.parent && e.target == successor; },
          edge))
    return edge;
  if (phiEdgeIndex.empty()) indexPhiEdges();
  auto found = phiEdgeIndex.find({cursor.parent, successor});
  return found == phiEdgeIndex.end() ? kNoEdge : found->second;
}

zarn::LogicalResult Deserializer::State::appendPhiValues(Block *block, Block *successor,
                                                         uint32_t edge) {
  unsigned numArguments = successor->getNumArguments();
  if (edge != kNoEdge && phiEdges[edge].count == 0) {
    // An earlier edge of this branch to the same block made the values; they serve this one.
    for (uint32_t n = 0, start = phiEdges[edge].first; n < numArguments; ++n) {
      Value shared = phiValues[start + n];
      phiValues.push_back(shared);
    }
    return zarn::success();
  }
  if (edge == kNoEdge || phiEdges[edge].count != numArguments)
    return emitError(d.unknownLoc, "block <id> ")
           << getLabelId(block) << " branches to block <id> " << getLabelId(successor)
           << ", but not every OpPhi of the target names it as a parent";

  auto start = static_cast<uint32_t>(phiValues.size());
  for (uint32_t n = 0, v = phiEdges[edge].first; n < numArguments; ++n, v = phiEdgeValues[v].next) {
    uint32_t id = phiEdgeValues[v].id;
    Value value = d.getValue(id);
    if (!value) return emitError(d.unknownLoc, "OpPhi references undefined value!");
    if (zarn::failed(checkVisibleHere(id, value))) return zarn::failure();
    phiValues.push_back(value);
  }
  // Taken: what is left untaken at the end names a parent that does not branch there.
  phiEdges[edge].count = 0;
  phiEdges[edge].first = start;
  return zarn::success();
}

void Deserializer::State::indexPhiEdges() {
  phiEdgeIndex.reserve(phiEdges.size());
  for (size_t e = 0; e < phiEdges.size(); ++e)
    phiEdgeIndex.try_emplace({phiEdges[e].parent, phiEdges[e].target}, static_cast<uint32_t>(e));
}

zarn::LogicalResult Deserializer::State::checkPhiEdges() {
  for (const PhiEdge &edge : phiEdges) {
    if (edge.count == 0) continue;
    Block *parent = edge.parent, *target = edge.target;
    if (parent->empty())
      return emitError(d.unknownLoc, "OpPhi parent block <id> ")
             << getLabelId(parent) << " has no instructions";
    if (!isBranch(&parent->back()))
      return emitError(d.unknownLoc, "unimplemented terminator for Phi creation");
    return emitError(d.unknownLoc, "OpPhi parent block <id> ")
           << getLabelId(parent) << " does not branch to block <id> " << getLabelId(target);
  }
  // What was not rebuilt: a block that no phi of its target names as a parent, or a branch that
  // is not the last operation of its block.
  for (size_t b = 0; b < phiBlocks.size(); ++b) {
    Block *block = phiBlocks[b];
    unsigned numArguments = block->getNumArguments();
    for (BlockOperand &use : block->getUses()) {
      Operation *branch = use.getOwner();
      if (branch->getSuccessorOperands(use.getOperandNumber()).size() == numArguments) continue;
      if (branch == &branch->getBlock()->back())
        return emitError(d.unknownLoc, "block <id> ")
               << getLabelId(branch->getBlock()) << " branches to block <id> " << getLabelId(block)
               << ", but not every OpPhi of the target names it as a parent";
      return emitError(d.unknownLoc, "a branch to block <id> ")
             << getLabelId(block) << " passes no values to its OpPhi instructions";
    }
  }
  return zarn::success();
}

}  // namespace vesk::spirv
