/*
 * Implements blocks: where their memory comes from, their arguments, the uses of them and their
 * place in a region. A block created with a context lies in that context's current operation pool,
 * and a prefix in front of it records the pool, so that operator delete returns the memory to its
 * source. The destructor first unlinks the block, then takes it out of the pool's records, and
 * last hands its contents to IRDestroyer. Changes to the argument list keep each argument's stored
 * index equal to its position.
 */
#include "vesk/IR/Block.h"

#include <cassert>

#include "IRDestroyer.h"

namespace vesk {

namespace {
// Before each block: the pool its memory came from, null for the heap. A grain keeps the block
// aligned as the pool aligns everything.
struct BlockPrefix {
  alignas(detail::OperationPool::kGrain) detail::OperationPool* pool;
};
}  // namespace

void* Block::operator new(size_t size) {
  auto* prefix = static_cast<BlockPrefix*>(::operator new(sizeof(BlockPrefix) + size));
  prefix->pool = nullptr;
  return prefix + 1;
}

void Block::operator delete(void* block, size_t size) {
  BlockPrefix* prefix = static_cast<BlockPrefix*>(block) - 1;
  // The size given back must match what create asked for: prefix plus block.
  if (detail::OperationPool* pool = prefix->pool)
    pool->deallocate(prefix, sizeof(BlockPrefix) + size);
  else
    ::operator delete(prefix);
}

Block* Block::create(VeskContext* context) {
  // Without a context there is no pool to use; the block goes on the heap through the operator new
  // above, which leaves the prefix's pool null.
  if (!context) return new Block();
  detail::OperationPool& pool = *detail::contextImpl(context).currentPool;
  auto* prefix = static_cast<BlockPrefix*>(pool.allocate(sizeof(BlockPrefix) + sizeof(Block)));
  prefix->pool = &pool;
  auto* block = new (prefix + 1) Block();
  block->pooled = true;
  // The pool counts the detached blocks; the destructor lowers the count only while this flag is
  // still set, so flag and count must change together.
  block->detachedFromPool = true;
  ++pool.detachedBlocks;
  return block;
}

Block::~Block() {
  if (getParent()) remove();
  if (pooled) {
    auto& pool = detail::OperationPool::of(getMemoryPool());
    if (detachedFromPool) --pool.detachedBlocks;
    // Removal without a search: the last entry moves into the freed slot and learns its new index.
    // Taking B out of [A, B, C] gives [A, C] with C at 1. If this block is the last one, the two
    // assignments change nothing.
    if (spilledIndex != kNotSpilled) {
      Block* last = pool.spilledBlocks.back();
      pool.spilledBlocks[spilledIndex] = last;
      last->spilledIndex = spilledIndex;
      pool.spilledBlocks.pop_back();
    }
  }
  if (detail::IRDestroyer::blockIsBare(this)) return;
  detail::IRDestroyer destroyer;
  destroyer.addBlockContents(this);
  destroyer.run();
}

// An operation of an unregistered name may be a terminator; nothing says otherwise.
Operation* Block::getTerminator() const {
  if (empty()) return nullptr;
  Operation& last = back();
  if (last.isRegistered() && !last.hasTrait<OpTrait::IsTerminator>()) return nullptr;
  return &last;
}

void Block::updateOrderIfNeeded() const {
  // Numbers are given on demand, from 0 in list order, so orderIndex means something only while
  // opOrderValid holds.
  if (opOrderValid) return;
  uint32_t index = 0;
  for (Operation& op : *this) op.orderIndex = index++;
  opOrderValid = true;
}

//===--------------------------------------------------------------------===//
// Arguments
//===--------------------------------------------------------------------===//

void Block::noteArgumentsGrew() {
  // More than the one argument held in the block means an array on the heap.
  if (!pooled || spilledIndex != kNotSpilled || arguments.capacity() <= 1) return;
  // Each block enters the list at most once, and spilledIndex remembers where, for the destructor.
  auto& spilled = detail::OperationPool::of(getMemoryPool()).spilledBlocks;
  spilledIndex = static_cast<uint32_t>(spilled.size());
  spilled.push_back(this);
}

BlockArgument Block::addArgument(Type type, Location loc) {
  auto* impl = detail::newBlockArgument(type, this, static_cast<uint32_t>(arguments.size()), loc);
  arguments.push_back(BlockArgument(impl));
  noteArgumentsGrew();
  return arguments.back();
}

void Block::addArguments(TypeRange types, zarn::ArrayRef<Location> locs) {
  assert(types.size() == locs.size() && "one location per argument");
  // Reserving first grows the array once for the whole batch.
  arguments.reserve(arguments.size() + types.size());
  noteArgumentsGrew();
  for (size_t i = 0; i < types.size(); ++i) addArgument(types[i], locs[i]);
}

BlockArgument Block::insertArgument(unsigned index, Type type, Location loc) {
  assert(index <= arguments.size());
  auto* impl = detail::newBlockArgument(type, this, index, loc);
  arguments.insert(arguments.begin() + index, BlockArgument(impl));
  noteArgumentsGrew();
  // Arguments behind the new one moved up: inserting at 1 among three turns the old 1 and 2 into 2
  // and 3.
  for (size_t i = index + 1; i < arguments.size(); ++i)
    arguments[i].getImpl()->index = static_cast<uint32_t>(i);
  return arguments[index];
}

void Block::eraseArgument(unsigned index) {
  std::vector<bool> erase(arguments.size());
  erase[index] = true;
  eraseArgumentsWhere(erase);
}

void Block::eraseArguments(unsigned start, unsigned count) {
  std::vector<bool> erase(arguments.size());
  for (unsigned i = start; i < start + count; ++i) erase[i] = true;
  eraseArgumentsWhere(erase);
}

// Compacts the list in one pass, so erase needs an entry per argument. Dropping b from [a, b, c]
// moves c to slot 1 and sets its index to 1. Uses are dropped before the argument is deleted, as
// they would otherwise refer to freed storage.
void Block::eraseArgumentsWhere(const std::vector<bool>& erase) {
  size_t kept = 0;
  for (size_t i = 0; i < arguments.size(); ++i) {
    BlockArgument arg = arguments[i];
    if (erase[i]) {
      arg.dropAllUses();
      detail::deleteBlockArgument(arg);
      continue;
    }
    arg.getImpl()->index = static_cast<uint32_t>(kept);
    arguments[kept++] = arg;
  }
  arguments.resize(kept);
}

//===--------------------------------------------------------------------===//
// Control flow
//===--------------------------------------------------------------------===//

SuccessorRange Block::getSuccessors() const {
  return empty() ? SuccessorRange() : back().getSuccessors();
}

// Wants exactly one use. A branch that names this block twice gives null here, while
// getUniquePredecessor still returns the branch's block.
Block* Block::getSinglePredecessor() const {
  BlockOperand* use = getFirstUse();
  if (!use || use->getNextUse()) return nullptr;
  return use->getOwner()->getBlock();
}

Block* Block::getUniquePredecessor() const {
  Block* unique = nullptr;
  for (Block* pred : getPredecessors()) {
    if (unique && pred != unique) return nullptr;
    unique = pred;
  }
  return unique;
}

void Block::replaceAllUsesWith(Block* newBlock) {
  // Without this test the loop would not end: each use would be set back onto the list it was
  // taken from.
  if (newBlock == this) return;
  while (BlockOperand* use = getFirstUse()) use->set(newBlock);
}

void Block::dropAllUses() { BlockOperand::dropAllUses(this); }

// Moves the operations from splitBefore on into a new block right after this one; the arguments
// stay here. A terminator at the end moves too, so the successors become the tail's. Without a
// region the tail is left unattached.
Block* Block::splitBlock(iterator splitBefore) {
  Region* region = getParent();
  auto* tail = Block::create(region ? region->getContext() : nullptr);
  if (region) region->getBlocks().insert(++Region::iterator(this), tail);
  tail->operations.splice(tail->end(), operations, splitBefore, end());
  return tail;
}

//===--------------------------------------------------------------------===//
// Placement
//===--------------------------------------------------------------------===//

void Block::erase() { delete this; }

void Block::remove() {
  if (Region* region = getParent()) region->getBlocks().remove(this);
}

void Block::moveBefore(Block* block) {
  // After remove, block would have no parent to insert into if it were this same block.
  if (block == this) return;
  remove();
  block->getParent()->getBlocks().insert(Region::iterator(block), this);
}

void Block::insertAfter(Block* block) {
  if (block == this) return;
  remove();
  block->getParent()->getBlocks().insert(++Region::iterator(block), this);
}

void Block::dropAllReferences() {
  // Cuts what the operations here refer to, while dropAllDefinedValueUses cuts what refers to the
  // results, arguments and blocks found here.
  auto drop = [](Operation* op) {
    for (OpOperand& operand : op->getOpOperands()) operand.drop();
    for (BlockOperand& successor : op->getBlockOperands()) successor.drop();
    return WalkResult::advance();
  };
  detail::walkBlock(this, WalkOrder::PreOrder, drop, {});
}

void Block::dropAllDefinedValueUses() {
  auto dropOp = [](Operation* op) {
    op->dropAllUses();
    return WalkResult::advance();
  };
  auto dropBlock = [](Block* block) {
    for (BlockArgument arg : block->getArguments()) arg.dropAllUses();
    block->dropAllUses();
    return WalkResult::advance();
  };
  detail::walkBlock(this, WalkOrder::PreOrder, dropOp, dropBlock);
}

}  // namespace vesk
