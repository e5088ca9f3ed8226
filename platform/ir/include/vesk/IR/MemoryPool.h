// Where the memory of an IR object comes from, as the inline code of the IR headers needs it:
// objects that link to each other are told apart by pool, so that a pool whose objects link only
// among themselves can be freed whole (ModuleMemory.h).
#ifndef VESK_IR_MEMORYPOOL_H
#define VESK_IR_MEMORYPOOL_H

#include <cstddef>
#include <cstdint>

#include "vesk/IR/Export.h"

namespace vesk::detail {

// What the objects of a pool keep up to date about it (the rest is OperationPool, private).
struct MemoryPool {
  // Objects handed out and not freed.
  size_t live = 0;
  // Operations in no block of this pool, and pooled blocks in no region of an operation of it.
  size_t detachedOps = 0;
  size_t detachedBlocks = 0;
  // Objects of this pool were linked with objects of another or of none.
  bool tainted = false;
};

// Pools carve small objects from segments of this size and alignment, whose first word is the
// address of the pool: an object's pool is then a mask and a load away. A pool's first slab is
// one segment, so this is also what a small module of its own memory costs beyond its objects;
// the head and the leftover of each segment are well under 1% of it.
inline constexpr uintptr_t kPoolSegmentBytes = 32 * 1024;

inline MemoryPool* poolOfSegment(const void* object) {
  return *reinterpret_cast<MemoryPool* const*>(reinterpret_cast<uintptr_t>(object) &
                                               ~(kPoolSegmentBytes - 1));
}

// Marks both pools (either may be null: memory of no pool) when objects of the two are linked.
inline void linkAcrossPools(MemoryPool* a, MemoryPool* b) {
  if (a) a->tainted = true;
  if (b) b->tainted = true;
}

}  // namespace vesk::detail

#endif  // VESK_IR_MEMORYPOOL_H
