// Operation: one allocation holding its results, the operation, its regions, successors and
// operands. Operations sit in blocks, blocks in regions, regions in operations.
//
// Layout of the allocation (results in reverse, so that result i is found from the operation
// and the operation from result i):
//   [result n-1] ... [result 0] [Operation] [Region x R] [BlockOperand x S]
//   [uint32 successor operand starts x S, padded] [OpOperand x N]
// The plain operands come first among the operands, then each successor's group in order.
#ifndef VESK_IR_OPERATION_H
#define VESK_IR_OPERATION_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "vesk/IR/Attributes.h"
#include "vesk/IR/BuiltinAttributes.h"
#include "vesk/IR/Diagnostics.h"
#include "vesk/IR/Export.h"
#include "vesk/IR/IntrusiveList.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/OperationName.h"
#include "vesk/IR/OperationSupport.h"
#include "vesk/IR/Value.h"
#include "vesk/IR/Walk.h"
#include "zarn/ArrayRef.h"
#include "zarn/StringRef.h"
#include "zarn/Twine.h"

namespace vesk {

class Block;
class Region;
class IRMapping;
namespace detail {
class IRDestroyer;
}

class VESK_IR_API Operation : public detail::IListNode<Operation, Block> {
 public:
  // What clone() copies besides the operation itself.
  class CloneOptions {
   public:
    CloneOptions() = default;
    static CloneOptions all() { return CloneOptions(); }
    CloneOptions& cloneRegions(bool enable = true) { return regions = enable, *this; }
    CloneOptions& cloneOperands(bool enable = true) { return operands = enable, *this; }
    bool shouldCloneRegions() const { return regions; }
    bool shouldCloneOperands() const { return operands; }

   private:
    bool regions = true;
    bool operands = true;
  };

  // A null dictionary means no attributes.
  static Operation* create(Location loc, OperationName name, TypeRange resultTypes,
                           ValueRange operands, DictionaryAttr attributes, BlockRange successors,
                           unsigned numRegions);
  static Operation* create(Location loc, OperationName name, TypeRange resultTypes,
                           ValueRange operands, const NamedAttrList& attributes,
                           BlockRange successors, unsigned numRegions);
  // `successorOperands` holds one group per successor.
  static Operation* create(Location loc, OperationName name, TypeRange resultTypes,
                           ValueRange operands, DictionaryAttr attributes, BlockRange successors,
                           zarn::ArrayRef<ValueRange> successorOperands, unsigned numRegions);
  // Takes the bodies of the state's regions.
  static Operation* create(const OperationState& state);
  // Puts in place of `branch` (no results, no regions, in a block) a copy to `successors`, the
  // k-th passing `values` from ends[k - 1] (0 for the first) up to ends[k], and erases it; its
  // plain operands, attributes and location stay. One allocation and no groups gathered: how a
  // decoder gives values to the edges of branches made before their targets' arguments.
  static Operation* replaceBranch(Operation* branch, BlockRange successors,
                                  zarn::ArrayRef<Value> values, zarn::ArrayRef<uint32_t> ends);
  // The most common operation, made with the least work: at most one result (none when
  // `resultType` is null), `numOperands` operands, no successor and no region. A null or empty
  // dictionary means no attributes.
  static Operation* createLeaf(Location loc, OperationName name, Type resultType,
                               const Value* operands, unsigned numOperands,
                               DictionaryAttr attributes);
  // An operation of results and regions alone, no operand and no successor (one that holds a
  // construct), made without the general create's operand and successor work.
  static Operation* createRegionHolder(Location loc, OperationName name, TypeRange resultTypes,
                                       DictionaryAttr attributes, unsigned numRegions);
  // An unconditional branch, no result, region or attribute: one successor passed `numOperands`
  // values, made without the general create's groups and loops over successors.
  static Operation* createBranch(Location loc, OperationName name, Block* successor,
                                 const Value* operands, unsigned numOperands);

  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  OperationName getName() const { return name; }
  bool isRegistered() const { return name.isRegistered(); }
  template <typename Trait>
  bool hasTrait() const {
    return name.hasTrait<Trait>();
  }
  VeskContext* getContext() const { return name.getContext(); }
  Location getLoc() const { return location; }
  void setLoc(Location loc) { location = loc; }

