// isa, cast and dyn_cast over value handles and over pointers.
//
// A class To takes part by declaring `static bool classof(From)` (or `classof(const From&)`
// or `classof(const From*)`).
//
// Value handles (pointer-sized classes that wrap a storage pointer and test for null with
// `explicit operator bool`): `cast<To>(from)` builds `To(from)` when To is constructible from
// a From, otherwise `To(from.getImpl())`. So a handle hierarchy looks like
//
//   class Type {
//    public:
//     Type() = default;                          // the null handle, returned by dyn_cast
//     Type(detail::TypeStorage* impl) : impl_(impl) {}
//     detail::TypeStorage* getImpl() const { return impl_; }
//     explicit operator bool() const { return impl_ != nullptr; }
//   };
//   class IntegerType : public Type {
//    public:
//     using Type::Type;                         // inherits Type(detail::TypeStorage*)
//     static bool classof(Type type);
//   };
//
// Pointers: when To derives from the pointee, `cast<To>(From*)` is a `To*` (a class
// hierarchy); otherwise it is `To(from)` (a wrapper such as an operation class holding an
// `Operation*`), and dyn_cast yields `To()` on a mismatch.
#pragma once

#include <cassert>
#include <type_traits>

namespace zarn {

namespace detail {
template <class T>
constexpr bool isPresent(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    return value != nullptr;
  } else if constexpr (std::is_constructible_v<bool, const T&>) {
    return static_cast<bool>(value);
  } else {
    return true;
  }
}

template <class To, class From>
constexpr bool isaValue(const From& value) {
  if constexpr (std::is_base_of_v<To, From>) {
    return true;
  } else if constexpr (requires { To::classof(value); }) {
    return To::classof(value);
  } else {
    return To::classof(&value);
  }
}

template <class To, class From>
constexpr bool isaPointer(From* value) {
  if constexpr (std::is_base_of_v<To, std::remove_cv_t<From>>) {
    return true;
  } else {
    return To::classof(value);
  }
}

/// `To` is reached from a `From*` by a pointer conversion rather than by construction.
template <class To, class From>
inline constexpr bool kIsClassHierarchy =
    std::is_base_of_v<std::remove_cv_t<From>, To> || std::is_base_of_v<To, std::remove_cv_t<From>>;

template <class To, class From>
using PointerCastResult =
    std::conditional_t<kIsClassHierarchy<To, From>,
                       std::conditional_t<std::is_const_v<From>, const To*, To*>, To>;
}  // namespace detail

/// True when `value` is any of the given classes. `value` must not be null.
template <class To, class... More, class From>
constexpr bool isa(const From& value) {
  assert(detail::isPresent(value) && "isa on a null value");
  return detail::isaValue<To>(value) || (detail::isaValue<More>(value) || ...);
}
template <class To, class... More, class From>
constexpr bool isa(From* value) {
  assert(value && "isa on a null pointer");
  return detail::isaPointer<To>(value) || (detail::isaPointer<More>(value) || ...);
}

/// Like isa, but false for a null value.
template <class To, class... More, class From>
constexpr bool isa_and_nonnull(const From& value) {
  return detail::isPresent(value) && isa<To, More...>(value);
}

/// Converts a value known to be a To; asserts that it is.
template <class To, class From>
To cast(const From& value) {
  assert(isa<To>(value) && "cast to an incompatible class");
  if constexpr (std::is_constructible_v<To, const From&>) {
    return To(value);
  } else {
    return To(value.getImpl());
  }
}
template <class To, class From>
detail::PointerCastResult<To, From> cast(From* value) {
  assert(isa<To>(value) && "cast to an incompatible class");
  if constexpr (detail::kIsClassHierarchy<To, From>) {
    return static_cast<detail::PointerCastResult<To, From>>(value);
  } else {
    return To(value);
  }
}

/// The value as a To, or a null To when it is not one. `value` must not be null.
template <class To, class From>
To dyn_cast(const From& value) {
  return isa<To>(value) ? cast<To>(value) : To();
}
template <class To, class From>
detail::PointerCastResult<To, From> dyn_cast(From* value) {
  using Result = detail::PointerCastResult<To, From>;
  return isa<To>(value) ? cast<To>(value) : Result();
}

/// Like dyn_cast, but passes a null value through.
template <class To, class From>
To dyn_cast_or_null(const From& value) {
  return detail::isPresent(value) ? dyn_cast<To>(value) : To();
}
template <class To, class From>
detail::PointerCastResult<To, From> dyn_cast_or_null(From* value) {
  using Result = detail::PointerCastResult<To, From>;
  return value ? dyn_cast<To>(value) : Result();
}

/// Like cast, but passes a null value through.
template <class To, class From>
To cast_or_null(const From& value) {
  return detail::isPresent(value) ? cast<To>(value) : To();
}
template <class To, class From>
detail::PointerCastResult<To, From> cast_or_null(From* value) {
  using Result = detail::PointerCastResult<To, From>;
  return value ? cast<To>(value) : Result();
}

}  // namespace zarn
