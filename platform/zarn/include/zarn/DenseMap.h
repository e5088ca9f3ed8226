// A hash map with open addressing; every key value is allowed and an empty map allocates nothing.
#pragma once

#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "zarn/DenseMapInfo.h"
#include "zarn/DenseTable.h"

namespace zarn {

/// Iteration follows the table, not insertion (use MapVector for that). Inserting may move
/// every entry, so a key or value passed to an inserting call must not live in the same map;
/// erasing leaves other iterators valid.
template <class K, class V, class Info = DenseMapInfo<K>>
class DenseMap {
  using Slot = std::pair<K, V>;
  // The key is a plain `K`, not `const K`, so an iterator can write to `first`. Changing it there
  // would leave the slot at the position and tag of the old hash, and later lookups of either key
  // could miss it.
  struct KeyOf {
    static const K& get(const Slot& slot) { return slot.first; }
  };
  using Table = detail::DenseTable<Slot, K, KeyOf, Info>;

 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = Slot;
  using size_type = size_t;
  using iterator = detail::DenseTableIterator<Slot, false>;
  using const_iterator = detail::DenseTableIterator<Slot, true>;

  DenseMap() = default;
  explicit DenseMap(size_t reserveCount) { reserve(reserveCount); }
  DenseMap(std::initializer_list<Slot> entries) { insert(entries.begin(), entries.end()); }
  template <std::input_iterator It>
  DenseMap(It first, It last) {
    insert(first, last);
  }

  size_t size() const { return table_.size(); }
  bool empty() const { return table_.size() == 0; }
  size_t capacity() const { return table_.capacity(); }
  // Erases every entry but keeps the memory for refilling, unless the table has over 1024 slots
  // and was less than an eighth full: 2048 slots with 200 entries are freed, with 300 they stay.
  void clear() { table_.clear(); }
  void reserve(size_t count) { table_.reserve(count); }
  void swap(DenseMap& other) noexcept { table_.swap(other.table_); }

  // Slot 0 may be empty or deleted, hence the skip. With no table all the pointers are null, so
  // the skip stops at once and the result equals `end()`.
  iterator begin() { return iteratorAt(0).skipToFull(); }
  iterator end() { return iteratorAt(table_.capacity()); }
  const_iterator begin() const { return constIteratorAt(0).skipToFull(); }
  const_iterator end() const { return constIteratorAt(table_.capacity()); }

  iterator find(const K& key) {
    size_t i = table_.findIndex(key);
    return i == Table::npos ? end() : iteratorAt(i);
  }
  const_iterator find(const K& key) const {
    size_t i = table_.findIndex(key);
    return i == Table::npos ? end() : constIteratorAt(i);
  }
  bool contains(const K& key) const { return table_.findIndex(key) != Table::npos; }
  size_t count(const K& key) const { return contains(key) ? 1 : 0; }

  /// The value for `key`, or a value-initialised V when absent.
  V lookup(const K& key) const {
    size_t i = table_.findIndex(key);
    // An absent key and a stored `V()` look the same here; `find` or `contains` tells them apart.
    return i == Table::npos ? V() : table_.slots()[i].second;
  }
  V& at(const K& key) {
    size_t i = table_.findIndex(key);
    if (i == Table::npos) throw std::out_of_range("DenseMap::at: no such key");
    return table_.slots()[i].second;
  }
  const V& at(const K& key) const { return const_cast<DenseMap*>(this)->at(key); }

  // With no arguments for the value, a missing key gets a value-initialised `V` (0 for an
  // integer), so merely reading through `[]` adds an entry.
  V& operator[](const K& key) { return try_emplace(key).first->second; }
  V& operator[](K&& key) { return try_emplace(std::move(key)).first->second; }

  // The arguments are consumed only when the key is new, since the table runs the lambda just for
  // a slot it has to fill. For a key already present the old value stays.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    auto [i, inserted] = table_.findOrInsert(key, [&](void* where) {
      ::new (where) Slot(std::piecewise_construct, std::forward_as_tuple(key),
                         std::forward_as_tuple(std::forward<Args>(args)...));
    });
    return {iteratorAt(i), inserted};
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    // `key` is hashed and compared through a const reference first and moved from only inside the
    // lambda, so a key that is already present leaves the caller's object intact.
    auto [i, inserted] = table_.findOrInsert(key, [&](void* where) {
      ::new (where) Slot(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                         std::forward_as_tuple(std::forward<Args>(args)...));
    });
    return {iteratorAt(i), inserted};
  }

  std::pair<iterator, bool> insert(const Slot& entry) {
    return try_emplace(entry.first, entry.second);
  }
  std::pair<iterator, bool> insert(Slot&& entry) {
    return try_emplace(std::move(entry.first), std::move(entry.second));
  }
  template <std::input_iterator It>
  void insert(It first, It last) {
    // Measuring the distance would use up a single-pass range, so only forward iterators reserve.
    // Duplicates are counted too: 10 entries plus a range of 20 make room for 30, which takes 64
    // slots when the table has to grow, even if fewer are added.
    if constexpr (std::forward_iterator<It>) {
      reserve(size() + static_cast<size_t>(std::distance(first, last)));
    }
    // `insert` never overwrites, so of several entries with equal keys the first one wins.
    for (; first != last; ++first) insert(*first);
  }
  void insert(std::initializer_list<Slot> entries) { insert(entries.begin(), entries.end()); }

  template <class M>
  std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
    // `value` is forwarded twice but consumed once: `try_emplace` uses it only when it inserts,
    // and the assignment runs only when it did not.
    auto result = try_emplace(key, std::forward<M>(value));
    if (!result.second) result.first->second = std::forward<M>(value);
    return result;
  }
  template <class M>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
    auto result = try_emplace(std::move(key), std::forward<M>(value));
    if (!result.second) result.first->second = std::forward<M>(value);
    return result;
  }

  bool erase(const K& key) { return table_.eraseKey(key); }
  // The slot's distance from the start of the array is its index. The iterator must stand on an
  // entry of this map; `end()` has no slot to destroy.
  void erase(const_iterator it) { table_.eraseAt(static_cast<size_t>(it.slot() - table_.slots())); }
  void erase(iterator it) { erase(const_iterator(it)); }

  /// Slots a lookup of `key` inspects: a diagnostic for tests of hash quality.
  size_t probeLength(const K& key) const { return table_.probeLength(key); }

 private:
  // Const, yet it yields a mutable iterator, because the table hands out non-const slots; the
  // const overloads narrow the result through `constIteratorAt`. Index `capacity()` gives the end
  // position.
  iterator iteratorAt(size_t i) const {
    const uint8_t* ctrl = table_.ctrl();
    return iterator(ctrl + i, table_.slots() + i, ctrl + table_.capacity());
  }
  const_iterator constIteratorAt(size_t i) const { return iteratorAt(i); }

  Table table_;
};

}  // namespace zarn
