#include <utility>
#include <vector>

#include "vesk/IR/IRMapping.h"
#include "vesk/IR/Operation.h"
#include "zarn/SmallVector.h"

namespace vesk {

namespace {

// Copies operations and their regions with a work list instead of recursion. A use may precede
// its definition in block order, so an operand or successor without a copy yet keeps the
// original and is looked up once more when every copy exists.
class Cloner {
 public:
  explicit Cloner(IRMapping& mapper) : mapper(mapper) {}

  // The operation alone; its regions are created empty and queued when `withRegions`.
  Operation* cloneOperation(const Operation& src, bool withOperands, bool withRegions);
  // Copies of the blocks of `src` go before `before` in `dest`; nested regions are queued.
  void cloneRegion(Region& src, Region& dest, Region::iterator before);
  // Copies the queued regions, then settles the uses that preceded their definitions.
  void finish();

 private:
  Value mapOperand(Value value, Operation* clone, unsigned index);
  Block* mapSuccessor(Block* block, Operation* clone, unsigned index);

  struct PendingOperand {
    Operation* clone;
    unsigned index;
    Value original;
  };
  struct PendingSuccessor {
    Operation* clone;
    unsigned index;
    Block* original;
  };

  IRMapping& mapper;
  std::vector<std::pair<Region*, Region*>> regionWork;
  std::vector<PendingOperand> pendingOperands;
  std::vector<PendingSuccessor> pendingSuccessors;
  // Filled while an operation is created, before it exists.
  std::vector<PendingOperand> unplacedOperands;
  std::vector<PendingSuccessor> unplacedSuccessors;
};

Value Cloner::mapOperand(Value value, Operation* clone, unsigned index) {
  if (Value copy = mapper.lookupOrNull(value)) return copy;
  if (value) unplacedOperands.push_back({clone, index, value});
  return value;
}

Block* Cloner::mapSuccessor(Block* block, Operation* clone, unsigned index) {
  if (Block* copy = mapper.lookupOrNull(block)) return copy;
  if (block) unplacedSuccessors.push_back({clone, index, block});
  return block;
}

Operation* Cloner::cloneOperation(const Operation& src, bool withOperands, bool withRegions) {
  zarn::SmallVector<Value, 8> plain;
  zarn::SmallVector<Value, 8> groupValues;
  zarn::SmallVector<ValueRange, 2> groups;
  zarn::SmallVector<Block*, 2> successors;
  if (withOperands) {
    for (unsigned i = 0, e = src.getNumOperands(); i < e; ++i) {
      Value mapped = mapOperand(src.getOperand(i), nullptr, i);
      (i < src.getNumNonSuccessorOperands() ? plain : groupValues).push_back(mapped);
    }
  }
  for (unsigned i = 0, e = src.getNumSuccessors(); i < e; ++i)
    successors.push_back(mapSuccessor(src.getSuccessor(i), nullptr, i));
  if (withOperands) {
    const Value* start = groupValues.data();
    for (unsigned i = 0, e = src.getNumSuccessors(); i < e; ++i) {
      size_t count = src.getSuccessorOperands(i).size();
      groups.push_back(ValueRange(zarn::ArrayRef<Value>(start, count)));
      start += count;
    }
  }

  Operation* clone =
      Operation::create(src.getLoc(), src.getName(), src.getResultTypes(), plain,
                        src.getAttrs().empty() ? DictionaryAttr() : src.getAttrDictionary(),
                        successors, groups, src.getNumRegions());
  for (PendingOperand& pending : unplacedOperands) pending.clone = clone;
  for (PendingSuccessor& pending : unplacedSuccessors) pending.clone = clone;
  pendingOperands.insert(pendingOperands.end(), unplacedOperands.begin(), unplacedOperands.end());
  pendingSuccessors.insert(pendingSuccessors.end(), unplacedSuccessors.begin(),
                           unplacedSuccessors.end());
  unplacedOperands.clear();
  unplacedSuccessors.clear();

  for (unsigned i = 0, e = src.getNumResults(); i < e; ++i)
    mapper.map(src.getResult(i), clone->getResult(i));
  if (withRegions) {
    auto& mutableSrc = const_cast<Operation&>(src);
    for (unsigned i = 0, e = src.getNumRegions(); i < e; ++i)
      regionWork.emplace_back(&mutableSrc.getRegion(i), &clone->getRegion(i));
  }
  return clone;
}

void Cloner::cloneRegion(Region& src, Region& dest, Region::iterator before) {
  // Blocks first, so that branches between them find their copies.
  zarn::SmallVector<std::pair<Block*, Block*>, 8> blocks;
  for (Block& block : src) blocks.emplace_back(&block, nullptr);
  for (auto& [original, copy] : blocks) {
    copy = Block::create(dest.getContext());
    for (BlockArgument arg : original->getArguments())
      mapper.map(arg, copy->addArgument(arg.getType(), arg.getLoc()));
    mapper.map(original, copy);
    dest.insert(before, copy);
  }
  for (auto& [original, copy] : blocks)
    for (Operation& op : *original) copy->push_back(cloneOperation(op, true, true));
}

void Cloner::finish() {
  while (!regionWork.empty()) {
    auto [src, dest] = regionWork.back();
    regionWork.pop_back();
    cloneRegion(*src, *dest, dest->end());
  }
  for (const PendingOperand& pending : pendingOperands)
    if (Value copy = mapper.lookupOrNull(pending.original))
      pending.clone->setOperand(pending.index, copy);
  for (const PendingSuccessor& pending : pendingSuccessors)
    if (Block* copy = mapper.lookupOrNull(pending.original))
      pending.clone->setSuccessor(copy, pending.index);
}

}  // namespace

Operation* Operation::clone(IRMapping& mapper, CloneOptions options) const {
  Cloner cloner(mapper);
  Operation* copy =
      cloner.cloneOperation(*this, options.shouldCloneOperands(), options.shouldCloneRegions());
  cloner.finish();
  return copy;
}

Operation* Operation::clone(CloneOptions options) const {
  IRMapping mapper;
  return clone(mapper, options);
}

Operation* Operation::cloneWithoutRegions(IRMapping& mapper) const {
  return clone(mapper, CloneOptions::all().cloneRegions(false));
}

Operation* Operation::cloneWithoutRegions() const {
  IRMapping mapper;
  return cloneWithoutRegions(mapper);
}

void Region::cloneInto(Region* dest, IRMapping& mapper) { cloneInto(dest, dest->end(), mapper); }

void Region::cloneInto(Region* dest, iterator before, IRMapping& mapper) {
  Cloner cloner(mapper);
  cloner.cloneRegion(*this, *dest, before);
  cloner.finish();
}

}  // namespace vesk