  // Structure.
  Block* getBlock() const {
    auto* list = getContainingList();
    return list ? list->getOwner() : nullptr;
  }
  Region* getParentRegion() const;
  Operation* getParentOp() const;
  template <typename OpT>
  OpT getParentOfType() const {
    for (Operation* op = getParentOp(); op; op = op->getParentOp())
      if (OpT::classof(op)) return OpT(op);
    return OpT();
  }
  // True when `other` is this operation or nested in it.
  bool isAncestor(const Operation* other) const;
  bool isProperAncestor(const Operation* other) const { return other != this && isAncestor(other); }
  Operation* getNextNode() const { return getNextInList(); }
  Operation* getPrevNode() const { return getPrevInList(); }
  // Both in the same block. O(1) amortised: the block numbers its operations on demand.
  bool isBeforeInBlock(const Operation* other) const;

  // Operands.
  unsigned getNumOperands() const { return numOperands; }
  Value getOperand(unsigned i) const { return operandArray()[i].get(); }
  void setOperand(unsigned i, Value value) { operandArray()[i].set(value); }
  OperandRange getOperands() const { return OperandRange(operandArray(), numOperands); }
  zarn::MutableArrayRef<OpOperand> getOpOperands() {
    return zarn::MutableArrayRef<OpOperand>(operandArray(), numOperands);
  }
  OpOperand& getOpOperand(unsigned i) { return operandArray()[i]; }
  // The operands that belong to no successor.
  unsigned getNumNonSuccessorOperands() const {
    return numSuccessors ? successorOperandStarts()[0] : numOperands;
  }
  OperandRange getNonSuccessorOperands() const {
    return OperandRange(operandArray(), getNumNonSuccessorOperands());
  }
  // Replaces the operands that belong to no successor; the successor groups stay.
  void setOperands(ValueRange values);

  // Results.
  unsigned getNumResults() const { return numResults; }
  OpResult getResult(unsigned i) const { return OpResult(firstResult() - i); }
  ResultRange getResults() const { return ResultRange(firstResult(), numResults); }
  ValueTypeRange getResultTypes() const { return ValueRange(getResults()).getTypes(); }
  Type getResultType(unsigned i) const { return (firstResult() - i)->type; }

  // Successors, each with its operand group.
  unsigned getNumSuccessors() const { return numSuccessors; }
  inline Block* getSuccessor(unsigned i) const;
  inline void setSuccessor(Block* block, unsigned i);
  SuccessorRange getSuccessors() const { return SuccessorRange(blockOperands(), numSuccessors); }
  zarn::MutableArrayRef<BlockOperand> getBlockOperands() {
    return zarn::MutableArrayRef<BlockOperand>(blockOperands(), numSuccessors);
  }
  OperandRange getSuccessorOperands(unsigned i) const {
    const uint32_t* starts = successorOperandStarts();
    uint32_t end = i + 1 < numSuccessors ? starts[i + 1] : numOperands;
    return OperandRange(operandArray() + starts[i], end - starts[i]);
  }

  // Attributes, in the order set; one uniqued dictionary per operation.
  zarn::ArrayRef<NamedAttribute> getAttrs() const {
    return attrs ? attrs.getValue() : zarn::ArrayRef<NamedAttribute>();
  }
  DictionaryAttr getAttrDictionary() const;
  Attribute getAttr(zarn::StringRef attrName) const;
  Attribute getAttr(StringAttr attrName) const;
  template <typename AttrT>
  AttrT getAttrOfType(zarn::StringRef attrName) const {
    Attribute attr = getAttr(attrName);
    return attr && AttrT::classof(attr) ? AttrT(attr.getImpl()) : AttrT();
  }
  bool hasAttr(zarn::StringRef attrName) const { return static_cast<bool>(getAttr(attrName)); }
  bool hasAttr(StringAttr attrName) const { return static_cast<bool>(getAttr(attrName)); }
  // Replaces the value of an attribute in place or appends it; a null value removes it.
  void setAttr(zarn::StringRef attrName, Attribute value);
  void setAttr(StringAttr attrName, Attribute value);
  // Returns the removed value (null when absent).
  Attribute removeAttr(zarn::StringRef attrName);
  Attribute removeAttr(StringAttr attrName);
  void setAttrs(DictionaryAttr dictionary) { attrs = dictionary; }
  void setAttrs(zarn::ArrayRef<NamedAttribute> attributes);

