// A hash set on the same table as DenseMap: every key value is allowed.
#pragma once

#include <initializer_list>
#include <iterator>
#include <utility>

#include "zarn/DenseMapInfo.h"
#include "zarn/DenseTable.h"

namespace zarn {

/// Iteration follows the table, not insertion (use SetVector for that).
template <class K, class Info = DenseMapInfo<K>>
class DenseSet {
  // The slot is the key itself, so the table stores no more than the key and its control byte.
  struct KeyOf {
    static const K& get(const K& key) { return key; }
  };
  using Table = detail::DenseTable<K, K, KeyOf, Info>;

 public:
  using key_type = K;
  using value_type = K;
  using size_type = size_t;
  using iterator = detail::DenseTableIterator<K, true>;
  using const_iterator = iterator;

  DenseSet() = default;
  explicit DenseSet(size_t reserveCount) { reserve(reserveCount); }
  DenseSet(std::initializer_list<K> keys) { insert(keys.begin(), keys.end()); }
  template <std::input_iterator It>
  DenseSet(It first, It last) {
    insert(first, last);
  }

  size_t size() const { return table_.size(); }
  bool empty() const { return table_.size() == 0; }
  size_t capacity() const { return table_.capacity(); }
  void clear() { table_.clear(); }
  // At most three quarters of the slots are filled: from an empty set, `reserve(6)` allocates 8
  // slots, while `reserve(7)` needs 16.
  void reserve(size_t count) { table_.reserve(count); }
  void swap(DenseSet& other) noexcept { table_.swap(other.table_); }

  // Even a non-const set gives out read-only iterators, because a key changed in place would no
  // longer match the slot and tag its hash chose.
  iterator begin() const { return iteratorAt(0).skipToFull(); }
  iterator end() const { return iteratorAt(table_.capacity()); }

  iterator find(const K& key) const {
    size_t i = table_.findIndex(key);
    return i == Table::npos ? end() : iteratorAt(i);
  }
  bool contains(const K& key) const { return table_.findIndex(key) != Table::npos; }
  size_t count(const K& key) const { return contains(key) ? 1 : 0; }

  std::pair<iterator, bool> insert(const K& key) {
    auto [i, inserted] = table_.findOrInsert(key, [&](void* where) { ::new (where) K(key); });
    return {iteratorAt(i), inserted};
  }
  // The move happens inside the lambda, after the probe has finished with `key`; a duplicate is
  // therefore left unmoved in the caller's hands.
  std::pair<iterator, bool> insert(K&& key) {
    auto [i, inserted] =
        table_.findOrInsert(key, [&](void* where) { ::new (where) K(std::move(key)); });
    return {iteratorAt(i), inserted};
  }
  template <std::input_iterator It>
  void insert(It first, It last) {
    // A single-pass range cannot be measured without consuming it, so it skips the reservation and
    // grows as it goes.
    if constexpr (std::forward_iterator<It>) {
      reserve(size() + static_cast<size_t>(std::distance(first, last)));
    }
    for (; first != last; ++first) insert(*first);
  }
  void insert(std::initializer_list<K> keys) { insert(keys.begin(), keys.end()); }

  bool erase(const K& key) { return table_.eraseKey(key); }
  // Needs an iterator on a key of this set, not `end()`: its offset in the slot array becomes the
  // index to erase.
  void erase(iterator it) { table_.eraseAt(static_cast<size_t>(it.slot() - table_.slots())); }

  // Keys are unique, so with equal sizes one direction is enough: {1, 2} and {2, 3} differ as soon
  // as 1 is not found in `b`. Table order and capacity play no part.
  friend bool operator==(const DenseSet& a, const DenseSet& b) {
    if (a.size() != b.size()) return false;
    for (const K& key : a) {
      if (!b.contains(key)) return false;
    }
    return true;
  }

  /// Slots a lookup of `key` inspects: a diagnostic for tests of hash quality.
  size_t probeLength(const K& key) const { return table_.probeLength(key); }

 private:
  // The control pointer and slot pointer advance in step, and the end of the control bytes stops
  // the walk.
  iterator iteratorAt(size_t i) const {
    const uint8_t* ctrl = table_.ctrl();
    return iterator(ctrl + i, table_.slots() + i, ctrl + table_.capacity());
  }

  Table table_;
};

}  // namespace zarn
