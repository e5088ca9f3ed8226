// SSA values (operation results and block arguments), their uses, and the ranges over them.
// Uses sit in an intrusive list headed by the value (or, for successors, by the block): adding,
// removing and replacing one use is O(1).
#ifndef VESK_IR_VALUE_H
#define VESK_IR_VALUE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <type_traits>
#include <utility>

#include "vesk/IR/Export.h"
#include "vesk/IR/Location.h"
#include "vesk/IR/MemoryPool.h"
#include "vesk/IR/Types.h"
#include "zarn/ArrayRef.h"
#include "zarn/DenseMapInfo.h"

namespace vesk {

class Block;
class Operation;
class OpOperand;
class BlockOperand;
class Region;
class VeskContext;
class Value;

namespace detail {

// Head of the use list of a value or a block.
template <typename OperandT>
class IRObjectWithUseList {
 public:
  OperandT* getFirstUse() const { return firstUse; }

 private:
  template <typename>
  friend class IROperand;
  OperandT* firstUse = nullptr;
};

class ValueImpl : public IRObjectWithUseList<OpOperand> {
 public:
  enum class Kind : uint8_t { OpResult, BlockArgument };
  ValueImpl(Type type, Kind kind, uint32_t index) : type(type), index(index), kind(kind) {}

  Type type;
  // Result number or argument number.
  uint32_t index;
  Kind kind;
  // A result of an operation of more than a pool's small sizes, whose pool its header names.
  bool inLargeAllocation = false;
};

// The pool of the memory an operation, a value or a block lies in (null for a block of none).
inline MemoryPool* poolOfOperation(const Operation* op);
inline MemoryPool* poolOfUsee(const IRObjectWithUseList<BlockOperand>* block);
VESK_IR_API MemoryPool* poolOfLargeResult(const ValueImpl* value);
inline MemoryPool* poolOfUsee(const IRObjectWithUseList<OpOperand>* object) {
  auto* value = static_cast<const ValueImpl*>(object);
  return value->inLargeAllocation ? poolOfLargeResult(value) : poolOfSegment(value);
}

// Results sit before their operation in its allocation, result 0 nearest, so the owner is found
// from the result number alone.
class OpResultImpl : public ValueImpl {
 public:
  OpResultImpl(Type type, uint32_t number) : ValueImpl(type, Kind::OpResult, number) {}
  Operation* getOwner() const {
    return reinterpret_cast<Operation*>(const_cast<OpResultImpl*>(this) + index + 1);
  }
  OpResultImpl* getNextResult() { return this - 1; }
};

class BlockArgumentImpl : public ValueImpl {
 public:
  BlockArgumentImpl(Type type, Block* owner, uint32_t number, Location loc)
      : ValueImpl(type, Kind::BlockArgument, number), owner(owner), loc(loc) {}
  Block* owner;
  Location loc;
};

// One use of a value (or block) by an operation. Moving an operand relinks it in place.
template <typename DerivedT>
class IROperand {
  using ObjT = IRObjectWithUseList<DerivedT>;

 public:
  IROperand(const IROperand&) = delete;
  IROperand& operator=(const IROperand&) = delete;
  ~IROperand() { unlink(); }

  Operation* getOwner() const { return owner; }
  DerivedT* getNextUse() const { return nextUse; }
  // Removes this use: the operand becomes null.
  void drop() { unlink(); }
  // Leaves the use list without clearing this operand, whose memory is freed next.
  void dropBeforeFree() {
    if (!object) return;
    *back = nextUse;
    if (nextUse) nextUse->back = back;
  }
  // Every use of `obj` becomes null in one walk of the list, without relinking the rest.
  static void dropAllUses(ObjT* obj) {
    for (DerivedT* use = obj->firstUse; use;) {
      DerivedT* next = use->nextUse;
      use->object = nullptr;
      use->nextUse = nullptr;
      use->back = nullptr;
      use = next;
    }
    obj->firstUse = nullptr;
  }

