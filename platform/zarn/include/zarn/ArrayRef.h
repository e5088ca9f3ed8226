// Non-owning views of contiguous arrays: ArrayRef (read-only) and MutableArrayRef.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

namespace zarn {

namespace detail {
/// A contiguous container whose elements are T (vector, array, SmallVector, span, ...).
template <class C, class T>
concept ContiguousOf = requires(C& c) {
  { c.data() } -> std::convertible_to<T*>;
  { c.size() } -> std::convertible_to<size_t>;
};
}  // namespace detail

/// A read-only view of `size()` consecutive Ts owned elsewhere; valid while the owner is.
template <class T>
class ArrayRef {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using pointer = const T*;
  using const_pointer = const T*;
  using reference = const T&;
  using const_reference = const T&;
  using iterator = const T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<iterator>;

  constexpr ArrayRef() = default;
  // Stores the address of the argument, so a view of a temporary is good only until the end of the
  // full expression.
  constexpr ArrayRef(const T& one) : span_(&one, 1) {}  // NOLINT: implicit by design
  constexpr ArrayRef(const T* data, size_t size) : span_(data, size) {}
  constexpr ArrayRef(const T* begin, const T* end) : span_(begin, end) {}
  // The length comes from the array type, so a string literal counts its terminating null.
  template <size_t N>
  constexpr ArrayRef(const T (&array)[N]) : span_(array, N) {}  // NOLINT
  /// Valid only while the list lives: use it for arguments, not for storage.
  constexpr ArrayRef(const std::initializer_list<T>& list)  // NOLINT
      : span_(list.begin(), list.size()) {}
  // ArrayRef itself is excluded so that copying a view uses the ordinary copy constructor. The
  // container is taken by const reference, so a temporary is accepted and the view must not
  // outlive it.
  template <class C>
  requires(detail::ContiguousOf<const C, const T> &&
           !std::is_same_v<C, ArrayRef>) constexpr ArrayRef(const C& container)  // NOLINT
      : span_(container.data(), container.size()) {}

  constexpr const T* data() const { return span_.data(); }
  constexpr size_t size() const { return span_.size(); }
  constexpr bool empty() const { return span_.empty(); }
  constexpr iterator begin() const { return span_.data(); }
  constexpr iterator end() const { return span_.data() + span_.size(); }
  constexpr reverse_iterator rbegin() const { return reverse_iterator(end()); }
  constexpr reverse_iterator rend() const { return reverse_iterator(begin()); }

  constexpr const T& operator[](size_t i) const {
    assert(i < size() && "ArrayRef index out of range");
    return span_[i];
  }
  constexpr const T& front() const {
    assert(!empty());
    return span_.front();
  }
  constexpr const T& back() const {
    assert(!empty());
    return span_.back();
  }

  // The result shares the same elements. A start equal to size() with a count of zero is allowed
  // and gives an empty view.
  constexpr ArrayRef slice(size_t start, size_t count) const {
    assert(start + count <= size() && "slice out of range");
    return ArrayRef(data() + start, count);
  }
  constexpr ArrayRef slice(size_t start) const { return slice(start, size() - start); }
  constexpr ArrayRef drop_front(size_t n = 1) const { return slice(n); }
  constexpr ArrayRef drop_back(size_t n = 1) const {
    // Without this bound size() - n would wrap around. Dropping 2 of 5 elements gives slice(0, 3).
    assert(n <= size());
    return slice(0, size() - n);
  }
  // Asking for more than there is returns the whole view instead of asserting, unlike drop_back.
  constexpr ArrayRef take_front(size_t n = 1) const { return n >= size() ? *this : slice(0, n); }
  constexpr ArrayRef take_back(size_t n = 1) const {
    // Taking the last 2 of 5 elements gives slice(3, 2).
    return n >= size() ? *this : slice(size() - n, n);
  }

  // Compares elements, not addresses. The four-iterator form of std::equal also returns false when
  // the lengths differ.
  bool equals(ArrayRef other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }
  // Copies the elements, so the result may outlive the owner.
  std::vector<T> vec() const { return std::vector<T>(begin(), end()); }
  constexpr operator std::span<const T>() const { return span_; }  // NOLINT

