// DenseIdMap: a map from 32-bit ids with DenseMap's lookups and insertions, for ids that run
// densely from 0 as a module's result ids do. Ids below a bound the owner sets sit in an array
// indexed by the id, grown geometrically up to the highest such id inserted; every other id goes
// to a DenseMap. So a dense id costs one slot and one bit, and ids made one after another sit side
// by side in memory, where a hash would scatter them over a table larger than the cache.
// DenseIdArray is the same layout for a table that is never asked whether an id has an entry.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "zarn/DenseMap.h"

namespace zarn {

namespace detail {
/// A vector of a trivially copyable T that grows by `realloc`: the allocator extends the block
/// in place or moves its pages where it can, so growth copies no element one by one, and the
/// fill of the new tail with T() is one memset when T() is zero bits.
template <class T>
class ReallocArray {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(alignof(T) <= alignof(std::max_align_t), "realloc aligns no further");

 public:
  ReallocArray() = default;
  ReallocArray(const ReallocArray &other) { *this = other; }
  ReallocArray &operator=(const ReallocArray &other) {
    if (this == &other) return *this;
    clear();
    resize(other.size_);
    if (size_ != 0) std::memcpy(data_.get(), other.data_.get(), size_ * sizeof(T));
    return *this;
  }
  ReallocArray(ReallocArray &&other) noexcept { swap(other); }
  ReallocArray &operator=(ReallocArray &&other) noexcept {
    swap(other);
    return *this;
  }

  size_t size() const { return size_; }
  T &operator[](size_t index) { return data_.get()[index]; }
  const T &operator[](size_t index) const { return data_.get()[index]; }

  /// Grows to `size` elements, the new ones T(), or shrinks, keeping the capacity.
  void resize(size_t size) {
    if (size > capacity_) {
      void *moved = std::realloc(data_.get(), size * sizeof(T));
      if (moved == nullptr) throw std::bad_alloc();
      data_.release();
      data_.reset(static_cast<T *>(moved));
      capacity_ = size;
    }
    if (size > size_) std::uninitialized_fill(data_.get() + size_, data_.get() + size, T());
    size_ = size;
  }
  void clear() { size_ = 0; }
  void swap(ReallocArray &other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  struct Free {
    void operator()(T *pointer) const { std::free(pointer); }
  };
  std::unique_ptr<T, Free> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

/// The first array allocated: below this, growing would cost more than it saves.
inline constexpr size_t kMinDenseSlots = 64;
/// Ids run densely up to the expected bound, so an array that an id has taken past this
/// fraction of it is grown to the whole bound at once: the doublings between would copy the
/// array and briefly hold two.
inline constexpr uint32_t kWholeWayFraction = 8;

/// The slots that an array of `slots` grows to for `id`: double (at least to hold `id`), or
/// the expected bound from kWholeWayFraction of it on; never past `bound`, nor past `expected`
/// for an id below it: the last doubling would otherwise zero slots no id takes.
inline size_t grownDenseSlots(size_t slots, uint32_t id, uint32_t bound, uint32_t expected) {
  size_t doubled = std::max<size_t>(slots * 2, kMinDenseSlots);
  if (id >= expected / kWholeWayFraction && id < expected) doubled = expected;
  if (id < expected) doubled = std::min<size_t>(doubled, expected);
  return std::min<size_t>(std::max<size_t>(size_t{id} + 1, doubled), bound);
}
}  // namespace detail

/// Every key is allowed (0 and 0xFFFFFFFF too). Iteration is `forEach`. `V()` must be cheap: the
/// array holds one in every slot without an entry, which is what `lookup` returns for them.
template <class V>
class DenseIdMap {
 public:
  DenseIdMap() = default;

  /// Ids below `bound` are kept in the array from now on, which grows no further than
  /// `expected` (a bound the ids are said to keep, such as a module header's) until an id at or
  /// past it comes. Only while the map is empty.
  void setDenseBound(uint32_t bound, uint32_t expected = UINT32_MAX) {
    assert(empty() && "the dense bound is set before the first entry");
    bound_ = bound;
    expected_ = expected;
  }
  uint32_t getDenseBound() const { return bound_; }

  size_t size() const { return denseCount_ + sparse_.size(); }
  bool empty() const { return size() == 0; }

  /// The value for `id`, or `V()` when absent.
  V lookup(uint32_t id) const {
    if (id < slots_.size()) return slots_[id];
    if (id < bound_) return V();
    return lookupSparse(id);
  }
  /// The value slot of `id`, or null when absent: find() and end() in one.
  V *getPointer(uint32_t id) {
    if (id < bound_) return id < slots_.size() && isPresent(id) ? &slots_[id] : nullptr;
    return findSparse(id);
  }
  const V *getPointer(uint32_t id) const { return const_cast<DenseIdMap *>(this)->getPointer(id); }
  bool contains(uint32_t id) const {
    if (id < bound_) return id < slots_.size() && isPresent(id);
    return sparse_.contains(id);
  }
  size_t count(uint32_t id) const { return contains(id) ? 1 : 0; }

