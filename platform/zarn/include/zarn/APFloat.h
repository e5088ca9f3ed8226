// A floating-point bit pattern together with its format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zarn/APInt.h"
#include "zarn/DenseMapInfo.h"
#include "zarn/Export.h"
#include "zarn/StringRef.h"

namespace zarn {

enum class FloatFormat : uint8_t {
  IEEEhalf,
  BFloat,
  IEEEsingle,
  IEEEdouble,
  Float8E4M3FN,
  Float8E5M2,
};

/// How a format spells its NaNs.
enum class NaNEncoding : uint8_t {
  IEEE,     // Exponent all ones, mantissa non-zero.
  AllOnes,  // Only exponent and mantissa all ones (the format has no infinities).
};

/// A binary floating-point format: sign, `exponentBits`, `mantissaBits` (stored, without the
/// implicit bit). Compare formats by reference or by `format`.
struct fltSemantics {
  FloatFormat format;
  unsigned totalBits;
  unsigned exponentBits;
  unsigned mantissaBits;
  bool hasInfinity;
  NaNEncoding nanEncoding;
  const char* name;

  friend constexpr bool operator==(const fltSemantics& a, const fltSemantics& b) {
    return a.format == b.format;
  }
};

/// Immutable value: a format and `getSemantics().totalBits` bits.
class ZARN_API APFloat {
 public:
  static const fltSemantics& IEEEhalf();
  static const fltSemantics& BFloat();
  static const fltSemantics& IEEEsingle();
  static const fltSemantics& IEEEdouble();
  static const fltSemantics& Float8E4M3FN();
  static const fltSemantics& Float8E5M2();
  static const fltSemantics& getSemantics(FloatFormat format);

  /// `bits` must be as wide as the format.
  APFloat(const fltSemantics& semantics, const APInt& bits);
  /// Rounds `value` to the nearest value of the format, ties to even; too large becomes
  /// infinity, or NaN in a format without one.
  APFloat(const fltSemantics& semantics, double value);
  explicit APFloat(double value);
  explicit APFloat(float value);

  static APFloat getZero(const fltSemantics& semantics, bool negative = false);
  /// Reads what toString() writes (and any decimal or `inf`/`nan`); nullopt when malformed.
  static std::optional<APFloat> fromString(const fltSemantics& semantics, StringRef text);

  const fltSemantics& getSemantics() const { return *semantics_; }
  APInt bitcastToAPInt() const { return APInt(semantics_->totalBits, bits_); }
  uint64_t getBits() const { return bits_; }

  /// Exact for every format except that f64 is returned as is.
  double convertToDouble() const;
  /// Exact for every format but f64, which rounds.
  float convertToFloat() const;

  bool isNaN() const;
  bool isInfinity() const;
  bool isZero() const;
  bool isNegative() const { return (bits_ >> (semantics_->totalBits - 1)) & 1; }
  bool isFinite() const { return !isNaN() && !isInfinity(); }

  /// Finite values as the shortest decimal that reads back to the same bits; `inf`, `-inf`;
  /// NaNs as `nan(0x...)` with the whole bit pattern in hex.
  std::string toString() const;

  /// Bitwise: same format and same bits (so NaNs with equal bits are equal and 0 != -0).
  friend bool operator==(const APFloat& a, const APFloat& b) {
    return a.semantics_->format == b.semantics_->format && a.bits_ == b.bits_;
  }

 private:
  APFloat(const fltSemantics* semantics, uint64_t bits) : semantics_(semantics), bits_(bits) {}

  const fltSemantics* semantics_;
  uint64_t bits_;
};

template <>
struct DenseMapInfo<APFloat> {
  static size_t getHashValue(const APFloat& v) {
    return hashCombine(hashInteger(static_cast<uint64_t>(v.getSemantics().format)), v.getBits());
  }
  static bool isEqual(const APFloat& a, const APFloat& b) { return a == b; }
};

}  // namespace zarn
