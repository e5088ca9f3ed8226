#ifndef VESK_DESERIALIZATION_STATE_H
#define VESK_DESERIALIZATION_STATE_H

// What a run keeps besides the tables the decoder's class names: the block graph, phi edges, the
// structurizer's records, id kinds, symbol bookkeeping and the names made once per run. Only the
// library's own files include it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Deserializer/Limits.h"
#include "Deserializer/Stream.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/VeskContext.h"
#include "vesk/spirv/Deserializer.h"
#include "zarn/DenseIdMap.h"
#include "zarn/DenseMap.h"
#include "zarn/DenseSet.h"
#include "zarn/SmallVector.h"

namespace vesk::spirv {

namespace decoders {
struct Item;
struct Layout;
struct DecodedOperation;
}  // namespace decoders
namespace generic {
struct RowInfo;
}  // namespace generic
struct DecodedResult;
struct ResultMessages;

// A struct's body as OpTypeStruct and its decorations give it.
struct StructBody {
  zarn::ArrayRef<Type> memberTypes;
  zarn::ArrayRef<uint32_t> offsets;
  zarn::ArrayRef<StructType::MemberDecorationInfo> memberDecorations;
  zarn::ArrayRef<StructType::StructDecorationInfo> structDecorations;
};

// A count that a run may spend up to an allowance and so many for each word of its module: what
// the words may ask for beyond their own size.
class RunBound {
 public:
  RunBound(uint64_t allowance, uint64_t perWord) : allowance(allowance), perWord(perWord) {}
  uint64_t bound(size_t words) const { return allowance + perWord * words; }
  // Spends `count`; spends nothing and fails when that would pass the bound.
  bool spend(uint64_t count, size_t words) {
    if (count > bound(words) - spent) return false;
    spent += count;
    return true;
  }

 private:
  uint64_t allowance, perWord;
  uint64_t spent = 0;
};

// A value used in a block other than its own, and the number in the block graph of the block
// that defines it, or kUnknownBlockNumber when decoding did not find it.
constexpr uint32_t kUnknownBlockNumber = UINT32_MAX;
struct CrossBlockValue {
  Value value;
  uint32_t definedIn;
};

// With structurizing on, the blocks of the open function numbered in the order made (the entry
// block is 0) and the successors that the last branch of each names, recorded while branches are
// decoded; the structurizer adds the blocks it makes and keeps the edges current as it rewires.
class BlockGraph {
 public:
  uint32_t add(Block *block) {
    nodes.push_back({block, 0, 0});
    return static_cast<uint32_t>(nodes.size() - 1);
  }
  size_t size() const { return nodes.size(); }
  // Room for `count` blocks, and no more: growing the list itself would double it.
  void reserve(size_t count);
  Block *block(uint32_t number) const { return nodes[number].block; }
  zarn::ArrayRef<uint32_t> successors(uint32_t number) const {
    return zarn::ArrayRef<uint32_t>(edges).slice(nodes[number].first, nodes[number].count);
  }
  // Block `number` gets `count` successors, the i-th `successor(i)`. A block whose successors
  // change again leaves its old edges behind: they are few, as the input bounds them.
  template <typename Successor>
  void setSuccessors(uint32_t number, size_t count, Successor &&successor) {
    auto first = static_cast<uint32_t>(edges.size());
    for (size_t i = 0; i < count; ++i) edges.push_back(successor(i));
    nodes[number].first = first;
    nodes[number].count = static_cast<uint32_t>(count);
  }
  // `successors` must not lie in the graph.
  void setSuccessors(uint32_t number, zarn::ArrayRef<uint32_t> successors) {
    setSuccessors(number, successors.size(), [&](size_t i) { return successors[i]; });
  }
  // Block `to` takes the successors of `from`, which is left with none.
  void moveSuccessors(uint32_t from, uint32_t to) {
    nodes[to].first = std::exchange(nodes[from].first, 0);
    nodes[to].count = std::exchange(nodes[from].count, 0);
  }
  void clear() {
    nodes.clear();
    edges.clear();
  }

 private:
  // A block and its edges side by side: numbering a block is one append.
  struct Node {
    Block *block;
    uint32_t first, count;
  };
  zarn::SmallVector<Node, 0> nodes;
  zarn::SmallVector<uint32_t, 0> edges;
};

// What the structurizer makes in every construct, made when the run first structurizes: the
// names of its control attributes, and the attributes of the last selection and of the last loop
// with the control word they were made for (most constructs of a module share one).
struct StructuredForms {
  StringAttr selectionControl, loopControl;
  struct Control {
    uint32_t word = 0;
    DictionaryAttr attributes;
  };
  Control lastSelection, lastLoop;
};

// The run's structurizer, which rewrites the branches of each function body in turn into
// structured regions (Structurizer.cpp).
struct Structurizer;
struct StructurizerDeleter {
  void operator()(Structurizer *structurizer) const;
};

// Hidden: only the library calls into it, so none of it is exported.
struct __attribute__((visibility("hidden"))) Deserializer::State {
  explicit State(Deserializer &d) : d(d) {}
  State(const State &) = delete;
  State &operator=(const State &) = delete;

