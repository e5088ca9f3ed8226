// A non-owning view of characters, over std::string_view.
#pragma once

#include <cassert>
#include <compare>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace zarn {

/// A view of `size()` characters owned elsewhere; not necessarily NUL-terminated.
class StringRef {
 public:
  using iterator = const char*;
  using const_iterator = const char*;
  using value_type = char;
  using size_type = size_t;
  static constexpr size_t npos = std::string_view::npos;

  constexpr StringRef() = default;
  // A null `const char*` becomes the empty view, because building a std::string_view from a null
  // pointer is undefined behaviour.
  constexpr StringRef(const char* str)  // NOLINT: implicit by design
      : view_(str ? std::string_view(str) : std::string_view()) {}
  constexpr StringRef(const char* data, size_t size) : view_(data, size) {}
  constexpr StringRef(std::string_view view) : view_(view) {}  // NOLINT
  // The view points into `str`, so it dangles once that string is destroyed or reallocates. A
  // StringRef made from a temporary string is good only until the end of the full expression.
  StringRef(const std::string& str) : view_(str) {}            // NOLINT
  // A literal `nullptr` fails to compile, while a `const char*` variable that happens to be null
  // is accepted above as empty.
  StringRef(std::nullptr_t) = delete;

  constexpr const char* data() const { return view_.data(); }
  constexpr size_t size() const { return view_.size(); }
  constexpr bool empty() const { return view_.empty(); }
  constexpr iterator begin() const { return view_.data(); }
  constexpr iterator end() const { return view_.data() + view_.size(); }
  constexpr char front() const {
    assert(!empty());
    return view_.front();
  }
  constexpr char back() const {
    assert(!empty());
    return view_.back();
  }
  constexpr char operator[](size_t i) const {
    // Checked only where asserts are enabled; with NDEBUG an index at or past size() is undefined
    // behaviour. The same holds for front() and back() on an empty view.
    assert(i < size() && "StringRef index out of range");
    return view_[i];
  }

  std::string str() const { return std::string(view_); }
  constexpr operator std::string_view() const { return view_; }  // NOLINT
  explicit operator std::string() const { return str(); }

  constexpr bool equals(StringRef other) const { return view_ == other.view_; }
  constexpr int compare(StringRef other) const { return view_.compare(other.view_); }
  constexpr bool starts_with(StringRef prefix) const { return view_.starts_with(prefix.view_); }
  constexpr bool starts_with(char c) const { return view_.starts_with(c); }
  constexpr bool ends_with(StringRef suffix) const { return view_.ends_with(suffix.view_); }
  constexpr bool ends_with(char c) const { return view_.ends_with(c); }
  // An empty `part` is found at position 0, so this is true for it even when the view itself is
  // empty.
  constexpr bool contains(StringRef part) const { return find(part) != npos; }
  constexpr bool contains(char c) const { return find(c) != npos; }

  constexpr size_t find(char c, size_t from = 0) const { return view_.find(c, from); }
  constexpr size_t find(StringRef part, size_t from = 0) const {
    return view_.find(part.view_, from);
  }
  constexpr size_t rfind(char c, size_t from = npos) const { return view_.rfind(c, from); }
  constexpr size_t rfind(StringRef part, size_t from = npos) const {
    return view_.rfind(part.view_, from);
  }
  constexpr size_t find_first_of(StringRef chars, size_t from = 0) const {
    return view_.find_first_of(chars.view_, from);
  }
  constexpr size_t find_first_not_of(StringRef chars, size_t from = 0) const {
    return view_.find_first_not_of(chars.view_, from);
  }

  /// Clamps like std::string_view::substr but never throws.
  constexpr StringRef substr(size_t start, size_t count = npos) const {
    // std::string_view::substr throws when `start` exceeds the size but clamps `count` itself, so
    // only `start` needs clamping. With size 3, substr(5, 2) becomes substr(3, 2), which is empty.
    start = start < size() ? start : size();
    return view_.substr(start, count);
  }
  constexpr StringRef drop_front(size_t n = 1) const { return substr(n); }
  constexpr StringRef drop_back(size_t n = 1) const {
    // Without the comparison, `size() - n` would wrap round to a huge count when `n` exceeds the
    // size, and the whole view would come back instead of an empty one.
    return substr(0, n < size() ? size() - n : 0);
  }
  constexpr StringRef take_front(size_t n = 1) const { return substr(0, n); }
  constexpr StringRef take_back(size_t n = 1) const {
    // Guards the same subtraction; asking for more characters than there are gives the whole view.
    return n < size() ? substr(size() - n) : *this;
  }
  // On a mismatch the view stays as it was, so callers can try several prefixes in turn. An empty
  // prefix matches and removes nothing.
  constexpr bool consume_front(StringRef prefix) {
    if (!starts_with(prefix)) return false;
    *this = drop_front(prefix.size());
    return true;
  }
  constexpr bool consume_back(StringRef suffix) {
    if (!ends_with(suffix)) return false;
    *this = drop_back(suffix.size());
    return true;
  }

  friend constexpr bool operator==(StringRef a, StringRef b) { return a.view_ == b.view_; }
  friend constexpr std::strong_ordering operator<=>(StringRef a, StringRef b) {
    return a.view_ <=> b.view_;
  }
  friend std::ostream& operator<<(std::ostream& os, StringRef s) { return os << s.view_; }

 private:
  std::string_view view_;
};

}  // namespace zarn

template <>
struct std::hash<zarn::StringRef> {
  // Hashes the characters, not the pointer, so views that compare equal hash alike wherever their
  // text lives.
  size_t operator()(zarn::StringRef s) const noexcept {
    return std::hash<std::string_view>()(std::string_view(s));
  }
};
