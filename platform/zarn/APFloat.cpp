/*
 * Converts between doubles, decimal text and the raw bit patterns of six binary floating-point
 * formats. A value is a 64-bit pattern plus a pointer to one of the constant tables below, so the
 * helpers take a format and bits and share no mutable state. A double enters through
 * bitsFromDouble, which rounds it to the format and turns an overflow into infinity or NaN;
 * convertToDouble is the exact way back. Text output for the narrow formats looks for a short
 * decimal that survives that same rounding, so printing and parsing must keep agreeing on
 * bitsFromDouble for values to read back unchanged.
 */
#include "zarn/APFloat.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "zarn/StringExtras.h"

namespace zarn {

namespace {

// totalBits must equal 1 + exponentBits + mantissaBits, because the sign is placed at totalBits -
// 1 and the other fields are packed directly below it. An APFloat keeps a pointer to its table, so
// the tables need static storage.
constexpr fltSemantics kIEEEhalf{FloatFormat::IEEEhalf, 16, 5, 10, true, NaNEncoding::IEEE, "f16"};
constexpr fltSemantics kBFloat{FloatFormat::BFloat, 16, 8, 7, true, NaNEncoding::IEEE, "bf16"};
constexpr fltSemantics kIEEEsingle{FloatFormat::IEEEsingle, 32,   8, 23, true,
                                   NaNEncoding::IEEE,       "f32"};
constexpr fltSemantics kIEEEdouble{FloatFormat::IEEEdouble, 64,   11, 52, true,
                                   NaNEncoding::IEEE,       "f64"};
// With no infinities, the top exponent still holds finite numbers: 0x7e is 1.75 * 2^8 = 448, and
// only 0x7f and 0xff are NaN.
constexpr fltSemantics kFloat8E4M3FN{FloatFormat::Float8E4M3FN, 8,         4, 3, false,
                                     NaNEncoding::AllOnes,      "f8E4M3FN"};
constexpr fltSemantics kFloat8E5M2{FloatFormat::Float8E5M2, 8,       5, 2, true,
                                   NaNEncoding::IEEE,       "f8E5M2"};

// A double carries 17 significant decimal digits at most.
constexpr int kMaxDecimalDigits = 17;
// Room for the longest shortest-form double, such as -2.2250738585072014e-308.
constexpr size_t kNumberBufferSize = 32;

// Shifting a 64-bit value by 64 is undefined, so full width is answered separately. lowBits(10) is
// 0x3ff.
constexpr uint64_t lowBits(unsigned count) {
  return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

/// The fields of a format, as numbers.
struct Layout {
  unsigned mantissaBits;
  uint64_t exponentMask;  // The exponent field when all ones, unshifted.
  int bias;
  uint64_t signBit;

  // For f16 this gives exponentMask 31, bias 15 and signBit 0x8000.
  explicit Layout(const fltSemantics& s)
      : mantissaBits(s.mantissaBits),
        exponentMask(lowBits(s.exponentBits)),
        bias((1 << (s.exponentBits - 1)) - 1),
        signBit(uint64_t{1} << (s.totalBits - 1)) {}

  // After the shift the sign sits just above the exponent, and the mask drops it.
  uint64_t exponent(uint64_t bits) const { return (bits >> mantissaBits) & exponentMask; }
  uint64_t mantissa(uint64_t bits) const { return bits & lowBits(mantissaBits); }
};

// IEEE-style formats get only the top mantissa bit set, 0x7e00 for f16; an all-ones format has one
// NaN magnitude, 0x7f in eight bits.
uint64_t canonicalNaN(const fltSemantics& s, bool negative) {
  Layout layout(s);
  uint64_t magnitude =
      s.nanEncoding == NaNEncoding::AllOnes
          ? lowBits(s.totalBits - 1)
          : (layout.exponentMask << s.mantissaBits) | (uint64_t{1} << (s.mantissaBits - 1));
  return magnitude | (negative ? layout.signBit : 0);
}

// Infinite input and finite input that overflows both end here, so a format without infinities
// turns infinity itself into NaN.
uint64_t infinityOrNaN(const fltSemantics& s, bool negative) {
  if (!s.hasInfinity) return canonicalNaN(s, negative);
  Layout layout(s);
  return (layout.exponentMask << s.mantissaBits) | (negative ? layout.signBit : 0);
}

/// The largest finite magnitude's bits: one below infinity, or one below the all-ones NaN.
uint64_t maxFiniteMagnitude(const fltSemantics& s) {
  Layout layout(s);
  if (s.nanEncoding == NaNEncoding::AllOnes) return lowBits(s.totalBits - 1) - 1;
  return ((layout.exponentMask - 1) << s.mantissaBits) | lowBits(s.mantissaBits);
}

/// Rounds a finite, non-zero magnitude to the format, ties to even, as if the exponent range
/// were unbounded above; the caller checks the result against the largest finite value.
uint64_t roundMagnitude(const fltSemantics& s, double magnitude) {
  constexpr int kDoubleMantissaBits = 52;
  constexpr int kDoubleBias = 1023;
  uint64_t raw = std::bit_cast<uint64_t>(magnitude);
  // The sign needs no masking because the caller passes a magnitude.
  int rawExponent = static_cast<int>(raw >> kDoubleMantissaBits);
  // Subnormal doubles lie far below half the smallest value of every narrower format.
  if (rawExponent == 0) return 0;
  uint64_t significand = (raw & lowBits(kDoubleMantissaBits)) | (uint64_t{1} << 52);
  int exponent = rawExponent - kDoubleBias;  // magnitude = significand * 2^(exponent - 52)

  Layout layout(s);
  int minNormalExponent = 1 - layout.bias;
  int maxExponent = static_cast<int>(layout.exponentMask) - layout.bias;
  // All ones exceeds maxFiniteMagnitude in either NaN encoding, which is how the caller learns of
  // the overflow.
  if (exponent > maxExponent) return lowBits(s.totalBits - 1);  // Beyond any finite value.
  bool normal = exponent >= minNormalExponent;
  // A quantum is the gap between neighbouring values. Below the smallest normal it stops
  // shrinking, so f16 subnormals are all multiples of 2^-24.
  int quantumExponent = (normal ? exponent : minNormalExponent) - static_cast<int>(s.mantissaBits);
  // Counts the significand bits that fall below one quantum. Normal values give 52 - mantissaBits,
  // 42 for f16, so the shift by shift - 1 below is never negative.
  int shift = quantumExponent - (exponent - kDoubleMantissaBits);
  uint64_t quotient = 0;
  // At a shift of 54 or more the magnitude is below half a quantum.
  if (shift < 54) {
    quotient = significand >> shift;
    uint64_t remainder = significand & lowBits(static_cast<unsigned>(shift));
    uint64_t half = uint64_t{1} << (shift - 1);
    // A tie goes to the even quotient. In f8E4M3FN, 464 is 14.5 quanta of 32 and rounds to 14,
    // which is 448, while 465 rounds to 15 and ends as NaN.
    if (remainder > half || (remainder == half && (quotient & 1))) ++quotient;
  }
  if (!normal) return quotient;  // A carry into the implicit bit yields the smallest normal.
  uint64_t biased = static_cast<uint64_t>(exponent + layout.bias);
  // The quotient still contains the implicit bit, hence the subtraction. Adding rather than OR-ing
  // lets a rounding carry move into the exponent: 1.0 in f16 gives (15 << 10) + 1024 - 1024 =
  // 0x3c00, and a quotient carried to 2048 gives 0x4000, which is 2.0.
  return (biased << s.mantissaBits) + quotient - (uint64_t{1} << s.mantissaBits);
}

// NaN, infinity and zero are sorted out before roundMagnitude, which accepts none of them. The
// sign is set aside and put back last, so a negative value too small for the format becomes -0.
uint64_t bitsFromDouble(const fltSemantics& s, double value) {
  if (s.format == FloatFormat::IEEEdouble) return std::bit_cast<uint64_t>(value);
  if (s.format == FloatFormat::IEEEsingle) {
    return std::bit_cast<uint32_t>(static_cast<float>(value));
  }
  bool negative = std::signbit(value);
  uint64_t sign = negative ? Layout(s).signBit : 0;
  if (std::isnan(value)) return canonicalNaN(s, negative);
  if (std::isinf(value)) return infinityOrNaN(s, negative);
  if (value == 0) return sign;
  uint64_t magnitude = roundMagnitude(s, std::fabs(value));
  // Magnitude patterns order like their values, so one integer comparison also catches overflow
  // caused by rounding: 65520 in f16 rounds up to 0x7c00 and becomes infinity.
  if (magnitude > maxFiniteMagnitude(s)) return infinityOrNaN(s, negative);
  return magnitude | sign;
}

std::string shortestDouble(double value) {
  char buffer[kNumberBufferSize];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

/// The shortest decimal whose nearest double rounds back to `bits` in a narrow format.
std::string shortestNarrow(const fltSemantics& s, uint64_t bits, double exact) {
  char buffer[kNumberBufferSize];
  // Adds a digit until the text rounds back. For 65504 in f16, 7e+04 and 6.6e+04 overflow to
  // infinity, but 6.55e+04 returns to the same bits.
  for (int digits = 1; digits <= kMaxDecimalDigits; ++digits) {
    auto written = std::to_chars(buffer, buffer + sizeof(buffer), exact,
                                 std::chars_format::scientific, digits - 1);
    double candidate = 0;
    std::from_chars(buffer, written.ptr, candidate);
    // Printing the candidate again gives the same notation as f64, here 65500.
    if (bitsFromDouble(s, candidate) == bits) return shortestDouble(candidate);
  }
  return shortestDouble(exact);  // The exact value always reads back.
}

// The whole text must be consumed. A number outside the range of T gives nullopt, whereas a double
// too large for a narrow format is accepted here and overflows later.
template <class T>
std::optional<T> parseNumber(StringRef text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// from_chars takes no 0x prefix, so the caller strips it. A value above 64 bits is an error, not a
// truncation.
std::optional<uint64_t> parseHex(StringRef text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value, 16);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

const fltSemantics& APFloat::IEEEhalf() { return kIEEEhalf; }
const fltSemantics& APFloat::BFloat() { return kBFloat; }
const fltSemantics& APFloat::IEEEsingle() { return kIEEEsingle; }
const fltSemantics& APFloat::IEEEdouble() { return kIEEEdouble; }
const fltSemantics& APFloat::Float8E4M3FN() { return kFloat8E4M3FN; }
const fltSemantics& APFloat::Float8E5M2() { return kFloat8E5M2; }

const fltSemantics& APFloat::getSemantics(FloatFormat format) {
  switch (format) {
    case FloatFormat::IEEEhalf:
      return kIEEEhalf;
    case FloatFormat::BFloat:
      return kBFloat;
    case FloatFormat::IEEEsingle:
      return kIEEEsingle;
    case FloatFormat::IEEEdouble:
      return kIEEEdouble;
    case FloatFormat::Float8E4M3FN:
      return kFloat8E4M3FN;
    case FloatFormat::Float8E5M2:
      return kFloat8E5M2;
  }
  // Reached only by a value that is not a named enumerator.
  return kIEEEdouble;
}

APFloat::APFloat(const fltSemantics& semantics, const APInt& bits)
    : semantics_(&semantics), bits_(bits.getZExtValue()) {
  assert(bits.getBitWidth() == semantics.totalBits && "bit pattern width differs from format");
  // isZero and operator== rely on no bits being set above totalBits.
  bits_ &= lowBits(semantics.totalBits);
}

APFloat::APFloat(const fltSemantics& semantics, double value)
    : semantics_(&semantics), bits_(bitsFromDouble(semantics, value)) {}

APFloat::APFloat(double value) : APFloat(kIEEEdouble, value) {}

// Takes the bits straight from the float, without a trip through double, so a NaN keeps its
// payload.
APFloat::APFloat(float value) : semantics_(&kIEEEsingle), bits_(std::bit_cast<uint32_t>(value)) {}

APFloat APFloat::getZero(const fltSemantics& semantics, bool negative) {
  return APFloat(&semantics, negative ? Layout(semantics).signBit : 0);
}

bool APFloat::isNaN() const {
  Layout layout(*semantics_);
  if (layout.exponent(bits_) != layout.exponentMask) return false;
  uint64_t mantissa = layout.mantissa(bits_);
  if (semantics_->nanEncoding == NaNEncoding::AllOnes) {
    return mantissa == lowBits(semantics_->mantissaBits);
  }
  return mantissa != 0;
}

bool APFloat::isInfinity() const {
  Layout layout(*semantics_);
  return semantics_->hasInfinity && layout.exponent(bits_) == layout.exponentMask &&
         layout.mantissa(bits_) == 0;
}

bool APFloat::isZero() const { return (bits_ & ~Layout(*semantics_).signBit) == 0; }

double APFloat::convertToDouble() const {
  switch (semantics_->format) {
    case FloatFormat::IEEEdouble:
      return std::bit_cast<double>(bits_);
    case FloatFormat::IEEEsingle:
      return std::bit_cast<float>(static_cast<uint32_t>(bits_));
    default:
      break;
  }
  double sign = isNegative() ? -1.0 : 1.0;
  if (isNaN()) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  if (isInfinity()) return sign * std::numeric_limits<double>::infinity();
  Layout layout(*semantics_);
  int mantissaBits = static_cast<int>(semantics_->mantissaBits);
  uint64_t exponent = layout.exponent(bits_);
  uint64_t mantissa = layout.mantissa(bits_);
  // Zero and subnormals lack the implicit bit and use the smallest normal exponent: f16 pattern 1
  // is 2^(1 - 15 - 10) = 2^-24. Multiplying by sign keeps -0.
  if (exponent == 0) {
    return sign * std::ldexp(static_cast<double>(mantissa), 1 - layout.bias - mantissaBits);
  }
  double significand = static_cast<double>(mantissa | (uint64_t{1} << mantissaBits));
  return sign * std::ldexp(significand, static_cast<int>(exponent) - layout.bias - mantissaBits);
}

float APFloat::convertToFloat() const {
  if (semantics_->format == FloatFormat::IEEEsingle) {
    return std::bit_cast<float>(static_cast<uint32_t>(bits_));
  }
  return static_cast<float>(convertToDouble());
}

std::string APFloat::toString() const {
  // The sign is inside the hex pattern, so no minus is written.
  if (isNaN()) return "nan(0x" + utohexstr(bits_) + ")";
  if (isInfinity()) return isNegative() ? "-inf" : "inf";
  switch (semantics_->format) {
    case FloatFormat::IEEEdouble:
      return shortestDouble(std::bit_cast<double>(bits_));
    // Printed as a float, because 0.1f widened to double would come out as 0.10000000149011612.
    case FloatFormat::IEEEsingle: {
      char buffer[kNumberBufferSize];
      float value = std::bit_cast<float>(static_cast<uint32_t>(bits_));
      auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
      return std::string(buffer, result.ptr);
    }
    default:
      return shortestNarrow(*semantics_, bits_, convertToDouble());
  }
}

std::optional<APFloat> APFloat::fromString(const fltSemantics& semantics, StringRef text) {
  bool negative = text.starts_with('-');
  StringRef unsigned_ = text.drop_front(negative || text.starts_with('+') ? 1 : 0);
  if (unsigned_ == "inf") {
    if (!semantics.hasInfinity) return std::nullopt;
    return APFloat(&semantics, infinityOrNaN(semantics, negative));
  }
  if (unsigned_ == "nan") return APFloat(&semantics, canonicalNaN(semantics, negative));
  // If the closing parenthesis is missing, text has already lost its prefix, but unsigned_ still
  // begins with 'n' and the check further down rejects it.
  if (text.consume_front("nan(0x") && text.consume_back(")")) {
    std::optional<uint64_t> bits = parseHex(text);
    if (!bits || *bits > lowBits(semantics.totalBits)) return std::nullopt;
    APFloat value(&semantics, *bits);
    // Rejects patterns that are not NaN in this format, such as 0x7c00, which is infinity in f16.
    if (!value.isNaN()) return std::nullopt;
    return value;
  }
  // from_chars would itself accept words such as infinity, and a second sign could follow a plus;
  // testing the first character refuses both.
  if (unsigned_.empty() || !(isDigit(unsigned_.front()) || unsigned_.front() == '.')) {
    return std::nullopt;
  }
  // from_chars rejects a plus but handles a minus, so only the plus is removed.
  StringRef number = text.drop_front(text.starts_with('+') ? 1 : 0);
  if (semantics.format == FloatFormat::IEEEsingle) {
    // Parsing directly as float rounds once; going through double could round twice and miss the
    // nearest float.
    std::optional<float> value = parseNumber<float>(number);
    if (!value) return std::nullopt;
    return APFloat(*value);
  }
  std::optional<double> value = parseNumber<double>(number);
  if (!value) return std::nullopt;
  return APFloat(semantics, *value);
}

}  // namespace zarn