  // The run this state belongs to.
  Deserializer &d;
  // The reader of the run's words, the only code that reads them or moves the cursor.
  InstructionStream stream{d.binary, d.curOffset};

  // The location of `debugLine`, made at its first use; null until then.
  LocationAttr debugLineLoc;
  // The text of OpString `id` as an attribute, made at its first use: every OpLine and debug
  // name that names a string would otherwise hash it again, and one string may be long.
  StringAttr debugString(zarn::StringRef text, uint32_t id);
  zarn::DenseMap<uint32_t, StringAttr> debugStrings;
  // The same constructs in the same order as the structurizer takes them: under the block that
  // now holds a split header's branch.
  zarn::SmallVector<std::pair<Block *, BlockMergeInfo>, 0> constructWorklist;
  // The values that each edge passes to its target's phis, one per phi in phi order. Edges are
  // kept in the order first named, so that no diagnostic depends on addresses; each edge's
  // values are a chain through `phiEdgeValues`, so that every record is plain data and the
  // tables grow by copying.
  struct PhiEdge {
    Block *parent;
    Block *target;
    uint32_t parentId;
    uint32_t count;  // values on the chain; 0 once the parent's rebuilt branch has taken them
    uint32_t first;  // the chain's head; once taken, where the branch's values for it begin
    uint32_t last;
  };
  struct PhiEdgeValue {
    uint32_t id;
    uint32_t next;
  };
  // The edges into the block whose phis are being read: all of a block's phis come while it is
  // open, so its edges are those from `openPhiEdgesFirst` on. A block with more than a few
  // parents finds them in `openPhiEdges`, by parent, which holds its edges up to
  // `openPhiEdgesIndexed`.
  zarn::DenseMap<Block *, uint32_t> openPhiEdges;
  uint32_t openPhiEdgesFirst = 0;
  uint32_t openPhiEdgesIndexed = 0;
  // The edge from `parent` (label `parentId`) into the open block, made if new; `pairIndex` is
  // the parent's place in the phi, where the block's first phi put its edge.
  uint32_t getOpenPhiEdge(Block *parent, uint32_t parentId, size_t pairIndex);
  // Every edge, made when scans for the edges of branches have cost what the body allows them
  // (few bodies get there).
  zarn::DenseMap<std::pair<Block *, Block *>, uint32_t> phiEdgeIndex;
  // The steps that scans of `phiEdges` may still take in the body being wired.
  uint64_t phiEdgeScanSteps = 0;
  zarn::SmallVector<PhiEdge, 0> phiEdges;
  zarn::SmallVector<PhiEdgeValue, 0> phiEdgeValues;
  // The blocks of the current body that have phis, so that the end of the body checks their
  // edges without walking every block.
  zarn::SmallVector<Block *, 0> phiBlocks;
  // With structurizing on, of the open function: the values used in a block other than their
  // own (the only ones that can leave a construct), each once, with that block; the first branch
  // of the current block; and the blocks where more operations follow their first branch.
  zarn::SmallVector<CrossBlockValue, 0> crossBlockValues;
  Operation *curBlockBranch = nullptr;
  zarn::SmallVector<Block *, 0> innerBranchBlocks;
  // Also with structurizing on: the open function's blocks and edges, and the number of each of
  // its label ids and of the current block. A label of a closed function keeps its old number,
  // which nothing asks for: only labels of the open function are looked up, each numbered when
  // its block was made.
  BlockGraph blockGraph;
  // Labels are numbered and never taken out: an array without a map's presence bits makes
  // numbering a block one store.
  zarn::DenseIdArray<uint32_t> blockNumbers;
  uint32_t curBlockNumber = 0;
  // The blocks opened so far that a branch of an earlier block already entered. When that is
  // every block but the entry, and every branch ends its block, each block is reached from the
  // entry through blocks before it: the structurizer need not walk the graph to find the blocks
  // that nothing reaches.
  uint32_t enteredFromBefore = 0;
  bool everyBlockEnteredFromBefore() const {
    return enteredFromBefore + 1 == functionLabelIds.size() && innerBranchBlocks.empty();
  }
  // The number of `block` when it is among the blocks numbered last, which most values used
  // outside their block come from: so the structurizer searches for few. A body of no more
  // blocks than that is searched from its first, whose values the later blocks use most.
  static constexpr uint32_t kRecentBlocksScanned = 16;
  uint32_t recentBlockNumber(const Block *block) const {
    auto numbered = static_cast<uint32_t>(blockGraph.size());
    if (numbered <= kRecentBlocksScanned) {
      for (uint32_t number = 0; number < numbered; ++number)
        if (blockGraph.block(number) == block) return number;
      return kUnknownBlockNumber;
    }
    for (uint32_t number = numbered; number-- > numbered - kRecentBlocksScanned;)
      if (blockGraph.block(number) == block) return number;
    return kUnknownBlockNumber;
  }
  // Null until the run first structurizes.
  StructuredForms structuredForms;
  std::unique_ptr<Structurizer, StructurizerDeleter> structurizer;