  // As a non-template friend it allows implicit conversion of either operand, so a view can be
  // compared directly with a std::vector of the same element type.
  friend bool operator==(ArrayRef a, ArrayRef b) { return a.equals(b); }

 private:
  std::span<const T> span_;
};

/// A view like ArrayRef whose elements may be written.
template <class T>
class MutableArrayRef : public ArrayRef<T> {
 public:
  using pointer = T*;
  using reference = T&;
  using iterator = T*;
  using reverse_iterator = std::reverse_iterator<iterator>;

  // The constructors mirror those of the base but take non-const sources, which is what data()
  // depends on.
  constexpr MutableArrayRef() = default;
  constexpr MutableArrayRef(T& one) : ArrayRef<T>(one) {}  // NOLINT
  constexpr MutableArrayRef(T* data, size_t size) : ArrayRef<T>(data, size) {}
  constexpr MutableArrayRef(T* begin, T* end) : ArrayRef<T>(begin, end) {}
  template <size_t N>
  constexpr MutableArrayRef(T (&array)[N]) : ArrayRef<T>(array) {}  // NOLINT
  // A non-const reference cannot bind to a temporary, and const containers are refused, so the
  // elements are writable. Types derived from ArrayRef are left out, so copying uses the copy
  // constructor.
  template <class C>
  requires(detail::ContiguousOf<C, T> && !std::is_const_v<C> &&
           !std::is_base_of_v<ArrayRef<T>, C>) constexpr MutableArrayRef(C& container)  // NOLINT
      : ArrayRef<T>(container.data(), container.size()) {}

  // The base stores a const pointer. Casting const away is valid because the constructors of this
  // class received pointers to non-const elements. Adding one that takes const data would break
  // this.
  constexpr T* data() const { return const_cast<T*>(ArrayRef<T>::data()); }
  // These accessors hide the base versions rather than override them, so the same view used as an
  // ArrayRef is read-only. A const MutableArrayRef still gives writable elements.
  constexpr iterator begin() const { return data(); }
  constexpr iterator end() const { return data() + this->size(); }
  constexpr reverse_iterator rbegin() const { return reverse_iterator(end()); }
  constexpr reverse_iterator rend() const { return reverse_iterator(begin()); }
  constexpr T& operator[](size_t i) const {
    assert(i < this->size() && "MutableArrayRef index out of range");
    return data()[i];
  }
  constexpr T& front() const { return (*this)[0]; }
  // On an empty view the index wraps to the largest size_t and fails the assertion in operator[].
  constexpr T& back() const { return (*this)[this->size() - 1]; }

  // Slicing is repeated here because the base versions return a read-only ArrayRef.
  constexpr MutableArrayRef slice(size_t start, size_t count) const {
    assert(start + count <= this->size() && "slice out of range");
    return MutableArrayRef(data() + start, count);
  }
  constexpr MutableArrayRef slice(size_t start) const { return slice(start, this->size() - start); }
  constexpr MutableArrayRef drop_front(size_t n = 1) const { return slice(n); }
  // If n exceeds size() the count wraps to a huge value, which the assertion in slice rejects.
  constexpr MutableArrayRef drop_back(size_t n = 1) const { return slice(0, this->size() - n); }
  // Clamps like the base version, so a large n returns the whole view.
  constexpr MutableArrayRef take_front(size_t n = 1) const {
    return n >= this->size() ? *this : slice(0, n);
  }
  constexpr MutableArrayRef take_back(size_t n = 1) const {
    return n >= this->size() ? *this : slice(this->size() - n, n);
  }
};

// A vector, std::array or built-in array also matches this guide, but its own guide below is more
// specialized and wins, so the element type is deduced. A container with no guide, such as
// std::span, is taken as a single element unless the element type is written out.
template <class T>
ArrayRef(const T&) -> ArrayRef<T>;
template <class T>
ArrayRef(const T*, size_t) -> ArrayRef<T>;
template <class T, size_t N>
ArrayRef(const T (&)[N]) -> ArrayRef<T>;
template <class T, class A>
ArrayRef(const std::vector<T, A>&) -> ArrayRef<T>;
template <class T, size_t N>
ArrayRef(const std::array<T, N>&) -> ArrayRef<T>;

}  // namespace zarn