  // Regions.
  unsigned getNumRegions() const { return numRegions; }
  inline Region& getRegion(unsigned i);
  inline zarn::MutableArrayRef<Region> getRegions();

  // Mutation. erase() unlinks and frees the operation and everything nested in it; uses of its
  // results elsewhere become null operands. remove() only unlinks.
  void erase();
  void remove();
  // Frees an operation that is in no block.
  void destroy();
  void moveBefore(Operation* other);
  void moveBefore(Block* block, detail::IListIterator<Operation, Block> pos);
  void moveAfter(Operation* other);
  // Drops the operands and successors of this operation and of every operation nested in it.
  void dropAllReferences();
  // Every use of a result becomes a null operand.
  void dropAllUses();
  void replaceAllUsesWith(ValueRange values);
  void replaceAllUsesWith(Operation* other) { replaceAllUsesWith(ValueRange(other->getResults())); }
  bool use_empty() const;

  // Deep copy: nested values and blocks map to their copies, other values through `mapper` or
  // unchanged. The results and all copied values and blocks are added to `mapper`.
  Operation* clone(IRMapping& mapper, CloneOptions options = CloneOptions::all()) const;
  Operation* clone(CloneOptions options = CloneOptions::all()) const;
  // The copy has as many regions, all empty.
  Operation* cloneWithoutRegions(IRMapping& mapper) const;
  Operation* cloneWithoutRegions() const;

  template <WalkOrder Order = WalkOrder::PostOrder, typename FnT>
  auto walk(FnT&& callback) {
    return detail::walkWith<Order>(this, &detail::walkOperation, std::forward<FnT>(callback));
  }

  InFlightDiagnostic emitError(const zarn::Twine& message = {});
  // Prefixed with `'NAME' op `.
  InFlightDiagnostic emitOpError(const zarn::Twine& message = {});
  InFlightDiagnostic emitWarning(const zarn::Twine& message = {});
  InFlightDiagnostic emitRemark(const zarn::Twine& message = {});

  // In the printed form of Printer.h.
  void print(std::ostream& os);
  void dump();

  // Used by the block that holds operations; not for callers.
  unsigned getOrderIndex() const { return orderIndex; }
  // Used by the IR's own code: the pool of this operation's memory, and whether that pool counts
  // it as detached (see ModuleMemory.h).
  detail::MemoryPool* getMemoryPool() const {
    return largeAllocation ? largeAllocationPool() : detail::poolOfSegment(this);
  }
  bool isDetachedFromPool() const { return detachedFromPool; }
  void setDetachedFromPool(bool detached) { detachedFromPool = detached; }

  // The counts that the compact header holds; create throws std::length_error beyond them.
  static constexpr unsigned kMaxSuccessors = UINT16_MAX;
  static constexpr unsigned kMaxRegions = UINT8_MAX;

 private:
  friend class Block;
  friend class detail::IRDestroyer;

  Operation(Location loc, OperationName name, unsigned numResults, unsigned numSuccessors,
            unsigned numRegions, unsigned numOperands, DictionaryAttr attrs);
  ~Operation();
  // Allocates from the context's pool and constructs an operation with its results typed and
  // its regions empty; successors are null and the caller constructs the operands.
  // Both are defined (inline) in Operation.cpp only.
  static inline Operation* allocate(Location loc, OperationName name, TypeRange resultTypes,
                                    unsigned numSuccessors, unsigned numRegions,
                                    unsigned numOperands, DictionaryAttr attrs);
  // Creates from operands and successor groups laid out as an OperationState holds them.
  static inline Operation* createFlat(Location loc, OperationName name, TypeRange resultTypes,
                                      ValueRange operands, DictionaryAttr attributes,
                                      BlockRange successors, const Value* successorOperands,
                                      zarn::ArrayRef<unsigned> successorOperandCounts,
                                      unsigned numRegions);
  static size_t regionsOffset() { return sizeof(Operation); }
  inline size_t blockOperandsOffset() const;
  size_t successorStartsOffset() const {
    return blockOperandsOffset() + numSuccessors * sizeof(BlockOperand);
  }