  // Whether what the structurizer needs is recorded: structurizing is on and a function is open.
  // A flag set as the function opens and cleared as it ends, since every block, branch and use
  // from another block asks.
  bool structurizing = false;
  bool isStructurizing() const { return structurizing; }
  // For the structurizer, which would otherwise walk every operation of the body again: notes a
  // branch made in the current block and the label ids it targets, and at the block's end
  // whether operations followed it.
  void noteBranch(Operation *branch, zarn::ArrayRef<uint32_t> targetIds) {
    noteBranch(branch, targetIds.size(), [&](size_t i) { return targetIds[i]; });
  }
  // The same with `count` targets, the i-th `targetId(i)`: an OpSwitch's lie among its literals.
  template <typename TargetId>
  void noteBranch(Operation *branch, size_t count, TargetId &&targetId) {
    if (!isStructurizing()) return;
    if (!curBlockBranch) curBlockBranch = branch;
    // The block's edges are those of its last operation, which this is for now.
    blockGraph.setSuccessors(curBlockNumber, count,
                             [&](size_t i) { return blockNumbers.lookup(targetId(i)); });
  }
  void closeBlock() {
    if (headerOpen) decideHeaderSplit();
    if (!curBlockBranch) return;
    // Most blocks end with their only branch.
    if (curBlockBranch != &curBlockBranch->getBlock()->back()) noteInnerBranch();
    curBlockBranch = nullptr;
  }
  void noteInnerBranch();
  // Also with structurizing on: a selection header that holds more than its branch, or has
  // phis, is split as its block closes, while the block is still in the cache, and its label
  // (`curLabelId` of the block) is marked kSplitHeaderId, so that its phi edges are taken from
  // the block that holds its branch. Whether one that holds only its branch needs splitting
  // depends on the merge instructions of the whole body: those are left to the end of the body,
  // by place in `mergeInfoByHeader`. `headerOpen` says that the current block has a merge
  // instruction not decided on.
  bool headerOpen = false;
  uint32_t curLabelId = 0;
  zarn::SmallVector<uint32_t, 0> deferredSplits;
  void decideHeaderSplit();
  // Moves the branch of `entry`'s header into a block of its own, after it, which the entry
  // then names; the header branches there (at `loc`).
  void splitHeader(std::pair<Block *, BlockMergeInfo> &entry, Location loc);
  // Enters a block made for label `id` of the open function in `functionLabelIds`, and
  // numbers it for the structurizer.
  void noteFunctionLabel(uint32_t id, Block *block) {
    functionLabelIds.push_back(id);
    if (isStructurizing()) blockNumbers.set(id, blockGraph.add(block));
  }

  // Reports an instruction whose handler does not exist yet.
  zarn::LogicalResult reportUnhandled(Opcode opcode);
  // Whether an OpExtInst names the graph debug-information set.
  bool isGraphDebugInfo(zarn::ArrayRef<uint32_t> operands) const;
  bool isAtModuleLevel() const;

  // Generated decoders: one instruction read by its layout (decoders/Template.h), and one of its
  // grammar items read into the operation's state.
  zarn::LogicalResult decodeLayout(const decoders::Layout &layout, zarn::ArrayRef<uint32_t> words);
  zarn::LogicalResult decodeItem(const decoders::Layout &layout, const decoders::Item &item,
                                 zarn::ArrayRef<uint32_t> words, size_t &wordIndex,
                                 decoders::DecodedOperation &decoded);
  // An operand item, which the layout's loop reads itself, as it does the operand tail: most
  // items are one of the two.
  zarn::LogicalResult decodeOperand(uint32_t id, decoders::DecodedOperation &decoded);

