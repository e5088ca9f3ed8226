// The memory of a context's operations and block arguments: size classes with free lists over
// slabs. Erased IR returns its memory to the list of its class, where the next object of that
// size finds it while the memory is recent (freed since the current slab began), or once memory
// freed longer ago is more than a share of the slabs; the slabs are freed with the context. Past
// the first MiB the slabs are huge-page sized, and on Linux the system is asked (madvise) to back
// them with huge pages. Private to libVeskIR.
#ifndef VESK_IR_OPERATIONPOOL_H
#define VESK_IR_OPERATIONPOOL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>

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

class OperationPool {
 public:
  // Sizes are rounded up to the grain, which keeps every object aligned for the operation (whose
  // results, header and trailing records are all multiples of it).
  static constexpr size_t kGrain = 8;
  // Objects up to this size are pooled (an operation with a result, a region and some 25
  // operands); larger ones, rare, come from the global heap.
  static constexpr size_t kMaxPooledBytes = 1024;
  static constexpr size_t kNumClasses = kMaxPooledBytes / kGrain;
  // Fresh memory is carved from slabs of this size: large enough that a slab's malloc is
  // nothing per object, small enough that a context holding a few operations costs little.
  static constexpr size_t kSlabBytes = 64 * 1024;
  // Once this much is in slabs, slabs are this large and aligned, and the system is asked to back
  // them with huge pages: a large module then takes a page fault per 2 MiB rather than per 4 KiB,
  // and the faults are most of the cost of fresh memory.
  static constexpr size_t kLargeSlabBytes = 2 * 1024 * 1024;
  static constexpr size_t kLargeSlabsAfter = 1024 * 1024;
  // Memory freed before the current slab began is left idle while it is at most this share
  // (1/n) of the slabs, and handed out again past it: a pass that replaces many operations then
  // costs little more memory, and its new operations lie together.
  static constexpr size_t kOldShareOfSlabs = 8;

  OperationPool() = default;
  OperationPool(const OperationPool&) = delete;
  OperationPool& operator=(const OperationPool&) = delete;
  ~OperationPool() {
    while (slabs_ != nullptr) {
      unpoisonPoolMemory(slabs_, slabs_->bytes);
      Slab* next = slabs_->next;
      std::free(slabs_);
      slabs_ = next;
    }
  }

  // `bytes` must be passed again, unchanged, to deallocate.
  void* allocate(size_t bytes) {
    size_t cls = classOf(bytes);
    if (cls >= kNumClasses) return ::operator new(bytes);
    size_t rounded = (cls + 1) * kGrain;
    // Buys 10% structurizing nested constructs at 8x. Memory freed since the current slab began is
    // likely still in the cache, and the list hands it out first; older freed memory waits, so
    // new objects come from the slab side by side, while such memory is a small share of slabs.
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
    if (rounded > static_cast<size_t>(end_ - cur_)) return allocateFromNewSlab(rounded);
    void* p = cur_;
    cur_ += rounded;
    unpoisonPoolMemory(p, rounded);
    return p;
  }

  void deallocate(void* p, size_t bytes) {
    size_t cls = classOf(bytes);
    if (cls >= kNumClasses) {
      ::operator delete(p);
      return;
    }
    push(cls, p);
  }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  struct alignas(kGrain) Slab {
    Slab* next;
    size_t bytes;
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

  void* allocateFromNewSlab(size_t rounded) {
    std::fill(std::begin(recent_), std::end(recent_), 0);
    oldBytes_ = freeBytes_;
    // What is left of the current slab serves the class it fits.
    if (size_t left = static_cast<size_t>(end_ - cur_); left >= kGrain)
      push(left / kGrain - 1, cur_);
    size_t bytes = slabBytes_ >= kLargeSlabsAfter ? kLargeSlabBytes : kSlabBytes;
    auto* slab = static_cast<Slab*>(bytes == kLargeSlabBytes
                                        ? std::aligned_alloc(kLargeSlabBytes, kLargeSlabBytes)
                                        : std::malloc(bytes));
    if (slab == nullptr) throw std::bad_alloc();
    if (bytes == kLargeSlabBytes) adviseHugePages(slab, bytes);
    slabBytes_ += bytes;
    slab->next = slabs_;
    slab->bytes = bytes;
    slabs_ = slab;
    cur_ = reinterpret_cast<char*>(slab) + sizeof(Slab);
    end_ = reinterpret_cast<char*>(slab) + bytes;
    poisonPoolMemory(cur_, static_cast<size_t>(end_ - cur_));
    void* p = cur_;
    cur_ += rounded;
    unpoisonPoolMemory(p, rounded);
    return p;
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
  char* cur_ = nullptr;
  char* end_ = nullptr;
  Slab* slabs_ = nullptr;
};

}  // namespace vesk::detail

#endif  // VESK_IR_OPERATIONPOOL_H
