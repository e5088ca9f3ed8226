// A map that iterates in insertion order; erasing and taking the front are O(1) amortised.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "zarn/DenseMap.h"
#include "zarn/SmallVector.h"

namespace zarn {

/// Entries sit in a vector in insertion order; an erased entry leaves a hole that later
/// insertions compact away. Iterators stay valid across erasure, not across insertion.
template <class K, class V, class Info = DenseMapInfo<K>>
class MapVector {
  using Entry = std::optional<std::pair<K, V>>;
  using Entries = SmallVector<Entry, 0>;

  // One template serves both iterator kinds. It walks raw entry slots and carries the end pointer
  // so that it can step over holes; at rest it stands on a live entry or on the end. The mutable
  // kind also exposes the key, which must not be changed: index_ would still file the entry under
  // the old one.
  template <bool IsConst>
  class Iterator {
    using EntryPtr = std::conditional_t<IsConst, const Entry*, Entry*>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<K, V>;
    using difference_type = ptrdiff_t;
    using pointer = std::conditional_t<IsConst, const value_type*, value_type*>;
    using reference = std::conditional_t<IsConst, const value_type&, value_type&>;

    Iterator() = default;
    // Skipping here lets callers pass a slot that may be a hole, such as the one after an erased
    // entry, and get the next live entry or the end.
    Iterator(EntryPtr entry, EntryPtr end) : entry_(entry), end_(end) { skipHoles(); }
    operator Iterator<true>() const  // NOLINT: iterator to const_iterator
        requires(!IsConst) {
      return Iterator<true>(entry_, end_);
    }

    reference operator*() const { return **entry_; }
    pointer operator->() const { return &**entry_; }
    Iterator& operator++() {
      ++entry_;
      skipHoles();
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.entry_ == b.entry_; }
    EntryPtr entry() const { return entry_; }

   private:
    // The end test comes first, so the slot past the last one is never read.
    void skipHoles() {
      while (entry_ != end_ && !entry_->has_value()) ++entry_;
    }
    EntryPtr entry_ = nullptr;
    EntryPtr end_ = nullptr;
  };

 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using size_type = size_t;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  /// Holes are compacted once there are more of them than live entries, and at least this many.
  static constexpr size_t kMinHolesToCompact = 16;

  MapVector() = default;

  size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  // head_ has to go back to 0 together with the entries, or begin() would start beyond the end.
  void clear() {
    index_.clear();
    entries_.clear();
    head_ = 0;
  }
  void reserve(size_t count) {
    index_.reserve(count);
    entries_.reserve(count);
  }

  // Starting at head_ keeps the holes left by earlier pop_front calls from being walked again each
  // time.
  iterator begin() { return iterator(entries_.data() + head_, entries_.data() + entries_.size()); }
  iterator end() { return iterator(entries_.end(), entries_.end()); }
  const_iterator begin() const {
    return const_iterator(entries_.data() + head_, entries_.data() + entries_.size());
  }
  const_iterator end() const { return const_iterator(entries_.end(), entries_.end()); }

