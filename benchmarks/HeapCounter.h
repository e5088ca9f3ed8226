#ifndef VESK_BENCHMARKS_HEAPCOUNTER_H
#define VESK_BENCHMARKS_HEAPCOUNTER_H

// Counts the process's heap: every malloc-family call, operator new included, goes through the
// replacements in HeapCounter.cpp, which only the benchmark executable links.

#include <cstddef>
#include <cstdint>

namespace vesk::bench {

struct HeapUse {
  int64_t peakBytes;    // the highest live byte count since the mark, above the mark's
  int64_t allocations;  // allocations made since the mark
};

// Marks the heap's state now; read() tells what happened since.
class HeapMark {
 public:
  HeapMark();
  HeapUse read() const;

 private:
  int64_t liveAtMark_;
  int64_t allocationsAtMark_;
};

}  // namespace vesk::bench

#endif  // VESK_BENCHMARKS_HEAPCOUNTER_H