 protected:
  explicit IROperand(Operation* owner) : owner(owner) {}
  IROperand(Operation* owner, ObjT* obj) : owner(owner) { link(obj); }
  // For an operation being made, whose maker has its pool at hand for all its operands.
  IROperand(Operation* owner, ObjT* obj, MemoryPool* ownerPool) : owner(owner) {
    link(obj, ownerPool);
  }

  ObjT* getObject() const { return object; }
  void setObject(ObjT* obj) {
    if (obj == object) return;
    unlink();
    link(obj);
  }

 private:
  DerivedT* self() { return static_cast<DerivedT*>(this); }
  void link(ObjT* obj) { link(obj, obj ? poolOfOperation(owner) : nullptr); }
  void link(ObjT* obj, MemoryPool* ownerPool) {
    object = obj;
    if (!obj) return;
    if (MemoryPool* its = poolOfUsee(obj); its != ownerPool) [[unlikely]]
      linkAcrossPools(ownerPool, its);
    nextUse = obj->firstUse;
    if (nextUse) nextUse->back = &nextUse;
    back = &obj->firstUse;
    obj->firstUse = self();
  }
  void unlink() {
    if (!object) return;
    *back = nextUse;
    if (nextUse) nextUse->back = back;
    object = nullptr;
    nextUse = nullptr;
    back = nullptr;
  }

  ObjT* object = nullptr;
  DerivedT* nextUse = nullptr;
  DerivedT** back = nullptr;
  Operation* owner;
};

// Iterates the uses of one value; it reads the next use before handing out the current one, so
// the current use may be changed or dropped while iterating.
template <typename OperandT>
class UseIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = OperandT;
  using difference_type = std::ptrdiff_t;
  using pointer = OperandT*;
  using reference = OperandT&;

  UseIterator() = default;
  explicit UseIterator(OperandT* use) : current(use), next(use ? use->getNextUse() : nullptr) {}
  OperandT& operator*() const { return *current; }
  OperandT* operator->() const { return current; }
  UseIterator& operator++() {
    current = next;
    next = current ? current->getNextUse() : nullptr;
    return *this;
  }
  UseIterator operator++(int) {
    UseIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const UseIterator& a, const UseIterator& b) {
    return a.current == b.current;
  }

 private:
  OperandT* current = nullptr;
  OperandT* next = nullptr;
};

// The operation that holds each use.
template <typename OperandT>
class UserIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Operation*;
  using difference_type = std::ptrdiff_t;
  using pointer = Operation**;
  using reference = Operation*;

  UserIterator() = default;
  explicit UserIterator(UseIterator<OperandT> it) : it(it) {}
  Operation* operator*() const { return it->getOwner(); }
  UserIterator& operator++() {
    ++it;
    return *this;
  }
  UserIterator operator++(int) {
    UserIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const UserIterator& a, const UserIterator& b) { return a.it == b.it; }

 private:
  UseIterator<OperandT> it;
};

template <typename IteratorT>
class IteratorRange {
 public:
  IteratorRange(IteratorT b, IteratorT e) : b(b), e(e) {}
  IteratorT begin() const { return b; }
  IteratorT end() const { return e; }
  bool empty() const { return b == e; }

 private:
  IteratorT b, e;
};

}  // namespace detail

using ValueUseRange = detail::IteratorRange<detail::UseIterator<OpOperand>>;
using ValueUserRange = detail::IteratorRange<detail::UserIterator<OpOperand>>;

// A handle to a value; null when default-constructed. Compares and hashes by identity.
class VESK_IR_API Value {
 public:
  Value() = default;
  Value(detail::ValueImpl* impl) : impl(impl) {}

  explicit operator bool() const { return impl != nullptr; }
  bool operator==(const Value& other) const { return impl == other.impl; }
  bool operator!=(const Value& other) const { return impl != other.impl; }
  detail::ValueImpl* getImpl() const { return impl; }

  Type getType() const { return impl->type; }
  void setType(Type type) { impl->type = type; }
  VeskContext* getContext() const;
  // The operation that defines this value; null for a block argument.
  Operation* getDefiningOp() const;
  template <typename OpT>
  OpT getDefiningOp() const {
    Operation* op = getDefiningOp();
    return op && OpT::classof(op) ? OpT(op) : OpT();
  }
  // Inline (Operation.h): decoding asks it of each operand defined in another block.
  inline Block* getParentBlock() const;
  Region* getParentRegion() const;
  // A block argument keeps its own location; a result reports its operation's.
  Location getLoc() const;
  void setLoc(Location loc);