  iterator find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? end() : iteratorAt(it->second);
  }
  const_iterator find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? end() : constIteratorAt(it->second);
  }
  bool contains(const K& key) const { return index_.contains(key); }
  size_t count(const K& key) const { return index_.count(key); }
  // Returns a copy. An absent key gives a value-initialised V, which can't be told apart from a
  // stored value equal to it.
  V lookup(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? V() : (*entries_[it->second]).second;
  }

  // An absent key is inserted with a value-initialised V. The reference points into entries_, so a
  // later insertion may leave it dangling.
  V& operator[](const K& key) { return try_emplace(key).first->second; }

  // One index operation both tells whether the key is present and records the position the new
  // entry will get, the current end of entries_. If the key is present, `args` are not consumed
  // and the stored value stays as it was.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    auto [slot, inserted] = index_.try_emplace(key, static_cast<uint32_t>(entries_.size()));
    if (!inserted) return {iteratorAt(slot->second), false};
    // The index counts the new key already, the entries not yet.
    size_t holesBefore = entries_.size() + 1 - size();
    // `size() - 1` is the live count before this insertion. With 40 entries of which 12 are live,
    // size() is now 13 and holesBefore is 28, so the 12 are packed together. With 16 live and 16
    // holes nothing happens, as the holes do not outnumber the live entries.
    if (holesBefore >= kMinHolesToCompact && holesBefore > size() - 1) {
      compact();  // Changes only the index's values, so `slot` stays valid.
      // The position recorded above was the end before compaction; in the example it drops from 40
      // to 12.
      slot->second = static_cast<uint32_t>(entries_.size());
    }
    entries_.emplace_back(std::in_place, std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    return {iteratorAt(entries_.size() - 1), true};
  }
  std::pair<iterator, bool> insert(const std::pair<K, V>& entry) {
    return try_emplace(entry.first, entry.second);
  }
  // When the key is already present, `entry.second` is not moved from.
  std::pair<iterator, bool> insert(std::pair<K, V>&& entry) {
    return try_emplace(entry.first, std::move(entry.second));
  }

  /// Returns how many entries were erased (0 or 1).
  size_t erase(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return 0;
    // Read before the index entry that holds it is erased.
    size_t position = it->second;
    index_.erase(it);
    makeHole(position);
    return 1;
  }
  /// Returns the iterator after the erased entry.
  iterator erase(const_iterator it) {
    size_t position = static_cast<size_t>(it.entry() - entries_.data());
    assert(position < entries_.size() && entries_[position].has_value());
    // The key is read out of the entry itself, so this must come before makeHole destroys it.
    index_.erase((*entries_[position]).first);
    makeHole(position);
    return iteratorAt(position + 1);
  }
  iterator erase(iterator it) { return erase(const_iterator(it)); }

  std::pair<K, V>& front() {
    assert(!empty());
    return *entries_[head_];
  }
  const std::pair<K, V>& front() const {
    assert(!empty());
    return *entries_[head_];
  }
  // The scan for the last live entry passes over trailing holes, so its cost grows with their
  // number.
  std::pair<K, V>& back() { return *entries_[lastLive()]; }
  const std::pair<K, V>& back() const { return *entries_[lastLive()]; }
  void pop_front() { erase(const_iterator(begin())); }
  /// Removes the first entry and returns it.
  std::pair<K, V> takeFront() {
    std::pair<K, V> entry = std::move(front());
    pop_front();
    return entry;
  }
  void pop_back() {
    assert(!empty());
    erase(const_iterator(iteratorAt(lastLive())));
    while (!entries_.empty() && !entries_.back().has_value()) entries_.pop_back();
    // Removing the only live entry sends head_ to the old end, say 5, while the trimming above
    // empties entries_; the clamp brings head_ back to 0.
    head_ = std::min(head_, entries_.size());
  }

 private:
  size_t holes() const { return entries_.size() - size(); }
  iterator iteratorAt(size_t i) {
    return iterator(entries_.data() + i, entries_.data() + entries_.size());
  }
  const_iterator constIteratorAt(size_t i) const {
    return const_iterator(entries_.data() + i, entries_.data() + entries_.size());
  }
  size_t lastLive() const {
    assert(!empty());
    size_t i = entries_.size() - 1;
    while (!entries_[i].has_value()) --i;
    return i;
  }
  // Destroys the entry but keeps its slot, so the positions in index_ and the other iterators
  // still hold. If the first live entry went, head_ moves on to the next one, or to the end when
  // none is left.
  void makeHole(size_t position) {
    entries_[position].reset();
    if (position != head_) return;
    while (head_ < entries_.size() && !entries_[head_].has_value()) ++head_;
  }
  // Slides live entries down in order and rewrites their positions in the index. Every live key
  // must already be in index_, since the result of find is used unchecked.
  void compact() {
    size_t out = 0;
    for (size_t in = head_; in < entries_.size(); ++in) {
      if (!entries_[in].has_value()) continue;
      if (in != out) entries_[out] = std::move(entries_[in]);
      index_.find((*entries_[out]).first)->second = static_cast<uint32_t>(out);
      ++out;
    }
    // The slots from `out` on hold only holes and moved-from entries.
    entries_.truncate(out);
    head_ = 0;
  }

  // Maps each live key to its position in entries_, which therefore has to fit in 32 bits.
  DenseMap<K, uint32_t, Info> index_;
  Entries entries_;
  // Position of the first live entry, or entries_.size() when there is none; everything before it
  // is a hole.
  size_t head_ = 0;
};

}  // namespace zarn
