// Structured control flow: each selection and loop construct that OpSelectionMerge and
// OpLoopMerge recorded becomes a spirv.Selection or spirv.Loop whose region holds the construct's
// blocks and ends in a merge block.
//
// The construct's blocks are those reachable from its header without passing its merge block M.
// They are moved, not copied, into the region, so every block and value keeps its identity (and
// its entry in `blockMap` and `valueMap`). The region operation goes first in the block after the
// construct, and the edges that entered the header enter that block instead. A value of the
// construct used after it becomes a result, which spirv.Merge passes out; only the values that
// decoding saw used in a block other than their own can be, so only their uses are looked at. An
// if whose merge block has a phi:
//
//   before                             after
//   entry:                             entry:
//     spirv.Branch -> head               spirv.Branch -> rest
//   head:                              rest:
//     spirv.BranchConditional %c         %r = spirv.Selection
//         -> then, merge(%x)               head:
//   then:                                    spirv.BranchConditional %c -> then, merge(%x)
//     %n = spirv.SNegate %x                then:
//     spirv.Branch -> merge(%n)              %n = spirv.SNegate %x
//   merge(%p):                               spirv.Branch -> merge(%n)
//     spirv.Store %v, %p                   merge(%p):
//                                            spirv.Merge %p
//                                        spirv.Store %v, %r
//
// M itself becomes the region's merge block when it has phis, so that their values live on
// inside, and a fresh block takes M's place and operations. Without phis the region operation
// goes first in M. When M can also be entered from outside the construct (it is the next loop's
// header, say), the region operation goes into a fresh block that then branches to M, or those
// edges would run the construct again. A loop's region starts with an entry block that forwards
// the header's phi values, which the entering edges now pass to the block holding the loop.
//
// Constructs nested in others are rewritten first: gathering a construct's blocks stops at the
// header of any construct not yet rewritten, rewrites that one (with an explicit stack, never
// recursion), and goes on from the block that now holds it. So each block is gathered once in
// all, whatever the depth, and a construct never sees the inside of another.
//
// A break or a continue, a branch from inside a construct to the merge or continue block of one
// that encloses it, leaves through the region's merge block too: every edge there passes a
// selector (0 from the construct's merge edges, k for the k-th such target) and the phi values of
// those targets, and the block holding the region switches on it. Values that escape then come
// in as arguments as well, undefined on the edges that their definition does not dominate.
//
// A value that leaves several constructs is a result of each, but a use of it outside them moves
// three times at most: to the result of each of the first two constructs that the value leaves,
// then to the result that its place needs once a construct takes the use in (or the function
// ends). Until then the use waits on the value's chain of results, filed under the block of the
// function body that holds it; a construct rewritten files the uses waiting in its blocks under
// the block that holds its region, so each construct looks only at the uses that it takes in, not
// at those that stay outside. (Most values leave one construct at most, so the first two moves
// cost what they always did.) What passing values on makes is counted against the run's budget
// before it is made.
//
// Blocks that no path from the entry reaches never run, and SPIR-V lets them use any value and
// branch anywhere. A use there of a value that leaves a construct takes an undefined value
// instead, for the value need not be defined on every edge to the merge block. A value defined
// there and used in another block takes an undefined value in that block, which may land inside
// a region where the value is not defined. And a branch from there into a construct, past its
// header, becomes spirv.Unreachable, for no path takes it.
//
// Shapes that cannot keep their meaning are refused: a block of the construct entered from
// outside it, a branch back to a selection's header, a merge block that is the header, empty, or
// inside another construct, and nesting beyond the SPIR-V standard's limit.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "Deserializer/Limits.h"
#include "Deserializer/Prefetch.h"
#include "Deserializer/State.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Operation.h"
#include "vesk/spirv/Deserializer.h"

namespace vesk::spirv {

namespace {

constexpr const char kBlockUsedOutside[] =
    "failed control flow structurization: block has uses outside of the enclosing "
    "selection/loop construct";
constexpr const char kLoopMergePhi[] = "OpPhi in loop merge block unimplemented";

constexpr uint32_t kNone = UINT32_MAX;
// A region's result whose uses outside moved to it: it carries no chain yet.
constexpr uint32_t kPassedOnce = kNone - 1;
bool isChain(uint32_t chain) { return chain < kPassedOnce; }

// Besides the values it passes, each edge that leaves a construct through its merge block makes
// the constant of its selector, an operation, which costs the budget twice what a value does.
constexpr uint64_t kMadePerLeavingEdge = 2;

// A small function's tables fit inside the structurizer, so that a module of small functions
// allocates none for them: room for this many constructs and blocks.
constexpr unsigned kInlineConstructs = 4, kInlineBlocks = 16;

// One construct: the numbers of its blocks as recorded, kept current while others are
// rewritten.
struct Construct {
  uint32_t header;
  uint32_t merge;
  // kNone for a selection.
  uint32_t continueTarget;
  Location loc;
  uint32_t controlWord;
  bool isLoop;
  bool started = false;
  bool done = false;
  // Its merge or continue block was replaced since it was recorded, so edges that gathering
  // counted may have gone to the block replaced.
  bool retargeted = false;
  // The next entry after its own in the lists of the constructs that name its merge block and
  // its continue block (see `BlockState::namedBy`), by role.
  uint32_t nextNamed[2] = {kNone, kNone};
};

// The roles in which a construct names a block; an entry of `BlockState::namedBy` is
// 2 * construct + role.
constexpr uint32_t kNamesMerge = 0, kNamesContinue = 1;
// Each construct comes of a merge instruction of three words or more, so an entry stays below
// kNone however large the module.
static_assert(2 * (limits::kMaxModuleWords / 3) + kNamesContinue < kNone);

// What the structurizer knows of a block.
struct BlockState {
  // The construct that gathered it, kept when that one is done.
  uint32_t claim = kNone;
  // The construct it heads (`started` tells those begun).
  uint32_t pending = kNone;
  // How many constructs still gathering name it as their merge or continue block: a branch
  // there from a construct nested in them is a break or a continue. At most two for each
  // construct on the stack of those gathering, which the nesting limit bounds.
  uint16_t targets = 0;
  // For a block that holds region operations: how deep they nest, within the nesting limit.
  uint16_t depth = 0;
  // The first of its values that may be used in another block (a chain through `candidates`).
  uint32_t candidates = kNone;
  // The constructs that name it as their merge or continue block: the first entry of a list
  // through `Construct::nextNamed`, which allocates nothing.
  uint32_t namedBy = kNone;
  // For the header of a construct done: the block that took the edges entering it.
  uint32_t movedTo = kNone;
};

// The counts take half a word each: the table holds an entry per block, read for every edge
// that gathering follows, and 24 bytes to an entry rather than 28 keep more of it in the cache.
static_assert(2 * limits::kMaxConstructNestingDepth <= UINT16_MAX);

// A construct whose blocks are being gathered, breadth first from the header.
struct Frame {
  // Constructed, not value-initialized: that would first zero the inline storage of the lists.
  // Starts with the header: into lists just made it goes with no test for room to grow.
  Frame(uint32_t construct, Block *header, uint32_t headerNumber) : construct(construct) {
    blocks.push_back(header);
    numbers.push_back(headerNumber);
  }

  uint32_t construct;
  // The construct's blocks, and their numbers.
  zarn::SmallVector<Block *, 8> blocks;
  zarn::SmallVector<uint32_t, 8> numbers;
  // The block whose successors are read next, and the successor.
  uint32_t next = 0;
  unsigned successor = 0;
  // Where breaks and continues go: merge and continue blocks of enclosing constructs that
  // blocks of this one branch to, once per edge, by number.
  zarn::SmallVector<uint32_t, 2> exitTargets;
  // The edges gathering followed into the construct's blocks, those of them into its header,
  // and those into its merge block. A block with no more uses than that is entered from
  // nowhere else, so most checks need not ask where each use lies.
  uint32_t innerEdges = 0, headerEdges = 0, mergeEdges = 0;
};

// The immediate dominator of each node of a graph from node 0, by the edges into each node
// (those into node `n` from `first[n]` to `first[n + 1]`): kNone for node 0 and the nodes that
// it does not reach. Lengauer and Tarjan's algorithm with path compression, without recursion.
zarn::SmallVector<uint32_t, 0> immediateDominators(zarn::ArrayRef<uint32_t> first,
                                                   zarn::ArrayRef<uint32_t> from) {
  auto count = static_cast<uint32_t>(first.size() - 1);
  // The edges out of each node, for a depth-first walk from node 0.
  zarn::SmallVector<uint32_t, 0> firstOut(count + 1, 0), to(from.size());
  for (uint32_t source : from) ++firstOut[source + 1];
  for (uint32_t n = 0; n < count; ++n) firstOut[n + 1] += firstOut[n];
  zarn::SmallVector<uint32_t, 0> next(firstOut.begin(), firstOut.end() - 1);
  for (uint32_t n = 0; n < count; ++n)
    for (uint32_t e = first[n]; e < first[n + 1]; ++e) to[next[from[e]]++] = n;
  // The walk numbers the nodes in the order reached; `next` is each node's next edge out.
  for (uint32_t n = 0; n < count; ++n) next[n] = firstOut[n];
  zarn::SmallVector<uint32_t, 0> number(count, kNone), vertex, parent(count, kNone), stack;
  number[0] = 0;
  vertex.push_back(0);
  stack.push_back(0);
  while (!stack.empty()) {
    uint32_t node = stack.back();
    if (next[node] == firstOut[node + 1]) {
      stack.pop_back();
      continue;
    }
    uint32_t successor = to[next[node]++];
    if (number[successor] != kNone) continue;
    number[successor] = static_cast<uint32_t>(vertex.size());
    vertex.push_back(successor);
    parent[successor] = node;
    stack.push_back(successor);
  }
  // Semidominators in reverse order of the walk, each node's immediate dominator settled once
  // its semidominator's bucket is emptied.
  zarn::SmallVector<uint32_t, 0> semi(number.begin(), number.end()), label(count),
      ancestor(count, kNone), idom(count, kNone), bucket(count, kNone), nextInBucket(count, kNone),
      path;
  for (uint32_t n = 0; n < count; ++n) label[n] = n;
  auto eval = [&](uint32_t node) {
    if (ancestor[node] == kNone) return node;
    path.clear();
    for (uint32_t at = node; ancestor[ancestor[at]] != kNone; at = ancestor[at]) path.push_back(at);
    for (size_t k = path.size(); k-- > 0;) {
      uint32_t at = path[k], up = ancestor[at];
      if (semi[label[up]] < semi[label[at]]) label[at] = label[up];
      ancestor[at] = ancestor[up];
    }
    return label[node];
  };
  for (auto i = static_cast<uint32_t>(vertex.size()); i-- > 1;) {
    uint32_t node = vertex[i];
    for (uint32_t e = first[node]; e < first[node + 1]; ++e)
      if (number[from[e]] != kNone) semi[node] = std::min(semi[node], semi[eval(from[e])]);
    uint32_t &head = bucket[vertex[semi[node]]];
    nextInBucket[node] = head;
    head = node;
    uint32_t up = parent[node];
    ancestor[node] = up;
    for (uint32_t waiting = bucket[up]; waiting != kNone; waiting = nextInBucket[waiting]) {
      uint32_t low = eval(waiting);
      idom[waiting] = semi[low] < semi[waiting] ? low : up;
    }
    bucket[up] = kNone;
  }
  for (uint32_t i = 1; i < vertex.size(); ++i) {
    uint32_t node = vertex[i];
    if (idom[node] != vertex[semi[node]]) idom[node] = idom[idom[node]];
  }
  return idom;
}

// Numbers a tree given by each node's parent (kNone for the root, node 0, and for nodes
// outside the tree) in preorder, with the number after each node's subtree.
void numberDominatorTree(zarn::ArrayRef<uint32_t> parent, zarn::SmallVector<uint32_t, 0> &preorder,
                         zarn::SmallVector<uint32_t, 0> &subtreeEnd) {
  auto count = static_cast<uint32_t>(parent.size());
  zarn::SmallVector<uint32_t, 0> firstChild(count + 1, 0), children(count);
  for (uint32_t up : parent)
    if (up != kNone) ++firstChild[up + 1];
  for (uint32_t n = 0; n < count; ++n) firstChild[n + 1] += firstChild[n];
  zarn::SmallVector<uint32_t, 0> next(firstChild.begin(), firstChild.end() - 1);
  for (uint32_t n = 0; n < count; ++n)
    if (parent[n] != kNone) children[next[parent[n]]++] = n;
  for (uint32_t n = 0; n < count; ++n) next[n] = firstChild[n];
  preorder.assign(count, kNone);
  subtreeEnd.assign(count, kNone);
  uint32_t numbered = 0;
  zarn::SmallVector<uint32_t, 0> stack{0};
  preorder[0] = numbered++;
  while (!stack.empty()) {
    uint32_t node = stack.back();
    if (next[node] == firstChild[node + 1]) {
      subtreeEnd[node] = numbered;
      stack.pop_back();
      continue;
    }
    uint32_t child = children[next[node]++];
    preorder[child] = numbered++;
    stack.push_back(child);
  }
}

// Counts `count` operations and values made on behalf of `instruction` against the run's budget
// `derived` (of a binary of `words` words), or refuses them through `refuse`. The count is taken
// inline: a call through a std::function for every region costs more than the count itself.
struct Charge {
  RunBound &derived;
  size_t words;
  std::function<zarn::LogicalResult(zarn::StringRef instruction)> refuse;

