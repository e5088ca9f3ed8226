/*
 * Creates, edits and frees operations. An operation is one allocation: results in reverse before
 * the header, then regions, successor records, successor operand starts and operands behind it.
 * The create functions share allocate(), which sizes and partly builds this, and then construct
 * the operands, linking them to the values they use. Replacing operands can move them to a heap
 * array, which a table in the context keeps track of. Erasing ends in IRDestroyer, which cuts the
 * links to other IR before memory returns to its pool and works through nested regions with two
 * stacks of chains.
 */
#include "vesk/IR/Operation.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "ContextImpl.h"
#include "IRDestroyer.h"
#include "zarn/SmallVector.h"

namespace vesk {

namespace {

// Needs a power of two for `align`: alignUp(92, 8) is 99 with its low three bits cleared, 96.
constexpr size_t alignUp(size_t n, size_t align) { return (n + align - 1) & ~(align - 1); }

// The header begins numResults result records into the allocation, so only a record size that is a
// multiple of its alignment suits every count.
static_assert(sizeof(detail::OpResultImpl) % alignof(Operation) == 0,
              "results must keep the operation aligned");
static_assert(alignof(Operation) >= alignof(Region) && alignof(Operation) >= alignof(BlockOperand),
              "trailing records share the operation's alignment");

}  // namespace

//===--------------------------------------------------------------------===//
// Creation
//===--------------------------------------------------------------------===//

static_assert(sizeof(Operation) == 64, "the header stays one cache line");

// The narrowing casts rely on allocate() having checked both counts against their limits.
Operation::Operation(Location loc, OperationName name, unsigned numResults, unsigned numSuccessors,
                     unsigned numRegions, unsigned numOperands, DictionaryAttr attrs)
    : location(loc),
      name(name),
      attrs(attrs),
      numOperands(numOperands),
      numResults(numResults),
      numSuccessors(static_cast<uint16_t>(numSuccessors)),
      numRegions(static_cast<uint8_t>(numRegions)) {}

namespace {
[[noreturn, gnu::cold]] void throwTooMany(const char* what) { throw std::length_error(what); }
}  // namespace

// Inlined into each create: the counts are then mostly known, and most loops vanish.
[[gnu::always_inline]] inline Operation* Operation::allocate(
    Location loc, OperationName name, TypeRange resultTypes, unsigned numSuccessors,
    unsigned numRegions, unsigned numOperands, DictionaryAttr attrs) {
  // Checked before any memory is taken, so a throw leaves the pool and its counts as they were.
  if (numSuccessors > kMaxSuccessors) throwTooMany("an operation has too many successors");
  if (numRegions > kMaxRegions) throwTooMany("an operation has too many regions");
  detail::VeskContextImpl& impl = detail::contextImpl(name.getContext());
  // An operation without attributes holds no dictionary, not an empty one. Dictionaries are
  // uniqued, so the empty one is the context's: found without a call to read the entries.
  if (attrs && attrs == Attribute(impl.emptyDictionary)) attrs = DictionaryAttr();
  auto numResults = static_cast<unsigned>(resultTypes.size());
  size_t prefix = numResults * sizeof(detail::OpResultImpl);
  size_t startsOffset =
      sizeof(Operation) + numRegions * sizeof(Region) + numSuccessors * sizeof(BlockOperand);
  // The starts are 4-byte numbers and may end where an operand must not begin. If one successor
  // record took 24 bytes, the starts would lie at 64 + 24 = 88 and end at 92, and operands aligned
  // to 8 would begin at 96.
  size_t operandsOffset =
      alignUp(startsOffset + numSuccessors * sizeof(uint32_t), alignof(OpOperand));
  size_t total = prefix + operandsOffset + numOperands * sizeof(OpOperand);
  detail::OperationPool& pool = *impl.currentPool;
  char* mem = static_cast<char*>(pool.allocate(total));
  // A new operation is in no block yet. If it is freed in that state, freeOperation takes it off
  // this count again.
  ++pool.detachedOps;

  // This is the address of the header to come. Result i goes to slot -1 - i, so result 0 touches
  // the header and result 2 lies three records before it; any result is reached from the header by
  // its index alone.
  auto* results = reinterpret_cast<detail::OpResultImpl*>(mem + prefix);
  if (const Type* types = resultTypes.getContiguous()) {
    for (unsigned i = 0; i < numResults; ++i)
      new (results - 1 - i) detail::OpResultImpl(types[i], i);
  } else {
    for (unsigned i = 0; i < numResults; ++i)
      new (results - 1 - i) detail::OpResultImpl(resultTypes[i], i);
  }
  auto* op = new (mem + prefix)
      Operation(loc, name, numResults, numSuccessors, numRegions, numOperands, attrs);
  // The limit applies to the whole allocation, results included. The results are marked too,
  // because the pool of a large allocation is found from its start, which a result reaches through
  // its owner (poolOfLargeResult).
  if (total > detail::OperationPool::kMaxPooledBytes) [[unlikely]] {
    op->largeAllocation = true;
    for (unsigned i = 0; i < numResults; ++i) (results - 1 - i)->inLargeAllocation = true;
  }
  for (unsigned i = 0; i < numRegions; ++i)
    new (op->base() + regionsOffset() + i * sizeof(Region)) Region(op);
  if (numSuccessors != 0) {
    // The successors stay null until the caller sets them.
    for (unsigned i = 0; i < numSuccessors; ++i)
      new (op->blockOperands() + i) BlockOperand(op, nullptr);
    uint32_t* starts = op->successorOperandStarts();
    // A start equal to the operand count means an empty group at the end; callers that pass
    // successor operands overwrite it.
    for (unsigned i = 0; i < numSuccessors; ++i) starts[i] = numOperands;
  }
  // The operand slots are still raw memory although numOperands already counts them. The caller
  // must construct all of them before anything reads or frees the operation.
  return op;
}

// Only the destroyer calls this, once every operand and successor has been dropped.
Operation::~Operation() {
  // The regions were built by placement new inside the allocation, so their destructors must be
  // called by hand.
  for (unsigned i = 0; i < numRegions; ++i) getRegion(i).~Region();
  if (operandsResized) {
    auto& table = detail::contextImpl(getContext()).resizedOperands;
    auto entry = table.find(this);
    // The array may still be the one inside the allocation, which goes back to the pool with the
    // rest; only a heap array is deleted here.
    if (entry->second.array != reinterpret_cast<OpOperand*>(base() + inlineOperandsOffset()))
      ::operator delete(entry->second.array);
    // The table is keyed by address, which the pool may give to another operation later, so the
    // entry must not outlive this one.
    table.erase(entry);
  }
}

// The last result has the lowest address and begins the allocation. With three results that is
// firstResult() - 2; with none, firstResult() + 1, the header itself.
detail::MemoryPool* Operation::largeAllocationPool() const {
  return detail::OperationPool::ofLarge(firstResult() + 1 - numResults);
}

// The cast is unchecked: the value must be the result of an operation.
detail::MemoryPool* detail::poolOfLargeResult(const ValueImpl* value) {
  return static_cast<const OpResultImpl*>(value)->getOwner()->getMemoryPool();
}

// Valid only while operandsResized is set, since the entry is dereferenced without a check that it
// was found.
OpOperand* Operation::resizedOperandArray() const {
  return detail::contextImpl(getContext()).resizedOperands.find(this)->second.array;
}

// The number of operand slots in the allocation itself, which numOperands no longer tells once the
// operands were replaced.
uint32_t Operation::resizedInlineCapacity() const {
  return detail::contextImpl(getContext()).resizedOperands.find(this)->second.inlineCapacity;
}

namespace {
// Links each value as the next operand of `op`, advancing `operand`.
[[gnu::always_inline]] inline void appendOperands(Operation* op, detail::MemoryPool* pool,
                                                  OpOperand*& operand, ValueRange values) {
  // An array is read directly; other ranges go through their iterator. The cursor ends one past
  // the last operand, where the next group continues.
  if (const Value* contiguous = values.getContiguous()) {
    for (size_t i = 0, e = values.size(); i < e; ++i)
      new (operand++) OpOperand(op, contiguous[i], pool);
  } else {
    for (Value value : values) new (operand++) OpOperand(op, value, pool);
  }
}
}  // namespace

// All operands share one array, the plain ones first and then one group per successor. With 2
// plain operands and groups of 1 and 3, six slots are allocated and the starts are 2 and 3.
Operation* Operation::create(Location loc, OperationName name, TypeRange resultTypes,
                             ValueRange operands, DictionaryAttr attributes, BlockRange successors,
                             zarn::ArrayRef<ValueRange> successorOperands, unsigned numRegions) {
  assert(successorOperands.empty() || successorOperands.size() == successors.size());
  size_t total = operands.size();
  for (ValueRange group : successorOperands) total += group.size();

  Operation* op = allocate(loc, name, resultTypes, static_cast<unsigned>(successors.size()),
                           numRegions, static_cast<unsigned>(total), attributes);
  OpOperand* operand = op->operandArray();
  detail::MemoryPool* pool = op->getMemoryPool();
  appendOperands(op, pool, operand, operands);
  uint32_t* starts = op->successorOperandStarts();
  for (unsigned i = 0; i < successors.size(); ++i) {
    op->blockOperands()[i].set(successors[i]);
    // Taken before the group is appended, so a successor without operands gets an empty group
    // where the next one starts.
    starts[i] = static_cast<uint32_t>(operand - op->operandArray());
    if (i < successorOperands.size()) appendOperands(op, pool, operand, successorOperands[i]);
  }
  return op;
}

// As create() with groups, but the successor operands come as one array cut up by counts: counts 1
// and 3 give the first value to successor 0 and the next three to successor 1.
[[gnu::always_inline]] inline Operation* Operation::createFlat(
    Location loc, OperationName name, TypeRange resultTypes, ValueRange operands,
    DictionaryAttr attributes, BlockRange successors, const Value* successorOperands,
    zarn::ArrayRef<unsigned> successorOperandCounts, unsigned numRegions) {
  size_t total = operands.size();
  // Successors beyond the counts get no operands, and counts beyond the successors are ignored.
  // The total and the fill loop use the same bound, so every allocated slot is constructed.
  size_t numGroups = std::min(successorOperandCounts.size(), successors.size());
  for (size_t i = 0; i < numGroups; ++i) total += successorOperandCounts[i];

  Operation* op = allocate(loc, name, resultTypes, static_cast<unsigned>(successors.size()),
                           numRegions, static_cast<unsigned>(total), attributes);
  OpOperand* operand = op->operandArray();
  detail::MemoryPool* pool = op->getMemoryPool();
  appendOperands(op, pool, operand, operands);
  if (successors.empty()) return op;
  uint32_t* starts = op->successorOperandStarts();
  for (unsigned i = 0; i < successors.size(); ++i) {
    op->blockOperands()[i].set(successors[i]);
    starts[i] = static_cast<uint32_t>(operand - op->operandArray());
    if (i < numGroups) {
      for (unsigned j = 0; j < successorOperandCounts[i]; ++j)
        new (operand++) OpOperand(op, *successorOperands++, pool);
    }
  }
  return op;
}

// Without groups all operands are plain, and each successor's start is the operand count.
Operation* Operation::create(Location loc, OperationName name, TypeRange resultTypes,
                             ValueRange operands, DictionaryAttr attributes, BlockRange successors,
                             unsigned numRegions) {
  return createFlat(loc, name, resultTypes, operands, attributes, successors, nullptr, {},
                    numRegions);
}

Operation* Operation::create(Location loc, OperationName name, TypeRange resultTypes,
                             ValueRange operands, const NamedAttrList& attributes,
                             BlockRange successors, unsigned numRegions) {
  // An empty list becomes null directly, without asking for a dictionary that allocate() would
  // drop again.
  DictionaryAttr dict =
      attributes.empty() ? DictionaryAttr() : attributes.getDictionary(name.getContext());
  return createFlat(loc, name, resultTypes, operands, dict, successors, nullptr, {}, numRegions);
}

Operation* Operation::createLeaf(Location loc, OperationName name, Type resultType,
                                 const Value* operands, unsigned numOperands,
                                 DictionaryAttr attributes) {
  // A null type means that the operation has no result.
  TypeRange resultTypes = resultType ? TypeRange(resultType) : TypeRange();
  Operation* op = allocate(loc, name, resultTypes, /*numSuccessors=*/0, /*numRegions=*/0,
                           numOperands, attributes);
  OpOperand* operand = op->operandArray();
  appendOperands(op, op->getMemoryPool(), operand,
                 ValueRange(zarn::ArrayRef<Value>(operands, numOperands)));
  return op;
}

Operation* Operation::createRegionHolder(Location loc, OperationName name, TypeRange resultTypes,
                                         DictionaryAttr attributes, unsigned numRegions) {
  // With no operands or successors to fill in, the operation is complete as allocate() returns it.
  return allocate(loc, name, resultTypes, /*numSuccessors=*/0, numRegions, /*numOperands=*/0,
                  attributes);
}

Operation* Operation::createBranch(Location loc, OperationName name, Block* successor,
                                   const Value* operands, unsigned numOperands) {
  Operation* op = allocate(loc, name, TypeRange(), /*numSuccessors=*/1, /*numRegions=*/0,
                           numOperands, DictionaryAttr());
  OpOperand* operand = op->operandArray();
  detail::MemoryPool* pool = op->getMemoryPool();
  for (unsigned i = 0; i < numOperands; ++i) new (operand++) OpOperand(op, operands[i], pool);
  op->blockOperands()[0].set(successor);
  // All operands belong to the one successor, so its group starts at 0 and there are no plain
  // ones.
  op->successorOperandStarts()[0] = 0;
  return op;
}

Operation* Operation::create(const OperationState& state) {
  // The larger of the two counts wins: numRegions 1 with two entries in `regions` makes two
  // regions.
  unsigned numRegions =
      std::max<unsigned>(state.numRegions, static_cast<unsigned>(state.regions.size()));
  DictionaryAttr dict = state.attributes.empty()
                            ? DictionaryAttr()
                            : state.attributes.getDictionary(state.getContext());
  Operation* op =
      createFlat(state.location, state.name, state.types, state.operands, dict, state.successors,
                 state.successorOperands.data(), state.successorOperandCounts, numRegions);
  // A null entry leaves its region empty.
  for (unsigned i = 0; i < state.regions.size(); ++i)
    if (state.regions[i]) op->getRegion(i).takeBody(*state.regions[i]);
  return op;
}

// Builds a new branch in the place of the old, keeping its location, name, attributes and plain
// operands. `ends` holds running ends into `values`: with 2 plain operands and ends 1 and 4,
// successor 0 gets value 0, successor 1 gets values 1 to 3, and the starts are 2 and 3. The old
// branch is gone afterwards, so pointers to it must not be kept.
Operation* Operation::replaceBranch(Operation* branch, BlockRange successors,
                                    zarn::ArrayRef<Value> values, zarn::ArrayRef<uint32_t> ends) {
  // A branch without results has no uses to redirect, and one without regions has no bodies to
  // move.
  assert(branch->numResults == 0 && branch->numRegions == 0 && branch->getBlock());
  assert(ends.size() == successors.size() && (ends.empty() || ends.back() == values.size()));
  unsigned numPlain = branch->getNumNonSuccessorOperands();
  // The dictionary as held: null stands for none already.
  Operation* op = allocate(branch->location, branch->name, TypeRange(),
                           static_cast<unsigned>(successors.size()), /*numRegions=*/0,
                           numPlain + static_cast<unsigned>(values.size()), branch->attrs);
  OpOperand* operand = op->operandArray();
  OpOperand* plain = branch->operandArray();
  detail::MemoryPool* pool = op->getMemoryPool();
  for (unsigned i = 0; i < numPlain; ++i) new (operand++) OpOperand(op, plain[i].get(), pool);
  uint32_t* starts = op->successorOperandStarts();
  uint32_t value = 0;
  for (unsigned i = 0; i < successors.size(); ++i) {
    op->blockOperands()[i].set(successors[i]);
    starts[i] = numPlain + value;
    for (; value < ends[i]; ++value) new (operand++) OpOperand(op, values[value], pool);
  }
  // The old branch marks the position, so it can be erased only after the insertion.
  branch->getBlock()->insert(Block::iterator(branch), op);
  branch->erase();
  return op;
}

//===--------------------------------------------------------------------===//
// Structure
//===--------------------------------------------------------------------===//

Region* Operation::getParentRegion() const {
  Block* block = getBlock();
  return block ? block->getParent() : nullptr;
}

Operation* Operation::getParentOp() const {
  Region* region = getParentRegion();
  return region ? region->getParentOp() : nullptr;
}

// Climbs from `other` through its parents. An operation counts as its own ancestor, and a null
// `other` gives false.
bool Operation::isAncestor(const Operation* other) const {
  for (const Operation* op = other; op; op = op->getParentOp())
    if (op == this) return true;
  return false;
}

bool Operation::isBeforeInBlock(const Operation* other) const {
  assert(getBlock() && getBlock() == other->getBlock() && "operations in different blocks");
  // The order indices may be stale after edits to the block; they must be brought up to date
  // before the compare.
  getBlock()->updateOrderIfNeeded();
  return orderIndex < other->orderIndex;
}

//===--------------------------------------------------------------------===//
// Operands
//===--------------------------------------------------------------------===//

void Operation::resetOperands(ValueRange values) {
  OpOperand* old = operandArray();
  // The old operands must end before their slots are built over or their array is deleted.
  for (unsigned i = 0; i < numOperands; ++i) old[i].~OpOperand();
  auto& table = detail::contextImpl(getContext()).resizedOperands;
  auto* inlineArray = reinterpret_cast<OpOperand*>(base() + inlineOperandsOffset());
  // An existing entry is kept as it is. Only the first replacement records numOperands as the
  // inline capacity, while it still is the count the allocation was made with.
  detail::ResizedOperands& record =
      table.try_emplace(this, detail::ResizedOperands{inlineArray, numOperands, numOperands})
          .first->second;
  operandsResized = true;
  // Freeing the pool whole would lose the table's entry and the array.
  detail::linkAcrossPools(getMemoryPool(), nullptr);
  // The room only grows. From 2 inline slots, 5 values move to a heap array of 5; 3 values after
  // that reuse this array and do not go back inline.
  if (values.size() > record.capacity) {
    if (record.array != inlineArray) ::operator delete(record.array);
    record.array = static_cast<OpOperand*>(::operator new(values.size() * sizeof(OpOperand)));
    record.capacity = static_cast<uint32_t>(values.size());
  }
  numOperands = static_cast<uint32_t>(values.size());
  for (unsigned i = 0; i < numOperands; ++i) new (record.array + i) OpOperand(this, values[i]);
}

// Replaces the plain operands only; the successors keep theirs, moved up or down behind the new
// ones.
void Operation::setOperands(ValueRange values) {
  unsigned oldPlain = getNumNonSuccessorOperands();
  // Copied first: `values` may view the operands being replaced.
  zarn::SmallVector<Value, 8> all(values.begin(), values.end());
  OpOperand* operands = operandArray();
  // The successor operands are saved as well, since resetOperands destroys the whole array.
  for (unsigned i = oldPlain; i < numOperands; ++i) all.push_back(operands[i].get());
  // Signed, because the list may shrink: replacing 2 plain operands by 1 gives -1, and starts of 2
  // and 3 become 1 and 2.
  int64_t shift = static_cast<int64_t>(values.size()) - oldPlain;
  resetOperands(all);
  uint32_t* starts = successorOperandStarts();
  for (unsigned i = 0; i < numSuccessors; ++i)
    starts[i] = static_cast<uint32_t>(static_cast<int64_t>(starts[i]) + shift);
}

// The distance from the start of the array in use now, inline or on the heap.
unsigned OpOperand::getOperandNumber() const {
  return static_cast<unsigned>(this - getOwner()->getOpOperands().data());
}

//===--------------------------------------------------------------------===//
// Attributes
//===--------------------------------------------------------------------===//

DictionaryAttr Operation::getAttrDictionary() const {
  // Null inside the operation stands for no attributes; callers get the empty dictionary instead.
  return attrs ? attrs : DictionaryAttr::get(getContext(), {});
}

// Compares characters, so a name that no attribute has is not interned just to look for it.
Attribute Operation::getAttr(zarn::StringRef attrName) const {
  for (const NamedAttribute& attr : getAttrs())
    if (attr.getName().getValue() == attrName) return attr.getValue();
  return Attribute();
}

Attribute Operation::getAttr(StringAttr attrName) const {
  for (const NamedAttribute& attr : getAttrs())
    if (attr.getName() == attrName) return attr.getValue();
  return Attribute();
}

void Operation::setAttr(zarn::StringRef attrName, Attribute value) {
  setAttr(StringAttr::get(getContext(), attrName), value);
}

// Dictionaries are uniqued and may be shared with other operations, so a change copies the entries
// and asks for another dictionary rather than editing the one held. A null value removes the
// attribute.
void Operation::setAttr(StringAttr attrName, Attribute value) {
  if (!value) {
    removeAttr(attrName);
    return;
  }
  zarn::ArrayRef<NamedAttribute> current = getAttrs();
  zarn::SmallVector<NamedAttribute, 8> updated(current.begin(), current.end());
  bool replaced = false;
  for (NamedAttribute& attr : updated) {
    if (attr.getName() != attrName) continue;
    // The value is already there, so the dictionary can stay.
    if (attr.getValue() == value) return;
    attr.setValue(value);
    replaced = true;
    break;
  }
  if (!replaced) updated.emplace_back(attrName, value);
  attrs = DictionaryAttr::get(getContext(), updated);
}

Attribute Operation::removeAttr(zarn::StringRef attrName) {
  for (const NamedAttribute& attr : getAttrs())
    if (attr.getName().getValue() == attrName) return removeAttr(attr.getName());
  // Reached when no attribute has the name; the dictionary is left alone.
  return Attribute();
}

Attribute Operation::removeAttr(StringAttr attrName) {
  zarn::SmallVector<NamedAttribute, 8> kept;
  Attribute removed;
  for (const NamedAttribute& attr : getAttrs()) {
    if (!removed && attr.getName() == attrName)
      removed = attr.getValue();
    else
      kept.push_back(attr);
  }
  // Only a found attribute calls for a new dictionary. Removing the last one passes an empty list,
  // which setAttrs turns into null.
  if (removed) setAttrs(kept);
  return removed;
}

void Operation::setAttrs(zarn::ArrayRef<NamedAttribute> attributes) {
  // Keeps the rule set up by allocate(): no attributes is a null dictionary, not an empty one.
  attrs = attributes.empty() ? DictionaryAttr() : DictionaryAttr::get(getContext(), attributes);
}

//===--------------------------------------------------------------------===//
// Mutation
//===--------------------------------------------------------------------===//

void Operation::remove() {
  // Without a block there is nothing to unlink. The operation stays alive and belongs to the
  // caller.
  if (Block* block = getBlock()) block->getOperations().remove(this);
}

void Operation::erase() {
  Block* block = getBlock();
  // An operation in no block, or one with regions, takes the general way through destroy(), which
  // can deal with nested blocks.
  if (!block || numRegions != 0) {
    remove();
    destroy();
    return;
  }
  // A leaf in a block goes as the destroyer frees a block's operations: unlinked without notice,
  // which leaves its pool's counts as they are, and freed at once.
  block->getOperations().removeToFree(this);
  detail::IRDestroyer::freeUnlinked(this);
}

void Operation::destroy() {
  assert(!getBlock() && "destroy an operation that is in no block");
  // With nothing nested, the operation is freed directly and no chains are needed.
  if (numRegions == 0) {
    detail::IRDestroyer::freeOperation(this);
    return;
  }
  // If this detached tree is all that the pool holds, the memory can go at once without visiting
  // the operations in it.
  if (auto& pool = detail::OperationPool::of(getMemoryPool());
      detachedFromPool && pool.holdsOnlyOneTree()) {
    detail::IRDestroyer::freeWholePool(pool);
    return;
  }
  detail::IRDestroyer destroyer;
  destroyer.addOperation(this);
  destroyer.run();
}

void Operation::moveBefore(Operation* other) {
  if (other == this) return;
  moveBefore(other->getBlock(), Block::iterator(other));
}

void Operation::moveBefore(Block* block, Block::iterator pos) {
  // The position is this operation itself, so it is already in place; remove() would unlink the
  // very node that `pos` names.
  if (pos.getNodePtr() == this) return;
  remove();
  block->insert(pos, this);
}

void Operation::moveAfter(Operation* other) {
  if (other == this) return;
  // If this operation already follows `other`, the advanced position is this operation and the
  // other overload returns at once.
  moveBefore(other->getBlock(), ++Block::iterator(other));
}

// Cuts the operands and successors of this operation and of all those nested in it, so that they
// can then be erased in any order without one still using another.
void Operation::dropAllReferences() {
  auto drop = [](Operation* op) {
    for (OpOperand& operand : op->getOpOperands()) operand.drop();
    for (BlockOperand& successor : op->getBlockOperands()) successor.drop();
    return WalkResult::advance();
  };
  detail::walkOperation(this, WalkOrder::PreOrder, drop, {});
}

void Operation::dropAllUses() {
  for (OpResult result : getResults()) result.dropAllUses();
}

void Operation::replaceAllUsesWith(ValueRange values) {
  assert(values.size() == numResults && "one replacement per result");
  // Result i gives its uses to values[i], so the order of the values matters.
  for (unsigned i = 0; i < numResults; ++i) getResult(i).replaceAllUsesWith(values[i]);
}

bool Operation::use_empty() const { return getResults().use_empty(); }

//===--------------------------------------------------------------------===//
// Diagnostics
//===--------------------------------------------------------------------===//

InFlightDiagnostic Operation::emitError(const zarn::Twine& message) {
  return vesk::emitError(getLoc(), message);
}

InFlightDiagnostic Operation::emitOpError(const zarn::Twine& message) {
  // Starts without a message so that the quoted operation name comes first, as in 'name' op
  // message. The returned handle is still open for more text.
  InFlightDiagnostic diag = vesk::emitError(getLoc());
  diag << "'" << name.getStringRef() << "' op " << message;
  return diag;
}

InFlightDiagnostic Operation::emitWarning(const zarn::Twine& message) {
  return vesk::emitWarning(getLoc(), message);
}

InFlightDiagnostic Operation::emitRemark(const zarn::Twine& message) {
  return vesk::emitRemark(getLoc(), message);
}

//===--------------------------------------------------------------------===//
// Destruction
//===--------------------------------------------------------------------===//

namespace detail {

// Cuts everything that refers to the block or its arguments, frees the arguments, and queues the
// operations for run() to free.
void IRDestroyer::addBlockContents(Block* block) {
  block->dropAllUses();
  for (BlockArgument arg : block->arguments) {
    arg.dropAllUses();
    deleteBlockArgument(arg);
  }
  block->arguments.clear();
  // The chain is walked from its last operation back: in code that defines before it uses, the
  // users then go first and leave their definitions no uses to visit, whose lists otherwise lead
  // to operations not yet reached (a load that stalls erasing a long block).
  Operation* last = block->operations.empty() ? nullptr : &block->operations.back();
  // The last operation is read before this, because the list is empty afterwards. Its links back
  // to the others stay readable, and run() follows them.
  block->operations.takeAll();
  if (last) opChains.push_back(last);
}

void IRDestroyer::addRegionBlocks(Region& region) {
  // An empty region yields null and adds no chain.
  if (Block* first = region.blocks.takeAll()) blockChains.push_back(first);
}

static_assert(std::is_trivially_destructible_v<Location> &&
                  std::is_trivially_destructible_v<OperationName> &&
                  std::is_trivially_destructible_v<DictionaryAttr>,
              "freeOperation skips the destructor of operations without regions");
static_assert(sizeof(Operation) % alignof(OpOperand) == 0,
              "a leaf's operands start right after its header");

// Inlined into the destroyer's loop, which frees every operation of a large module.
[[gnu::always_inline]] inline void IRDestroyer::freeOperation(Operation* op, OperationPool& pool) {
  // Most operations are leaves, whose operands follow the header and whose size is their counts':
  // freed without the offsets of the records that they lack.
  if (op->numRegions == 0 && op->numSuccessors == 0 && !op->operandsResized &&
      !op->detachedFromPool) [[likely]] {
    // Without regions, successors and starts, the operands begin where regions would.
    auto* operands = reinterpret_cast<OpOperand*>(op->base() + Operation::regionsOffset());
    for (unsigned i = 0; i < op->numOperands; ++i) operands[i].dropBeforeFree();
    OpResultImpl* result = op->firstResult();
    // Results are numbered downwards in memory, so result i lies i records before the first.
    for (unsigned i = 0; i < op->numResults; ++i) OpOperand::dropAllUses(result - i);
    size_t prefix = op->numResults * sizeof(OpResultImpl);
    // The start and the size must match what allocate() asked for: with one result and two
    // operands, one result record, the 64-byte header and two operand records.
    pool.deallocate(reinterpret_cast<char*>(op) - prefix,
                    prefix + sizeof(Operation) + op->numOperands * sizeof(OpOperand));
    return;
  }
  // Only operations in no block are in this count; one taken from a block must not lower it.
  if (op->detachedFromPool) --pool.detachedOps;
  for (OpOperand& operand : op->getOpOperands()) operand.dropBeforeFree();
  for (BlockOperand& successor : op->getBlockOperands()) successor.dropBeforeFree();
  OpResultImpl* result = op->firstResult();
  for (unsigned i = 0; i < op->numResults; ++i) OpOperand::dropAllUses(result - i);
  char* mem = reinterpret_cast<char*>(op) - op->numResults * sizeof(OpResultImpl);
  // Read before the destructor runs, which erases the table entry that holds the inline operand
  // count.
  size_t bytes = op->allocationSize();
  // Most operations hold nothing that needs their destructor: only regions and a resized
  // operand array own anything (the handles are trivially destructible, asserted above).
  if (op->numRegions != 0 || op->operandsResized) op->~Operation();
  pool.deallocate(mem, bytes);
}

void IRDestroyer::freeUnlinked(Operation* op) { freeOperation(op, poolOf(op)); }

void IRDestroyer::freeOperation(Operation* op) {
  // An operation freed alone is in no block, so its pool counts it as detached: counted out here,
  // a leaf takes the fast path.
  assert(op->detachedFromPool);
  // The count is lowered and the flag cleared together, so the general path below does not count
  // the operation out a second time.
  OperationPool& pool = poolOf(op);
  --pool.detachedOps;
  op->detachedFromPool = false;
  freeOperation(op, pool);
}

void IRDestroyer::freeWholePool(OperationPool& pool) {
  // The blocks and operations need nothing of their destructors but the arrays of arguments that
  // outgrew a block, and a pool that holds only one tree has no resized operand array.
  for (Block* block : pool.spilledBlocks) block->arguments.~SmallVector();
  pool.freeMemory();
  // A pool still held by its ModuleMemory stays for further use; the handle's destructor deletes
  // it later.
  if (!pool.held) delete &pool;
}

// Works until both stacks are empty. Operations go first: a block is opened only when none is
// pending, and its operations are then freed before the next block is looked at.
void IRDestroyer::run() {
  while (true) {
    if (!opChains.empty()) {
      // The links of a taken node are read, not cleared: the node is freed next.
      Operation* op = opChains.back();
      // The stack moves on to the previous operation before this one is freed, since the link lies
      // in its memory.
      if (Operation* prev = op->getPrevNode())
        opChains.back() = prev;
      else
        opChains.pop_back();
      // The blocks must be taken out first, because the regions lie in the operation's own
      // allocation.
      if (op->numRegions != 0)
        for (unsigned i = 0; i < op->numRegions; ++i) addRegionBlocks(op->getRegion(i));
      freeOperation(op, poolOf(op));
      continue;
    }
    if (!blockChains.empty()) {
      Block* block = blockChains.back();
      // As with operations, the next block is read before this one is deleted.
      if (Block* next = Region::BlockListType::takenNext(block))
        blockChains.back() = next;
      else
        blockChains.pop_back();
      addBlockContents(block);
      // The block is empty by now; its operations wait on the other stack.
      delete block;
      continue;
    }
    return;
  }
}

}  // namespace detail

}  // namespace vesk
