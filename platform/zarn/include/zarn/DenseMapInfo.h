// How DenseMap, DenseSet and the uniquing tables hash and compare a key type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zarn/ArrayRef.h"
#include "zarn/Hashing.h"
#include "zarn/StringRef.h"

namespace zarn {

/// Specialise for a key type K:
///   static size_t getHashValue(const K&);  // must mix every bit of the key (see Hashing.h)
///   static bool isEqual(const K&, const K&);
/// No value is reserved: the tables keep their own occupancy bytes. The second parameter lets a
/// specialisation cover a family, e.g. `DenseMapInfo<T, std::enable_if_t<IsHandle<T>>>`.
template <class T, class Enable = void>
struct DenseMapInfo;

template <class T>
struct DenseMapInfo<T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>> {
  static size_t getHashValue(T value) { return hashInteger(static_cast<uint64_t>(value)); }
  static bool isEqual(T a, T b) { return a == b; }
};

template <class T>
struct DenseMapInfo<T*> {
  static size_t getHashValue(const T* p) { return hashAddress(reinterpret_cast<uintptr_t>(p)); }
  static bool isEqual(const T* a, const T* b) { return a == b; }
};

template <>
struct DenseMapInfo<std::nullptr_t> {
  static size_t getHashValue(std::nullptr_t) { return hashInteger(0); }
  static bool isEqual(std::nullptr_t, std::nullptr_t) { return true; }
};

template <class A, class B>
struct DenseMapInfo<std::pair<A, B>> {
  static size_t getHashValue(const std::pair<A, B>& p) {
    return hashCombine(DenseMapInfo<A>::getHashValue(p.first),
                       DenseMapInfo<B>::getHashValue(p.second));
  }
  static bool isEqual(const std::pair<A, B>& a, const std::pair<A, B>& b) {
    return DenseMapInfo<A>::isEqual(a.first, b.first) &&
           DenseMapInfo<B>::isEqual(a.second, b.second);
  }
};

template <>
struct DenseMapInfo<StringRef> {
  static size_t getHashValue(StringRef s) { return hashBytes(s.data(), s.size()); }
  static bool isEqual(StringRef a, StringRef b) { return a == b; }
};

template <>
struct DenseMapInfo<std::string_view> {
  static size_t getHashValue(std::string_view s) { return hashBytes(s.data(), s.size()); }
  static bool isEqual(std::string_view a, std::string_view b) { return a == b; }
};

template <>
struct DenseMapInfo<std::string> {
  static size_t getHashValue(const std::string& s) { return hashBytes(s.data(), s.size()); }
  static bool isEqual(const std::string& a, const std::string& b) { return a == b; }
};

template <class T>
struct DenseMapInfo<ArrayRef<T>> {
  static size_t getHashValue(ArrayRef<T> values) {
    size_t hash = hashInteger(values.size());
    for (const T& v : values) hash = hashCombine(hash, DenseMapInfo<T>::getHashValue(v));
    return hash;
  }
  static bool isEqual(ArrayRef<T> a, ArrayRef<T> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!DenseMapInfo<T>::isEqual(a[i], b[i])) return false;
    }
    return true;
  }
};

/// Hashes several values through their DenseMapInfo, in order.
template <class First, class... Rest>
size_t hashValues(const First& first, const Rest&... rest) {
  size_t hash = DenseMapInfo<First>::getHashValue(first);
  ((hash = hashCombine(hash, DenseMapInfo<Rest>::getHashValue(rest))), ...);
  return hash;
}

}  // namespace zarn
