// A fixed-width bit pattern of 1 to 64 bits, read as signed or unsigned on demand.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>

#include "zarn/DenseMapInfo.h"
#include "zarn/Export.h"
#include "zarn/Hashing.h"

namespace zarn {

/// Bits above the width are always zero. No arithmetic: values are constants to carry around.
class ZARN_API APInt {
 public:
  /// Integers in this system are at most 64 bits wide.
  static constexpr unsigned kMaxBitWidth = 64;

  /// A 1-bit zero.
  constexpr APInt() = default;
  /// `value` is truncated to `width` bits; `isSigned` only documents the caller's intent.
  constexpr APInt(unsigned width, uint64_t value, bool isSigned = false)
      : value_(value & maskFor(width)), width_(width) {
    assert(width >= 1 && width <= kMaxBitWidth && "APInt width out of range");
    (void)isSigned;
  }

  static constexpr APInt getZero(unsigned width) { return APInt(width, 0); }
  static constexpr APInt getAllOnes(unsigned width) { return APInt(width, ~uint64_t{0}); }

  constexpr unsigned getBitWidth() const { return width_; }
  constexpr uint64_t getZExtValue() const { return value_; }
  constexpr int64_t getSExtValue() const {
    unsigned shift = kMaxBitWidth - width_;
    return static_cast<int64_t>(value_ << shift) >> shift;
  }
  constexpr uint64_t getLimitedValue(uint64_t limit = ~uint64_t{0}) const {
    return value_ > limit ? limit : value_;
  }

  constexpr bool isZero() const { return value_ == 0; }
  constexpr bool isOne() const { return value_ == 1; }
  constexpr bool isAllOnes() const { return value_ == maskFor(width_); }
  constexpr bool isNegative() const { return (value_ >> (width_ - 1)) & 1; }

  constexpr APInt trunc(unsigned width) const {
    assert(width <= width_ && "trunc must not widen");
    return APInt(width, value_);
  }
  constexpr APInt zext(unsigned width) const {
    assert(width >= width_ && "zext must not narrow");
    return APInt(width, value_);
  }
  constexpr APInt sext(unsigned width) const {
    assert(width >= width_ && "sext must not narrow");
    return APInt(width, static_cast<uint64_t>(getSExtValue()));
  }

  /// Decimal, read as two's complement when `isSigned`.
  std::string toString(bool isSigned) const;

  friend constexpr bool operator==(const APInt& a, const APInt& b) {
    return a.width_ == b.width_ && a.value_ == b.value_;
  }

 private:
  static constexpr uint64_t maskFor(unsigned width) {
    return width >= kMaxBitWidth ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  }

  uint64_t value_ = 0;
  unsigned width_ = 1;
};

template <>
struct DenseMapInfo<APInt> {
  static size_t getHashValue(const APInt& v) {
    return hashCombine(hashInteger(v.getBitWidth()), v.getZExtValue());
  }
  static bool isEqual(const APInt& a, const APInt& b) { return a == b; }
};

}  // namespace zarn