  /// The value slot of `id` and whether it was just made (holding `V(args...)`).
  template <class... Args>
  std::pair<V *, bool> try_emplace(uint32_t id, Args &&...args) {
    if (id >= bound_) [[unlikely]]
      return tryEmplaceSparse(id, std::forward<Args>(args)...);
    if (id >= slots_.size()) [[unlikely]]
      grow(id);
    if (isPresent(id)) return {&slots_[id], false};
    present_[id / kBitsPerWord] |= bitOf(id);
    ++denseCount_;
    slots_[id] = V(std::forward<Args>(args)...);
    return {&slots_[id], true};
  }
  V &operator[](uint32_t id) { return *try_emplace(id).first; }
  /// Returns whether the entry is new.
  template <class M>
  bool insert_or_assign(uint32_t id, M &&value) {
    auto [slot, inserted] = try_emplace(id);
    *slot = std::forward<M>(value);
    return inserted;
  }

  bool erase(uint32_t id) {
    if (id >= bound_) return sparse_.erase(id);
    if (id >= slots_.size() || !isPresent(id)) return false;
    present_[id / kBitsPerWord] &= ~bitOf(id);
    --denseCount_;
    slots_[id] = V();
    return true;
  }

  /// Calls `fn(id, value)` for every entry: the dense ids in increasing order, then the others.
  template <class Fn>
  void forEach(Fn &&fn) const {
    for (size_t id = 0; id < slots_.size(); ++id)
      if (isPresent(static_cast<uint32_t>(id))) fn(static_cast<uint32_t>(id), slots_[id]);
    for (const auto &[id, value] : sparse_) fn(id, value);
  }

  /// Empties the map; the dense bound stays.
  void clear() {
    slots_.clear();
    present_.clear();
    denseCount_ = 0;
    sparse_.clear();
  }
  void swap(DenseIdMap &other) noexcept {
    slots_.swap(other.slots_);
    present_.swap(other.present_);
    std::swap(bound_, other.bound_);
    std::swap(expected_, other.expected_);
    std::swap(denseCount_, other.denseCount_);
    sparse_.swap(other.sparse_);
  }

 private:
  static constexpr size_t kBitsPerWord = 64;
  static uint64_t bitOf(uint32_t id) { return uint64_t{1} << (id % kBitsPerWord); }
  bool isPresent(uint32_t id) const { return (present_[id / kBitsPerWord] & bitOf(id)) != 0; }

  // Apart from the dense paths, which inline into their callers without them.
  [[gnu::noinline]] V lookupSparse(uint32_t id) const { return sparse_.lookup(id); }
  [[gnu::noinline]] V *findSparse(uint32_t id) {
    auto it = sparse_.find(id);
    return it == sparse_.end() ? nullptr : &it->second;
  }
  template <class... Args>
  [[gnu::noinline]] std::pair<V *, bool> tryEmplaceSparse(uint32_t id, Args &&...args) {
    auto [it, inserted] = sparse_.try_emplace(id, std::forward<Args>(args)...);
    return {&it->second, inserted};
  }
  [[gnu::noinline]] void grow(uint32_t id) {
    size_t slots = detail::grownDenseSlots(slots_.size(), id, bound_, expected_);
    slots_.resize(slots);
    present_.resize((slots + kBitsPerWord - 1) / kBitsPerWord);
  }

  // Trivially copyable values grow without a copy where the allocator can; others as a vector.
  std::conditional_t<std::is_trivially_copyable_v<V>, detail::ReallocArray<V>, std::vector<V>>
      slots_;
  detail::ReallocArray<uint64_t> present_;
  uint32_t bound_ = 0;
  uint32_t expected_ = UINT32_MAX;
  size_t denseCount_ = 0;
  DenseMap<uint32_t, V> sparse_;
};

/// An id table that is read and written but never asked whether an id has an entry: the dense
/// array and the map past the bound of a DenseIdMap, without its presence bits and count, which
/// each of its insertions updates. Every id reads as `V()` until written. For trivially copyable
/// values.
template <class V>
class DenseIdArray {
  static_assert(std::is_trivially_copyable_v<V>);

 public:
  /// As DenseIdMap::setDenseBound, before the first entry.
  void setDenseBound(uint32_t bound, uint32_t expected = UINT32_MAX) {
    bound_ = bound;
    expected_ = expected;
  }

  V lookup(uint32_t id) const {
    if (id < slots_.size()) return slots_[id];
    if (id < bound_) return V();
    return lookupSparse(id);
  }
  void set(uint32_t id, V value) { (*this)[id] = value; }
  /// The value of `id`, to change in place.
  V &operator[](uint32_t id) {
    if (id >= bound_) [[unlikely]]
      return sparseSlot(id);
    if (id >= slots_.size()) [[unlikely]]
      grow(id);
    return slots_[id];
  }

 private:
  [[gnu::noinline]] V lookupSparse(uint32_t id) const { return sparse_.lookup(id); }
  [[gnu::noinline]] V &sparseSlot(uint32_t id) { return sparse_[id]; }
  [[gnu::noinline]] void grow(uint32_t id) {
    slots_.resize(detail::grownDenseSlots(slots_.size(), id, bound_, expected_));
  }

  detail::ReallocArray<V> slots_;
  uint32_t bound_ = 0;
  uint32_t expected_ = UINT32_MAX;
  DenseMap<uint32_t, V> sparse_;
};

}  // namespace zarn
