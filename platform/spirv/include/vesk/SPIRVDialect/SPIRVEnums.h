#ifndef VESK_SPIRVDIALECT_SPIRVENUMS_H
#define VESK_SPIRVDIALECT_SPIRVENUMS_H

// The SPIR-V enumerations with the grammar's names and values, and their conversions.
// For each enum X: stringifyX(X) (the main name, empty when the value has none; bit enums give
// the names of the set bits joined by '|'), symbolizeX(uint32_t) and symbolizeX(StringRef)
// (names and aliases; bit enums also take names joined by '|'). Lookups allocate nothing,
// except that a bit enum's stringify builds a std::string.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

#include "vesk/SPIRVDialect/Export.h"
#include "zarn/StringRef.h"

namespace vesk::spirv {

// One enumerant: its value and its name, stored as (pool offset << 8 | length).
struct EnumEntry {
  uint32_t value;
  uint32_t nameRef;
};

// The table of one enumeration: main names sorted by value, every name (aliases too) sorted.
struct EnumInfo {
  const char* kindName;
  const char* pool;
  const EnumEntry* valueEntries;
  uint32_t numValues;
  const EnumEntry* nameEntries;
  uint32_t numNames;
  bool isBitEnum;
  bool isDense;  // valueEntries[i].value == i

  zarn::StringRef getName(const EnumEntry& entry) const {
    return zarn::StringRef(pool + (entry.nameRef >> 8), entry.nameRef & 0xffu);
  }
};

template <class E>
struct EnumTraits;

namespace detail {
template <class E>
std::optional<E> toEnum(std::optional<uint32_t> value) {
  if (!value) return std::nullopt;
  return static_cast<E>(*value);
}
}  // namespace detail

}  // namespace vesk::spirv

#define VESK_SPIRV_ENUM_COMMON(X, IS_BIT)                             \
  template <>                                                         \
  struct EnumTraits<X> {                                              \
    static constexpr EnumKind kind = EnumKind::X;                     \
    static constexpr bool isBitEnum = IS_BIT;                         \
  };                                                                  \
  inline std::optional<X> symbolize##X(uint32_t value) {              \
    return detail::toEnum<X>(symbolizeEnumValue(EnumKind::X, value)); \
  }                                                                   \
  inline std::optional<X> symbolize##X(zarn::StringRef name) {        \
    return detail::toEnum<X>(symbolizeEnumValue(EnumKind::X, name));  \
  }

#define VESK_SPIRV_VALUE_ENUM(X)                                          \
  VESK_SPIRV_ENUM_COMMON(X, false)                                        \
  inline zarn::StringRef stringify##X(X value) {                          \
    return stringifyEnumValue(EnumKind::X, static_cast<uint32_t>(value)); \
  }

#define VESK_SPIRV_BIT_ENUM(X)                                               \
  VESK_SPIRV_ENUM_COMMON(X, true)                                            \
  inline std::string stringify##X(X value) {                                 \
    return stringifyBitEnumValue(EnumKind::X, static_cast<uint32_t>(value)); \
  }

#define VESK_SPIRV_ENUM_ALIAS(ALIAS, X)                                                    \
  using ALIAS = X;                                                                         \
  inline auto stringify##ALIAS(X value) { return stringify##X(value); }                    \
  inline std::optional<X> symbolize##ALIAS(uint32_t value) { return symbolize##X(value); } \
  inline std::optional<X> symbolize##ALIAS(zarn::StringRef name) { return symbolize##X(name); }

namespace vesk::spirv {

enum class EnumKind : uint32_t;

// The table of an enumeration.
VESK_SPIRV_DIALECT_API const EnumInfo& getEnumInfo(EnumKind kind);
// The main name of exactly this value (for bit enums too), empty when it has none.
VESK_SPIRV_DIALECT_API zarn::StringRef stringifyEnumValue(EnumKind kind, uint32_t value);
// A bit mask as the names of its set bits joined by '|' (the zero name for 0), leftover bits as
// a decimal number; a value enum as its name, empty when it has none.
VESK_SPIRV_DIALECT_API std::string stringifyBitEnumValue(EnumKind kind, uint32_t value);
// The value when it is known: a named value, or a mask of named bits.
VESK_SPIRV_DIALECT_API std::optional<uint32_t> symbolizeEnumValue(EnumKind kind, uint32_t value);
// The value of a name or alias (for bit enums, names joined by '|').
VESK_SPIRV_DIALECT_API std::optional<uint32_t> symbolizeEnumValue(EnumKind kind,
                                                                  zarn::StringRef name);
// Writes a value as stringifyBitEnumValue does, but a value without a name as its number.
VESK_SPIRV_DIALECT_API void printEnumValue(std::ostream& os, EnumKind kind, uint32_t value);

#include "vesk/SPIRVDialect/SPIRVEnumDecls.inc"

// Generic forms over any enumeration type.
template <class E>
auto stringifyEnum(E value) {
  if constexpr (EnumTraits<E>::isBitEnum)
    return stringifyBitEnumValue(EnumTraits<E>::kind, static_cast<uint32_t>(value));
  else
    return stringifyEnumValue(EnumTraits<E>::kind, static_cast<uint32_t>(value));
}
template <class E>
std::optional<E> symbolizeEnum(uint32_t value) {
  return detail::toEnum<E>(symbolizeEnumValue(EnumTraits<E>::kind, value));
}
template <class E>
std::optional<E> symbolizeEnum(zarn::StringRef name) {
  return detail::toEnum<E>(symbolizeEnumValue(EnumTraits<E>::kind, name));
}

// Bit-mask operators for the bit enumerations.
template <class E>
concept BitEnum = EnumTraits<E>::isBitEnum;

template <BitEnum E>
constexpr E operator|(E a, E b) {
  return static_cast<E>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
template <BitEnum E>
constexpr E operator&(E a, E b) {
  return static_cast<E>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
template <BitEnum E>
constexpr E operator^(E a, E b) {
  return static_cast<E>(static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b));
}
template <BitEnum E>
constexpr E operator~(E a) {
  return static_cast<E>(~static_cast<uint32_t>(a));
}
template <BitEnum E>
constexpr E& operator|=(E& a, E b) {
  return a = a | b;
}
template <BitEnum E>
constexpr E& operator&=(E& a, E b) {
  return a = a & b;
}
// Every bit of `bits` is set in `value`.
template <BitEnum E>
constexpr bool bitEnumContainsAll(E value, E bits) {
  return (static_cast<uint32_t>(value) & static_cast<uint32_t>(bits)) ==
         static_cast<uint32_t>(bits);
}
// Some bit of `bits` is set in `value`.
template <BitEnum E>
constexpr bool bitEnumContainsAny(E value, E bits) {
  return (static_cast<uint32_t>(value) & static_cast<uint32_t>(bits)) != 0;
}

}  // namespace vesk::spirv

#undef VESK_SPIRV_ENUM_COMMON
#undef VESK_SPIRV_VALUE_ENUM
#undef VESK_SPIRV_BIT_ENUM
#undef VESK_SPIRV_ENUM_ALIAS

#endif  // VESK_SPIRVDIALECT_SPIRVENUMS_H