  zarn::LogicalResult operator()(uint64_t count, zarn::StringRef instruction) {
    if (derived.spend(count, words)) return zarn::success();
    return refuse(instruction);
  }
};

// Made once per run and used for every function body in turn: its tables keep their memory from
// one body to the next, so that a module of many small functions builds none of them again for
// each.
class ControlFlowStructurizer {
 public:
  // The names are those of spirv.Constant, spirv.Undef and a constant's "value", which breaks
  // and continues need for the values they pass. What passing values on makes is asked of
  // `charge` first. `forms` gives the names and attributes of what it makes.
  ControlFlowStructurizer(VeskContext *context, StructuredForms &forms, Location unknownLoc,
                          OperationName constantName, OperationName undefName, StringAttr valueName,
                          Charge charge)
      : forms(forms),
        unknownLoc(unknownLoc),
        builder(context),
        constantName(constantName),
        undefName(undefName),
        unreachableName(context->getOperationName<UnreachableOp>()),
        mergeName(context->getOperationName<MergeOp>()),
        branchName(context->getOperationName<BranchOp>()),
        valueName(valueName),
        charge(std::move(charge)) {}

  // Rewrites the constructs of `worklist` in `body`, whose blocks and edges `graph` holds.
  // `crossBlockValues` are the values used in a block other than their own as decoded, and
  // `innerBranchBlocks` the blocks where more operations follow a branch. `everyBlockReached`
  // says that decoding found every block reached from the entry.
  zarn::LogicalResult run(Region &body, BlockGraph &graph,
                          zarn::ArrayRef<std::pair<Block *, BlockMergeInfo>> worklist,
                          zarn::ArrayRef<CrossBlockValue> crossBlockValues,
                          zarn::ArrayRef<Block *> innerBranchBlocks, bool everyBlockReached);

 private:
  // Forgets the last body, then records the constructs of this one.
  void begin(Region &body, BlockGraph &graph,
             zarn::ArrayRef<std::pair<Block *, BlockMergeInfo>> worklist,
             zarn::ArrayRef<CrossBlockValue> crossBlockValues,
             zarn::ArrayRef<Block *> innerBranchBlocks);

  // Buys 10 to 44% structurizing nested constructs at 8x, by machine: each construct asks for the
  // memory of one a few places ahead. Relies on the operation pool laying what is decoded after a
  // merge instruction, a split header's new block with it, around the merge block.
  static constexpr uint32_t kPrefetchAhead = 6;
  static constexpr size_t kPrefetchBytesBeforeMerge = 1024, kPrefetchBytesAfterMerge = 4096;
  static constexpr size_t kPrefetchBytesOfHeader = 256;
  void prefetch(const Construct &construct) {
    auto merge = reinterpret_cast<uintptr_t>(blockOf(construct.merge));
    auto header = reinterpret_cast<uintptr_t>(blockOf(construct.header));
    auto ask = [](uintptr_t address) { prefetchLine(reinterpret_cast<const void *>(address)); };
    uintptr_t begin = merge - kPrefetchBytesBeforeMerge, end = merge + kPrefetchBytesAfterMerge;
    // Constructs in sequence have their merge blocks close together, so most of the span was
    // asked for by the construct before: only the rest is asked for now.
    if (begin >= askedBegin && begin < askedEnd) begin = askedEnd;
    for (uintptr_t address = begin; address < end; address += kCacheLine) ask(address);
    askedBegin = merge - kPrefetchBytesBeforeMerge;
    askedEnd = end;
    for (size_t offset = 0; offset < kPrefetchBytesOfHeader; offset += kCacheLine)
      ask(header + offset);
  }
  // The span around a merge block that `prefetch` asked for last.
  uintptr_t askedBegin = 0, askedEnd = 0;

  // Buys 3% structurizing switches at 8x. What `plan` reads of a block gathered, which left the
  // cache long ago: its branch, which holds the uses of its successors, and its values that may
  // leave the construct. Asked for now, they arrive while the rest of the construct is gathered.
  void prefetchForPlan(Block *block, uint32_t firstCandidate) const {
    prefetchLastOperation(block);
    for (uint32_t c = firstCandidate; c != kNone; c = candidates[c].next)
      prefetchLine(candidates[c].value.getImpl());
  }

  zarn::LogicalResult push(uint32_t index);
  // Gathers until the frame is complete or reaches the header of a construct still to do, which
  // `nested` then names.
  zarn::LogicalResult gather(Frame &frame, std::optional<uint32_t> &nested);
  // A loop's continue block belongs to it even when nothing reaches it, so that its back edge
  // stays inside; gathers on from there.
  zarn::LogicalResult gatherContinue(Frame &frame, std::optional<uint32_t> &nested);
  zarn::LogicalResult structurize(const Frame &frame);

  // How one construct is rewritten, and what the rewrite made.
  struct Rewrite {
    uint32_t depth = 0;
    bool headerIsEntry = false;
    // The merge block is entered only by the edges that gathering counted.
    bool mergeEdgesGathered = false;
    // The merge block is also entered from outside: the region goes into a block before it.
    bool mergeEnteredOutside = false;
    // The merge block becomes the region's merge block, its phis with it.
    bool mergeMovesIn = false;
    // Breaks and continues leave through the region's merge block, which passes on a selector
    // (0 for the merge block, k for the k-th exit target) and each exit target's phi values.
    bool hasExits = false;
    unsigned selectorResult = 0;
    // A selection's merge arguments, passed out first.
    unsigned numMergeArgs = 0;
    // The block that holds the region operation from now on, and its number.
    Block *landing = nullptr;
    uint32_t landingNumber = kNone;
    Operation *op = nullptr;
    Block *loopEntry = nullptr;
    // The region's first block of the construct, and its merge block.
    Block *header = nullptr;
    Block *merge = nullptr;
  };
  // The checks, then what leaves the construct.
  zarn::LogicalResult plan(const Frame &frame, Rewrite &rewrite);
  void placeRegion(const Frame &frame, Rewrite &rewrite);
  void moveBlocks(const Frame &frame, Rewrite &rewrite);
  void rewire(const Frame &frame, const Rewrite &rewrite);
  // Sends the construct's edges to its merge block and to its exit targets to the region's
  // merge block, with all that it passes on.
  void routeExits(const Frame &frame, const Rewrite &rewrite);
  // The dominator tree of the construct's blocks, for `isAvailable`.
  void computeDominators(const Frame &frame);
  // Whether escaping value `escape` is defined at the end of the construct's `block`-th block
  // on every path there: its block dominates that one, or nothing reaches that one.
  bool isAvailable(uint32_t escape, uint32_t block) const {
    uint32_t at = preorder[block], from = escapeBlocks[escape];
    return at == kNone ||
           (preorder[from] != kNone && preorder[from] <= at && at < subtreeEnd[from]);
  }
  // How many successors of `terminator` are the merge block or an exit target.
  unsigned leavingEdges(Operation *terminator, Block *merge) const;
  bool isDirect(uint32_t escape) const { return direct[escape / 64] >> (escape % 64) & 1; }
  Value undefinedValue(Type type, Location loc);
  // A fresh undefined value, made where `builder` stands.
  Value makeUndefined(Type type, Location loc) {
    return builder
        .insert(Operation::createLeaf(loc, undefName, type, nullptr, 0, DictionaryAttr()))
        ->getResult(0);
  }
  // The region operation's attributes: its control.
  DictionaryAttr controlAttributes(const Construct &construct);
  // Counts the construct's merge and continue blocks as exit targets for the constructs nested
  // in it while it is gathering, and stops counting them when it is done.
  void countTargets(const Construct &construct, bool gathering);
  // Keeps the records of the constructs still to come current.
  void finish(const Frame &frame, const Rewrite &rewrite);

