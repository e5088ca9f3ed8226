// Direct-mapped caches in front of the context's uniquing tables, for the lookups that callers
// repeat per operation: names passed as literals, small integers, one- and two-entry
// dictionaries. A miss costs one slot's compare; the table behind stays the one truth.
// Private to libVeskIR.
#ifndef VESK_IR_LOOKUPCACHE_H
#define VESK_IR_LOOKUPCACHE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vesk::detail {

// One slot per hash; a new entry replaces whatever its slot held. `Key` is a plain struct with
// ==; an empty slot has a null value, so a zero key never hits.
template <class Key, class Value, unsigned kBits>
class DirectCache {
 public:
  static constexpr size_t kSlots = size_t(1) << kBits;

  Value* lookup(uint64_t seed, const Key& key) const {
    const Entry& entry = slots_[indexOf(seed)];
    return entry.key == key ? entry.value : nullptr;
  }
  void insert(uint64_t seed, const Key& key, Value* value) {
    Entry& entry = slots_[indexOf(seed)];
    entry.key = key;
    entry.value = value;
  }

 private:
  struct Entry {
    Key key{};
    Value* value = nullptr;
  };
  // The high bits of one multiply: enough to spread addresses and small numbers over the slots.
  static size_t indexOf(uint64_t seed) {
    return static_cast<size_t>((seed * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }

  Entry slots_[kSlots];
};

// The key of a name passed as characters: where they are and how many. A hit must still
// compare the characters with the interned name, since a buffer may be reused for another.
struct LiteralKey {
  const char* data = nullptr;
  size_t size = 0;
  bool operator==(const LiteralKey& other) const {
    return data == other.data && size == other.size;
  }
  uint64_t seed() const { return reinterpret_cast<uintptr_t>(data) ^ (uint64_t(size) << 48); }
};

// An attribute's type and bit pattern (integers, floats).
struct TypedBitsKey {
  const void* type = nullptr;
  uint64_t bits = 0;
  bool operator==(const TypedBitsKey& other) const {
    return type == other.type && bits == other.bits;
  }
  uint64_t seed() const {
    return reinterpret_cast<uintptr_t>(type) ^ (bits * 0xC2B2AE3D27D4EB4Full);
  }
};

// The entries of a dictionary of one or two entries, as the storages of names and values.
struct SmallDictionaryKey {
  const void* words[4] = {};
  bool operator==(const SmallDictionaryKey& other) const {
    return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
           words[3] == other.words[3];
  }
  uint64_t seed() const {
    auto at = [this](int i) {
      return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(words[i]));
    };
    return (at(0) ^ (at(1) * 0xC2B2AE3D27D4EB4Full)) ^
           ((at(2) ^ (at(3) * 0xBF58476D1CE4E5B9ull)) >> 3);
  }
};

}  // namespace vesk::detail

#endif  // VESK_IR_LOOKUPCACHE_H