  bool use_empty() const { return impl->getFirstUse() == nullptr; }
  bool hasOneUse() const;
  ValueUseRange getUses() const {
    return {detail::UseIterator<OpOperand>(impl->getFirstUse()), {}};
  }
  ValueUserRange getUsers() const {
    return {detail::UserIterator<OpOperand>(getUses().begin()), {}};
  }
  // O(uses).
  void replaceAllUsesWith(Value newValue) const;
  template <typename PredT>
  void replaceUsesWithIf(Value newValue, PredT&& shouldReplace) const;
  void replaceAllUsesExcept(Value newValue, Operation* exceptedUser) const;
  // Every use becomes a null operand.
  void dropAllUses() const;

  void print(std::ostream& os) const;

 protected:
  detail::ValueImpl* impl = nullptr;
};

class VESK_IR_API OpResult : public Value {
 public:
  OpResult() = default;
  explicit OpResult(detail::ValueImpl* impl) : Value(impl) {}
  explicit OpResult(Value value) : Value(value.getImpl()) {}
  static bool classof(const Value& value) {
    return value && value.getImpl()->kind == detail::ValueImpl::Kind::OpResult;
  }
  Operation* getOwner() const { return static_cast<detail::OpResultImpl*>(impl)->getOwner(); }
  unsigned getResultNumber() const { return impl->index; }
};

class VESK_IR_API BlockArgument : public Value {
 public:
  BlockArgument() = default;
  explicit BlockArgument(detail::ValueImpl* impl) : Value(impl) {}
  explicit BlockArgument(Value value) : Value(value.getImpl()) {}
  static bool classof(const Value& value) {
    return value && value.getImpl()->kind == detail::ValueImpl::Kind::BlockArgument;
  }
  Block* getOwner() const { return static_cast<detail::BlockArgumentImpl*>(impl)->owner; }
  unsigned getArgNumber() const { return impl->index; }
  Location getLoc() const { return static_cast<detail::BlockArgumentImpl*>(impl)->loc; }
  void setLoc(Location loc) { static_cast<detail::BlockArgumentImpl*>(impl)->loc = loc; }
};

inline std::ostream& operator<<(std::ostream& os, Value value) {
  value.print(os);
  return os;
}

// A use of a value as an operand of an operation.
class VESK_IR_API OpOperand : public detail::IROperand<OpOperand> {
 public:
  OpOperand(Operation* owner, Value value) : IROperand(owner, value.getImpl()) {}
  OpOperand(Operation* owner, Value value, detail::MemoryPool* ownerPool)
      : IROperand(owner, value.getImpl(), ownerPool) {}
  Value get() const { return Value(static_cast<detail::ValueImpl*>(getObject())); }
  void set(Value value) { setObject(value.getImpl()); }
  // Position among all operands of the owner (successor operands included).
  unsigned getOperandNumber() const;
};

// A use of a block as a successor of an operation.
class VESK_IR_API BlockOperand : public detail::IROperand<BlockOperand> {
 public:
  inline BlockOperand(Operation* owner, Block* block);
  inline Block* get() const;
  inline void set(Block* block);
  // The successor index.
  inline unsigned getOperandNumber() const;
};

template <typename PredT>
void Value::replaceUsesWithIf(Value newValue, PredT&& shouldReplace) const {
  for (OpOperand& use : getUses())
    if (shouldReplace(use)) use.set(newValue);
}

namespace detail {

// A random-access iterator over a range that computes each element from (base, index).
template <typename RangeT, typename BaseT, typename ElemT>
class IndexedIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = ElemT;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = ElemT;