  // Functions, blocks and control flow.
  // The instructions from the first OpLabel (or the OpFunctionEnd) of a function to its end.
  zarn::LogicalResult processFunctionBody(FuncOp function);
  // The region of the function or graph whose body is being decoded; null outside bodies.
  Region *getOpenBody() const;
  // Whether a value of block `definedIn` may be used at the insertion point. Ids are module-wide,
  // so `valueMap` still holds the values of closed functions: only those of the body being
  // decoded are visible.
  bool isVisibleHere(Block *definedIn) const;
  // Success when `value` (of `id`) is visible here; otherwise a diagnostic naming the id.
  zarn::LogicalResult checkVisibleHere(uint32_t id, Value value) {
    if (isInInsertionBlock(value)) return zarn::success();
    return checkVisibleElsewhere(id, value);
  }
  // Whether `value` is defined in the block being decoded, so visible at once.
  bool isInInsertionBlock(Value value) const {
    Block *here = d.opBuilder.getInsertionBlock();
    Block *block = isa<BlockArgument>(value) ? cast<BlockArgument>(value).getOwner()
                                             : cast<OpResult>(value).getOwner()->getBlock();
    return block == here && here && here->getParent();
  }
  zarn::LogicalResult checkVisibleElsewhere(uint32_t id, Value value);
  // Enters `value` for result `id` of the body being decoded. The SPIR-V standard defines an id
  // once, but a later definition here names the new value for the uses after it: that value's
  // uses in other blocks are recorded afresh (kCrossBlockValueId marks the id recorded), or the
  // structurizer would miss those that leave a construct.
  void defineValue(uint32_t id, Value value) {
    if (!d.valueMap.insert_or_assign(id, value) && (idKinds.lookup(id) & kCrossBlockValueId))
      idKinds[id] &= static_cast<uint16_t>(~kCrossBlockValueId);
  }
  // Whether some table resolves `id` to a value; unlike `getValue`, materialises nothing.
  bool isValueId(uint32_t id) const;
  // The block that a branch or merge instruction names: never the entry block. Null after a
  // diagnostic.
  Block *getTargetBlock(uint32_t id, zarn::StringRef instruction);
  // The refusal of a label id that names blocks in two bodies.
  zarn::LogicalResult reportLabelOfAnotherBody(uint32_t id);
  // The label id of a block of the open function, for messages.
  uint32_t getLabelId(Block *block) const;
  // Rebuilds the terminator of `block`, a parent of edge `knownEdge`, so that each successor
  // with phi arguments gets the values its edge recorded.
  zarn::LogicalResult wirePhiOperands(Block *block, uint32_t knownEdge);
  // Where the successors of one branch look for their edges: its block, the block's first edge,
  // and the edge after the last one found in order.
  struct PhiEdgeCursor {
    Block *parent;
    uint32_t first, next;
  };
  // The edge from the cursor's parent to `successor`; none when no phi of it names the parent.
  uint32_t findPhiEdge(Block *successor, PhiEdgeCursor &cursor);
  // The same when the next edge is not that one: a call apart, to keep findPhiEdge inline.
  __attribute__((noinline)) uint32_t findPhiEdgeFurther(Block *successor, PhiEdgeCursor &cursor);
  // The first edge from `start` on that `matches`: false, with nothing scanned, when the steps
  // left cannot pay for a scan to the end.
  template <typename Matches>
  bool scanPhiEdges(uint32_t start, Matches matches, uint32_t &found);
  // Appends to `phiValues` what `edge` (none, or from `block` to `successor`) passes, made once
  // for all the edges of the branch to that block.
  zarn::LogicalResult appendPhiValues(Block *block, Block *successor, uint32_t edge);
  // Records the merge instruction of the current block; false when it has one already.
  bool recordMergeInfo(const BlockMergeInfo &info);
  // Fills `phiEdgeIndex` from `phiEdges`.
  void indexPhiEdges();
  // Refuses phi lists that no terminator consumed and branches that still pass no values.
  zarn::LogicalResult checkPhiEdges();

  // Label ids that the open function entered into `blockMap`. When it ends they leave the map,
  // which so never points into erased blocks, and are marked closed (kClosedLabelId): an id
  // that two functions use is refused when the second one ends. Those whose OpLabel has been
  // decoded are marked kLabelledId until then.
  zarn::SmallVector<uint32_t, 0> functionLabelIds;
  // The i32 attribute of the case literal `word`: the switches of a module share most of their
  // literals, and a lookup in `caseLiterals` costs a fraction of uniquing one in the context.
  Attribute getCaseLiteral(uint32_t word) {
    Attribute &literal = caseLiterals[word];
    if (!literal) literal = d.opBuilder.getI32IntegerAttr(static_cast<int32_t>(word));
    return literal;
  }
  zarn::DenseIdArray<Attribute> caseLiterals;
  // Values of one rebuilt terminator's successor groups, kept to reuse their room.
  zarn::SmallVector<Value, 8> phiValues;

  // Names, decorations, globals.
  // The attribute name a decoration is recorded under: its name in snake_case, made once.
  StringAttr getDecorationAttrName(Decoration decoration);
  // The handlers of OpDecorate, one per kind of decoration: the instruction's words, the
  // attribute name it is recorded under and the decoration's name for messages. Inline, so that
  // processDecoration, their one caller, takes them in: as calls they cost a decoration 4% more.
  inline zarn::LogicalResult processUnitDecoration(zarn::ArrayRef<uint32_t> words,
                                                   StringAttr attrName, zarn::StringRef name);
  inline zarn::LogicalResult processLiteralDecoration(zarn::ArrayRef<uint32_t> words,
                                                      StringAttr attrName, zarn::StringRef name);
  inline zarn::LogicalResult processBuiltInDecoration(zarn::ArrayRef<uint32_t> words,
                                                      StringAttr attrName, zarn::StringRef name);
  inline zarn::LogicalResult processEnumDecoration(zarn::ArrayRef<uint32_t> words,
                                                   StringAttr attrName, zarn::StringRef name,
                                                   EnumKind enumKind);
  inline zarn::LogicalResult processArrayStrideDecoration(zarn::ArrayRef<uint32_t> words,
                                                          zarn::StringRef name);
  inline zarn::LogicalResult processIdDecoration(zarn::ArrayRef<uint32_t> words,
                                                 Decoration decoration, zarn::StringRef name);
  zarn::LogicalResult processLinkageAttributes(zarn::ArrayRef<uint32_t> words, StringAttr attrName,
                                               zarn::StringRef name);
  // What an OpDecorateId may reference (null when neither a global nor a spec constant), and
  // the operation it decorates (null when the id names none).
  StringAttr getIdDecorationSymbol(uint32_t id);
  Operation *getIdDecorationTarget(uint32_t id);
  // Appends one cache-control element to the array `decorations` holds for the target, folding
  // in the same decorations that follow in the stream so that the array is built once per run.
  template <typename ElementAttr, typename Control>
  zarn::LogicalResult deserializeCacheControlDecoration(Location loc, OpBuilder &builder,
                                                        DecorationTable &decorations,
                                                        zarn::ArrayRef<uint32_t> words,
                                                        StringAttr attrName,
                                                        zarn::StringRef decorationName,
                                                        zarn::StringRef kind);
  // A module symbol no other claimed: `name` when it is free and not empty, else `prefix` and
  // the id, made unique by a suffix if an OpName took that too.
  StringAttr claimSymbol(zarn::StringRef name, zarn::StringRef prefix, uint32_t id);
  // The symbol of what an OpVariable initializer names, null when it names no global variable
  // or specialization constant.
  SymbolRefAttr getInitializerSymbol(uint32_t id);