  char* base() const { return reinterpret_cast<char*>(const_cast<Operation*>(this)); }
  detail::OpResultImpl* firstResult() const {
    return reinterpret_cast<detail::OpResultImpl*>(const_cast<Operation*>(this)) - 1;
  }
  BlockOperand* blockOperands() const {
    return reinterpret_cast<BlockOperand*>(base() + blockOperandsOffset());
  }
  uint32_t* successorOperandStarts() const {
    return reinterpret_cast<uint32_t*>(base() + successorStartsOffset());
  }
  // The operands as created sit after the successor starts; setOperands moves them (see
  // `operandsResized`).
  size_t inlineOperandsOffset() const {
    size_t end = successorStartsOffset() + numSuccessors * sizeof(uint32_t);
    return (end + alignof(OpOperand) - 1) & ~(alignof(OpOperand) - 1);
  }
  OpOperand* operandArray() const {
    if (operandsResized) [[unlikely]]
      return resizedOperandArray();
    return reinterpret_cast<OpOperand*>(base() + inlineOperandsOffset());
  }
  OpOperand* resizedOperandArray() const;
  detail::MemoryPool* largeAllocationPool() const;
  // The bytes of the allocation, handed back to the pool with it.
  size_t allocationSize() const {
    uint32_t inlineCapacity = operandsResized ? resizedInlineCapacity() : numOperands;
    return numResults * sizeof(detail::OpResultImpl) + inlineOperandsOffset() +
           inlineCapacity * sizeof(OpOperand);
  }
  uint32_t resizedInlineCapacity() const;
  // Re-creates the operand array with `values`, keeping its capacity when they fit.
  void resetOperands(ValueRange values);

  // Sixty-four bytes with the list links: the counts are packed, and where the operands are
  // follows from them.
  Location location;
  OperationName name;
  DictionaryAttr attrs;
  uint32_t numOperands;
  uint32_t numResults;
  mutable uint32_t orderIndex = 0;
  uint16_t numSuccessors;
  uint8_t numRegions;
  // setOperands replaced the operands as created: the context's table of resized operand
  // arrays says where they are and how many the allocation held.
  bool operandsResized : 1 = false;
  // The allocation is larger than a pool's small sizes, and its header names its pool.
  bool largeAllocation : 1 = false;
  // Counted among its pool's detached operations: in no block, or in one of another pool.
  bool detachedFromPool : 1 = true;
  // Given a value so that the constructor writes the flags' word whole: left unset, it reads the
  // word first, and the memory of a new operation is seldom in the cache.
  uint8_t unusedFlags : 5 = 0;
};

inline std::ostream& operator<<(std::ostream& os, Operation& op) {
  op.print(os);
  return os;
}

}  // namespace vesk

// Block and Region need the complete Operation; the inline members below need them.
#include "vesk/IR/Block.h"
#include "vesk/IR/Region.h"

namespace vesk {

detail::MemoryPool* detail::poolOfOperation(const Operation* op) { return op->getMemoryPool(); }

size_t Operation::blockOperandsOffset() const {
  return regionsOffset() + numRegions * sizeof(Region);
}
Region& Operation::getRegion(unsigned i) {
  return reinterpret_cast<Region*>(base() + regionsOffset())[i];
}
zarn::MutableArrayRef<Region> Operation::getRegions() {
  return zarn::MutableArrayRef<Region>(reinterpret_cast<Region*>(base() + regionsOffset()),
                                       numRegions);
}
Block* Operation::getSuccessor(unsigned i) const { return blockOperands()[i].get(); }
void Operation::setSuccessor(Block* block, unsigned i) { blockOperands()[i].set(block); }
unsigned BlockOperand::getOperandNumber() const {
  return static_cast<unsigned>(this - getOwner()->getBlockOperands().data());
}

Block* Value::getParentBlock() const {
  if (OpResult::classof(*this)) return OpResult(impl).getOwner()->getBlock();
  return BlockArgument(impl).getOwner();
}

}  // namespace vesk

#endif  // VESK_IR_OPERATION_H
