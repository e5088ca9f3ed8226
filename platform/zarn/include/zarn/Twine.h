// A lazy concatenation of strings, characters and integers that allocates nothing until str().
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "zarn/SmallVector.h"
#include "zarn/StringRef.h"

namespace zarn {

/// Holds pointers to its parts, so it is valid only as a temporary: take `const Twine&`
/// parameters and never store a Twine.
class Twine {
 public:
  Twine() = default;
  Twine(const char* str) {  // NOLINT: implicit by design
    if (str && *str) lhs_ = Part::fromView(std::string_view(str));
  }
  Twine(StringRef str) : lhs_(Part::fromView(str)) {}           // NOLINT
  Twine(std::string_view str) : lhs_(Part::fromView(str)) {}    // NOLINT
  Twine(const std::string& str) : lhs_(Part::fromView(str)) {}  // NOLINT
  Twine(char c) { lhs_.kind = Kind::Char, lhs_.c = c; }         // NOLINT
  /// Integers print in decimal: unsigned types as unsigned, signed types as signed.
  template <std::integral I>
  requires(!std::is_same_v<I, char> && !std::is_same_v<I, bool>) Twine(I value) {  // NOLINT
    if constexpr (std::is_signed_v<I>) {
      lhs_.kind = Kind::Signed;
      lhs_.s = value;
    } else {
      lhs_.kind = Kind::Unsigned;
      lhs_.u = value;
    }
  }
  // Floats and enumerations would otherwise convert silently to `char`.
  Twine(bool) = delete;
  template <std::floating_point F>
  Twine(F) = delete;
  template <class E>
  requires std::is_enum_v<E> Twine(E)
  = delete;

  Twine(const Twine&) = default;
  Twine& operator=(const Twine&) = delete;

  Twine concat(const Twine& rhs) const {
    if (isTriviallyEmpty()) return rhs;
    if (rhs.isTriviallyEmpty()) return *this;
    // A one-part side is inlined, which keeps chains of `+` shallow.
    Part left = isUnary() ? lhs_ : Part::fromTwine(this);
    Part right = rhs.isUnary() ? rhs.lhs_ : Part::fromTwine(&rhs);
    return Twine(left, right);
  }

  bool isTriviallyEmpty() const { return lhs_.kind == Kind::Empty && rhs_.kind == Kind::Empty; }
  /// True when the whole text is one string already in memory.
  bool isSingleStringRef() const {
    return rhs_.kind == Kind::Empty && (lhs_.kind == Kind::View || lhs_.kind == Kind::Empty);
  }
  StringRef getSingleStringRef() const {
    return lhs_.kind == Kind::View ? StringRef(lhs_.view.data, lhs_.view.size) : StringRef();
  }

  std::string str() const {
    if (isSingleStringRef()) return getSingleStringRef().str();
    // Gathered in a vector first: g++ 12 warns falsely (-Wrestrict) on std::string::insert.
    SmallVector<char, 128> buffer;
    appendTo(buffer);
    return std::string(buffer.data(), buffer.size());
  }
  void toVector(SmallVectorImpl<char>& out) const { appendTo(out); }
  /// The text, in place when it is one string, otherwise written into `buffer`.
  StringRef toStringRef(SmallVectorImpl<char>& buffer) const {
    if (isSingleStringRef()) return getSingleStringRef();
    toVector(buffer);
    return StringRef(buffer.data(), buffer.size());
  }
  void print(std::ostream& os) const {
    SmallVector<char, 128> buffer;
    os << toStringRef(buffer);
  }
  friend std::ostream& operator<<(std::ostream& os, const Twine& twine) {
    twine.print(os);
    return os;
  }

 private:
  enum class Kind : uint8_t { Empty, View, Char, Unsigned, Signed, Nested };
  struct View {
    const char* data;
    size_t size;
  };
  struct Part {
    Kind kind = Kind::Empty;
    union {
      View view;
      char c;
      uint64_t u;
      int64_t s;
      const Twine* nested;
    };
    Part() : u(0) {}
    static Part fromView(std::string_view str) {
      Part part;
      part.kind = Kind::View;
      part.view = View{str.data(), str.size()};
      return part;
    }
    static Part fromTwine(const Twine* twine) {
      Part part;
      part.kind = Kind::Nested;
      part.nested = twine;
      return part;
    }
  };

  Twine(Part lhs, Part rhs) : lhs_(lhs), rhs_(rhs) {}
  bool isUnary() const { return rhs_.kind == Kind::Empty; }

  template <class Out>
  static void appendChars(Out& out, const char* data, size_t size) {
    out.insert(out.end(), data, data + size);
  }
  template <class Out>
  static void appendPart(Out& out, const Part& part) {
    char digits[24];  // Enough for any 64-bit integer with its sign.
    switch (part.kind) {
      case Kind::Empty:
        return;
      case Kind::View:
        return appendChars(out, part.view.data, part.view.size);
      case Kind::Char:
        return appendChars(out, &part.c, 1);
      case Kind::Unsigned:
        return appendChars(out, digits, std::to_chars(digits, digits + 24, part.u).ptr - digits);
      case Kind::Signed:
        return appendChars(out, digits, std::to_chars(digits, digits + 24, part.s).ptr - digits);
      case Kind::Nested:
        return part.nested->appendTo(out);
    }
  }
  template <class Out>
  void appendTo(Out& out) const {
    appendPart(out, lhs_);
    appendPart(out, rhs_);
  }

  Part lhs_;
  Part rhs_;
};

inline Twine operator+(const Twine& lhs, const Twine& rhs) { return lhs.concat(rhs); }

}  // namespace zarn