  // Cache-control elements read ahead of their decoration, by (target, decoration number):
  // the elements still to be appended at the next one, and how many are still to come.
  struct FoldedCacheControls {
    zarn::SmallVector<Attribute, 0> elements;
    uint32_t remaining = 0;
  };
  zarn::DenseMap<std::pair<uint32_t, uint32_t>, FoldedCacheControls> foldedCacheControls;
  // Elements copied out of earlier cache-control arrays when a later run extends them.
  uint64_t cacheControlCopies = 0;
  // A decoration's name for messages and the attribute name it is recorded under.
  struct DecorationNames {
    zarn::StringRef name;
    StringAttr attrName;
  };
  // Those of the decoration of row `rowNumber` (from 1) of processDecoration's table, looked up
  // once per run and kept by row number: a decoration then costs no lookup of either. Those kept
  // are read inline, without a call.
  DecorationNames getDecorationNames(uint8_t rowNumber) {
    if (rowNumber < decorationRowNames.size() && decorationRowNames[rowNumber].attrName)
      return decorationRowNames[rowNumber];
    return makeDecorationNames(rowNumber);
  }
  DecorationNames makeDecorationNames(uint8_t rowNumber);
  zarn::SmallVector<DecorationNames, 0> decorationRowNames;
  // The value of every unit decoration, made at the first: a call into the context each saved.
  UnitAttr unitAttr;
  // The operation and attribute names of a global variable, made at the first one.
  struct GlobalVariableAttrNames {
    OperationName op;
    StringAttr type, symName, initializer;
  } globalVariableAttrNames;
  // The symbols claimed so far: marked on the strings with the context's string mark, which
  // saves a probe of a table as large as the module's symbols per claim; or, while another run
  // holds that mark, in `claimedSymbols`.
  bool addClaimedSymbol(StringAttr name);
  bool isSymbolClaimed(StringAttr name) const;
  struct SymbolMark {
    VeskContext *context = nullptr;  // set at the first claim
    uint64_t mark = 0;               // 0: another run holds the context's mark
    ~SymbolMark() {
      if (mark != 0) StringAttr::releaseMark(context, mark);
    }
  } symbolMark;
  zarn::DenseSet<StringAttr> claimedSymbols;
  // Per generated name that was taken: the suffix that its next claim tries first.
  zarn::DenseMap<StringAttr, uint32_t> generatedNameSuffixes;
  // Each function's symbol, claimed at its first mention (a call may come before the function).
  zarn::DenseMap<uint32_t, StringAttr> functionSymbols;
  // The symbol of function `id`, claimed at the first ask: a call names it without copying or
  // hashing the text again, which may be long.
  StringAttr functionSymbol(uint32_t id);

  // Types and structs.
  zarn::LogicalResult processVoidType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processBoolType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processIntegerType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processFloatType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult processVectorType(zarn::ArrayRef<uint32_t> operands);
  zarn::LogicalResult readTensorShape(uint32_t shapeId, zarn::SmallVectorImpl<int64_t> &shape);
  // Counts the dimensions of tensor type `id` in `tensorDimensions`, or refuses them past the
  // bounds.
  zarn::LogicalResult chargeTensorDimensions(size_t count, uint32_t id);
  RunBound tensorDimensions{limits::kTensorDimensionsAllowance, limits::kTensorDimensionsPerWord};
  zarn::LogicalResult processEmptyStructType(uint32_t id, zarn::StringRef name);
  zarn::LogicalResult readMemberDecorations(
      uint32_t id, size_t numMembers, zarn::SmallVectorImpl<uint32_t> &offsets,
      zarn::SmallVectorImpl<StructType::MemberDecorationInfo> &memberDecorations);
  zarn::LogicalResult readStructDecorations(
      uint32_t id, zarn::SmallVectorImpl<StructType::StructDecorationInfo> &structDecorations);
  // The identified struct that holds `body` under the OpName `name`: the struct of that name
  // unless another body has it, else the first variant `name_N` that is free for it. Null when
  // no struct can have the body.
  StructType getNamedStruct(zarn::StringRef name, const StructBody &body);
  // A bodiless identified struct under `name` or a variant of it, kept from every other body
  // until `setAwaitedStructBody`.
  StructType claimStructAwaitingBody(zarn::StringRef name);
  zarn::LogicalResult setAwaitedStructBody(StructType type, const StructBody &body);
  // Per OpName that more than one body met: each body (as the literal struct of that body) with
  // the identified struct that holds it, and the suffix that the next variant tries first.
  struct StructNameVariants {
    zarn::DenseMap<Type, StructType> byBody;
    uint32_t nextSuffix = 1;
  };
  // The first variant `name_N` from the next suffix on that no OpName spells out, that no struct
  // awaiting its body holds, and that `takes` accepts.
  template <typename Takes>
  StructType nextStructVariant(zarn::StringRef name, StructNameVariants &variants, Takes takes);
  zarn::DenseMap<zarn::StringRef, StructNameVariants> structNameVariants;
  // Identified structs of this module that wait for pointer types to complete their bodies.
  zarn::DenseSet<Type> structsAwaitingBody;
  // Every OpName text, gathered when a name first meets a second body.
  zarn::DenseSet<zarn::StringRef> spelledNames;
  bool spelledNamesGathered = false;
  // Gives the new pointer type to the waiting struct members that name its id.
  zarn::LogicalResult completeDeferredStructs(uint32_t pointerId, Type pointer);
  // Fails, with one diagnostic, when a struct still waits for a pointer type at the end of the
  // module; `deserialize` calls it after the main loop.
  zarn::LogicalResult diagnoseIncompleteStructTypes();

