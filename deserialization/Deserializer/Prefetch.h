// Prefetching for the passes that go back over a body decoded long before: its blocks and
// operations have left the cache by then, and each pass reads a few lines of every one.
#ifndef VESK_DESERIALIZATION_PREFETCH_H
#define VESK_DESERIALIZATION_PREFETCH_H

#include <cstddef>

#include "vesk/IR/Block.h"

namespace vesk::spirv {

// Asks for the cache line at `address`, which need not point at anything: a prefetch never
// faults. The compiler sees no effect in a prefetch, so it would take a helper made of prefetches
// alone for a function without effects and drop every call to it; the empty statement after the
// prefetch is one that it must keep.
inline void prefetchLine(const void *address) {
  __builtin_prefetch(address);
  asm volatile("" : : "r"(address));
}

// How many entries ahead a walk over blocks asks for a block's last operation, and twice as many
// for the block itself: the block must be at hand before the operation can be found, and each
// takes the time of a few entries to come from memory.
constexpr size_t kBlocksAhead = 4;
constexpr size_t kCacheLine = 64;

// Asks for the first two lines of the last operation of `block`, which must be at hand: for a
// branch, its header, then its successors.
inline void prefetchLastOperation(const Block *block) {
  if (block->empty()) return;
  auto *last = reinterpret_cast<const char *>(&block->back());
  prefetchLine(last);
  prefetchLine(last + kCacheLine);
}

// At entry `i` of a walk over `count` blocks, asks for the block of entry i + 2 * kBlocksAhead
// and for the last operation of entry i + kBlocksAhead.
template <typename BlockAt>
void prefetchBlocksAhead(size_t i, size_t count, BlockAt &&blockAt) {
  if (i + 2 * kBlocksAhead < count) prefetchLine(blockAt(i + 2 * kBlocksAhead));
  if (i + kBlocksAhead < count) prefetchLastOperation(blockAt(i + kBlocksAhead));
}

}  // namespace vesk::spirv

#endif  // VESK_DESERIALIZATION_PREFETCH_H
