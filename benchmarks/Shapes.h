#ifndef VESK_BENCHMARKS_SHAPES_H
#define VESK_BENCHMARKS_SHAPES_H

// Large generated modules of one shape each, built with the test word builder.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vesk::bench {

struct Shape {
  const char *name;   // in the run names, which filters and saved results go by
  const char *label;  // in the summary
  // Builds a module of about `instructions` instructions.
  std::vector<uint32_t> (*build)(size_t instructions);
  // Whether the module has control flow, so that structurizing it is a separate measurement.
  bool hasFunctions;
};

// Every shape, in the order the benchmarks report them.
std::span<const Shape> allShapes();

// The number of instructions after the header (word counts of zero end the walk).
size_t countInstructions(std::span<const uint32_t> words);

}  // namespace vesk::bench

#endif  // VESK_BENCHMARKS_SHAPES_H
