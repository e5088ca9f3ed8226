// Region: a list of blocks, owned by an operation (or, before the operation exists, by an
// OperationState). It owns the blocks inserted in it.
// Operation.h comes first: it defines Operation, then includes this header.
#include "vesk/IR/Operation.h"

#ifndef VESK_IR_REGION_H
#define VESK_IR_REGION_H

namespace vesk {

class VESK_IR_API Region {
 public:
  using BlockListType = detail::IList<Block, Region>;
  using iterator = BlockListType::iterator;
  using reverse_iterator = BlockListType::reverse_iterator;

  Region() : blocks(this) {}
  explicit Region(Operation* container) : blocks(this), container(container) {}
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  // Frees the blocks still held; uses of them and their values become null.
  ~Region();

  Operation* getParentOp() const { return container; }
  // Null for a region that no operation holds yet.
  VeskContext* getContext() const { return container ? container->getContext() : nullptr; }
  // The location of the parent operation.
  Location getLoc() const { return container->getLoc(); }
  Region* getParentRegion() const { return container ? container->getParentRegion() : nullptr; }
  // True when `other` is this region or nested in it.
  bool isAncestor(const Region* other) const;
  // Index among the regions of the parent operation.
  unsigned getRegionNumber() const;

  BlockListType& getBlocks() { return blocks; }
  iterator begin() const { return blocks.begin(); }
  iterator end() const { return blocks.end(); }
  reverse_iterator rbegin() const { return blocks.rbegin(); }
  reverse_iterator rend() const { return blocks.rend(); }
  bool empty() const { return blocks.empty(); }
  size_t size() const { return blocks.size(); }
  bool hasOneBlock() const { return blocks.size() == 1; }
  Block& front() const { return blocks.front(); }
  Block& back() const { return blocks.back(); }
  void push_back(Block* block) { blocks.push_back(block); }
  void push_front(Block* block) { blocks.push_front(block); }
  iterator insert(iterator pos, Block* block) { return blocks.insert(pos, block); }
  // Appends a new empty block and returns it.
  Block* emplaceBlock();

  // Frees this region's blocks, then moves in those of `other`.
  void takeBody(Region& other);
  // Deep copies of the blocks go before `before` in `dest`; blocks and values map in `mapper`.
  void cloneInto(Region* dest, IRMapping& mapper);
  void cloneInto(Region* dest, iterator before, IRMapping& mapper);
  // Drops the operands and successors of every operation nested in this region.
  void dropAllReferences();

  template <WalkOrder Order = WalkOrder::PostOrder, typename FnT>
  auto walk(FnT&& callback) {
    return detail::walkWith<Order>(this, &detail::walkRegion, std::forward<FnT>(callback));
  }

  // Called by the block list after an insertion and after a removal.
  inline void listNodeAdded(Block* block);
  inline void listNodeRemoved(Block* block);
  // Called by the block list after the blocks from `first` to `last` came from `from`'s list.
  inline void listRunMoved(Block* first, Block* last, Region& from);

 private:
  friend class detail::IRDestroyer;
  friend class Operation;
  BlockListType blocks;
  Operation* container = nullptr;
};

inline void Region::listNodeAdded(Block* block) {
  detail::MemoryPool* pool = block->getMemoryPool();
  // A region that no operation holds yet belongs to no pool; the block is counted when the
  // operation takes it.
  detail::MemoryPool* mine = container ? container->getMemoryPool() : nullptr;
  if (pool && pool == mine) {
    block->setDetachedFromPool(false);
    --pool->detachedBlocks;
  } else if (container) {
    // A block of other memory here would be lost by freeing this region's pool whole.
    detail::linkAcrossPools(mine, nullptr);
  }
}

inline void Region::listNodeRemoved(Block* block) {
  if (!block->getMemoryPool() || block->isDetachedFromPool()) return;
  block->setDetachedFromPool(true);
  ++block->getMemoryPool()->detachedBlocks;
}

inline void Region::listRunMoved(Block* first, Block* last, Region& from) {
  // Between regions of operations of one pool, a block keeps its count, and what it links to.
  if (container && from.container && container->getMemoryPool() == from.container->getMemoryPool())
    return;
  for (Block* block = first;; block = block->getNextNode()) {
    from.listNodeRemoved(block);
    listNodeAdded(block);
    if (block == last) return;
  }
}

Operation* Block::getParentOp() const {
  Region* region = getParent();
  return region ? region->getParentOp() : nullptr;
}

bool Block::isEntryBlock() const {
  Region* region = getParent();
  return region && &region->front() == this;
}

}  // namespace vesk

#endif  // VESK_IR_REGION_H