  // The members of waiting structs that each forward-declared pointer id completes, as (index in
  // `deferredStructTypeInfos`, member index), and per entry how many members it still waits for:
  // a pointer type visits only the structs that name it. An entry keeps its index until every
  // later entry is complete.
  zarn::DenseMap<uint32_t, zarn::SmallVector<std::pair<uint32_t, uint32_t>, 2>>
      structMembersAwaitingPointer;
  zarn::SmallVector<uint32_t, 0> deferredStructPendingMembers;

  // The result type of OpConstantComposite or OpSpecConstantComposite (`instruction`), once
  // the words hold a type, a result and a constituent; null after a diagnostic.
  Type getCompositeType(zarn::ArrayRef<uint32_t> operands, zarn::StringRef instruction);
  // The value of the tensor constant `id` over `constituents`: a splat, or their elements
  // flattened, which are counted in `flattenedElements` and refused past the bounds.
  zarn::FailureOr<Attribute> tensorConstantValue(TensorArmType type,
                                                 zarn::ArrayRef<Attribute> constituents,
                                                 uint32_t id);
  RunBound flattenedElements{limits::kFlattenedElementsAllowance,
                             limits::kFlattenedElementsPerWord};

  // Specialization constants.
  // Refuses a definition outside the module body, naming the instruction.
  zarn::LogicalResult checkAtModuleLevel(zarn::StringRef instruction);
  // The symbol of the scalar specialization constant `id`, null after a diagnostic.
  SymbolRefAttr getSpecConstantConstituent(uint32_t id, zarn::StringRef instruction);
  // What `id` is as a constituent of a module-level composite: a normal constant's value or a
  // specialization constant's symbol; null for anything else.
  Attribute getModuleLevelConstituent(uint32_t id);
  // Refuses a use that would recurse into itself or nest too deep.
  zarn::LogicalResult checkSpecConstantOperationUse(uint32_t id);
  // A use of the OpSpecConstantOp (or composite over one) `id`, defined as `operation`, whose
  // shared literals the first use records there.
  Value materializeSpecConstantUse(uint32_t id, SpecConstOperationMaterializationInfo &operation);
  // Decodes the enclosed instruction at the insertion point and wraps it in its region, with the
  // literal attributes of the first use when `shareLiterals`.
  Value buildSpecConstantOperation(uint32_t id, SpecConstOperationMaterializationInfo &operation,
                                   bool shareLiterals);
  // Whether a use takes the literal attributes that the first use made rather than decoding the
  // literal words again.
  bool sharesLiterals(const SpecConstOperationMaterializationInfo &operation) const;

  // The OpSpecConstantOp ids being materialised, innermost last.
  zarn::SmallVector<uint32_t, 8> specConstOperationsInProgress;
  // While a use is materialised, the function's values, out of reach of what the use encloses;
  // between uses, the empty table that stands in for them during one.
  zarn::DenseIdMap<Value> valuesOutsideSpecConstant;

  // Ends `refusal`, which names what asked, for a run-wide bound that it would pass: " would
  // make decoding <doing> more than B <what> from a module of W words".
  zarn::LogicalResult refuseRunBound(InFlightDiagnostic refusal, const RunBound &bound,
                                     zarn::StringRef doing, zarn::StringRef what) const {
    size_t words = d.binary.size();
    refusal << " would make decoding " << doing << " more than " << bound.bound(words) << ' '
            << what << " from a module of " << static_cast<uint64_t>(words) << " words";
    return zarn::failure();
  }
  // Counts `count` operations or values derived on behalf of `instruction`; past the run's
  // budget, refuses with one diagnostic that names the instruction and the budget. The refusal
  // ends the run, and from then on the context hears nothing more from it. The budget is checked
  // inline, since the structurizer charges every region it makes; only `refuseDerived` is a call.
  zarn::LogicalResult chargeDerived(uint64_t count, zarn::StringRef instruction) {
    if (derived.spend(count, d.binary.size())) return zarn::success();
    return refuseDerived(instruction);
  }
  // The same with the instruction named by `name()`, which only a refusal calls: spelling a name
  // costs more than the charge.
  template <typename Name>
  zarn::LogicalResult chargeDerivedNamed(uint64_t count, Name &&name) {
    if (derived.spend(count, d.binary.size())) return zarn::success();
    return refuseDerived(name());
  }
  zarn::LogicalResult refuseDerived(zarn::StringRef instruction);
  RunBound derived{limits::kDerivedAllowance, limits::kDerivedPerWord};
  // After a refusal of the budget: the handler that the context had, given back when the run is
  // destroyed. The instructions the refusal unwinds through would each report the value that
  // they did not get ("unknown result <id>"), which says nothing new.
  struct MutedDiagnostics {
    VeskContext *context = nullptr;
    DiagnosticHandler handler;
    ~MutedDiagnostics() {
      if (context) context->setDiagnosticHandler(std::move(handler));
    }
  } mutedDiagnostics;

