// IRMapping: what cloning maps, values to values and blocks to blocks.
#ifndef VESK_IR_IRMAPPING_H
#define VESK_IR_IRMAPPING_H

#include <cassert>

#include "vesk/IR/Value.h"
#include "zarn/DenseMap.h"

namespace vesk {

class Block;

class IRMapping {
 public:
  // Mapping the same key again replaces its earlier target.
  void map(Value from, Value to) { valueMap.insert_or_assign(from, to); }
  void map(Block* from, Block* to) { blockMap.insert_or_assign(from, to); }
  // Element by element.
  template <typename FromRange, typename ToRange>
  requires requires(const FromRange& f, const ToRange& t) {
    f.begin();
    t.begin();
  }
  // The length comes from `from` alone, so `to` must have at least as many elements; extra ones
  // are ignored. If `from` repeats an element, its last partner wins.
  void map(const FromRange& from, const ToRange& to) {
    auto toIt = to.begin();
    for (auto fromIt = from.begin(); fromIt != from.end(); ++fromIt, ++toIt) map(*fromIt, *toIt);
  }

  // Null when unmapped.
  Value lookupOrNull(Value from) const { return valueMap.lookup(from); }
  Block* lookupOrNull(Block* from) const { return blockMap.lookup(from); }
  // `from` itself when unmapped.
  Value lookupOrDefault(Value from) const {
    // A null result stands for absence, so a value explicitly mapped to null also comes back as
    // `from`, although contains() reports it as mapped.
    Value to = valueMap.lookup(from);
    return to ? to : from;
  }
  Block* lookupOrDefault(Block* from) const {
    Block* to = blockMap.lookup(from);
    return to ? to : from;
  }
  // Asserts that `from` is mapped.
  Value lookup(Value from) const {
    Value to = lookupOrNull(from);
    // With NDEBUG defined the check vanishes and an unmapped value returns null, so callers unsure
    // of the mapping should use lookupOrNull or lookupOrDefault.
    assert(to && "value not mapped");
    return to;
  }
  Block* lookup(Block* from) const {
    Block* to = lookupOrNull(from);
    assert(to && "block not mapped");
    return to;
  }
  bool contains(Value from) const { return valueMap.contains(from); }
  bool contains(Block* from) const { return blockMap.contains(from); }
  void erase(Value from) { valueMap.erase(from); }
  void erase(Block* from) { blockMap.erase(from); }
  void clear() {
    valueMap.clear();
    blockMap.clear();
  }

  // A reference to the live table, not a snapshot: later map, erase and clear calls show through
  // it.
  const zarn::DenseMap<Value, Value>& getValueMap() const { return valueMap; }
  const zarn::DenseMap<Block*, Block*>& getBlockMap() const { return blockMap; }

 private:
  zarn::DenseMap<Value, Value> valueMap;
  zarn::DenseMap<Block*, Block*> blockMap;
};

}  // namespace vesk

#endif  // VESK_IR_IRMAPPING_H