  IndexedIterator() = default;
  IndexedIterator(BaseT base, std::ptrdiff_t index) : base(base), index(index) {}
  ElemT operator*() const { return RangeT::elementAt(base, index); }
  ElemT operator[](std::ptrdiff_t n) const { return RangeT::elementAt(base, index + n); }
  IndexedIterator& operator++() {
    ++index;
    return *this;
  }
  IndexedIterator operator++(int) {
    IndexedIterator old = *this;
    ++index;
    return old;
  }
  IndexedIterator& operator--() {
    --index;
    return *this;
  }
  IndexedIterator operator--(int) {
    IndexedIterator old = *this;
    --index;
    return old;
  }
  IndexedIterator& operator+=(std::ptrdiff_t n) {
    index += n;
    return *this;
  }
  IndexedIterator& operator-=(std::ptrdiff_t n) {
    index -= n;
    return *this;
  }
  friend IndexedIterator operator+(IndexedIterator it, std::ptrdiff_t n) { return it += n; }
  friend IndexedIterator operator+(std::ptrdiff_t n, IndexedIterator it) { return it += n; }
  friend IndexedIterator operator-(IndexedIterator it, std::ptrdiff_t n) { return it -= n; }
  friend std::ptrdiff_t operator-(const IndexedIterator& a, const IndexedIterator& b) {
    return a.index - b.index;
  }
  friend bool operator==(const IndexedIterator& a, const IndexedIterator& b) {
    return a.index == b.index;
  }
  friend auto operator<=>(const IndexedIterator& a, const IndexedIterator& b) {
    return a.index <=> b.index;
  }

 private:
  BaseT base{};
  std::ptrdiff_t index = 0;
};

// Shared members of the ranges: size, indexing, iteration, slicing.
template <typename RangeT, typename BaseT, typename ElemT>
class IndexedRange {
 public:
  using iterator = IndexedIterator<RangeT, BaseT, ElemT>;
  IndexedRange() = default;
  IndexedRange(BaseT base, size_t count) : base(base), count(count) {}

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  iterator begin() const { return iterator(base, 0); }
  iterator end() const { return iterator(base, static_cast<std::ptrdiff_t>(count)); }
  ElemT operator[](size_t i) const {
    return RangeT::elementAt(base, static_cast<std::ptrdiff_t>(i));
  }
  ElemT front() const { return (*this)[0]; }
  ElemT back() const { return (*this)[count - 1]; }
  RangeT slice(size_t start, size_t n) const {
    return RangeT(RangeT::offsetBase(base, static_cast<std::ptrdiff_t>(start)), n);
  }
  RangeT drop_front(size_t n = 1) const { return slice(n, count - n); }
  RangeT drop_back(size_t n = 1) const { return slice(0, count - n); }
  RangeT take_front(size_t n) const { return slice(0, n); }
  BaseT getBase() const { return base; }

 protected:
  BaseT base{};
  size_t count = 0;
};

// Where the elements of a ValueRange live.
struct ValueRangeBase {
  enum class Kind : uint8_t { Values, Operands, Results, Arguments };
  const void* ptr = nullptr;
  Kind kind = Kind::Values;
};

}  // namespace detail

class ValueRange;

// The types of the values of a range, computed on the fly.
class VESK_IR_API ValueTypeRange
    : public detail::IndexedRange<ValueTypeRange, detail::ValueRangeBase, Type> {
 public:
  using IndexedRange::IndexedRange;
  static inline Type elementAt(detail::ValueRangeBase base, std::ptrdiff_t index);
  static inline detail::ValueRangeBase offsetBase(detail::ValueRangeBase base,
                                                  std::ptrdiff_t index);
  template <typename VectorT>
  void appendTo(VectorT& out) const {
    for (Type type : *this) out.push_back(type);
  }
  // The same types as a TypeRange, read through the values without copying.
  inline operator TypeRange() const;
};

// A view of the operands of an operation.
class VESK_IR_API OperandRange : public detail::IndexedRange<OperandRange, OpOperand*, Value> {
 public:
  using IndexedRange::IndexedRange;
  static Value elementAt(OpOperand* base, std::ptrdiff_t index) { return base[index].get(); }
  static OpOperand* offsetBase(OpOperand* base, std::ptrdiff_t index) { return base + index; }
  ValueTypeRange getTypes() const {
    return ValueTypeRange({base, detail::ValueRangeBase::Kind::Operands}, count);
  }
  // The index of the first operand of this range among the owner's operands.
  unsigned getBeginOperandIndex() const;
};

