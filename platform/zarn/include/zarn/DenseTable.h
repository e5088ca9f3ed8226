// The open-addressed table under DenseMap and DenseSet: one occupancy byte per slot, so that
// every key value is usable.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zarn::detail {

// A control byte is either a full slot's tag (the top 7 bits of its hash) or one of these.
inline constexpr uint8_t kCtrlEmpty = 0x80;
inline constexpr uint8_t kCtrlDeleted = 0xFE;
constexpr bool isFullCtrl(uint8_t c) { return c < 0x80; }
constexpr uint8_t tagOfHash(size_t hash) {
  return static_cast<uint8_t>(static_cast<uint64_t>(hash) >> 57);
}

/// Walks the full slots of a table in table order.
template <class Slot, bool IsConst>
class DenseTableIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::remove_const_t<Slot>;
  using difference_type = ptrdiff_t;
  using pointer = std::conditional_t<IsConst, const value_type*, value_type*>;
  using reference = std::conditional_t<IsConst, const value_type&, value_type&>;

  DenseTableIterator() = default;
  DenseTableIterator(const uint8_t* ctrl, pointer slot, const uint8_t* ctrlEnd)
      : ctrl_(ctrl), slot_(slot), ctrlEnd_(ctrlEnd) {}
  operator DenseTableIterator<Slot, true>() const  // NOLINT: iterator to const_iterator
      requires(!IsConst) {
    return DenseTableIterator<Slot, true>(ctrl_, slot_, ctrlEnd_);
  }

  reference operator*() const { return *slot_; }
  pointer operator->() const { return slot_; }
  DenseTableIterator& operator++() {
    do {
      ++ctrl_;
      ++slot_;
    } while (ctrl_ != ctrlEnd_ && !isFullCtrl(*ctrl_));
    return *this;
  }
  DenseTableIterator operator++(int) {
    DenseTableIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const DenseTableIterator& a, const DenseTableIterator& b) {
    return a.slot_ == b.slot_;
  }

  /// Moves forward to the first full slot at or after the current one.
  DenseTableIterator& skipToFull() {
    while (ctrl_ != ctrlEnd_ && !isFullCtrl(*ctrl_)) {
      ++ctrl_;
      ++slot_;
    }
    return *this;
  }
  pointer slot() const { return slot_; }

 private:
  const uint8_t* ctrl_ = nullptr;
  pointer slot_ = nullptr;
  const uint8_t* ctrlEnd_ = nullptr;
};

/// Linear probing over a power-of-two array of slots, with a parallel array of control bytes.
/// `KeyOf::get(slot)` yields a slot's key; `Info` hashes and compares keys.
template <class Slot, class Key, class KeyOf, class Info>
class DenseTable {
 public:
  static constexpr size_t npos = SIZE_MAX;
  /// The first allocation: below this the byte array would cost more than it saves.
  static constexpr size_t kMinCapacity = 8;
  /// A cleared table keeps its memory unless it is this large and mostly unused.
  static constexpr size_t kMaxRetainedCapacity = 1024;
  /// Bounds a requested size so that the capacity computation cannot overflow.
  static constexpr size_t kMaxElements = size_t{1} << 48;

  DenseTable() = default;
  DenseTable(const DenseTable& other) { copyFrom(other); }
  DenseTable(DenseTable&& other) noexcept { stealFrom(other); }
  DenseTable& operator=(const DenseTable& other) {
    if (this != &other) {
      destroyAndFree();
      copyFrom(other);
    }
    return *this;
  }
  DenseTable& operator=(DenseTable&& other) noexcept {
    if (this != &other) {
      destroyAndFree();
      stealFrom(other);
    }
    return *this;
  }
  ~DenseTable() { destroyAndFree(); }

  void swap(DenseTable& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(ctrl_, other.ctrl_);
    std::swap(mask_, other.mask_);
    std::swap(size_, other.size_);
    std::swap(tombstones_, other.tombstones_);
    std::swap(growthLeft_, other.growthLeft_);
  }

