// Block: a list of operations with arguments, owned by its region once inserted. Its uses (the
// successors that name it) give its predecessors.
// Operation.h comes first: it defines Operation, then includes this header.
#include "vesk/IR/Operation.h"

#ifndef VESK_IR_BLOCK_H
#define VESK_IR_BLOCK_H

#include <vector>

#include "zarn/SmallVector.h"

namespace vesk {

// The blocks of the operations that name a block as a successor, one per use.
class PredecessorIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Block*;
  using difference_type = std::ptrdiff_t;
  using pointer = Block**;
  using reference = Block*;

  PredecessorIterator() = default;
  explicit PredecessorIterator(detail::UseIterator<BlockOperand> it) : it(it) {}
  Block* operator*() const { return it->getOwner()->getBlock(); }
  PredecessorIterator& operator++() {
    ++it;
    return *this;
  }
  PredecessorIterator operator++(int) {
    PredecessorIterator old = *this;
    ++it;
    return old;
  }
  friend bool operator==(const PredecessorIterator& a, const PredecessorIterator& b) {
    return a.it == b.it;
  }

 private:
  detail::UseIterator<BlockOperand> it;
};

using BlockUseRange = detail::IteratorRange<detail::UseIterator<BlockOperand>>;
using PredecessorRange = detail::IteratorRange<PredecessorIterator>;

class VESK_IR_API Block : public detail::IRObjectWithUseList<BlockOperand>,
                          public detail::IListNode<Block, Region> {
 public:
  using OpListType = detail::IList<Operation, Block>;
  using iterator = OpListType::iterator;
  using reverse_iterator = OpListType::reverse_iterator;

  Block() : operations(this) {}
  // Frees the operations and arguments still held; uses of them become null.
  ~Block();

  // A block whose memory comes from the context's pool, like an operation's (no heap call, and
  // beside the operations that use it); `delete` it like a block made with `new`, but before
  // the context dies. Null `context` means the heap.
  static Block* create(VeskContext* context);
  // Every block carries a word before it that tells where its memory came from.
  static void* operator new(size_t size);
  static void* operator new(size_t, void* where) { return where; }
  static void operator delete(void* block, size_t size);

  Region* getParent() const {
    auto* list = getContainingList();
    return list ? list->getOwner() : nullptr;
  }
  // Inline (Region.h): decoding asks them of every branch target, from outside this library.
  inline Operation* getParentOp() const;
  inline bool isEntryBlock() const;
  Block* getNextNode() const { return getNextInList(); }
  Block* getPrevNode() const { return getPrevInList(); }

  // Operations.
  OpListType& getOperations() { return operations; }
  iterator begin() const { return operations.begin(); }
  iterator end() const { return operations.end(); }
  reverse_iterator rbegin() const { return operations.rbegin(); }
  reverse_iterator rend() const { return operations.rend(); }
  bool empty() const { return operations.empty(); }
  Operation& front() const { return operations.front(); }
  Operation& back() const { return operations.back(); }
  void push_back(Operation* op) { operations.push_back(op); }
  void push_front(Operation* op) { operations.push_front(op); }
  iterator insert(iterator pos, Operation* op) { return operations.insert(pos, op); }
  // The last operation when it is a terminator, else null.
  Operation* getTerminator() const;

  // Arguments.
  BlockArgument addArgument(Type type, Location loc);
  // One location per type.
  void addArguments(TypeRange types, zarn::ArrayRef<Location> locs);
  BlockArgument insertArgument(unsigned index, Type type, Location loc);
  // The argument should have no uses; any left become null operands.
  void eraseArgument(unsigned index);
  template <typename PredT>
  void eraseArguments(PredT&& shouldErase) {
    std::vector<bool> erase(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) erase[i] = shouldErase(arguments[i]);
    eraseArgumentsWhere(erase);
  }
  void eraseArguments(unsigned start, unsigned count);
  zarn::ArrayRef<BlockArgument> getArguments() const { return arguments; }
  unsigned getNumArguments() const { return static_cast<unsigned>(arguments.size()); }
  BlockArgument getArgument(unsigned i) const { return arguments[i]; }
  bool args_empty() const { return arguments.empty(); }
  ValueTypeRange getArgumentTypes() const { return ValueRange(getArguments()).getTypes(); }

  // Control flow. Successors are those of the last operation.
  SuccessorRange getSuccessors() const;
  unsigned getNumSuccessors() const { return static_cast<unsigned>(getSuccessors().size()); }
  Block* getSuccessor(unsigned i) const { return getSuccessors()[i]; }
  PredecessorRange getPredecessors() const {
    return {PredecessorIterator(detail::UseIterator<BlockOperand>(getFirstUse())), {}};
  }
  bool hasNoPredecessors() const { return getFirstUse() == nullptr; }
  // The block of the only use; null with none or several (even from one block).
  Block* getSinglePredecessor() const;
  // The one block all uses come from; null with none or several.
  Block* getUniquePredecessor() const;
  BlockUseRange getUses() const { return {detail::UseIterator<BlockOperand>(getFirstUse()), {}}; }
  bool use_empty() const { return getFirstUse() == nullptr; }
  bool hasOneUse() const { return getFirstUse() && !getFirstUse()->getNextUse(); }
  // O(uses).
  void replaceAllUsesWith(Block* newBlock);
  // Every use becomes a null successor.
  void dropAllUses();

  // Moves `splitBefore` and everything after it into a new block inserted after this one
  // (when this one is in a region) and returns it. The arguments stay here.
  Block* splitBlock(iterator splitBefore);
  Block* splitBlock(Operation* splitBeforeOp) { return splitBlock(iterator(splitBeforeOp)); }

  // Unlinks and frees this block; uses of it and of its values become null.
  void erase();
  // Unlinks without freeing.
  void remove();
  // Moves this block (from wherever it is) just before `block` in its region.
  void moveBefore(Block* block);
  void insertBefore(Block* block) { moveBefore(block); }
  void insertAfter(Block* block);

  // Drops the operands and successors of every operation in this block, nested ones too.
  void dropAllReferences();
  // Drops every use of the values defined here (arguments and results, nested ones too) and of
  // this block and the blocks nested in it.
  void dropAllDefinedValueUses();

  template <WalkOrder Order = WalkOrder::PostOrder, typename FnT>
  auto walk(FnT&& callback) {
    return detail::walkWith<Order>(this, &detail::walkBlock, std::forward<FnT>(callback));
  }

  void print(std::ostream& os);

  // Called by the operation list after an insertion and after a removal.
  inline void listNodeAdded(Operation* op);
  inline void listNodeRemoved(Operation* op);
  // Called by the operation list after the operations from `first` to `last` came from `from`.
  inline void listRunMoved(Operation* first, Operation* last, Block& from);

  // Used by the IR's own code: the pool of this block's memory, null for a block made with
  // `new` or as a variable, and whether that pool counts it as detached (see ModuleMemory.h).
  detail::MemoryPool* getMemoryPool() const {
    return pooled ? detail::poolOfSegment(this) : nullptr;
  }
  bool isDetachedFromPool() const { return detachedFromPool; }
  void setDetachedFromPool(bool detached) { detachedFromPool = detached; }
  // Numbers the operations again when an insertion left them unordered.
  void updateOrderIfNeeded() const;

 private:
  friend class detail::IRDestroyer;
  void eraseArgumentsWhere(const std::vector<bool>& erase);

  // Keeps the pool's list of blocks whose arguments moved to the heap (OperationPool.h).
  void noteArgumentsGrew();
  // The pool's count of `op`, now in this block.
  inline void attach(Operation* op);

  static constexpr uint32_t kNotSpilled = UINT32_MAX;

  OpListType operations;
  // Most blocks have no argument or one (a phi), which then needs no allocation of its own.
  zarn::SmallVector<BlockArgument, 1> arguments;
  mutable bool opOrderValid = true;
  // Made by create() from a pool, and counted among its detached blocks while so.
  bool pooled = false;
  bool detachedFromPool = false;
  // Where the pool lists this block while its arguments live on the heap.
  uint32_t spilledIndex = kNotSpilled;
};