// A view of (some of) the results of an operation.
class VESK_IR_API ResultRange
    : public detail::IndexedRange<ResultRange, detail::OpResultImpl*, OpResult> {
 public:
  using IndexedRange::IndexedRange;
  static OpResult elementAt(detail::OpResultImpl* base, std::ptrdiff_t index) {
    return OpResult(base - index);
  }
  static detail::OpResultImpl* offsetBase(detail::OpResultImpl* base, std::ptrdiff_t index) {
    return base - index;
  }
  ValueTypeRange getTypes() const {
    return ValueTypeRange({base, detail::ValueRangeBase::Kind::Results}, count);
  }
  bool use_empty() const;
  void replaceAllUsesWith(ValueRange values) const;
};

// Any contiguous sequence of values: an array of Values, operands, results, block arguments.
class VESK_IR_API ValueRange
    : public detail::IndexedRange<ValueRange, detail::ValueRangeBase, Value> {
  using Kind = detail::ValueRangeBase::Kind;

 public:
  using IndexedRange::IndexedRange;
  ValueRange() = default;
  ValueRange(const Value& value) : IndexedRange({&value, Kind::Values}, 1) {}
  ValueRange(std::initializer_list<Value> values)
      : IndexedRange({values.begin(), Kind::Values}, values.size()) {}
  ValueRange(zarn::ArrayRef<Value> values)
      : IndexedRange({values.data(), Kind::Values}, values.size()) {}
  template <
      typename VectorT,
      typename = std::enable_if_t<
          std::is_convertible_v<decltype(std::declval<const VectorT&>().data()), const Value*> &&
          !std::is_base_of_v<Value, VectorT>>>
  ValueRange(const VectorT& values) : IndexedRange({values.data(), Kind::Values}, values.size()) {}
  ValueRange(zarn::ArrayRef<BlockArgument> args)
      : IndexedRange({args.data(), Kind::Arguments}, args.size()) {}
  ValueRange(OperandRange operands)
      : IndexedRange({operands.getBase(), Kind::Operands}, operands.size()) {}
  ValueRange(ResultRange results)
      : IndexedRange({results.getBase(), Kind::Results}, results.size()) {}

  static Value elementAt(detail::ValueRangeBase base, std::ptrdiff_t index) {
    switch (base.kind) {
      case Kind::Values:
        return static_cast<const Value*>(base.ptr)[index];
      case Kind::Operands:
        return static_cast<const OpOperand*>(base.ptr)[index].get();
      case Kind::Results:
        return Value(static_cast<detail::OpResultImpl*>(const_cast<void*>(base.ptr)) - index);
      case Kind::Arguments:
        return static_cast<const BlockArgument*>(base.ptr)[index];
    }
    return Value();
  }
  static detail::ValueRangeBase offsetBase(detail::ValueRangeBase base, std::ptrdiff_t index) {
    switch (base.kind) {
      case Kind::Values:
        return {static_cast<const Value*>(base.ptr) + index, base.kind};
      case Kind::Operands:
        return {static_cast<const OpOperand*>(base.ptr) + index, base.kind};
      case Kind::Results:
        return {static_cast<const detail::OpResultImpl*>(base.ptr) - index, base.kind};
      case Kind::Arguments:
        return {static_cast<const BlockArgument*>(base.ptr) + index, base.kind};
    }
    return base;
  }
  ValueTypeRange getTypes() const { return ValueTypeRange(base, count); }
  // The array behind a range of plain Values; null for the other kinds.
  const Value* getContiguous() const {
    return base.kind == Kind::Values ? static_cast<const Value*>(base.ptr) : nullptr;
  }
  // The values as one array: the one behind the range, or a copy of them put in `storage`.
  zarn::ArrayRef<Value> gather(zarn::SmallVectorImpl<Value>& storage) const {
    if (const Value* values = getContiguous(); values || empty())
      return zarn::ArrayRef<Value>(values, size());
    storage.assign(begin(), end());
    return storage;
  }
};