  size_t size() const { return size_; }
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
  Slot* slots() const { return slots_; }
  const uint8_t* ctrl() const { return ctrl_; }

  template <class K>
  size_t findIndex(const K& key) const {
    if (size_ == 0) return npos;
    size_t hash = Info::getHashValue(key);
    uint8_t tag = tagOfHash(hash);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      uint8_t c = ctrl_[i];
      if (c == tag && Info::isEqual(KeyOf::get(slots_[i]), key)) return i;
      if (c == kCtrlEmpty) return npos;
    }
  }

  /// Finds `key`, or calls `make(void* where)` to construct a new slot for it. Returns the
  /// slot's index and whether it is new.
  template <class Make>
  std::pair<size_t, bool> findOrInsert(const Key& key, Make&& make) {
    size_t hash = Info::getHashValue(key);
    uint8_t tag = tagOfHash(hash);
    size_t target = npos;
    if (slots_) {
      size_t firstDeleted = npos;
      size_t i = hash & mask_;
      for (;; i = (i + 1) & mask_) {
        uint8_t c = ctrl_[i];
        if (c == tag && Info::isEqual(KeyOf::get(slots_[i]), key)) return {i, false};
        if (c == kCtrlEmpty) break;
        if (c == kCtrlDeleted && firstDeleted == npos) firstDeleted = i;
      }
      target = firstDeleted != npos ? firstDeleted : growthLeft_ > 0 ? i : npos;
    }
    if (target == npos) {
      growForInsert();
      target = findNonFull(hash);
    }
    bool reusesTombstone = ctrl_[target] == kCtrlDeleted;
    make(static_cast<void*>(slots_ + target));
    ctrl_[target] = tag;
    ++size_;
    if (reusesTombstone) {
      --tombstones_;
    } else {
      --growthLeft_;
    }
    return {target, true};
  }

  void eraseAt(size_t i) {
    assert(i < capacity() && isFullCtrl(ctrl_[i]) && "erasing a slot that is not full");
    slots_[i].~Slot();
    --size_;
    // A slot before an empty one ends every probe sequence through it, so it can be empty too.
    if (ctrl_[(i + 1) & mask_] == kCtrlEmpty) {
      ctrl_[i] = kCtrlEmpty;
      ++growthLeft_;
    } else {
      ctrl_[i] = kCtrlDeleted;
      ++tombstones_;
    }
  }

  template <class K>
  bool eraseKey(const K& key) {
    size_t i = findIndex(key);
    if (i == npos) return false;
    eraseAt(i);
    return true;
  }

  void clear() {
    if (!slots_) return;
    size_t oldSize = size_;
    destroyFullSlots();
    if (capacity() > kMaxRetainedCapacity && oldSize * 8 < capacity()) {
      freeStorage();
      return;
    }
    std::memset(ctrl_, kCtrlEmpty, capacity());
    tombstones_ = 0;
    growthLeft_ = maxLoad(capacity());
  }

  /// Makes room for `count` elements in all, so that inserting up to that many never rehashes.
  void reserve(size_t count) {
    if (count <= size_ + growthLeft_) return;
    rehash(capacityFor(count));
  }

  /// How many slots a lookup of `key` inspects (0 for an empty table); for tests of the hash.
  template <class K>
  size_t probeLength(const K& key) const {
    if (!slots_) return 0;
    size_t hash = Info::getHashValue(key);
    uint8_t tag = tagOfHash(hash);
    size_t count = 1;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_, ++count) {
      uint8_t c = ctrl_[i];
      if (c == kCtrlEmpty || (c == tag && Info::isEqual(KeyOf::get(slots_[i]), key))) {
        return count;
      }
    }
  }

 private:
  // Linear probing stays short up to three quarters full.
  static constexpr size_t maxLoad(size_t capacity) { return capacity - capacity / 4; }
  static size_t capacityFor(size_t count) {
    if (count > kMaxElements) throw std::length_error("DenseMap exceeds its size limit");
    size_t needed = (count * 4 + 2) / 3;
    return needed <= kMinCapacity ? kMinCapacity : std::bit_ceil(needed);
  }
  static constexpr size_t kSlotAlign = alignof(Slot);

  void allocateStorage(size_t capacity) {
    void* block = ::operator new (capacity * sizeof(Slot) + capacity, std::align_val_t{kSlotAlign});
    slots_ = static_cast<Slot*>(block);
    ctrl_ = reinterpret_cast<uint8_t*>(slots_ + capacity);
    mask_ = capacity - 1;
    std::memset(ctrl_, kCtrlEmpty, capacity);
    tombstones_ = 0;
    growthLeft_ = maxLoad(capacity);
  }
  void freeStorage() {
    if (slots_) ::operator delete (static_cast<void*>(slots_), std::align_val_t{kSlotAlign});
    slots_ = nullptr;
    ctrl_ = nullptr;
    mask_ = 0;
    size_ = 0;
    tombstones_ = 0;
    growthLeft_ = 0;
  }
  void destroyFullSlots() {
    if constexpr (!std::is_trivially_destructible_v<Slot>) {
      for (size_t i = 0, n = capacity(); i < n; ++i) {
        if (isFullCtrl(ctrl_[i])) slots_[i].~Slot();
      }
    }
    size_ = 0;
  }
  void destroyAndFree() {
    if (!slots_) return;
    destroyFullSlots();
    freeStorage();
  }
  void copyFrom(const DenseTable& other) {
    if (other.size_ == 0) return;
    allocateStorage(other.capacity());
    std::memcpy(ctrl_, other.ctrl_, capacity());
    for (size_t i = 0, n = capacity(); i < n; ++i) {
      if (isFullCtrl(ctrl_[i])) ::new (static_cast<void*>(slots_ + i)) Slot(other.slots_[i]);
    }
    size_ = other.size_;
    tombstones_ = other.tombstones_;
    growthLeft_ = other.growthLeft_;
  }
  void stealFrom(DenseTable& other) {
    slots_ = std::exchange(other.slots_, nullptr);
    ctrl_ = std::exchange(other.ctrl_, nullptr);
    mask_ = std::exchange(other.mask_, 0);
    size_ = std::exchange(other.size_, 0);
    tombstones_ = std::exchange(other.tombstones_, 0);
    growthLeft_ = std::exchange(other.growthLeft_, 0);
  }

  size_t findNonFull(size_t hash) const {
    size_t i = hash & mask_;
    while (isFullCtrl(ctrl_[i])) i = (i + 1) & mask_;
    return i;
  }
  void growForInsert() {
    size_t capacity = this->capacity();
    // Mostly tombstones: rebuilding at the same size frees them and leaves half the room.
    if (capacity != 0 && size_ + 1 <= maxLoad(capacity) / 2) return rehash(capacity);
    rehash(std::max(capacityFor(size_ + 1), capacity * 2));
  }
  void rehash(size_t newCapacity) {
    Slot* oldSlots = slots_;
    uint8_t* oldCtrl = ctrl_;
    size_t oldCapacity = this->capacity();
    size_t count = size_;
    allocateStorage(newCapacity);
    for (size_t i = 0; i < oldCapacity; ++i) {
      if (!isFullCtrl(oldCtrl[i])) continue;
      size_t hash = Info::getHashValue(KeyOf::get(oldSlots[i]));
      size_t j = findNonFull(hash);
      ::new (static_cast<void*>(slots_ + j)) Slot(std::move(oldSlots[i]));
      ctrl_[j] = tagOfHash(hash);
      oldSlots[i].~Slot();
    }
    size_ = count;
    growthLeft_ -= count;
    if (oldSlots) ::operator delete (static_cast<void*>(oldSlots), std::align_val_t{kSlotAlign});
  }

  Slot* slots_ = nullptr;
  uint8_t* ctrl_ = nullptr;
  size_t mask_ = 0;
  size_t size_ = 0;
  size_t tombstones_ = 0;
  size_t growthLeft_ = 0;
};

}  // namespace zarn::detail