inline void Block::attach(Operation* op) {
  detail::MemoryPool* pool = op->getMemoryPool();
  if (pool == getMemoryPool()) [[likely]] {
    // The pool's own block: the operation is in its tree now.
    op->setDetachedFromPool(false);
    --pool->detachedOps;
  } else {
    // An operation of other memory here would be lost by freeing this block's pool whole.
    detail::linkAcrossPools(getMemoryPool(), nullptr);
  }
}

inline void Block::listNodeAdded(Operation* op) {
  attach(op);
  if (!opOrderValid) return;
  if (op->getNextNode()) {
    opOrderValid = false;
    return;
  }
  Operation* prev = op->getPrevNode();
  op->orderIndex = prev ? prev->orderIndex + 1 : 0;
}

inline void Block::listNodeRemoved(Operation* op) {
  if (op->isDetachedFromPool()) return;
  op->setDetachedFromPool(true);
  ++op->getMemoryPool()->detachedOps;
}

inline void Block::listRunMoved(Operation* first, Operation* last, Block& from) {
  // Between blocks of one pool, the operations stay in its tree and its counts stay as they are.
  if (!pooled || !from.pooled || getMemoryPool() != from.getMemoryPool()) {
    for (Operation* op = first;; op = op->getNextNode()) {
      from.listNodeRemoved(op);
      attach(op);
      if (op == last) break;
    }
  }
  if (!opOrderValid) return;
  // Operations that end up before others leave the block unordered; at its end they number on.
  if (last->getNextNode()) {
    opOrderValid = false;
    return;
  }
  Operation* prev = first->getPrevNode();
  uint32_t index = prev ? prev->orderIndex + 1 : 0;
  for (Operation* op = first;; op = op->getNextNode()) {
    op->orderIndex = index++;
    if (op == last) return;
  }
}

detail::MemoryPool* detail::poolOfUsee(const IRObjectWithUseList<BlockOperand>* block) {
  return static_cast<const Block*>(block)->getMemoryPool();
}

Block* BlockOperand::get() const { return static_cast<Block*>(getObject()); }
void BlockOperand::set(Block* block) { setObject(block); }
inline BlockOperand::BlockOperand(Operation* owner, Block* block) : IROperand(owner, block) {}

}  // namespace vesk

#endif  // VESK_IR_BLOCK_H
