// Fast hashing that mixes every bit of its input into every bit of its output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zarn/Export.h"

namespace zarn {

namespace detail {
inline constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;
inline constexpr uint64_t kHashFinalMultiplier = 0xBF58476D1CE4E5B9ull;
// Drawn once per process from the system's entropy. Ids, names and values are the input's to
// choose: under a seed known ahead, a few thousand of them chosen to collide fill one cluster of
// a table, and each insertion walks all of it (65,536 decorations took 7 s). Nothing that prints
// depends on the order of a table.
ZARN_API extern const uint64_t hashSeed;
__extension__ using HashWide = unsigned __int128;

constexpr uint64_t foldedMultiply(uint64_t a, uint64_t b) {
  HashWide product = static_cast<HashWide>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

/// Two 64x64->128 multiplies, each folded back to 64 bits: every input bit reaches every output
/// bit. (One fold leaves keys such as `n << 32` clustered under linear probing.)
constexpr uint64_t mix(uint64_t value, uint64_t seed) {
  return foldedMultiply(foldedMultiply(value ^ seed, kHashMultiplier), kHashFinalMultiplier);
}

// For addresses, fixed ahead (see hashAddress).
inline constexpr uint64_t kAddressSeed = 0xC2B2AE3D27D4EB4Full;
}  // namespace detail

inline size_t hashInteger(uint64_t value) { return detail::mix(value, detail::hashSeed); }

/// The same mix for an address, under a seed fixed ahead: addresses are not the input's to choose,
/// and where memory lies differs from run to run already. Tables keyed by handles and pointers,
/// the most asked, keep the cost of a constant.
constexpr size_t hashAddress(uintptr_t address) {
  return detail::mix(address, detail::kAddressSeed);
}

/// Order-sensitive combination of a running hash with another value.
inline size_t hashCombine(size_t seed, size_t value) {
  return detail::foldedMultiply(seed ^ detail::kHashMultiplier, value ^ detail::hashSeed);
}

/// Hashes `size` bytes, eight at a time.
inline size_t hashBytes(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t hash = detail::hashSeed ^ size;
  for (; size >= 8; bytes += 8, size -= 8) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash = detail::foldedMultiply(hash ^ word, detail::kHashMultiplier);
  }
  if (size != 0) {
    uint64_t tail = 0;
    std::memcpy(&tail, bytes, size);
    hash = detail::foldedMultiply(hash ^ tail, detail::kHashMultiplier);
  }
  return detail::foldedMultiply(hash, detail::hashSeed);
}

}  // namespace zarn
