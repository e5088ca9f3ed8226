// The memory of operations, blocks and block arguments: size classes with free lists over slabs.
// Erased IR returns its memory to the list of its class, where the next object of that size finds
// it while the memory is recent (freed since the current slab began), or once memory freed longer
// ago is more than a share of the slabs. Past the first MiB the slabs are huge-page sized, and on
// Linux the system is asked (madvise) to back them with huge pages.
//
// A context has one pool of its own, freed with it, and a pool per ModuleMemory. Slabs are made
// of aligned segments that begin with the address of their pool, so the pool of any small object
// is found from the object's address; a large object has a header of its own in front. Private
// to libVeskIR.
#ifndef VESK_IR_OPERATIONPOOL_H
#define VESK_IR_OPERATIONPOOL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <vector>

#include "vesk/IR/MemoryPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define VESK_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_POOL_POISONS 1
#endif
#endif
#ifdef VESK_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif
#if defined(__linux__) && !defined(VESK_POOL_POISONS)
#include <sys/mman.h>
#define VESK_POOL_HUGE_PAGES 1
#endif

namespace vesk {
class Block;
}

namespace vesk::detail {

// Under the address sanitizer, memory in the pool that no object holds is poisoned, so that a
// use of erased IR is still caught (until the memory is handed out again).
inline void poisonPoolMemory([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#ifdef VESK_POOL_POISONS
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
inline void unpoisonPoolMemory([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#ifdef VESK_POOL_POISONS
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

class OperationPool : public MemoryPool {
 public:
  // Sizes are rounded up to the grain, which keeps every object aligned for the operation (whose
  // results, header and trailing records are all multiples of it).
  static constexpr size_t kGrain = 8;
  // Objects up to this size are pooled (an operation with a result, a region and some 25
  // operands); larger ones, rare, come from the global heap behind a header naming the pool.
  static constexpr size_t kMaxPooledBytes = 1024;
  static constexpr size_t kNumClasses = kMaxPooledBytes / kGrain;
  // Fresh memory is carved from slabs of this size: large enough that a slab's malloc is
  // nothing per object, small enough that a context or a module holding a few operations costs
  // little. A small slab is one segment.
  static constexpr size_t kSlabBytes = kPoolSegmentBytes;
  // Once this much is in slabs, slabs are this large and aligned, and the system is asked to back
  // them with huge pages: a large module then takes a page fault per 2 MiB rather than per 4 KiB,
  // and the faults are most of the cost of fresh memory.
  static constexpr size_t kLargeSlabBytes = 2 * 1024 * 1024;
  static constexpr size_t kLargeSlabsAfter = 1024 * 1024;
  // Memory freed before the current slab began is left idle while it is at most this share
  // (1/n) of the slabs, and handed out again past it: a pass that replaces many operations then
  // costs little more memory, and its new operations lie together.
  static constexpr size_t kOldShareOfSlabs = 8;

  // The context's own pool.
  OperationPool() = default;
  // A pool of a ModuleMemory, linked into the context's list of them at `head`.
  explicit OperationPool(OperationPool** head) : listHead(head), nextPool(*head) {
    if (nextPool) nextPool->prevPool = this;
    *head = this;
  }
  OperationPool(const OperationPool&) = delete;
  OperationPool& operator=(const OperationPool&) = delete;
  ~OperationPool() {
    freeMemory();
    if (!listHead) return;
    (prevPool ? prevPool->nextPool : *listHead) = nextPool;
    if (nextPool) nextPool->prevPool = prevPool;
  }

  // `bytes` must be passed again, unchanged, to deallocate.
  void* allocate(size_t bytes) {
    ++live;
    size_t cls = classOf(bytes);
    if (cls >= kNumClasses) return allocateLarge(bytes);
    size_t rounded = (cls + 1) * kGrain;
    // Buys 10 to 17% structurizing nested constructs at 8x, by machine. Memory freed since the
    // current slab began is likely still in the cache, and the list hands it out first; older freed
    // memory waits, so new objects come from the slab side by side, while such memory is a small
    // share of slabs.
    if (FreeNode* node = free_[cls];
        node && (recent_[cls] > 0 || oldBytes_ > slabBytes_ / kOldShareOfSlabs)) {
      if (recent_[cls] > 0)
        --recent_[cls];
      else
        oldBytes_ -= rounded;
      freeBytes_ -= rounded;
      unpoisonPoolMemory(node, rounded);
      free_[cls] = node->next;
      return node;
    }
    if (rounded > static_cast<size_t>(end_ - cur_)) return allocateFromNextSegment(rounded);
    void* p = cur_;
    cur_ += rounded;
    unpoisonPoolMemory(p, rounded);
    return p;
  }

  // May free the pool itself: a pool of a ModuleMemory goes with its last object once nothing
  // holds it.
  void deallocate(void* p, size_t bytes) {
    size_t cls = classOf(bytes);
    if (cls >= kNumClasses)
      deallocateLarge(p);
    else
      push(cls, p);
    if (--live == 0 && listHead && !held) delete this;
  }

  // The pool of an object of more than kMaxPooledBytes.
  static OperationPool* ofLarge(const void* p) { return (static_cast<const Large*>(p) - 1)->pool; }

  // Frees every object at once, as if each had been deallocated; the pool stays for more.
  void freeMemory() {
    while (large_ != nullptr) {
      Large* next = large_->next;
      ::operator delete(large_);
      large_ = next;
    }
    while (slabs_ != nullptr) {
      unpoisonPoolMemory(slabs_, slabs_->bytes);
      Slab* next = slabs_->next;
      std::free(slabs_);
      slabs_ = next;
    }
    std::fill(std::begin(free_), std::end(free_), nullptr);
    std::fill(std::begin(recent_), std::end(recent_), 0);
    freeBytes_ = oldBytes_ = slabBytes_ = 0;
    cur_ = end_ = slabEnd_ = nullptr;
    live = detachedOps = detachedBlocks = 0;
    tainted = false;
    spilledBlocks.clear();
  }

  // Whether the objects of this pool link only among themselves, one operation holding the rest:
  // that is, no link to or from another pool was ever made (an operand, a successor, or a place
  // in a block or region), and every operation but that one is in a block of this pool, and
  // every block of it in a region of an operation of it. Then freeing the memory frees them all.
  bool holdsOnlyOneTree() const {
    return listHead && !tainted && detachedOps == 1 && detachedBlocks == 0;
  }
  static OperationPool& of(MemoryPool* pool) { return *static_cast<OperationPool*>(pool); }

  // A ModuleMemory handle still names this pool, which then outlives its objects.
  bool held = false;
  // The pooled blocks whose arguments outgrew the block and live on the heap: freeing the pool
  // frees those arrays too. A block knows its index here.
  std::vector<Block*> spilledBlocks;

 private:
  struct FreeNode {
    FreeNode* next;
  };
  // The head of every slab, which is also the head of its first segment; the other segments of a
  // large slab begin with the pool alone.
  struct alignas(kGrain) Slab {
    MemoryPool* pool;
    Slab* next;
    size_t bytes;
  };
  struct alignas(kGrain) SegmentHead {
    MemoryPool* pool;
  };
  // In front of each object of more than kMaxPooledBytes.
  struct alignas(16) Large {
    Large* prev;
    Large* next;
    OperationPool* pool;
  };

  // Class c holds objects of (c + 1) grains.
  static size_t classOf(size_t bytes) { return (bytes - 1) / kGrain; }
  void push(size_t cls, void* p) {
    unpoisonPoolMemory(p, sizeof(FreeNode));
    auto* node = static_cast<FreeNode*>(p);
    node->next = free_[cls];
    free_[cls] = node;
    ++recent_[cls];
    freeBytes_ += (cls + 1) * kGrain;
    poisonPoolMemory(p, (cls + 1) * kGrain);
  }

  void* allocateLarge(size_t bytes) {
    auto* large = static_cast<Large*>(::operator new(sizeof(Large) + bytes));
    large->prev = nullptr;
    large->next = large_;
    large->pool = this;
    if (large_) large_->prev = large;
    large_ = large;
    return large + 1;
  }
  void deallocateLarge(void* p) {
    Large* large = static_cast<Large*>(p) - 1;
    (large->prev ? large->prev->next : large_) = large->next;
    if (large->next) large->next->prev = large->prev;
    ::operator delete(large);
  }

  void* allocateFromNextSegment(size_t rounded) {
    bool newSlab = end_ == slabEnd_;
    if (newSlab) {
      std::fill(std::begin(recent_), std::end(recent_), 0);
      oldBytes_ = freeBytes_;
    }
    // What is left of the current segment serves the class it fits.
    if (size_t left = static_cast<size_t>(end_ - cur_); left >= kGrain)
      push(left / kGrain - 1, cur_);
    if (newSlab) {
      startSlab();
    } else {
      auto* head = reinterpret_cast<SegmentHead*>(end_);
      unpoisonPoolMemory(head, sizeof(SegmentHead));
      head->pool = this;
      cur_ = reinterpret_cast<char*>(head + 1);
      end_ += kPoolSegmentBytes;
    }
    void* p = cur_;
    cur_ += rounded;
    unpoisonPoolMemory(p, rounded);
    return p;
  }

  void startSlab() {
    size_t bytes = slabBytes_ >= kLargeSlabsAfter ? kLargeSlabBytes : kSlabBytes;
    // Aligned to its size, so that each segment's head is at a multiple of the segment size.
    auto* slab = static_cast<Slab*>(std::aligned_alloc(bytes, bytes));
    if (slab == nullptr) throw std::bad_alloc();
    if (bytes == kLargeSlabBytes) adviseHugePages(slab, bytes);
    slabBytes_ += bytes;
    slab->pool = this;
    slab->next = slabs_;
    slab->bytes = bytes;
    slabs_ = slab;
    cur_ = reinterpret_cast<char*>(slab + 1);
    end_ = reinterpret_cast<char*>(slab) + kPoolSegmentBytes;
    slabEnd_ = reinterpret_cast<char*>(slab) + bytes;
    // Segment heads are written as each segment begins; only they stay unpoisoned.
    poisonPoolMemory(cur_, static_cast<size_t>(slabEnd_ - cur_));
  }

  static void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#ifdef VESK_POOL_HUGE_PAGES
    (void)madvise(p, n, MADV_HUGEPAGE);
#endif
  }

  FreeNode* free_[kNumClasses] = {};
  // How many of the nodes at the top of each list were freed since the current slab began; the
  // bytes in all the lists, and those of the nodes under the recent ones.
  size_t recent_[kNumClasses] = {};
  size_t freeBytes_ = 0;
  size_t oldBytes_ = 0;
  size_t slabBytes_ = 0;
  // The free part of the current segment, and the end of its slab.
  char* cur_ = nullptr;
  char* end_ = nullptr;
  char* slabEnd_ = nullptr;
  Slab* slabs_ = nullptr;
  Large* large_ = nullptr;
  // The context's list of ModuleMemory pools; null for the context's own pool.
  OperationPool** listHead = nullptr;
  OperationPool* prevPool = nullptr;
  OperationPool* nextPool = nullptr;
};

static_assert(OperationPool::kLargeSlabBytes % kPoolSegmentBytes == 0,
              "a large slab is whole segments");

}  // namespace vesk::detail

#endif  // VESK_IR_OPERATIONPOOL_H
