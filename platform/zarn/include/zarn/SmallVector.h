// A vector with inline storage for its first N elements.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "zarn/ArrayRef.h"

namespace zarn {

namespace detail {
/// Where the inline elements of a SmallVector<T, N> start, relative to its SmallVectorImpl<T>.
template <class T>
struct SmallVectorLayout {
  // The first three fields mirror begin_, size_ and capacity_ of SmallVectorImpl in order and
  // size. Changing those members means changing these, or the computed offset of the inline
  // elements goes wrong.
  void* begin;
  uint32_t size;
  uint32_t capacity;
  alignas(T) unsigned char firstElement[sizeof(T)];
};

// Raw bytes rather than T objects, so no element is constructed until it is added.
template <class T, unsigned N>
struct SmallVectorStorage {
  alignas(T) unsigned char bytes[N * sizeof(T)];
};
// Zero inline elements need no bytes; as an empty type it can share its address with other members
// and add nothing to the vector's size.
template <class T>
struct SmallVectorStorage<T, 0> {};

/// The default N keeps a SmallVector within one 64-byte cache line.
inline constexpr size_t kSmallVectorPreferredBytes = 64;
// With 8-byte pointers the header takes 16 bytes and leaves 48: an 8-byte T gets 6 inline
// elements, a 24-byte T gets 2. From 25 bytes up the count is 1, even for a T too large for the
// cache line.
template <class T>
constexpr unsigned defaultInlineCount() {
  constexpr size_t header = sizeof(void*) + 2 * sizeof(uint32_t);
  constexpr size_t room = kSmallVectorPreferredBytes - header;
  return sizeof(T) * 2 <= room ? static_cast<unsigned>(room / sizeof(T)) : 1;
}
}  // namespace detail

/// The part of every SmallVector that does not depend on N: take `SmallVectorImpl<T>&` to
/// accept any inline size.
template <class T>
class SmallVectorImpl {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  /// Sizes are 32-bit: no vector in this system holds four billion elements.
  static constexpr size_t kMaxSize = UINT32_MAX;