  // Entry points and execution modes.
  // Gives a function without a name of its own the entry point's, and every reference made to
  // it under the old name once the replay is over (`settleFunctionReferences`); refuses a name
  // that another symbol holds.
  zarn::LogicalResult renameEntryFunction(FuncOp function, uint32_t id, zarn::StringRef name);
  void settleFunctionReferences();
  // Notes the claimed symbols that no operation holds and finds the calls, once per run.
  void indexFunctionReferences();
  // Whether an operation of the module holds `name` as its symbol.
  bool isSymbolHeld(StringAttr name) const;
  // Keeps that record when an entry point renames a symbol from `oldName` to `newName`.
  void moveSymbol(StringAttr oldName, StringAttr newName);
  // The interface variables `ids` of an entry point of either kind as symbol references;
  // `instruction` names it in the refusal of an id that is no global variable.
  zarn::LogicalResult collectInterface(zarn::ArrayRef<uint32_t> ids, zarn::StringRef instruction,
                                       zarn::SmallVectorImpl<Attribute> &interface);
  // What an OpExecutionModeId operand becomes; null after a diagnostic.
  Attribute getExecutionModeIdValue(uint32_t id);
  zarn::LogicalResult processExecutionMode(zarn::ArrayRef<uint32_t> words, bool withIds);

  // Completed at the first rename: the entry points, execution modes and calls by the function
  // symbol they name, and the claimed symbols that no operation holds (a call's to a function
  // never defined, a renamed function's old one).
  bool functionReferencesIndexed = false;
  // Whether any OpFunctionCall was decoded: without one, indexing looks at no body.
  bool anyFunctionCall = false;
  zarn::DenseSet<StringAttr> unheldSymbols;
  zarn::DenseMap<StringAttr, zarn::SmallVector<Operation *, 1>> functionReferences;
  // Whether an entry point renamed a function: some references then still name an old symbol.
  bool functionsRenamed = false;

  // ARM graphs and their debug information.
  // The OpGraphInputARM of input `position`: binds its id to the body argument it indexes.
  zarn::LogicalResult processGraphInputARM(GraphType graphType, unsigned position, Block *body);
  // The instructions after a graph's inputs up to and including its OpGraphEndARM.
  zarn::LogicalResult processGraphBody();
  // Gives a graph its entry point's name; refuses a name that another symbol holds.
  zarn::LogicalResult renameEntryGraph(GraphARMOp graph, uint32_t id, zarn::StringRef name);
  zarn::LogicalResult processDebugGraph(zarn::ArrayRef<uint32_t> words);
  zarn::LogicalResult processDebugOperation(zarn::ArrayRef<uint32_t> words);
  zarn::LogicalResult processDebugTensor(zarn::ArrayRef<uint32_t> words);
  // The name location of an OpString's text; null after a diagnostic.
  LocationAttr getDebugNameLoc(uint32_t stringId);

