/*
 * Forwards the C library's allocation calls to its own allocator while keeping process-wide totals
 * of live bytes, peak bytes and allocations. Successful allocations pass through noteAllocated and
 * frees through noteFreed, while realloc adjusts for both. HeapMark snapshots the totals and
 * restarts the peak, and read() subtracts the snapshot. Marks share that one peak, so a newer mark
 * changes what an older one reads.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>

// The C library's own allocator, under the names it exports for replacements like this one.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
void __libc_free(void *pointer);
}

namespace {

// A replaced allocator has no object to hang its counts on, so they are process-wide; the
// benchmarks are the only code that links them.
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
std::atomic<int64_t> allocationCount{0};

// Counts the usable size, not the requested one, because a free gets only the pointer and must
// subtract the same figure.
void noteAllocated(void *pointer) {
  if (pointer == nullptr) return;
  auto bytes = static_cast<int64_t>(malloc_usable_size(pointer));
  int64_t live = liveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  int64_t peak = peakBytes.load(std::memory_order_relaxed);
  // A failed exchange reloads `peak`, so the loop ends once this count is stored or another
  // thread's is at least as high.
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void noteFreed(void *pointer) {
  if (pointer == nullptr) return;
  liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(pointer)), std::memory_order_relaxed);
}

}  // namespace

#define VESK_EXPORTED extern "C" __attribute__((visibility("default")))

VESK_EXPORTED void *malloc(size_t size) noexcept {
  void *pointer = __libc_malloc(size);
  noteAllocated(pointer);
  return pointer;
}

VESK_EXPORTED void *calloc(size_t count, size_t size) noexcept {
  void *pointer = __libc_calloc(count, size);
  noteAllocated(pointer);
  return pointer;
}

VESK_EXPORTED void *realloc(void *pointer, size_t size) noexcept {
  if (pointer == nullptr) return malloc(size);
  // Read before the call, since the old block may be gone after it.
  size_t before = malloc_usable_size(pointer);
  void *moved = __libc_realloc(pointer, size);
  if (moved == nullptr) {
    // Size 0 frees the block; any other failure leaves it as it was.
    if (size == 0) liveBytes.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);
    return nullptr;
  }
  // Growing from 104 to 200 usable bytes raises the live count by 96 and the allocations by one.
  liveBytes.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);
  noteAllocated(moved);
  return moved;
}

VESK_EXPORTED void free(void *pointer) noexcept {
  // The size must be read while the block still exists.
  noteFreed(pointer);
  __libc_free(pointer);
}

VESK_EXPORTED void *memalign(size_t alignment, size_t size) noexcept {
  void *pointer = __libc_memalign(alignment, size);
  noteAllocated(pointer);
  return pointer;
}

VESK_EXPORTED void *aligned_alloc(size_t alignment, size_t size) noexcept {
  return memalign(alignment, size);
}

VESK_EXPORTED int posix_memalign(void **out, size_t alignment, size_t size) noexcept {
  // With 8-byte pointers an alignment of 24 is refused, as 24 & 23 is 16; failures leave `*out`
  // untouched.
  if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void *pointer = memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *out = pointer;
  return 0;
}

VESK_EXPORTED void *valloc(size_t size) noexcept {
  void *pointer = __libc_valloc(size);
  noteAllocated(pointer);
  return pointer;
}

VESK_EXPORTED void *pvalloc(size_t size) noexcept {
  void *pointer = __libc_pvalloc(size);
  noteAllocated(pointer);
  return pointer;
}

namespace vesk::bench {

HeapMark::HeapMark()
    : liveAtMark_(liveBytes.load(std::memory_order_relaxed)),
      allocationsAtMark_(allocationCount.load(std::memory_order_relaxed)) {
  // With 1000 bytes live here, a later rise to 1500 reads as 500, whatever peak came before.
  peakBytes.store(liveAtMark_, std::memory_order_relaxed);
}

HeapUse HeapMark::read() const {
  return {peakBytes.load(std::memory_order_relaxed) - liveAtMark_,
          allocationCount.load(std::memory_order_relaxed) - allocationsAtMark_};
}

}  // namespace vesk::bench