  // A bare SmallVectorImpl has no inline storage of its own, so copies are made through
  // SmallVector.
  SmallVectorImpl(const SmallVectorImpl&) = delete;
  SmallVectorImpl& operator=(const SmallVectorImpl& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  SmallVectorImpl& operator=(SmallVectorImpl&& other) {
    if (this == &other) return *this;
    // A heap buffer can change owner by pointer, without touching its elements. Inline elements
    // belong to `other` itself and have to be moved one by one further down.
    if (!other.isSmall()) {
      destroyRange(begin(), end());
      if (!isSmall()) deallocate(begin_, capacity_);
      begin_ = other.begin_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.resetToSmall();
      return *this;
    }
    // The shared prefix is move-assigned onto live elements. What is left is either destroyed, if
    // this side was longer, or constructed in raw memory, if it was shorter.
    size_t common = std::min(size(), other.size());
    std::move(other.begin(), other.begin() + common, begin());
    if (other.size() <= size()) {
      truncate(other.size());
    } else {
      // This may move the prefix just assigned into a new buffer, so begin() is read again on the
      // next line.
      reserve(other.size());
      std::uninitialized_move(other.begin() + common, other.end(), begin() + common);
      size_ = other.size_;
    }
    other.clear();
    return *this;
  }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return begin_; }
  const T* data() const { return begin_; }
  iterator begin() { return begin_; }
  iterator end() { return begin_ + size_; }
  const_iterator begin() const { return begin_; }
  const_iterator end() const { return begin_ + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  T& operator[](size_t i) {
    assert(i < size_ && "SmallVector index out of range");
    return begin_[i];
  }
  const T& operator[](size_t i) const {
    assert(i < size_ && "SmallVector index out of range");
    return begin_[i];
  }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  // On an empty vector `size_ - 1` wraps to 4,294,967,295, which the range assert in operator[]
  // catches.
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  // Never shrinks. Growth at least doubles the capacity, so with capacity 6, reserve(8) yields 13
  // while reserve(40) yields exactly 40. Growing invalidates pointers, references and iterators to
  // the elements.
  void reserve(size_t n) {
    if (n > capacity_) grow(n);
  }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    // The full case goes to a separate path because the arguments may refer to an element of the
    // buffer about to be replaced.
    if (size_ == capacity_) return growAndEmplaceBack(std::forward<Args>(args)...);
    T* slot = ::new (static_cast<void*>(end())) T(std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }

  void pop_back() {
    assert(!empty());
    // Once size_ is lowered, end() points at the element to destroy.
    --size_;
    end()->~T();
  }
  T pop_back_val() {
    T value = std::move(back());
    pop_back();
    return value;
  }

  /// Drops the elements from index n on; n must not exceed size().
  void truncate(size_t n) {
    assert(n <= size_);
    destroyRange(begin() + n, end());
    size_ = static_cast<uint32_t>(n);
  }
  void clear() { truncate(0); }

  void resize(size_t n) {
    if (n <= size_) return truncate(n);
    reserve(n);
    // New elements are value-initialised, so plain numbers and pointers start at zero.
    for (T* p = end(); p != begin() + n; ++p) ::new (static_cast<void*>(p)) T();
    size_ = static_cast<uint32_t>(n);
  }
  void resize(size_t n, const T& value) {
    if (n <= size_) return truncate(n);
    append(n - size_, value);
  }

  template <std::input_iterator It>
  void append(It first, It last) {
    // Forward iterators can be measured first, so there is at most one growth. Single-pass ones
    // can't be, and are added one at a time.
    if constexpr (std::forward_iterator<It>) {
      size_t count = static_cast<size_t>(std::distance(first, last));
      if (size_ + count > capacity_) return appendGrowing(first, last, count);
      if constexpr (std::is_pointer_v<It> && std::is_trivially_copyable_v<T>) {
        // A few handles at a time: a plain loop, where a library copy costs a call.
        T* out = end();
        for (; first != last; ++first) ::new (static_cast<void*>(out++)) T(*first);
      } else {
        std::uninitialized_copy(first, last, end());
      }
      // The size is raised only after the new elements have been constructed.
      size_ += static_cast<uint32_t>(count);
    } else {
      for (; first != last; ++first) emplace_back(*first);
    }
  }
  void append(size_t count, const T& value) {
    if (size_ + count > capacity_) {
      T copy(value);  // `value` may live in the buffer that grow() frees.
      grow(size_ + count);
      std::uninitialized_fill_n(end(), count, copy);
    } else {
      std::uninitialized_fill_n(end(), count, value);
    }
    size_ += static_cast<uint32_t>(count);
  }
  void append(std::initializer_list<T> list) { append(list.begin(), list.end()); }
  template <class Range>
  requires requires(const Range& r) {
    { std::begin(r) } -> std::input_iterator;
  }
  void append(const Range& range) { append(std::begin(range), std::end(range)); }

  void assign(size_t count, const T& value) {
    // Copied first because `value` may be one of the elements that clear() destroys.
    T copy(value);
    clear();
    append(count, copy);
  }
  template <std::input_iterator It>
  void assign(It first, It last) {
    // clear() would destroy a source range lying in this vector, so such a range is copied out
    // first. The check recognises raw pointers only; through another iterator type the source must
    // not be part of this vector.
    if (pointsIntoSelf(first)) {
      std::vector<T> copy(first, last);
      clear();
      append(std::make_move_iterator(copy.begin()), std::make_move_iterator(copy.end()));
      return;
    }
    clear();
    append(first, last);
  }
  void assign(std::initializer_list<T> list) { assign(list.begin(), list.end()); }
  void assign(ArrayRef<T> values) { assign(values.begin(), values.end()); }

  // Inserting x at index 1 of a, b, c, d first appends d again at the end, then shifts b and c up
  // by one, and finally assigns x into the gap. The position is kept as an index because growth
  // would invalidate `pos`.
  iterator insert(const_iterator pos, T&& value) {
    size_t index = static_cast<size_t>(pos - begin());
    assert(index <= size_ && "insert position out of range");
    if (index == size_) {
      emplace_back(std::move(value));
      return begin() + index;
    }
    T moved(std::move(value));  // `value` may live in the buffer that moves below.
    emplace_back(std::move(back()));
    // The last element already sits in the new slot, so only those from `index` up to the one
    // before it still have to shift.
    std::move_backward(begin() + index, end() - 2, end() - 1);
    begin()[index] = std::move(moved);
    return begin() + index;
  }
  // The copy is made before anything shifts, so `value` may be an element of this vector.
  iterator insert(const_iterator pos, const T& value) { return insert(pos, T(value)); }
  iterator insert(const_iterator pos, size_t count, const T& value) {
    size_t index = static_cast<size_t>(pos - begin());
    size_t oldSize = size_;
    append(count, value);
    // Appending and then rotating puts the new elements in place: two x at index 1 of a, b, c go
    // through a, b, c, x, x to a, x, x, b, c.
    std::rotate(begin() + index, begin() + oldSize, end());
    return begin() + index;
  }
  template <std::input_iterator It>
  iterator insert(const_iterator pos, It first, It last) {
    // An index outlives the growth that append may cause; `pos` does not.
    size_t index = static_cast<size_t>(pos - begin());
    assert(index <= size_ && "insert position out of range");
    size_t oldSize = size_;
    append(first, last);
    std::rotate(begin() + index, begin() + oldSize, end());
    return begin() + index;
  }
  iterator insert(const_iterator pos, std::initializer_list<T> list) {
    return insert(pos, list.begin(), list.end());
  }

  iterator erase(const_iterator pos) {
    T* p = const_cast<T*>(pos);
    assert(p >= begin() && p < end() && "erase position out of range");
    // Closing the gap by move-assignment keeps the order and leaves a moved-from last element for
    // pop_back to destroy. The returned iterator is on the element that followed, or on end().
    std::move(p + 1, end(), p);
    pop_back();
    return p;
  }
  iterator erase(const_iterator first, const_iterator last) {
    T* b = const_cast<T*>(first);
    T* e = const_cast<T*>(last);
    assert(b >= begin() && b <= e && e <= end() && "erase range out of range");
    // The tail slides down onto the erased range; the moved-from leftovers at the end are
    // destroyed by truncate.
    T* newEnd = std::move(e, end(), b);
    truncate(static_cast<size_t>(newEnd - begin()));
    return b;
  }

  void swap(SmallVectorImpl& other) {
    if (this == &other) return;
    // With both sides on the heap only the three header fields are exchanged, and pointers to the
    // elements stay valid.
    if (!isSmall() && !other.isSmall()) {
      std::swap(begin_, other.begin_);
      std::swap(size_, other.size_);
      std::swap(capacity_, other.capacity_);
      return;
    }
    // An empty side in its inline storage takes the other's heap storage rather than a copy of
    // what it holds.
    if (empty() && !other.isSmall()) {
      *this = std::move(other);
      return;
    }
    if (other.empty() && !isSmall()) {
      other = std::move(*this);
      return;
    }
    // Both sides get room for the other's elements before any are exchanged. The shared prefix is
    // then swapped in place and the surplus of the longer side moved over.
    reserve(other.size());
    other.reserve(size());
    size_t common = std::min(size(), other.size());
    std::swap_ranges(begin(), begin() + common, other.begin());
    if (size() > other.size()) {
      other.append(std::make_move_iterator(begin() + common), std::make_move_iterator(end()));
      truncate(common);
    } else if (other.size() > size()) {
      append(std::make_move_iterator(other.begin() + common), std::make_move_iterator(other.end()));
      other.truncate(common);
    }
  }

  friend bool operator==(const SmallVectorImpl& a, const SmallVectorImpl& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator<(const SmallVectorImpl& a, const SmallVectorImpl& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }

 protected:
  // `begin_` gets the address of storage that the derived class has yet to construct; nothing is
  // read from it here.
  explicit SmallVectorImpl(unsigned inlineCapacity)
      : begin_(inlineElements()), size_(0), capacity_(inlineCapacity) {}
  // Protected, so that nobody can destroy a vector through SmallVectorImpl, which would neither
  // end its elements nor free its heap buffer.
  ~SmallVectorImpl() = default;

  /// Ends the elements' lifetime and frees a heap buffer; the owner calls it from its destructor.
  void destroyAll() {
    destroyRange(begin(), end());
    if (!isSmall()) deallocate(begin_, capacity_);
  }
  // No flag is stored: the vector is inline exactly when begin_ equals the computed inline
  // address. This also decides whether there is a buffer to free.
  bool isSmall() const { return begin_ == inlineElements(); }

 private:
  // Computed from the layout because this class does not know N. With N equal to 0 the address
  // lies past the object and serves only for comparison, as the capacity is 0 then.
  T* inlineElements() const {
    auto* self = reinterpret_cast<char*>(const_cast<SmallVectorImpl*>(this));
    return reinterpret_cast<T*>(self + offsetof(detail::SmallVectorLayout<T>, firstElement));
  }
  void resetToSmall() {
    begin_ = inlineElements();
    size_ = 0;
    // The inline capacity is unknown here; SmallVector<T, N> restores it, and zero is safe.
    capacity_ = 0;
  }
  static void destroyRange(T* first, T* last) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (; first != last; ++first) first->~T();
    }
  }
  static T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  static void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }

  // Adding 1 lets a capacity of 0 grow: 0, 1, 3, 7 and so on. The sum is done in size_t, so
  // doubling a large 32-bit capacity does not wrap before it is clamped to kMaxSize. A request
  // beyond the limit throws before anything is allocated.
  size_t newCapacity(size_t minCapacity) const {
    if (minCapacity > kMaxSize) throw std::length_error("SmallVector exceeds its size limit");
    size_t doubled = 2 * static_cast<size_t>(capacity_) + 1;
    return std::min(std::max(doubled, minCapacity), kMaxSize);
  }
  // Moves the elements into `buffer`, frees the old heap buffer and takes ownership of the new
  // one. size_ stays as it is, so a caller that built an extra element beyond it has to count that
  // itself.
  void adopt(T* buffer, size_t capacity) {
    std::uninitialized_move(begin(), end(), buffer);
    destroyRange(begin(), end());
    // capacity_ still describes the old buffer here, as the allocator requires; it is overwritten
    // only afterwards.
    if (!isSmall()) deallocate(begin_, capacity_);
    begin_ = buffer;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void grow(size_t minCapacity) {
    size_t capacity = newCapacity(minCapacity);
    adopt(allocate(capacity), capacity);
  }
  template <class... Args>
  T& growAndEmplaceBack(Args&&... args) {
    size_t capacity = newCapacity(size_t{size_} + 1);
    T* buffer = allocate(capacity);
    // Built before the old elements move, since the arguments may refer to them.
    ::new (static_cast<void*>(buffer + size_)) T(std::forward<Args>(args)...);
    adopt(buffer, capacity);
    ++size_;
    return back();
  }
  template <class It>
  bool pointsIntoSelf(It it) const {
    // std::less gives a total order even for pointers into unrelated arrays, where the built-in
    // operators promise none.
    if constexpr (std::is_pointer_v<It>) {
      const T* p = it;
      return std::less_equal<const T*>()(begin(), p) && std::less<const T*>()(p, end());
    } else {
      return false;
    }
  }
  // Kept out of line so that append's common case, which fits, saves no registers.
  template <class It>
  [[gnu::noinline]] void appendGrowing(It first, It last, size_t count) {
    // Growing would free the source range, so it is copied out first.
    if (pointsIntoSelf(first)) return appendCopyOf(first, last);
    grow(size_ + count);
    std::uninitialized_copy(first, last, end());
    size_ += static_cast<uint32_t>(count);
  }
  template <class It>
  void appendCopyOf(It first, It last) {
    std::vector<T> copy(first, last);
    // These iterators are not raw pointers, so the append does not come back to this function.
    append(std::make_move_iterator(copy.begin()), std::make_move_iterator(copy.end()));
  }

  // Points either at the inline elements or at a heap buffer that this vector owns; the first
  // size_ elements are alive, the rest is raw memory.
  T* begin_;
  uint32_t size_;
  uint32_t capacity_;

  template <class U, unsigned N>
  friend class SmallVector;
};

/// A vector whose first N elements live inside the object; beyond N it moves to the heap.
template <class T, unsigned N = detail::defaultInlineCount<T>()>
class SmallVector : public SmallVectorImpl<T> {
 public:
  SmallVector() : SmallVectorImpl<T>(N) { checkLayout(); }
  // Once the delegated constructor is done the object counts as constructed, so if adding elements
  // throws, the destructor still runs and cleans up. The other filling constructors rely on this
  // too.
  explicit SmallVector(size_t count) : SmallVector() { this->resize(count); }
  SmallVector(size_t count, const T& value) : SmallVector() { this->append(count, value); }
  template <std::input_iterator It>
  SmallVector(It first, It last) : SmallVector() {
    this->append(first, last);
  }
  SmallVector(std::initializer_list<T> list) : SmallVector() { this->append(list); }
  explicit SmallVector(ArrayRef<T> values) : SmallVector() {
    this->append(values.begin(), values.end());
  }