  zarn::LogicalResult checkEnds(const Construct &construct);
  zarn::LogicalResult checkEdges(const Frame &frame);
  // Whether the edges that gathering counted are all the construct's edges: every branch ends
  // its block (a construct with one that does not is refused), and its merge block stayed.
  bool edgesCounted(const Frame &frame) const {
    return innerBranchBlocks.empty() && !constructs[frame.construct].retargeted;
  }
  // From `plan` on, whether `block` is one of the construct's: one gathered, or the block that
  // took the operations of a header that is the entry block.
  bool isMember(Block *block);
  // The same for a construct of many blocks, which are put in `memberSet` at the first question.
  // A call of its own: the set's code then costs nothing to the few blocks that are scanned.
  [[gnu::noinline]] bool isInMemberSet(Block *block);
  // Whether the construct's blocks but its header have no more uses than the edges gathered
  // into them, and a selection's header none of those: then each use is as it must be.
  bool enteredAsGathered(const Frame &frame) const;
  static size_t countUses(Block *block) {
    return static_cast<size_t>(std::distance(block->getUses().begin(), block->getUses().end()));
  }
  // Whether `block` has `count` uses, read no further than one past them: a merge block that
  // many constructs share has as many uses, and each of them asks.
  static bool hasUses(Block *block, size_t count) {
    size_t seen = 0;
    for (auto it = block->getUses().begin(), end = block->getUses().end(); it != end; ++it)
      if (++seen > count) return false;
    return seen == count;
  }
  // Sends the edges from the construct's blocks to its merge block `merge` to the region's merge
  // block. Unless they are all its uses, they are found as the successors of the branches that
  // end its blocks (a construct where more follows a branch is refused before), so that the
  // merge block's other uses are not read.
  void retargetMergeEdges(const Frame &frame, const Rewrite &rewrite, Block *merge);
  // The construct's `i`-th block once moved into the region: the entry block's operations, its
  // branch among them, went to the region's header.
  static Block *rewrittenBlock(const Frame &frame, const Rewrite &rewrite, size_t i) {
    return i == 0 && rewrite.headerIsEntry ? rewrite.header : frame.blocks[i];
  }
  // Records the values of the construct used outside it, and those uses.
  zarn::LogicalResult collectEscapes(const Frame &frame);
  // The values of `block` that may be used in another, each once, in the block's order: results
  // by their operation's place, then arguments.
  void candidatesOf(Block *block, uint32_t first);
  void addCandidates(zarn::ArrayRef<CrossBlockValue> crossBlockValues);
  // `chain` is kNone for a value as decoded, kPassedOnce or the chain carried on for a value
  // passed out of a construct.
  void addCandidate(uint32_t block, Value value, uint32_t chain = kNone) {
    uint32_t &first = states[block].candidates;
    candidates.push_back({value, first, chain});
    first = static_cast<uint32_t>(candidates.size() - 1);
  }
  // Records the uses of `value` outside the construct as uses of result `result`.
  void collectOutsideUses(Value value, Block *definingBlock, unsigned result);
  // For the results of a region in the construct's `block`, from `blockCandidates[first]` on:
  // whether they leave this construct too. Returns where the next definition's candidates start.
  size_t collectPassedOn(Block *block, size_t first);
  // What passing values on will make: a result and a spirv.Merge operand each, the arguments of
  // a merge block made afresh and, with exits, what the edges there pass.
  uint64_t passedOn(const Rewrite &rewrite, uint64_t passedAlongEdges) const;

  // Uses waiting for the construct that takes them in (see the top of the file), kept in lists
  // of one chain's uses in one block; `Waiting` holds a block's lists by chain.
  struct UseList {
    uint32_t first, last;
  };
  using Waiting = zarn::DenseMap<uint32_t, UseList>;
  uint32_t startChain() {
    chains.push_back({Value(), 0});
    return static_cast<uint32_t>(chains.size() - 1);
  }
  void wait(uint32_t chain, OpOperand *use, Block *home);
  // Files the uses waiting in `from` with those of `into`, leaving `from` empty.
  void absorb(Waiting &into, Waiting &from);
  // Moves the uses waiting in `block` to `into`.
  void takeWaiting(Block *block, Waiting &into);
  // Gives the uses of `chain` that the construct's blocks brought the value they lie inside of.
  void takeIn(uint32_t chain);
  // Before the branch `terminator` is rebuilt, with `edgeSources` naming the operand each value
  // passed comes from: notes the waiting uses it holds; `rehome` points them at `rebuilt`.
  void noteWaitingIn(Operation *terminator);
  void rehome(Operation *rebuilt);
  // At the end: every use still waiting takes the last value of its chain.
  void settleWaiting();
  // The depth of regions the construct's region will start, refused past the limit. On the way
  // it notes in `blocksWithCandidates` which of the construct's blocks have values that may
  // leave, so that `collectEscapes` need not go over the others (a wide switch's cases, say).
  zarn::FailureOr<uint32_t> regionDepth(const Frame &frame);
  // Moves the records that name `from` (but `index`) as merge or continue block to `to`. Most
  // blocks are named by none, which costs no call.
  void repoint(uint32_t from, uint32_t to, uint32_t index) {
    if (states[from].namedBy != kNone) repointNamed(from, to, index);
  }
  void repointNamed(uint32_t from, uint32_t to, uint32_t index);
  // Notes that construct `index` names `target` in `role` (kNamesMerge or kNamesContinue).
  void nameIn(uint32_t target, uint32_t index, uint32_t role) {
    uint32_t &first = states[target].namedBy;
    constructs[index].nextNamed[role] = first;
    first = 2 * index + role;
  }

  Block *blockOf(uint32_t number) const { return graph->block(number); }
  // Numbers a block made here.
  uint32_t addBlock(Block *block) {
    states.emplace_back();
    return graph->add(block);
  }
  // The block that the edges recorded to block `number` now enter: those to the header of a
  // construct done enter the block that holds its region, which may since have been the header
  // of a construct done in turn.
  uint32_t resolve(uint32_t number) {
    uint32_t to = number;
    while (states[to].movedTo != kNone) to = states[to].movedTo;
    // The chain is walked once: each block on it points at the end from now on.
    while (number != to) number = std::exchange(states[number].movedTo, to);
    return to;
  }
  // Whether a construct still gathering holds the block (but `index`).
  bool isClaimedByOther(const BlockState &state, uint32_t index) const {
    return state.claim != kNone && state.claim != index && !constructs[state.claim].done;
  }
  // The construct not begun yet that the block of `state` heads.
  std::optional<uint32_t> pendingAt(uint32_t block, const BlockState &state) const {
    if (state.pending == kNone) return std::nullopt;
    const Construct &construct = constructs[state.pending];
    if (construct.started || construct.header != block) return std::nullopt;
    return state.pending;
  }
  // The block of the function body that holds `block`, itself when it is one. Most blocks inside
  // regions lie one level down: those are answered inline, where the walk below would only cost.
  Block *topLevel(Block *block) {
    if (Operation *holder = block->getParentOp())
      if (Block *up = holder->getBlock(); up && up->getParent() == body) return up;
    return topLevelFarUp(block);
  }
  Block *topLevelFarUp(Block *block);
  // Whether a use in `block` of a value of `definingBlock` lies inside the construct.
  bool isInside(Block *block, Block *definingBlock) {
    if (block == definingBlock) return true;
    // Most uses lie in blocks of the function body, which need no walk up.
    return isMember(block->getParent() == body ? block : topLevel(block));
  }
  bool hasPredecessorOutside(Block *block) {
    for (BlockOperand &use : block->getUses())
      if (!isInside(use.getOwner()->getBlock(), nullptr)) return true;
    return false;
  }
  zarn::LogicalResult refuseOutsideUse() { return emitError(body->getLoc(), kBlockUsedOutside); }
  bool isUnreachable(Block *block) const {
    return !unreachable.empty() && unreachable.count(block) != 0;
  }
  // Notes in `unreachable` the blocks that no path from the entry reaches.
  void findUnreachable();
  // A value of an unreachable block used in another takes an undefined value there: the
  // structurizer may place that block where the value's own does not dominate it. Only the
  // values of `crossBlockValues` can be.
  zarn::LogicalResult undefineDeadValues(zarn::ArrayRef<CrossBlockValue> crossBlockValues);
  void noteDeadEntry(Operation *branch) {
    if (std::find(deadEntries.begin(), deadEntries.end(), branch) == deadEntries.end())
      deadEntries.push_back(branch);
  }
  // Ends the blocks of `deadEntries` in spirv.Unreachable in place of their branches.
  void cutDeadEntries();
  // Gives each of `uses` a fresh undefined value, made before its operation.
  void undefine(zarn::ArrayRef<OpOperand *> uses);
  zarn::LogicalResult refuseDepth(Location loc) {
    return emitError(loc,
                     "failed control flow structurization: selection and loop constructs nest "
                     "deeper than ")
           << limits::kMaxConstructNestingDepth;
  }

  // Of the body being rewritten.
  Region *body = nullptr;
  BlockGraph *graph = nullptr;
  StructuredForms &forms;
  zarn::DenseSet<Block *> innerBranchBlocks;
  // The values that may leave a construct, chained per block from `BlockState::candidates`;
  // a value that has moved to another block since is passed over.
  struct Candidate {
    Value value;
    uint32_t next;
    uint32_t chain;
  };
  zarn::SmallVector<Candidate, kInlineBlocks> candidates;
  struct BlockCandidate {
    Value value;
    uint32_t chain;
  };
  zarn::SmallVector<BlockCandidate, 8> blockCandidates;
  // Of the construct being rewritten: the blocks, by place in its frame, that have candidates.
  zarn::SmallVector<uint32_t, 8> blocksWithCandidates;
  Location unknownLoc;
  OpBuilder builder;
  OperationName constantName, undefName, unreachableName, mergeName, branchName;
  StringAttr valueName;
  zarn::SmallVector<Construct, kInlineConstructs> constructs;
  // What is known of each block, by number.
  zarn::SmallVector<BlockState, kInlineBlocks> states;
  zarn::SmallVector<Frame, 4> frames;
  // For some blocks inside regions: a block that held them when last asked (a union-find forest
  // whose roots are the blocks of the function body), and the blocks visited on the way.
  zarn::DenseMap<Block *, Block *> enclosing;
  zarn::SmallVector<Block *, 8> path;
  // Of the construct being rewritten: its blocks, the block that took the entry block's
  // operations, and its merge block, which is never one of them. Buys 3% structurizing nested
  // constructs at 8x: a construct of a few blocks is scanned, and only a larger one is put in a
  // set, at the first question about another block (a wide switch entered as gathered asks
  // only about its merge block).
  static constexpr size_t kMembersScanned = 16;
  const Frame *memberFrame = nullptr;
  zarn::DenseSet<Block *> memberSet;
  Block *entryMember = nullptr, *memberMerge = nullptr;

  // Of the construct being rewritten: the types of its results, the values that spirv.Merge
  // passes after the merge block's own arguments (with the chain that each carries on, or
  // kNone), and the uses outside of values that leave a construct for the first time, with the
  // result that each takes.
  zarn::SmallVector<Type, 4> resultTypes;
  zarn::SmallVector<Value, 4> escapes;
  zarn::SmallVector<uint32_t, 4> escapeChains, chainOfResult;
  zarn::SmallVector<std::pair<OpOperand *, unsigned>, 8> outsideUses;
  // The blocks that no path from the entry reaches, with their numbers, found once; most bodies
  // have none. Of the construct being rewritten: the uses of its values there, and the branches
  // from there that enter it past its header.
  zarn::DenseMap<Block *, uint32_t> unreachable;
  zarn::SmallVector<OpOperand *, 2> deadUses;
  zarn::SmallVector<Operation *, 2> deadEntries;
  zarn::SmallVector<Value, 4> mergeOperands;
  // Of a loop being rewritten: the landing block's arguments, which its entry block passes on.
  zarn::SmallVector<Value, 4> entryOperands;
  // With exits: the exit targets, each once, and their indices; and the dominator tree of the
  // construct's blocks (by gathering order) from its header, as each block's preorder number and
  // the end of its subtree (kNone for a block that the header does not reach), with the block of
  // each escaping value. An edge to the region's merge block passes the values available at its
  // end and undefined values for the others.
  zarn::SmallVector<Block *, 2> exits;
  // The exit targets that have phis, by index, with the first of their results: each edge to
  // the region's merge block passes values for those alone, and a nest of constructs that each
  // break out of all those around it has as many targets as levels on every edge.
  zarn::SmallVector<std::pair<uint32_t, uint32_t>, 2> exitArguments;
  zarn::DenseMap<Block *, uint32_t> exitIndex;
  // The successors of the block that then holds the region: the merge block, then the exits.
  zarn::SmallVector<uint32_t, 3> landingSuccessors;
  zarn::SmallVector<uint32_t, 0> preorder, subtreeEnd, escapeBlocks;
  // The escaping values that all edges to the region's merge block have, as bits, and the
  // others by index.
  zarn::SmallVector<uint64_t, 0> direct;
  zarn::SmallVector<uint32_t, 4> argumentEscapes;
  // The values and undefined values passed along the edges of one rebuilt terminator, and for
  // each the number of the operand of the old one that passed it, or kNone.
  zarn::SmallVector<Value, 8> edgeValues;
  zarn::SmallVector<uint32_t, 8> edgeSources;
  // By type: an edge may pass undefined values of as many types as the exit targets have phis.
  zarn::DenseMap<Type, Value> undefined;