Type ValueTypeRange::elementAt(detail::ValueRangeBase base, std::ptrdiff_t index) {
  return ValueRange::elementAt(base, index).getType();
}
ValueTypeRange::operator TypeRange() const {
  using Kind = detail::ValueRangeBase::Kind;
  TypeRange::Accessor accessor = nullptr;
  switch (base.kind) {
    case Kind::Values:
      accessor = [](const void* p, size_t i) { return static_cast<const Value*>(p)[i].getType(); };
      break;
    case Kind::Operands:
      accessor = [](const void* p, size_t i) {
        return static_cast<const OpOperand*>(p)[i].get().getType();
      };
      break;
    case Kind::Results:
      accessor = [](const void* p, size_t i) {
        return (static_cast<const detail::OpResultImpl*>(p) - i)->type;
      };
      break;
    case Kind::Arguments:
      accessor = [](const void* p, size_t i) {
        return static_cast<const BlockArgument*>(p)[i].getType();
      };
      break;
  }
  return TypeRange(base.ptr, count, accessor);
}
detail::ValueRangeBase ValueTypeRange::offsetBase(detail::ValueRangeBase base,
                                                  std::ptrdiff_t index) {
  return ValueRange::offsetBase(base, index);
}

// Blocks: an array of Block* or the successors of an operation.
class VESK_IR_API SuccessorRange
    : public detail::IndexedRange<SuccessorRange, BlockOperand*, Block*> {
 public:
  using IndexedRange::IndexedRange;
  static Block* elementAt(BlockOperand* base, std::ptrdiff_t index) { return base[index].get(); }
  static BlockOperand* offsetBase(BlockOperand* base, std::ptrdiff_t index) { return base + index; }
};

namespace detail {
struct BlockRangeBase {
  const void* ptr = nullptr;
  bool isSuccessors = false;
};
}  // namespace detail

class VESK_IR_API BlockRange
    : public detail::IndexedRange<BlockRange, detail::BlockRangeBase, Block*> {
 public:
  using IndexedRange::IndexedRange;
  BlockRange() = default;
  BlockRange(std::initializer_list<Block*> blocks)
      : IndexedRange({blocks.begin(), false}, blocks.size()) {}
  BlockRange(zarn::ArrayRef<Block*> blocks) : IndexedRange({blocks.data(), false}, blocks.size()) {}
  template <typename VectorT, typename = std::enable_if_t<std::is_convertible_v<
                                  decltype(std::declval<const VectorT&>().data()), Block* const*>>>
  BlockRange(const VectorT& blocks) : IndexedRange({blocks.data(), false}, blocks.size()) {}
  BlockRange(SuccessorRange successors)
      : IndexedRange({successors.getBase(), true}, successors.size()) {}

  static Block* elementAt(detail::BlockRangeBase base, std::ptrdiff_t index) {
    if (base.isSuccessors)
      return static_cast<BlockOperand*>(const_cast<void*>(base.ptr))[index].get();
    return static_cast<Block* const*>(base.ptr)[index];
  }
  static detail::BlockRangeBase offsetBase(detail::BlockRangeBase base, std::ptrdiff_t index) {
    if (base.isSuccessors) return {static_cast<const BlockOperand*>(base.ptr) + index, true};
    return {static_cast<Block* const*>(base.ptr) + index, false};
  }
};

}  // namespace vesk

namespace zarn {
template <>
struct DenseMapInfo<vesk::Value> {
  static size_t getHashValue(const vesk::Value& value) {
    return DenseMapInfo<const void*>::getHashValue(value.getImpl());
  }
  static bool isEqual(const vesk::Value& a, const vesk::Value& b) { return a == b; }
};
template <>
struct DenseMapInfo<vesk::OpResult> : DenseMapInfo<vesk::Value> {};
template <>
struct DenseMapInfo<vesk::BlockArgument> : DenseMapInfo<vesk::Value> {};
}  // namespace zarn

#endif  // VESK_IR_VALUE_H
