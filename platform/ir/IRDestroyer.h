// Frees operations and blocks whose values and blocks may still be used anywhere, and which may
// still use anything. Every object leaves every use list (its own uses of others, and others'
// uses of it) before its memory goes, so a half-built module is freed safely. Iterative.
#ifndef VESK_IR_IRDESTROYER_H
#define VESK_IR_IRDESTROYER_H

#include <new>

#include "ContextImpl.h"
#include "vesk/IR/Operation.h"
#include "zarn/SmallVector.h"

namespace vesk::detail {

// Block arguments live in the pool of their block, or in their context's for a block of none.
inline BlockArgumentImpl* newBlockArgument(Type type, Block* owner, uint32_t number, Location loc) {
  MemoryPool* pool = owner->getMemoryPool();
  OperationPool& home =
      pool ? OperationPool::of(pool) : contextImpl(loc.getContext()).operationPool;
  void* mem = home.allocate(sizeof(BlockArgumentImpl));
  return new (mem) BlockArgumentImpl(type, owner, number, loc);
}
inline void deleteBlockArgument(BlockArgument arg) {
  auto* impl = static_cast<BlockArgumentImpl*>(arg.getImpl());
  OperationPool& pool = OperationPool::of(poolOfSegment(impl));
  impl->~BlockArgumentImpl();
  pool.deallocate(impl, sizeof(BlockArgumentImpl));
}

class IRDestroyer {
 public:
  // An operation in no block.
  void addOperation(Operation* op) { opChains.push_back(op); }
  // Empties the block (its uses, arguments and operations) but leaves the block itself.
  void addBlockContents(Block* block);
  // Takes every block of the region.
  void addRegionBlocks(Region& region);
  void run();

  // Frees an operation without regions (or whose regions were taken) after dropping every use
  // of it and by it.
  static void freeOperation(Operation* op);
  // The same for an operation taken out of its block without notice (IList::removeToFree).
  static void freeUnlinked(Operation* op);
  // Frees every object of a pool that holdsOnlyOneTree() at once.
  static void freeWholePool(OperationPool& pool);

  static bool blockIsBare(const Block* block) {
    return block->use_empty() && block->arguments.empty() && block->operations.empty();
  }

 private:
  static OperationPool& poolOf(Operation* op) { return OperationPool::of(op->getMemoryPool()); }
  // Defined (inline) in Operation.cpp only.
  static inline void freeOperation(Operation* op, OperationPool& pool);

  // Ends of chains of unlinked nodes (see IList::takeAll): the last operation of each chain of
  // operations, the head of each chain of blocks; a chain per level of nesting that is
  // being freed, so a few suffice without the heap.
  zarn::SmallVector<Operation*, 8> opChains;
  zarn::SmallVector<Block*, 8> blockChains;
};

}  // namespace vesk::detail

#endif  // VESK_IR_IRDESTROYER_H
