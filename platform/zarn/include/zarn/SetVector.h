// A set that remembers the order in which its elements were first inserted.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <utility>

#include "zarn/ArrayRef.h"
#include "zarn/DenseSet.h"
#include "zarn/SmallVector.h"

namespace zarn {

/// `Vector` holds the order (contiguous: getArrayRef views it), `Set` answers membership.
template <class T, class Vector = SmallVector<T, 0>, class Set = DenseSet<T>>
class SetVector {
 public:
  using value_type = T;
  using size_type = size_t;
  using iterator = typename Vector::const_iterator;
  using const_iterator = typename Vector::const_iterator;
  using reverse_iterator = std::reverse_iterator<const_iterator>;
  using const_reverse_iterator = reverse_iterator;

  SetVector() = default;
  template <std::input_iterator It>
  SetVector(It first, It last) {
    // Repeated values keep the place of their first occurrence: 3, 1, 3 gives 3, 1.
    insert(first, last);
  }
  SetVector(std::initializer_list<T> values) { insert(values.begin(), values.end()); }

  /// True when `value` was not there before.
  bool insert(const T& value) {
    // The set decides first, so a duplicate never reaches the vector and both members hold the
    // same elements.
    if (!set_.insert(value).second) return false;
    vector_.push_back(value);
    return true;
  }
  template <std::input_iterator It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

  bool contains(const T& value) const { return set_.contains(value); }
  size_t count(const T& value) const { return set_.count(value); }
  size_t size() const { return vector_.size(); }
  bool empty() const { return vector_.empty(); }

  // Iteration is read-only: changing an element in place would leave set_ holding the old value.
  const_iterator begin() const { return vector_.begin(); }
  const_iterator end() const { return vector_.end(); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }
  const T& operator[](size_t i) const {
    assert(i < size() && "SetVector index out of range");
    return vector_[i];
  }
  const T& front() const {
    assert(!empty());
    return vector_.front();
  }
  const T& back() const {
    assert(!empty());
    return vector_.back();
  }
  // The view borrows the vector's storage, so it must not be used after an insertion or removal.
  ArrayRef<T> getArrayRef() const { return ArrayRef<T>(vector_.data(), vector_.size()); }

  void pop_back() {
    assert(!empty());
    // The set entry goes first, while the vector still holds the value that names it.
    set_.erase(vector_.back());
    vector_.pop_back();
  }
  T pop_back_val() {
    T value = back();
    pop_back();
    return value;
  }

  /// Removes `value` in O(size()); true when it was there.
  bool remove(const T& value) {
    // An absent value is answered by the set alone, without the linear search. A present one is
    // sure to be found below, and the elements after it shift down by one, keeping their order.
    if (!set_.erase(value)) return false;
    vector_.erase(std::find(vector_.begin(), vector_.end(), value));
    return true;
  }
  template <class Pred>
  bool remove_if(Pred pred) {
    // std::remove_if applies the predicate once to each element, so set_ can be updated from
    // inside it. At that moment `value` has not been overwritten yet. The kept elements retain
    // their order.
    auto newEnd = std::remove_if(vector_.begin(), vector_.end(), [&](const T& value) {
      if (!pred(value)) return false;
      set_.erase(value);
      return true;
    });
    if (newEnd == vector_.end()) return false;
    vector_.erase(newEnd, vector_.end());
    return true;
  }

  void clear() {
    set_.clear();
    vector_.clear();
  }
  /// Hands over the ordered elements and leaves the set empty.
  Vector takeVector() {
    // The set is emptied by hand because moving the vector out does not touch it.
    set_.clear();
    return std::move(vector_);
  }

  // Order counts: 1, 2 and 2, 1 are different, although their sets hold the same elements.
  friend bool operator==(const SetVector& a, const SetVector& b) { return a.vector_ == b.vector_; }

 private:
  // Both members hold a copy of each element and must change together.
  Set set_;
  Vector vector_;
};

}  // namespace zarn