  // Bits of `idKinds`: which of the tables that `getValue` reads before `valueMap` may hold an
  // id, and whether `decorations` may. Set where those tables are written and never cleared, so
  // a clear bit says the table does not hold the id.
  enum IdKind : uint16_t {
    kConstantId = 1u << 0,
    kConstantCompositeReplicateId = 1u << 1,
    kGlobalVariableId = 1u << 2,
    kSpecConstantId = 1u << 3,
    kSpecConstantCompositeId = 1u << 4,
    kSpecConstantCompositeReplicateId = 1u << 5,
    kSpecConstantOperationId = 1u << 6,
    kUndefId = 1u << 7,
    kGraphConstantId = 1u << 8,
    kMaterializedIds = (1u << 9) - 1,
    kDecoratedId = 1u << 9,
    // Labels: closed by the end of their function (never cleared), and labelled in the open
    // function (cleared when it ends).
    kClosedLabelId = 1u << 10,
    kLabelledId = 1u << 11,
    // A value already in `crossBlockValues`, which needs it once.
    kCrossBlockValueId = 1u << 12,
    // A label of the open function whose selection header was split as it closed.
    kSplitHeaderId = 1u << 13,
  };
  void markId(uint32_t id, uint16_t kinds) { idKinds[id] |= kinds; }
  void initMaterializedNames();
  // What `getValue` makes of an id that some bit of `kinds` names; `valueMap`'s value when none
  // of those tables holds it after all.
  Value materializeValue(uint32_t id, uint16_t kinds);
  // An operation of one result and no operand at the insertion point.
  Value createMaterialized(Location loc, OperationName name, Type type, DictionaryAttr attributes);
  // The operation that a use of a global variable or a specialization constant creates: `name`
  // of the type `typeOf` finds in the attribute `typeSource` of `symbolOp`, with `attrName` = a
  // reference to its symbol. Null when `typeOf` finds none.
  // Inlined into materializeValue: it is the path of every use of a global variable.
  [[gnu::always_inline]] inline Value createSymbolUse(uint32_t id, OperationName name,
                                                      Operation *symbolOp, StringAttr typeSource,
                                                      Type (*typeOf)(Attribute),
                                                      StringAttr attrName);
  // The attributes recorded for the result `id` by decorations; null when none. The bit is
  // tested inline: most ids have no decoration, and then no call is made.
  DictionaryAttr getDecorationDictionary(uint32_t id) {
    if (!(idKinds.lookup(id) & kDecoratedId)) return DictionaryAttr();
    return getRecordedDecorations(id);
  }
  DictionaryAttr getRecordedDecorations(uint32_t id);
  // `getValue`, inlined into the decoders (DeserializeOps/LeafBuilder.h): most operands are
  // values in `valueMap`, found without a call.
  Value getOperandValue(uint32_t id);
  // The location of the OpLine in force, or the unknown location.
  Location currentLoc() { return d.debugLine ? d.createFileLineColLoc(d.opBuilder) : d.unknownLoc; }
  // A generic row (GenericInstructions.def), by its number in that table.
  zarn::LogicalResult processGenericRow(zarn::ArrayRef<uint32_t> words, uint16_t row);
  zarn::LogicalResult buildGenericOp(zarn::ArrayRef<uint32_t> words, OperationName name,
                                     const generic::RowInfo &row);
  // Shared by the generic builder and the template decoder (DeserializeOps/LeafBuilder.h): the
  // result type and <id> that lead `words`, refused with `messages` that name `opName`; and the
  // operation at the insertion point, with `attributes` and then `decorations`, its result
  // entered under `result.id`.
  zarn::LogicalResult readResult(zarn::ArrayRef<uint32_t> words, const ResultMessages &messages,
                                 zarn::StringRef opName, DecodedResult &result);
  void createDecodedOp(OperationName name, const DecodedResult &result,
                       zarn::ArrayRef<Value> operands, zarn::ArrayRef<NamedAttribute> attributes,
                       DictionaryAttr decorations);
  // The instruction's handler, once its continuations are merged.
  zarn::LogicalResult routeInstruction(Opcode opcode, zarn::ArrayRef<uint32_t> operands,
                                       bool deferInstructions);
  // routeInstruction of an instruction merged with its continuations first. A call of its own:
  // the merge's buffer then costs nothing to the instructions that have none.
  [[gnu::noinline]] zarn::LogicalResult routeMergedInstruction(Opcode opcode,
                                                               zarn::ArrayRef<uint32_t> operands,
                                                               bool deferInstructions);

  zarn::DenseIdArray<uint16_t> idKinds;
  // The operation names and attribute names of what `getValue` materialises, made with the run.
  struct MaterializedNames {
    OperationName constant, constantCompositeReplicate, addressOf, referenceOf, undef,
        graphConstant;
    StringAttr value, variable, specConst, graphConstantId;
    // Those that uses read from the operations they refer to, found by identity, not by text.
    StringAttr type, defaultValue, symName;
  } materializedNames;
  // What uses of each normal constant create: its type and `{value = C}`, made at its first use,
  // or for an integer as it is made.
  struct ConstantUse {
    Type type;
    DictionaryAttr attributes;
  };
  IdValueMap<ConstantUse> constantUses;
  // Makes and keeps what uses of the constant `id` create. An integer's is made with the
  // constant: its uses come after every other declaration, when its value is seldom cached.
  ConstantUse prepareConstantUses(uint32_t id, Attribute value, Type type);
  // The type and attributes that uses of a global variable or specialization constant get, made
  // from its attributes (`source`): a variable's as it is made, a specialization constant's at
  // its first use; and again if those have changed.
  struct SymbolUseForm {
    DictionaryAttr source;
    OperationName name;
    Type type;
    DictionaryAttr attributes;
  };
  IdValueMap<SymbolUseForm> symbolUseForms;
  SymbolUseForm makeSymbolUseForm(DictionaryAttr source, OperationName name, Type type,
                                  StringAttr attrName, StringAttr symbol);
  // Makes the form of the uses of the global variable `id` as it is made: the uses come after
  // every other declaration, when the variable and its attributes are seldom in the cache.
  void prepareVariableUses(uint32_t id, DictionaryAttr source, PointerType type,
                           StringAttr symbol);
  // Operation names of the generic rows by row number, resolved at a row's first instruction.
  zarn::SmallVector<OperationName, 0> genericRowNames;
  // The operation name and the attribute names of each generated decoder's items, by layout row,
  // resolved at a row's first instruction. Sized once, since decoding an item may decode another
  // layout's instruction first.
  struct LayoutNames {
    OperationName name;
    zarn::SmallVector<StringAttr, 4> itemNames;
  };
  zarn::SmallVector<LayoutNames, 0> layoutNames;
  StringAttr alignmentAttrName;
};

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_STATE_H