  // A value passed out of constructs: the last result it became, and how many of its uses wait.
  struct Chain {
    Value current;
    uint32_t waiting;
  };
  zarn::SmallVector<Chain, 0> chains;
  struct WaitingUse {
    OpOperand *use;
    uint32_t next;
  };
  zarn::SmallVector<WaitingUse, 0> waitingUses;
  // By the block of the function body that holds them, then by chain. A branch rebuilt takes
  // the uses that wait in it on, so those are also known by use.
  zarn::DenseMap<Block *, Waiting> waitingIn;
  zarn::DenseMap<OpOperand *, uint32_t> waitingInBranches;
  // Of the construct being rewritten: the uses that its blocks brought, and those of a branch
  // being rebuilt with the operand that each takes in the new one.
  Waiting arriving;
  zarn::SmallVector<std::pair<uint32_t, uint32_t>, 4> rehomed;
  Charge charge;
};

void ControlFlowStructurizer::addCandidates(zarn::ArrayRef<CrossBlockValue> crossBlockValues) {
  candidates.reserve(crossBlockValues.size());
  // Decoding found the number of most defining blocks; the others it knows by address: one pass
  // over the numbered blocks, asking a table as small as those values are few, finds theirs.
  // The values are filed last first, so that each block's list reads in the order decoding met
  // them, most often their order in the block, which `candidatesOf` then need not sort.
  auto definingBlock = [](const CrossBlockValue &cross) {
    return cross.definedIn == kUnknownBlockNumber ? cross.value.getParentBlock() : nullptr;
  };
  size_t unknown = 0;
  for (const CrossBlockValue &cross : crossBlockValues)
    unknown += cross.definedIn == kUnknownBlockNumber;
  if (unknown <= kInlineBlocks) {
    // A few are looked for in a list that allocates nothing (see kInlineBlocks).
    zarn::SmallVector<std::pair<Block *, uint32_t>, kInlineBlocks> defining;
    auto entry = [&](Block *block) {
      return std::find_if(defining.begin(), defining.end(),
                          [&](const auto &known) { return known.first == block; });
    };
    for (const CrossBlockValue &cross : crossBlockValues)
      if (Block *block = definingBlock(cross); block && entry(block) == defining.end())
        defining.push_back({block, kNone});
    size_t found = 0;
    for (uint32_t n = 0; n < graph->size() && found < defining.size(); ++n) {
      auto known = entry(graph->block(n));
      if (known == defining.end()) continue;
      known->second = n;
      ++found;
    }
    for (auto last = crossBlockValues.rbegin(); last != crossBlockValues.rend(); ++last) {
      const CrossBlockValue &cross = *last;
      Block *block = definingBlock(cross);
      uint32_t number = block ? entry(block)->second : cross.definedIn;
      if (number != kNone) addCandidate(number, cross.value);
    }
    return;
  }
  zarn::DenseMap<Block *, uint32_t> numbers;
  numbers.reserve(unknown);
  for (const CrossBlockValue &cross : crossBlockValues)
    if (Block *block = definingBlock(cross)) numbers.try_emplace(block, kNone);
  size_t found = 0;
  for (uint32_t n = 0; n < graph->size() && found < numbers.size(); ++n) {
    auto number = numbers.find(graph->block(n));
    if (number == numbers.end()) continue;
    number->second = n;
    ++found;
  }
  // Every block of the body is numbered, so each is found.
  for (auto last = crossBlockValues.rbegin(); last != crossBlockValues.rend(); ++last) {
    const CrossBlockValue &cross = *last;
    Block *block = definingBlock(cross);
    uint32_t number = block ? numbers.lookup(block) : cross.definedIn;
    if (number != kNone) addCandidate(number, cross.value);
  }
}

void ControlFlowStructurizer::findUnreachable() {
  // A walk from the entry, with a stack as deep as the blocks at most.
  auto count = static_cast<uint32_t>(graph->size());
  zarn::SmallVector<uint8_t, kInlineBlocks> reached(count, 0);
  zarn::SmallVector<uint32_t, kInlineBlocks> stack(count, 0);
  uint32_t *top = stack.data();
  reached[0] = 1;
  *top++ = 0;
  uint32_t found = 1;
  while (top != stack.data()) {
    for (uint32_t successor : graph->successors(*--top)) {
      if (reached[successor]) continue;
      reached[successor] = 1;
      ++found;
      *top++ = successor;
    }
  }
  if (found == count) return;
  for (uint32_t n = 0; n < count; ++n)
    if (!reached[n]) unreachable.try_emplace(graph->block(n), n);
}

void ControlFlowStructurizer::undefine(zarn::ArrayRef<OpOperand *> uses) {
  for (OpOperand *use : uses) {
    Operation *user = use->getOwner();
    builder.setInsertionPoint(user);
    use->set(makeUndefined(use->get().getType(), user->getLoc()));
  }
}

void ControlFlowStructurizer::cutDeadEntries() {
  for (Operation *branch : deadEntries) {
    Block *block = branch->getBlock();
    builder.setInsertionPoint(branch);
    builder.insert(Operation::createLeaf(branch->getLoc(), unreachableName, Type(), nullptr, 0,
                                         DictionaryAttr()));
    branch->erase();
    graph->setSuccessors(unreachable.lookup(block), zarn::ArrayRef<uint32_t>());
  }
}

zarn::LogicalResult ControlFlowStructurizer::undefineDeadValues(
    zarn::ArrayRef<CrossBlockValue> crossBlockValues) {
  zarn::SmallVector<OpOperand *, 4> elsewhere;
  for (const CrossBlockValue &cross : crossBlockValues) {
    Value value = cross.value;
    Block *block = value.getParentBlock();
    if (!isUnreachable(block)) continue;
    elsewhere.clear();
    for (OpOperand &use : value.getUses())
      if (use.getOwner()->getBlock() != block) elsewhere.push_back(&use);
    if (zarn::failed(charge(elsewhere.size(), "OpFunctionEnd"))) return zarn::failure();
    undefine(elsewhere);
  }
  return zarn::success();
}

void ControlFlowStructurizer::begin(Region &body, BlockGraph &graph,
                                    zarn::ArrayRef<std::pair<Block *, BlockMergeInfo>> worklist,
                                    zarn::ArrayRef<CrossBlockValue> crossBlockValues,
                                    zarn::ArrayRef<Block *> innerBranchBlocks) {
  this->body = &body;
  this->graph = &graph;
  // What outlives a construct: the rest is cleared where it is filled.
  constructs.clear();
  states.clear();
  candidates.clear();
  frames.clear();
  enclosing.clear();
  unreachable.clear();
  chains.clear();
  waitingUses.clear();
  waitingIn.clear();
  waitingInBranches.clear();
  arriving.clear();
  askedBegin = askedEnd = 0;
  this->innerBranchBlocks.clear();
  this->innerBranchBlocks.insert(innerBranchBlocks.begin(), innerBranchBlocks.end());

  constructs.reserve(worklist.size());
  // Each construct adds at most its landing block (the graph has room for it already).
  states.reserve(graph.size() + worklist.size());
  states.resize(graph.size());
  for (const auto &[header, info] : worklist) {
    auto index = static_cast<uint32_t>(constructs.size());
    bool isLoop = info.continueTarget != nullptr;
    constructs.push_back({info.headerNumber, info.mergeNumber,
                          isLoop ? info.continueNumber : kNone, info.loc, info.controlWord,
                          isLoop});
    states[info.headerNumber].pending = index;
    nameIn(info.mergeNumber, index, kNamesMerge);
    if (isLoop) nameIn(info.continueNumber, index, kNamesContinue);
  }
  addCandidates(crossBlockValues);
}

zarn::LogicalResult ControlFlowStructurizer::run(
    Region &body, BlockGraph &graph, zarn::ArrayRef<std::pair<Block *, BlockMergeInfo>> worklist,
    zarn::ArrayRef<CrossBlockValue> crossBlockValues, zarn::ArrayRef<Block *> innerBranchBlocks,
    bool everyBlockReached) {
  begin(body, graph, worklist, crossBlockValues, innerBranchBlocks);
  if (!everyBlockReached) findUnreachable();
  if (!unreachable.empty() && zarn::failed(undefineDeadValues(crossBlockValues)))
    return zarn::failure();
  for (uint32_t index = 0; index < constructs.size(); ++index) {
    if (index + kPrefetchAhead < constructs.size()) prefetch(constructs[index + kPrefetchAhead]);
    if (constructs[index].done) continue;
    if (zarn::failed(push(index))) return zarn::failure();
    while (!frames.empty()) {
      std::optional<uint32_t> nested;
      if (zarn::failed(gather(frames.back(), nested))) return zarn::failure();
      if (!nested && zarn::failed(gatherContinue(frames.back(), nested))) return zarn::failure();
      if (nested) {
        if (zarn::failed(push(*nested))) return zarn::failure();
        continue;
      }
      if (zarn::failed(structurize(frames.back()))) return zarn::failure();
      countTargets(constructs[frames.back().construct], /*gathering=*/false);
      frames.pop_back();
    }
  }
  settleWaiting();
  return zarn::success();
}

zarn::LogicalResult ControlFlowStructurizer::push(uint32_t index) {
  Construct &construct = constructs[index];
  construct.started = true;
  if (frames.size() >= limits::kMaxConstructNestingDepth) return refuseDepth(construct.loc);
  if (construct.isLoop && blockOf(construct.merge)->getNumArguments() != 0)
    return emitError(unknownLoc, kLoopMergePhi);
  Block *header = blockOf(construct.header);
  if (header->getParent() != body) return refuseOutsideUse();
  if (zarn::failed(checkEnds(construct))) return zarn::failure();
  countTargets(construct, /*gathering=*/true);
  frames.emplace_back(index, header, construct.header);
  states[construct.header].claim = index;
  return zarn::success();
}

zarn::LogicalResult ControlFlowStructurizer::gather(Frame &frame, std::optional<uint32_t> &nested) {
  const Construct &construct = constructs[frame.construct];
  for (; frame.next < frame.blocks.size(); ++frame.next, frame.successor = 0) {
    zarn::ArrayRef<uint32_t> successors = graph->successors(frame.numbers[frame.next]);
    for (; frame.successor < successors.size(); ++frame.successor) {
      uint32_t successor = resolve(successors[frame.successor]);
      if (successor == construct.merge) {
        ++frame.mergeEdges;
        continue;
      }
      BlockState &state = states[successor];
      if (state.claim == frame.construct) {
        ++frame.innerEdges;
        frame.headerEdges += successor == construct.header;
        continue;
      }
      // Only a construct nested in another can break or continue.
      if (frames.size() > 1 && successor != construct.continueTarget && state.targets != 0) {
        frame.exitTargets.push_back(successor);
        continue;
      }
      // A block that an enclosing construct reached first: two ways in.
      if (isClaimedByOther(state, frame.construct)) return refuseOutsideUse();
      if (std::optional<uint32_t> pending = pendingAt(successor, state)) {
        // Read again once rewritten: the edge then enters the block that holds it.
        nested = pending;
        return zarn::success();
      }
      Block *block = blockOf(successor);
      if (block->getParent() != body) return refuseOutsideUse();
      state.claim = frame.construct;
      ++frame.innerEdges;
      frame.blocks.push_back(block);
      frame.numbers.push_back(successor);
      prefetchForPlan(block, state.candidates);
    }
  }
  return zarn::success();
}

zarn::LogicalResult ControlFlowStructurizer::gatherContinue(Frame &frame,
                                                            std::optional<uint32_t> &nested) {
  const Construct &construct = constructs[frame.construct];
  uint32_t continueTarget = construct.continueTarget;
  if (!construct.isLoop || continueTarget == construct.merge) return zarn::success();
  BlockState &state = states[continueTarget];
  if (state.claim == frame.construct) return zarn::success();
  Block *block = blockOf(continueTarget);
  if (isClaimedByOther(state, frame.construct) || block->getParent() != body)
    return refuseOutsideUse();
  if (std::optional<uint32_t> pending = pendingAt(continueTarget, state)) {
    nested = pending;
    return zarn::success();
  }
  state.claim = frame.construct;
  frame.blocks.push_back(block);
  frame.numbers.push_back(continueTarget);
  return gather(frame, nested);
}

zarn::LogicalResult ControlFlowStructurizer::checkEnds(const Construct &construct) {
  Block *merge = blockOf(construct.merge);
  // A merge block that is the header, or that lies inside another construct, has no place
  // after this one for the region to land.
  if (construct.merge == construct.header || merge->getParent() != body) return refuseOutsideUse();
  if (merge->empty())
    return emitError(construct.loc,
                     "failed control flow structurization: the merge block of a "
                     "selection/loop construct holds no instruction");
  return zarn::success();
}

bool ControlFlowStructurizer::enteredAsGathered(const Frame &frame) const {
  if (!edgesCounted(frame)) return false;
  if (!constructs[frame.construct].isLoop && frame.headerEdges != 0) return false;
  size_t uses = 0;
  for (size_t i = 1; i < frame.blocks.size(); ++i) uses += countUses(frame.blocks[i]);
  return uses == frame.innerEdges - frame.headerEdges;
}

bool ControlFlowStructurizer::isMember(Block *block) {
  if (block == entryMember) return true;
  // Gathering stops at the merge block, where most uses outside the construct lie.
  if (block == memberMerge) return false;
  const auto &blocks = memberFrame->blocks;
  if (blocks.size() > kMembersScanned) return isInMemberSet(block);
  // A plain scan: on a few blocks the unrolled std::find costs more than it saves.
  for (Block *member : blocks)
    if (member == block) return true;
  return false;
}

bool ControlFlowStructurizer::isInMemberSet(Block *block) {
  if (memberSet.empty()) memberSet.insert(memberFrame->blocks.begin(), memberFrame->blocks.end());
  return memberSet.contains(block);
}

zarn::LogicalResult ControlFlowStructurizer::checkEdges(const Frame &frame) {
  const Construct &construct = constructs[frame.construct];
  Block *header = blockOf(construct.header);
  bool asGathered = enteredAsGathered(frame);
  deadEntries.clear();
  for (Block *block : frame.blocks) {
    for (BlockOperand &use : block->getUses()) {
      Block *from = use.getOwner()->getBlock();
      if (from->getParent() != body) return refuseOutsideUse();
      if (asGathered) continue;
      bool inside = isMember(from);
      if (block != header) {
        if (inside) continue;
        if (!isUnreachable(from)) return refuseOutsideUse();
        noteDeadEntry(use.getOwner());
      } else if (inside && !construct.isLoop) {
        // The region's first block is where it starts, never a branch target.
        return emitError(body->getLoc(),
                         "failed control flow structurization: a branch inside a selection "
                         "construct targets its header");
      }
    }
    // The others are entered from the construct alone.
    if (asGathered) break;
  }
  if (!deadEntries.empty()) cutDeadEntries();
  // Arguments first: they are on the header itself, and most headers have none, which spares
  // reading where the header lies to tell whether it is the entry.
  if (!construct.isLoop && header->getNumArguments() != 0 && !header->isEntryBlock())
    return emitError(header->getArgument(0).getLoc(),
                     "failed control flow structurization: block argument has uses outside of "
                     "the enclosing selection/loop construct");
  return zarn::success();
}

void ControlFlowStructurizer::collectOutsideUses(Value value, Block *definingBlock,
                                                 unsigned result) {
  // The uses of one block lie together in the list, so each block is asked about once or so.
  Block *asked = nullptr;
  bool inside = true;
  for (OpOperand &use : value.getUses()) {
    Block *block = use.getOwner()->getBlock();
    if (block != asked) {
      asked = block;
      inside = isInside(block, definingBlock);
    }
    if (inside) continue;
    if (isUnreachable(block))
      deadUses.push_back(&use);
    else
      outsideUses.push_back({&use, result});
  }
}

void ControlFlowStructurizer::candidatesOf(Block *block, uint32_t first) {
  blockCandidates.clear();
  for (uint32_t c = first; c != kNone; c = candidates[c].next)
    if (candidates[c].value.getParentBlock() == block)
      blockCandidates.push_back({candidates[c].value, candidates[c].chain});
  if (blockCandidates.size() < 2) return;
  auto before = [](const BlockCandidate &x, const BlockCandidate &y) {
    Value a = x.value, b = y.value;
    auto argumentA = dyn_cast<BlockArgument>(a), argumentB = dyn_cast<BlockArgument>(b);
    if (argumentA || argumentB)
      return argumentA && argumentB ? argumentA.getArgNumber() < argumentB.getArgNumber()
                                    : !argumentA;
    Operation *opA = cast<OpResult>(a).getOwner(), *opB = cast<OpResult>(b).getOwner();
    if (opA != opB) return opA->isBeforeInBlock(opB);
    return cast<OpResult>(a).getResultNumber() < cast<OpResult>(b).getResultNumber();
  };
  // A region's results are filed in order, and a region deep in others passes many on.
  if (!std::is_sorted(blockCandidates.begin(), blockCandidates.end(), before))
    std::sort(blockCandidates.begin(), blockCandidates.end(), before);
  auto same = [](const BlockCandidate &x, const BlockCandidate &y) { return x.value == y.value; };
  blockCandidates.erase(std::unique(blockCandidates.begin(), blockCandidates.end(), same),
                        blockCandidates.end());
}

zarn::LogicalResult ControlFlowStructurizer::collectEscapes(const Frame &frame) {
  if (!innerBranchBlocks.empty())
    for (Block *block : frame.blocks)
      if (innerBranchBlocks.contains(block))
        return emitError(body->getLoc(),
                         "failed control flow structurization: a branch is not the last "
                         "instruction of its block");
  for (uint32_t i : blocksWithCandidates) {
    Block *block = frame.blocks[i];
    candidatesOf(block, states[frame.numbers[i]].candidates);
    Operation *previous = nullptr;
    for (size_t k = 0; k < blockCandidates.size();) {
      if (blockCandidates[k].chain != kNone) {
        k = collectPassedOn(block, k);
        continue;
      }
      Value value = blockCandidates[k++].value;
      // A definition leaves whole, so that its values keep their order: an argument alone, an
      // operation with all its results, used outside or not.
      auto argument = dyn_cast<BlockArgument>(value);
      // The entry block's arguments are the function's parameters, visible everywhere.
      if (argument && block->isEntryBlock()) continue;
      Operation *op = argument ? nullptr : cast<OpResult>(value).getOwner();
      if (op && op == previous) continue;
      previous = op;
      ValueRange values = op ? ValueRange(op->getResults()) : ValueRange(value);
      size_t before = outsideUses.size();
      auto first = static_cast<unsigned>(resultTypes.size());
      for (unsigned i = 0; i < values.size(); ++i) collectOutsideUses(values[i], block, first + i);
      if (outsideUses.size() == before) continue;
      for (Value leaving : values) {
        escapes.push_back(leaving);
        escapeChains.push_back(kNone);
        resultTypes.push_back(leaving.getType());
      }
    }
  }
  return zarn::success();
}

size_t ControlFlowStructurizer::collectPassedOn(Block *block, size_t first) {
  Operation *region = cast<OpResult>(blockCandidates[first].value).getOwner();
  auto firstResult = static_cast<unsigned>(resultTypes.size());
  size_t before = outsideUses.size(), end = first;
  bool leaves = false;
  for (; end < blockCandidates.size() && blockCandidates[end].chain != kNone; ++end) {
    auto [value, chain] = blockCandidates[end];
    if (cast<OpResult>(value).getOwner() != region) break;
    if (!isChain(chain)) {
      collectOutsideUses(value, block, firstResult + cast<OpResult>(value).getResultNumber());
      continue;
    }
    takeIn(chain);
    leaves |= chains[chain].waiting != 0;
  }
  if (!leaves && outsideUses.size() == before) return end;
  // Its results leave whole, as any definition's do: those with uses still waiting carry their
  // chains on, and the uses outside of any other have moved to it once.
  size_t next = first;
  for (unsigned r = 0; r < region->getNumResults(); ++r) {
    Value result = region->getResult(r);
    uint32_t chain = kPassedOnce;
    if (next < end && blockCandidates[next].value == result) chain = blockCandidates[next++].chain;
    if (isChain(chain) && chains[chain].waiting == 0) chain = kPassedOnce;
    escapes.push_back(result);
    escapeChains.push_back(chain);
    resultTypes.push_back(result.getType());
  }
  return end;
}

uint64_t ControlFlowStructurizer::passedOn(const Rewrite &rewrite,
                                           uint64_t passedAlongEdges) const {
  uint64_t arguments = rewrite.mergeMovesIn ? 0 : rewrite.numMergeArgs;
  if (rewrite.hasExits) arguments = resultTypes.size() - (escapes.size() - argumentEscapes.size());
  // And an undefined value for each use in code that never runs.
  return 2 * uint64_t{resultTypes.size()} + arguments + passedAlongEdges + deadUses.size();
}

void ControlFlowStructurizer::wait(uint32_t chain, OpOperand *use, Block *home) {
  auto index = static_cast<uint32_t>(waitingUses.size());
  waitingUses.push_back({use, kNone});
  ++chains[chain].waiting;
  auto [list, added] = waitingIn[home].try_emplace(chain, UseList{index, index});
  if (!added) {
    waitingUses[list->second.last].next = index;
    list->second.last = index;
  }
  if (use->getOwner()->getNumSuccessors() != 0) waitingInBranches.insert_or_assign(use, index);
}

void ControlFlowStructurizer::absorb(Waiting &into, Waiting &from) {
  // The smaller goes into the larger, so that a list moves O(log n) times in all.
  if (from.size() > into.size()) into.swap(from);
  for (auto &[chain, list] : from) {
    auto [there, added] = into.try_emplace(chain, list);
    if (added) continue;
    waitingUses[there->second.last].next = list.first;
    there->second.last = list.last;
  }
  Waiting().swap(from);
}

void ControlFlowStructurizer::takeWaiting(Block *block, Waiting &into) {
  auto found = waitingIn.find(block);
  if (found == waitingIn.end()) return;
  absorb(into, found->second);
  waitingIn.erase(found);
}

void ControlFlowStructurizer::takeIn(uint32_t chain) {
  auto found = arriving.find(chain);
  if (found == arriving.end()) return;
  Chain &taken = chains[chain];
  for (uint32_t w = found->second.first; w != kNone; w = waitingUses[w].next) {
    OpOperand *use = waitingUses[w].use;
    if (use->getOwner()->getNumSuccessors() != 0) waitingInBranches.erase(use);
    use->set(taken.current);
    --taken.waiting;
  }
  arriving.erase(found);
}

void ControlFlowStructurizer::noteWaitingIn(Operation *terminator) {
  rehomed.clear();
  if (waitingInBranches.empty()) return;
  auto note = [&](uint32_t from, uint32_t to) {
    auto found = waitingInBranches.find(&terminator->getOpOperand(from));
    if (found == waitingInBranches.end()) return;
    rehomed.push_back({found->second, to});
    waitingInBranches.erase(found);
  };
  unsigned kept = terminator->getNumNonSuccessorOperands();
  for (uint32_t k = 0; k < kept; ++k) note(k, k);
  // Every operand of a successor is passed on once.
  for (uint32_t i = 0; i < edgeSources.size(); ++i)
    if (edgeSources[i] != kNone) note(edgeSources[i], kept + i);
}

void ControlFlowStructurizer::rehome(Operation *rebuilt) {
  for (auto [w, operand] : rehomed) {
    OpOperand *use = &rebuilt->getOpOperand(operand);
    waitingUses[w].use = use;
    waitingInBranches.insert_or_assign(use, w);
  }
}

void ControlFlowStructurizer::settleWaiting() {
  for (auto &[home, waiting] : waitingIn)
    for (auto &[chain, list] : waiting)
      for (uint32_t w = list.first; w != kNone; w = waitingUses[w].next)
        waitingUses[w].use->set(chains[chain].current);
}

zarn::FailureOr<uint32_t> ControlFlowStructurizer::regionDepth(const Frame &frame) {
  uint32_t inner = 0;
  blocksWithCandidates.clear();
  for (uint32_t i = 0; i < frame.numbers.size(); ++i) {
    const BlockState &state = states[frame.numbers[i]];
    // Only blocks that hold region operations have a depth: those operations stay first in
    // them, or move on with the operations of a merge block, whose depth goes with them.
    inner = std::max<uint32_t>(inner, state.depth);
    if (state.candidates != kNone) blocksWithCandidates.push_back(i);
  }
  if (inner >= limits::kMaxConstructNestingDepth) {
    (void)refuseDepth(constructs[frame.construct].loc);
    return zarn::failure();
  }
  return inner + 1;
}

Block *ControlFlowStructurizer::topLevelFarUp(Block *block) {
  Block *top = block;
  path.clear();
  while (top->getParent() != body) {
    path.push_back(top);
    auto up = enclosing.find(top);
    if (up != enclosing.end()) {
      top = up->second;
      continue;
    }
    Operation *holder = top->getParentOp();
    if (!holder || !holder->getBlock()) return top;
    top = holder->getBlock();
  }
  // A block once inside another stays inside it, so the answer serves as a shortcut later;
  // one step up needs none.
  if (path.size() > 1)
    for (Block *visited : path) enclosing.insert_or_assign(visited, top);
  return top;
}

void ControlFlowStructurizer::repointNamed(uint32_t from, uint32_t to, uint32_t index) {
  // The entries that move to `to`, linked in the order met.
  uint32_t moved = kNone, *tail = &moved;
  for (uint32_t entry = std::exchange(states[from].namedBy, kNone), next; entry != kNone;
       entry = next) {
    uint32_t user = entry / 2, role = entry % 2;
    Construct &construct = constructs[user];
    next = construct.nextNamed[role];
    if (user == index) continue;
    // An entry is there for each field that names `from`: the list moves with the field.
    (role == kNamesMerge ? construct.merge : construct.continueTarget) = to;
    construct.retargeted = true;
    if (construct.started && !construct.done) {
      --states[from].targets;
      ++states[to].targets;
    }
    *tail = entry;
    tail = &construct.nextNamed[role];
  }
  *tail = states[to].namedBy;
  states[to].namedBy = moved;
}

void ControlFlowStructurizer::countTargets(const Construct &construct, bool gathering) {
  auto count = [&](uint32_t target) {
    uint16_t &n = states[target].targets;
    n = static_cast<uint16_t>(gathering ? n + 1 : n - 1);
  };
  count(construct.merge);
  if (construct.isLoop) count(construct.continueTarget);
}

zarn::LogicalResult ControlFlowStructurizer::structurize(const Frame &frame) {
  Rewrite rewrite;
  if (zarn::failed(plan(frame, rewrite))) return zarn::failure();
  if (!deadUses.empty()) undefine(deadUses);
  placeRegion(frame, rewrite);
  moveBlocks(frame, rewrite);
  rewire(frame, rewrite);
  finish(frame, rewrite);
  return zarn::success();
}

zarn::LogicalResult ControlFlowStructurizer::plan(const Frame &frame, Rewrite &rewrite) {
  uint32_t index = frame.construct;
  const Construct &construct = constructs[index];
  Block *merge = blockOf(construct.merge);
  memberFrame = &frame;
  entryMember = nullptr;
  memberMerge = merge;
  if (!memberSet.empty()) memberSet.clear();
  if (zarn::failed(checkEnds(construct))) return zarn::failure();
  if (construct.isLoop && merge->getNumArguments() != 0)
    return emitError(unknownLoc, kLoopMergePhi);
  if (zarn::failed(checkEdges(frame))) return zarn::failure();
  zarn::FailureOr<uint32_t> depth = regionDepth(frame);
  if (zarn::failed(depth)) return zarn::failure();
  rewrite.depth = *depth;
  rewrite.headerIsEntry = frame.blocks[0]->isEntryBlock();
  rewrite.mergeEdgesGathered = edgesCounted(frame) && hasUses(merge, frame.mergeEdges);
  rewrite.mergeEnteredOutside = !rewrite.mergeEdgesGathered && hasPredecessorOutside(merge);
  rewrite.numMergeArgs = construct.isLoop ? 0 : merge->getNumArguments();
  rewrite.hasExits = !frame.exitTargets.empty();
  rewrite.mergeMovesIn =
      rewrite.numMergeArgs != 0 && !rewrite.mergeEnteredOutside && !rewrite.hasExits;
  for (uint32_t number : frame.exitTargets) {
    Block *target = blockOf(number);
    if (isMember(target) || target->getParent() != body || target->isEntryBlock())
      return refuseOutsideUse();
  }

  // What leaves the construct: a selection's merge arguments first, then the escaping values.
  // Uses waiting in its blocks come along, to be taken in or to wait on around the region.
  resultTypes.clear();
  escapes.clear();
  escapeChains.clear();
  outsideUses.clear();
  deadUses.clear();
  // Uses wait only once values have left two constructs, which most bodies never see.
  if (!waitingIn.empty())
    for (Block *block : frame.blocks) takeWaiting(block, arriving);
  for (unsigned i = 0; i < rewrite.numMergeArgs; ++i) {
    // Arguments that stay with the merge block keep their uses.
    if (rewrite.mergeMovesIn)
      collectOutsideUses(merge->getArgument(i), nullptr, static_cast<unsigned>(resultTypes.size()));
    resultTypes.push_back(merge->getArgument(i).getType());
  }
  if (zarn::failed(collectEscapes(frame))) return zarn::failure();
  // Each literal a StringRef on its own, whose length the compiler knows: a choice between the
  // two pointers would be measured at run time.
  zarn::StringRef instruction =
      construct.isLoop ? zarn::StringRef("OpLoopMerge") : zarn::StringRef("OpSelectionMerge");
  if (!rewrite.hasExits) return charge(passedOn(rewrite, 0), instruction);

  // Results after the escaping values: the selector, then each exit target's phi values.
  exits.clear();
  exitIndex.clear();
  landingSuccessors.assign(1, construct.merge);
  for (uint32_t number : frame.exitTargets) {
    Block *target = blockOf(number);
    if (!exitIndex.try_emplace(target, static_cast<uint32_t>(exits.size())).second) continue;
    exits.push_back(target);
    landingSuccessors.push_back(number);
  }
  rewrite.selectorResult = static_cast<unsigned>(resultTypes.size());
  resultTypes.push_back(builder.getI32Type());
  exitArguments.clear();
  for (uint32_t x = 0; x < exits.size(); ++x) {
    if (exits[x]->getNumArguments() != 0)
      exitArguments.push_back({x, static_cast<uint32_t>(resultTypes.size())});
    for (BlockArgument argument : exits[x]->getArguments())
      resultTypes.push_back(argument.getType());
  }
  computeDominators(frame);

  // The escaping values that every edge to the region's merge block has go to spirv.Merge
  // directly; the others come in as arguments, and each edge passes all of them. A value that
  // all edges have dominates every block they leave from that the header reaches: those lie
  // between the first and the last such block in preorder.
  uint64_t edges = 0;
  uint32_t first = kNone, last = 0;
  for (uint32_t i = 0; i < frame.blocks.size(); ++i) {
    Block *block = frame.blocks[i];
    unsigned leaving = block->empty() ? 0 : leavingEdges(&block->back(), merge);
    if (leaving == 0) continue;
    edges += leaving;
    if (preorder.empty() || preorder[i] == kNone) continue;
    first = std::min(first, preorder[i]);
    last = std::max(last, preorder[i]);
  }
  direct.assign((escapes.size() + 63) / 64, 0);
  argumentEscapes.clear();
  for (uint32_t e = 0; e < escapes.size(); ++e) {
    uint32_t from = escapeBlocks[e];
    bool all = first == kNone ||
               (preorder[from] != kNone && preorder[from] <= first && last < subtreeEnd[from]);
    if (all)
      direct[e / 64] |= uint64_t{1} << (e % 64);
    else
      argumentEscapes.push_back(e);
  }
  uint64_t perEdge = resultTypes.size() - (escapes.size() - argumentEscapes.size());
  return charge(passedOn(rewrite, edges * (perEdge + kMadePerLeavingEdge)), instruction);
}

unsigned ControlFlowStructurizer::leavingEdges(Operation *terminator, Block *merge) const {
  unsigned leaving = 0;
  for (Block *target : terminator->getSuccessors())
    leaving += target == merge || exitIndex.count(target);
  return leaving;
}

void ControlFlowStructurizer::computeDominators(const Frame &frame) {
  auto numBlocks = static_cast<uint32_t>(frame.blocks.size());
  preorder.clear();
  escapeBlocks.clear();
  if (escapes.empty()) return;
  zarn::DenseMap<Block *, uint32_t> position;
  position.reserve(numBlocks);
  for (uint32_t i = 0; i < numBlocks; ++i) position.try_emplace(frame.blocks[i], i);
  // A block is looked up by place; a branch from elsewhere counts as one from the header, where
  // the construct is entered.
  for (Value escape : escapes) escapeBlocks.push_back(position.lookup(escape.getParentBlock()));
  zarn::SmallVector<uint32_t, 0> firstPredecessor(numBlocks + 1, 0), predecessors;
  for (uint32_t i = 1; i < numBlocks; ++i) {
    firstPredecessor[i] = static_cast<uint32_t>(predecessors.size());
    for (BlockOperand &use : frame.blocks[i]->getUses())
      predecessors.push_back(position.lookup(use.getOwner()->getBlock()));
  }
  firstPredecessor[numBlocks] = static_cast<uint32_t>(predecessors.size());
  numberDominatorTree(immediateDominators(firstPredecessor, predecessors), preorder, subtreeEnd);
}

void ControlFlowStructurizer::placeRegion(const Frame &frame, Rewrite &rewrite) {
  const Construct &construct = constructs[frame.construct];
  Block *merge = blockOf(construct.merge);
  rewrite.landing = merge;
  rewrite.landingNumber = construct.merge;
  if (rewrite.mergeEnteredOutside || rewrite.mergeMovesIn || rewrite.hasExits) {
    rewrite.landing = Block::create(body->getContext());
    // Linked in as it is, in no region yet: `insertBefore` would first take it out of one.
    body->getBlocks().insert(Region::iterator(merge), rewrite.landing);
    uint32_t landing = rewrite.landingNumber = addBlock(rewrite.landing);
    if (rewrite.mergeMovesIn) {
      rewrite.landing->getOperations().splice(rewrite.landing->end(), merge->getOperations());
      // The values of those operations went with them, and so did the branch.
      states[landing].candidates = states[construct.merge].candidates;
      graph->moveSuccessors(construct.merge, landing);
    } else {
      // Where `rewire` branches from it.
      graph->setSuccessors(landing, rewrite.hasExits ? zarn::ArrayRef<uint32_t>(landingSuccessors)
                                                    : zarn::ArrayRef<uint32_t>(construct.merge));
    }
  }
  entryOperands.clear();
  if (construct.isLoop && !rewrite.headerIsEntry)
    for (BlockArgument argument : frame.blocks[0]->getArguments())
      entryOperands.push_back(rewrite.landing->addArgument(argument.getType(), argument.getLoc()));

  builder.setInsertionPointToStart(rewrite.landing);
  VeskContext *context = body->getContext();
  OperationName name = construct.isLoop ? context->getOperationName<LoopOp>()
                                        : context->getOperationName<SelectionOp>();
  rewrite.op = builder.insert(Operation::createRegionHolder(
      construct.loc, name, TypeRange(resultTypes), controlAttributes(construct),
      /*numRegions=*/1));
}

DictionaryAttr ControlFlowStructurizer::controlAttributes(const Construct &construct) {
  StructuredForms::Control &last = construct.isLoop ? forms.lastLoop : forms.lastSelection;
  uint32_t word = construct.controlWord;
  if (last.attributes && last.word == word) return last.attributes;
  VeskContext *context = body->getContext();
  NamedAttribute control =
      construct.isLoop
          ? NamedAttribute(forms.loopControl,
                           LoopControlAttr::get(context, static_cast<LoopControl>(word)))
          : NamedAttribute(forms.selectionControl,
                           SelectionControlAttr::get(context, static_cast<SelectionControl>(word)));
  last = {word, DictionaryAttr::get(context, control)};
  return last.attributes;
}

void ControlFlowStructurizer::moveBlocks(const Frame &frame, Rewrite &rewrite) {
  const Construct &construct = constructs[frame.construct];
  Region &region = rewrite.op->getRegion(0);
  if (construct.isLoop) {
    rewrite.loopEntry = Block::create(body->getContext());
    region.push_back(rewrite.loopEntry);
  }
  rewrite.header = frame.blocks[0];
  size_t first = 0;
  if (rewrite.headerIsEntry) {
    // The entry block stays where it is, the function's parameters with it.
    rewrite.header = Block::create(body->getContext());
    region.push_back(rewrite.header);
    rewrite.header->getOperations().splice(rewrite.header->end(), frame.blocks[0]->getOperations());
    // Its branches are the construct's.
    entryMember = rewrite.header;
    first = 1;
  }
  // The blocks go in the order gathered, which is mostly their order in the body: each run of
  // them that lies there in order moves as one.
  zarn::ArrayRef<Block *> blocks = frame.blocks;
  while (first < blocks.size()) {
    Block *last = blocks[first];
    size_t end = first + 1;
    for (; end < blocks.size() && blocks[end] == last->getNextNode(); ++end) last = blocks[end];
    region.getBlocks().splice(region.end(), body->getBlocks(), Region::iterator(blocks[first]),
                              ++Region::iterator(last));
    first = end;
  }

  Block *merge = blockOf(construct.merge);
  rewrite.merge = merge;
  if (rewrite.mergeMovesIn) {
    // Spliced as the construct's blocks are: taken out and put back, a block of the pool would
    // be counted out of its tree and into it again.
    region.getBlocks().splice(region.end(), body->getBlocks(), Region::iterator(merge),
                              ++Region::iterator(merge));
  } else {
    rewrite.merge = Block::create(body->getContext());
    region.push_back(rewrite.merge);
    for (unsigned i = 0; i < rewrite.numMergeArgs; ++i)
      rewrite.merge->addArgument(merge->getArgument(i).getType(), merge->getArgument(i).getLoc());
  }
  mergeOperands.clear();
  for (unsigned i = 0; i < rewrite.numMergeArgs; ++i)
    mergeOperands.push_back(rewrite.merge->getArgument(i));
  if (!rewrite.hasExits) {
    mergeOperands.append(escapes.begin(), escapes.end());
  } else {
    // The rest comes in as arguments from whichever edge was taken, but the escaping values
    // that all the edges have.
    for (uint32_t e = 0; e < escapes.size(); ++e)
      mergeOperands.push_back(
          isDirect(e)
              ? escapes[e]
              : rewrite.merge->addArgument(resultTypes[rewrite.numMergeArgs + e], construct.loc));
    for (size_t i = rewrite.selectorResult; i < resultTypes.size(); ++i)
      mergeOperands.push_back(rewrite.merge->addArgument(resultTypes[i], construct.loc));
  }
  // Made as a leaf, from the operands as they lie: spirv.Merge has no result, successor or
  // region.
  builder.setInsertionPointToEnd(rewrite.merge);
  builder.insert(Operation::createLeaf(construct.loc, mergeName, Type(), mergeOperands.data(),
                                       static_cast<unsigned>(mergeOperands.size()),
                                       DictionaryAttr()));
}

void ControlFlowStructurizer::retargetMergeEdges(const Frame &frame, const Rewrite &rewrite,
                                                 Block *merge) {
  // When gathering counted them all, the merge block's uses are these edges and no others.
  if (rewrite.mergeEdgesGathered) {
    for (BlockOperand &use : merge->getUses()) use.set(rewrite.merge);
    return;
  }
  for (size_t i = 0; i < frame.blocks.size(); ++i) {
    Block *block = rewrittenBlock(frame, rewrite, i);
    if (block->empty()) continue;
    for (BlockOperand &successor : block->back().getBlockOperands())
      if (successor.get() == merge) successor.set(rewrite.merge);
  }
}

void ControlFlowStructurizer::rewire(const Frame &frame, const Rewrite &rewrite) {
  const Construct &construct = constructs[frame.construct];
  Location loc = construct.loc;
  Block *merge = blockOf(construct.merge), *header = frame.blocks[0];
  // The construct's own edges to the merge block stay inside; those that entered the header
  // enter the landing block, passing a loop header's phi values along.
  if (rewrite.hasExits)
    routeExits(frame, rewrite);
  else if (!rewrite.mergeMovesIn)
    retargetMergeEdges(frame, rewrite, merge);
  // Without edges gathered into the header, every edge there comes from outside.
  bool headerEnteredOutsideOnly = edgesCounted(frame) && frame.headerEdges == 0;
  if (!rewrite.headerIsEntry)
    for (BlockOperand &use : header->getUses())
      if (headerEnteredOutsideOnly || !isMember(use.getOwner()->getBlock()))
        use.set(rewrite.landing);
  // Made from the operands as they lie, as spirv.Merge is: a block's arguments would be copied
  // into one array first.
  if (rewrite.loopEntry)
    rewrite.loopEntry->push_back(
        Operation::createBranch(loc, branchName, rewrite.header, entryOperands.data(),
                                static_cast<unsigned>(entryOperands.size())));
  ValueRange results = rewrite.op->getResults();
  if (rewrite.hasExits) {
    // Where the region was left decides where control goes on.
    builder.setInsertionPointToEnd(rewrite.landing);
    zarn::SmallVector<int32_t, 2> cases;
    zarn::SmallVector<ValueRange, 2> caseOperands;
    unsigned slot = rewrite.selectorResult + 1;
    for (Block *target : exits) {
      cases.push_back(static_cast<int32_t>(cases.size() + 1));
      caseOperands.push_back(results.slice(slot, target->getNumArguments()));
      slot += target->getNumArguments();
    }
    SwitchOp::create(builder, loc, results[rewrite.selectorResult], merge,
                     results.take_front(rewrite.numMergeArgs), cases, BlockRange(exits),
                     caseOperands);
  } else if (rewrite.mergeEnteredOutside) {
    BranchOp::createAtEnd(rewrite.landing, loc, merge, results.take_front(rewrite.numMergeArgs));
  }
  if (rewrite.headerIsEntry) {
    BranchOp::createAtEnd(header, loc, rewrite.landing);
    graph->setSuccessors(construct.header, rewrite.landingNumber);
  }
  // The results used outside may leave the constructs around this one in turn: a chain carried
  // on, or uses that move to the result now and, when their value leaves its second construct,
  // start a chain to wait on.
  // Filled one by one: most regions have a result or two, and a call to fill them costs more.
  chainOfResult.clear();
  for (size_t r = 0; r < resultTypes.size(); ++r) chainOfResult.push_back(kNone);
  for (uint32_t e = 0; e < escapes.size(); ++e)
    if (isChain(escapeChains[e])) chainOfResult[rewrite.numMergeArgs + e] = escapeChains[e];
  Block *block = nullptr, *home = nullptr;
  for (auto [use, result] : outsideUses) {
    use->set(rewrite.op->getResult(result));
    uint32_t &chain = chainOfResult[result];
    bool again = result >= rewrite.numMergeArgs &&
                 escapeChains[result - rewrite.numMergeArgs] == kPassedOnce;
    if (!again) {
      // A result used only in the block that holds the region never leaves a construct: it
      // need not be filed as one that may.
      if (use->getOwner()->getBlock() != rewrite.landing) chain = kPassedOnce;
      continue;
    }
    if (use->getOwner()->getBlock() != block) {
      block = use->getOwner()->getBlock();
      home = topLevel(block);
    }
    // A use in the block that holds the region lies inside every construct that the result may
    // leave in turn, so it keeps the result.
    if (home == rewrite.landing) continue;
    if (chain == kNone) chain = startChain();
    wait(chain, use, home);
  }
  // Filed last first, so that the block's list reads in order.
  for (auto r = static_cast<uint32_t>(chainOfResult.size()); r-- > 0;) {
    uint32_t chain = chainOfResult[r];
    if (chain == kNone) continue;
    if (isChain(chain)) chains[chain].current = rewrite.op->getResult(r);
    addCandidate(rewrite.landingNumber, rewrite.op->getResult(r), chain);
  }
}

void ControlFlowStructurizer::routeExits(const Frame &frame, const Rewrite &rewrite) {
  Block *merge = blockOf(constructs[frame.construct].merge);
  zarn::SmallVector<Block *, 4> targets;
  zarn::SmallVector<uint32_t, 4> ends;
  for (size_t i = 0; i < frame.blocks.size(); ++i) {
    Block *block = rewrittenBlock(frame, rewrite, i);
    if (block->empty()) continue;
    Operation *terminator = &block->back();
    if (leavingEdges(terminator, merge) == 0) continue;
    unsigned numSuccessors = terminator->getNumSuccessors();

    Location loc = terminator->getLoc();
    builder.setInsertionPoint(terminator);
    undefined.clear();
    edgeValues.clear();
    edgeSources.clear();
    targets.clear();
    ends.clear();
    const OpOperand *operands = terminator->getOpOperands().data();
    auto pass = [&](Value value, uint32_t source = kNone) {
      edgeValues.push_back(value);
      edgeSources.push_back(source);
    };
    for (unsigned j = 0; j < numSuccessors; ++j) {
      Block *target = terminator->getSuccessor(j);
      OperandRange passed = terminator->getSuccessorOperands(j);
      auto from = static_cast<uint32_t>(passed.getBase() - operands);
      auto exit = exitIndex.find(target);
      if (target != merge && exit == exitIndex.end()) {
        targets.push_back(target);
        for (uint32_t k = 0; k < passed.size(); ++k) pass(passed[k], from + k);
        ends.push_back(static_cast<uint32_t>(edgeValues.size()));
        continue;
      }
      // The region's merge block takes: the merge block's phi values, the escaping values
      // that not every edge has, the selector and every exit target's phi values; what this
      // edge does not pass is undefined.
      uint32_t selector = target == merge ? 0 : exit->second + 1;
      targets.push_back(rewrite.merge);
      for (uint32_t m = 0; m < rewrite.numMergeArgs; ++m) {
        if (selector == 0)
          pass(passed[m], from + m);
        else
          pass(undefinedValue(resultTypes[m], loc));
      }
      for (uint32_t e : argumentEscapes)
        pass(isAvailable(e, static_cast<uint32_t>(i))
                 ? escapes[e]
                 : undefinedValue(resultTypes[rewrite.numMergeArgs + e], loc));
      Operation *constant = Operation::createLeaf(
          loc, constantName, builder.getI32Type(), nullptr, 0,
          DictionaryAttr::get(builder.getContext(),
                              NamedAttribute(valueName, builder.getI32IntegerAttr(
                                                            static_cast<int32_t>(selector)))));
      builder.insert(constant);
      pass(constant->getResult(0));
      for (auto [x, slot] : exitArguments) {
        uint32_t numArguments = exits[x]->getNumArguments();
        for (uint32_t a = 0; a < numArguments; ++a) {
          if (x + 1 == selector)
            pass(passed[a], from + a);
          else
            pass(undefinedValue(resultTypes[slot + a], loc));
        }
      }
      ends.push_back(static_cast<uint32_t>(edgeValues.size()));
    }
    noteWaitingIn(terminator);
    Operation::replaceBranch(terminator, BlockRange(targets), edgeValues, ends);
    if (!rehomed.empty()) rehome(&block->back());
  }
}

Value ControlFlowStructurizer::undefinedValue(Type type, Location loc) {
  auto [known, added] = undefined.try_emplace(type, Value());
  if (!added) return known->second;
  known->second = makeUndefined(type, loc);
  return known->second;
}

void ControlFlowStructurizer::finish(const Frame &frame, const Rewrite &rewrite) {
  // The claims stay: a construct done has its blocks inside its region (but the entry block,
  // which nothing names), and a claim of a construct done holds nothing back.
  uint32_t index = frame.construct;
  Construct &construct = constructs[index];
  // The uses that the construct's blocks brought and did not take in wait in the block that
  // holds its region now, as do those of a merge block whose operations went there (most bodies
  // have none waiting anywhere, so the table need not be asked).
  if (rewrite.mergeMovesIn && !waitingIn.empty()) takeWaiting(blockOf(construct.merge), arriving);
  if (!arriving.empty()) absorb(waitingIn[rewrite.landing], arriving);
  uint32_t landing = rewrite.landingNumber;
  BlockState merge = states[construct.merge];
  uint32_t depth = std::max<uint32_t>(rewrite.depth, rewrite.mergeMovesIn ? merge.depth : 0);
  BlockState &landed = states[landing];
  landed.depth = static_cast<uint16_t>(std::max<uint32_t>(landed.depth, depth));
  if (rewrite.mergeMovesIn) {
    if (std::optional<uint32_t> other = pendingAt(construct.merge, merge)) {
      constructs[*other].header = landing;
      landed.pending = *other;
    }
    repoint(construct.merge, landing, index);
  }
  if (!rewrite.headerIsEntry) {
    repoint(construct.header, landing, index);
    // The edges that entered the header enter the landing block now.
    states[construct.header].movedTo = landing;
  }
  construct.done = true;
}

// A selection header is split when it holds more than its branch, has phis, or is another
// construct's merge block, so that the construct starts in a block of its own.
template <typename IsMergeTarget>
bool needsSplit(Block *header, IsMergeTarget &&isMergeTarget) {
  if (header->empty() || !header->back().getName().isTerminator()) return false;
  // Arguments first, as in gathering: most headers have none.
  bool hasPhis = header->getNumArguments() != 0 && !header->isEntryBlock();
  return hasPhis || &header->front() != &header->back() || isMergeTarget();
}

}  // namespace

// What State holds of the pass. The pass itself stays in the unnamed namespace: given external
// linkage, the compiler inlines its members differently, and structurizing gets slower.
struct Structurizer {
  ControlFlowStructurizer pass;
};

void StructurizerDeleter::operator()(Structurizer *structurizer) const { delete structurizer; }

void BlockGraph::reserve(size_t count) {
  if (count <= nodes.capacity()) return;
  zarn::SmallVector<Node, 0> larger;
  larger.reserve(count);
  larger.append(nodes.begin(), nodes.end());
  nodes.swap(larger);
}

zarn::LogicalResult Deserializer::structurizeControlFlow() {
  if (!options.structurizeControlFlowEnabled) return zarn::success();
  if (mergeInfoByHeader.empty() || !curFunction) return zarn::success();
  // The entries are this body's: the end of every function and graph empties the list.
  Region &body = curFunction->getBody();
  State &s = *state;
  StructuredForms &forms = s.structuredForms;
  if (!forms.selectionControl)
    forms = {StringAttr::get(context, SelectionOp::getAttributeNames()[0]),
             StringAttr::get(context, LoopOp::getAttributeNames()[0]),
             {},
             {}};
  // Each header left to split adds a block and each construct a landing block at most: the graph
  // grows once, to what it needs, rather than doubling (copying what it holds) on the way.
  s.blockGraph.reserve(s.blockGraph.size() + s.deferredSplits.size() + mergeInfoByHeader.size());
  (void)splitSelectionHeader();
  if (!s.structurizer) {
    Charge charge{s.derived, binary.size(),
                  [&s](zarn::StringRef instruction) { return s.refuseDerived(instruction); }};
    s.structurizer.reset(new Structurizer{{context, forms, unknownLoc, s.materializedNames.constant,
                                           s.materializedNames.undef, s.materializedNames.value,
                                           std::move(charge)}});
  }
  zarn::LogicalResult result =
      s.structurizer->pass.run(body, s.blockGraph, s.constructWorklist, s.crossBlockValues,
                               s.innerBranchBlocks, s.everyBlockEnteredFromBefore());
  // Nothing of this body may be met again as a construct of the next one.
  s.constructWorklist.clear();
  return result;
}

void Deserializer::State::splitHeader(std::pair<Block *, BlockMergeInfo> &entry, Location loc) {
  // The entry keeps its place. Buys the construct's blocks moving into its region as one run:
  // the block that now holds the branch goes before the first block the branch enters but the
  // merge block, next to the blocks that the branch made. Only its place in the region shows.
  Block *header = entry.first;
  Operation *branch = &header->back();
  Block *key = Block::create(d.context);
  // No branch targets the entry block (one that does is refused as decoded), so it stays first.
  SuccessorRange successors = branch->getSuccessors();
  auto before = std::find_if(successors.begin(), successors.end(), [&](Block *successor) {
    return successor != entry.second.mergeTarget;
  });
  if (before != successors.end())
    key->insertBefore(*before);
  else
    key->insertAfter(header);
  key->getOperations().splice(key->end(), header->getOperations(), Block::iterator(branch),
                              header->end());
  // Made as a branch that passes nothing: no operand list to gather first.
  header->push_back(
      Operation::createBranch(loc, d.context->getOperationName<BranchOp>(), key, nullptr, 0));
  uint32_t keyNumber = blockGraph.add(key);
  blockGraph.moveSuccessors(entry.second.headerNumber, keyNumber);
  blockGraph.setSuccessors(entry.second.headerNumber, keyNumber);
  entry.first = key;
  entry.second.headerNumber = keyNumber;
}

void Deserializer::State::decideHeaderSplit() {
  headerOpen = false;
  auto &entry = d.mergeInfoByHeader.back();
  if (entry.second.continueTarget) return;
  // Whatever the merge blocks, a header split now is one that the end of the body would split.
  Block *header = entry.first;
  if (curBlockBranch && curBlockBranch == &header->back() &&
      needsSplit(header, [] { return false; })) {
    splitHeader(entry, d.curFunction->getBody().getLoc());
    markId(curLabelId, kSplitHeaderId);
    return;
  }
  deferredSplits.push_back(static_cast<uint32_t>(d.mergeInfoByHeader.size() - 1));
}

// Up to this many headers left to the end of a body look for themselves among the merge blocks
// of its constructs; more fill a table of those blocks once. Buys a small body the table's
// filling, which costs more than a few looks.
constexpr size_t kHeadersLookingForMerge = 4;

zarn::LogicalResult Deserializer::splitSelectionHeader() {
  // The headers that their blocks' end left: most hold only their branch, and whether one of
  // those is the merge block of a construct depends on the whole body.
  State &s = *state;
  BlockGraph &blockGraph = s.blockGraph;
  auto &constructWorklist = s.constructWorklist;
  zarn::SmallVector<bool, kInlineBlocks> mergeTargets;
  auto isMergeTarget = [&](uint32_t block) {
    if (s.deferredSplits.size() <= kHeadersLookingForMerge)
      return std::any_of(constructWorklist.begin(), constructWorklist.end(),
                         [&](const auto &entry) { return entry.second.mergeNumber == block; });
    if (mergeTargets.empty()) {
      mergeTargets.assign(blockGraph.size(), false);
      for (auto &[header, info] : constructWorklist) mergeTargets[info.mergeNumber] = true;
    }
    return mergeTargets[block];
  };

  // The records become the worklist, and the list left empty by the last body takes their
  // place: no record is copied, and the memory of both serves the next bodies.
  constructWorklist.swap(mergeInfoByHeader);
  // Every header is a block of this body, so each new branch has the body's location.
  Location bodyLoc = curFunction->getBody().getLoc();
  for (uint32_t i : s.deferredSplits) {
    auto &entry = constructWorklist[i];
    if (needsSplit(entry.first, [&] { return isMergeTarget(entry.second.headerNumber); }))
      s.splitHeader(entry, bodyLoc);
  }
  s.deferredSplits.clear();
  return zarn::success();
}

}  // namespace vesk::spirv