  SmallVector(const SmallVector& other) : SmallVector() {
    if (!other.empty()) SmallVectorImpl<T>::operator=(other);
  }
  SmallVector(SmallVector&& other) : SmallVector() {
    // An empty source that owns a heap buffer still hands it over, so its capacity is reused.
    if (!other.empty() || !other.isSmall()) SmallVectorImpl<T>::operator=(std::move(other));
    other.restoreInlineCapacity();
  }
  // The source's N is unknown here, so one that gives up its heap buffer is left with capacity 0
  // and allocates again on its next insertion.
  SmallVector(SmallVectorImpl<T>&& other) : SmallVector() {
    if (!other.empty()) SmallVectorImpl<T>::operator=(std::move(other));
  }

  SmallVector& operator=(const SmallVector& other) {
    SmallVectorImpl<T>::operator=(other);
    return *this;
  }
  SmallVector& operator=(SmallVector&& other) {
    SmallVectorImpl<T>::operator=(std::move(other));
    other.restoreInlineCapacity();
    return *this;
  }
  SmallVector& operator=(const SmallVectorImpl<T>& other) {
    SmallVectorImpl<T>::operator=(other);
    return *this;
  }
  SmallVector& operator=(SmallVectorImpl<T>&& other) {
    SmallVectorImpl<T>::operator=(std::move(other));
    return *this;
  }
  SmallVector& operator=(std::initializer_list<T> list) {
    this->assign(list);
    return *this;
  }

  // Done here and not in the base destructor, since storage_ is gone by the time that one runs.
  ~SmallVector() { this->destroyAll(); }

 private:
  // Giving away a heap buffer leaves `begin_` inline; only this class knows how much room is there.
  void restoreInlineCapacity() {
    // On the heap, capacity_ describes the buffer and must stay untouched.
    if (this->isSmall()) this->capacity_ = N;
  }
  // Checks in builds with asserts that the address computed from the layout is where storage_
  // really lies.
  void checkLayout() {
    if constexpr (N != 0) {
      assert(static_cast<void*>(storage_.bytes) == static_cast<void*>(this->begin_) &&
             "inline storage must follow SmallVectorImpl");
    }
  }

  // Has to stay the first data member of this class, since the base finds the inline elements by
  // offset.
  [[no_unique_address]] detail::SmallVectorStorage<T, N> storage_;
};

}  // namespace zarn
