#include "zarn/Hashing.h"

#include <random>

namespace zarn::detail {

namespace {
uint64_t drawSeed() {
  try {
    std::random_device entropy;
    return (uint64_t{entropy()} << 32) ^ entropy();
  } catch (...) {
    // Without a source of entropy, where this library was placed in memory still differs from
    // run to run.
    return reinterpret_cast<uintptr_t>(&drawSeed) * kHashMultiplier;
  }
}
}  // namespace

const uint64_t hashSeed = drawSeed();

}  // namespace zarn::detail
