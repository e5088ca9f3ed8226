/*
 * Checks fixed-width integers and the floating-point formats, mostly by raw bit patterns, so that
 * signed zeros and NaN payloads are told apart too. Tables hold chosen edge values with the
 * expected bits or text. The round-trip tests go from bits to a value, to its text, and back
 * through fromString to bits. They run through every pattern of the 8-bit and 16-bit formats and
 * sample the 32-bit and 64-bit ones from a constant seed, so a failure comes up again on the next
 * run.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "zarn/APFloat.h"
#include "zarn/APInt.h"

namespace zarn {
namespace {

TEST(APIntTest, WidthsExtensionsAndText) {
  struct Row {
    unsigned width;
    uint64_t value;
    uint64_t zext;
    int64_t sext;
    const char* asSigned;
    const char* asUnsigned;
  };
  // Bits above the width are dropped: 0x1FF at width 8 becomes 0xFF, which reads as 255 unsigned
  // and -1 signed.
  const Row rows[] = {
      {1, 1, 1, -1, "-1", "1"},
      {8, 0x1FF, 0xFF, -1, "-1", "255"},
      {16, 0x8000, 0x8000, -32768, "-32768", "32768"},
      {32, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, "2147483647", "2147483647"},
      {64, ~uint64_t{0}, ~uint64_t{0}, -1, "-1", "18446744073709551615"},
      {64, uint64_t{1} << 63, uint64_t{1} << 63, INT64_MIN, "-9223372036854775808",
       "9223372036854775808"},
  };
  for (const Row& row : rows) {
    APInt value(row.width, row.value);
    EXPECT_EQ(value.getZExtValue(), row.zext);
    EXPECT_EQ(value.getSExtValue(), row.sext);
    EXPECT_EQ(value.toString(true), row.asSigned);
    EXPECT_EQ(value.toString(false), row.asUnsigned);
    // Sign extension must not change the signed reading at any width, including 64, where nothing
    // is added.
    EXPECT_EQ(value.sext(64).getSExtValue(), row.sext);
  }
  // Bit 7 is the sign at width 8, so zext fills the new byte with zeros and sext fills it with
  // ones.
  EXPECT_EQ(APInt(8, 0x80).zext(16), APInt(16, 0x80));
  EXPECT_EQ(APInt(8, 0x80).sext(16), APInt(16, 0xFF80));
  EXPECT_EQ(APInt(16, 0x1234).trunc(8), APInt(8, 0x34));
  // Width is part of equality: the same number at two widths compares unequal.
  EXPECT_NE(APInt(8, 1), APInt(16, 1));
  // 300 is 0x12C, which width 8 cuts to 0x2C, or 44; that is still above the limit, so the limit
  // itself comes back.
  EXPECT_EQ(APInt(8, 300).getLimitedValue(10), 10u);
  EXPECT_TRUE(APInt::getAllOnes(5).isAllOnes() && APInt::getAllOnes(5).isNegative());
}

/// Every bit pattern of a format reads back to itself from its own text.
void expectEveryPatternRoundTrips(const fltSemantics& semantics) {
  // The shift needs a format narrower than 64 bits; the callers pass 8-bit and 16-bit formats,
  // giving 256 or 65536 patterns.
  uint64_t count = uint64_t{1} << semantics.totalBits;
  for (uint64_t bits = 0; bits < count; ++bits) {
    APFloat value(semantics, APInt(semantics.totalBits, bits));
    std::string text = value.toString();
    std::optional<APFloat> back = APFloat::fromString(semantics, text);
    // A failed ASSERT leaves only this helper, so the calling test still goes on to its next
    // format.
    ASSERT_TRUE(back.has_value()) << semantics.name << " " << bits << " printed " << text;
    ASSERT_EQ(back->getBits(), bits) << semantics.name << " printed " << text;
    if (value.isFinite()) {
      // Comparing the doubles as integers keeps -0 apart from 0, which == would treat as equal.
      ASSERT_EQ(std::bit_cast<uint64_t>(back->convertToDouble()),
                std::bit_cast<uint64_t>(value.convertToDouble()));
    }
  }
}

TEST(APFloatTest, EveryNarrowPatternRoundTripsThroughItsText) {
  for (const fltSemantics* semantics : {&APFloat::Float8E4M3FN(), &APFloat::Float8E5M2(),
                                        &APFloat::IEEEhalf(), &APFloat::BFloat()}) {
    expectEveryPatternRoundTrips(*semantics);
  }
}

TEST(APFloatTest, WidePatternsRoundTripThroughTheirText) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top bits of the state become the pattern. Every fourth round first clears the upper
    // twelve, which for a double are the sign and the whole exponent, and for a single also three
    // mantissa bits.
    for (const fltSemantics* semantics : {&APFloat::IEEEsingle(), &APFloat::IEEEdouble()}) {
      // Low exponents too, so that subnormals are covered.
      uint64_t bits = (i % 4 == 0 ? state >> 12 : state) >> (64 - semantics->totalBits);
      APFloat value(*semantics, APInt(semantics->totalBits, bits));
      std::optional<APFloat> back = APFloat::fromString(*semantics, value.toString());
      ASSERT_TRUE(back && back->getBits() == bits) << value.toString();
    }
  }
}

// The text has just enough digits to read back to the same bits, not the exact value. 0x7BFF is
// 65504 in half precision, where neighbours lie 32 apart, so 65500 is close enough to select it.
TEST(APFloatTest, TextIsShortest) {
  struct Row {
    const fltSemantics& semantics;
    uint64_t bits;
    const char* text;
  };
  const Row rows[] = {
      {APFloat::IEEEhalf(), 0x2E66, "0.1"},
      {APFloat::IEEEhalf(), 0x3555, "0.3333"},
      {APFloat::IEEEhalf(), 0x7BFF, "65500"},
      {APFloat::IEEEhalf(), 0x0001, "6e-08"},
      {APFloat::IEEEhalf(), 0x8000, "-0"},
      {APFloat::BFloat(), 0x3DCD, "0.1"},
      {APFloat::IEEEsingle(), 0x3DCCCCCD, "0.1"},
      {APFloat::IEEEdouble(), 0x3FB999999999999A, "0.1"},
      {APFloat::Float8E4M3FN(), 0x7E, "450"},
      {APFloat::Float8E5M2(), 0x7B, "60000"},
      {APFloat::IEEEhalf(), 0xFC00, "-inf"},
      {APFloat::IEEEsingle(), 0x7FC00000, "nan(0x7fc00000)"},
      {APFloat::Float8E4M3FN(), 0xFF, "nan(0xff)"},
  };
  for (const Row& row : rows) {
    APFloat value(row.semantics, APInt(row.semantics.totalBits, row.bits));
    EXPECT_EQ(value.toString(), row.text) << row.semantics.name << " " << row.bits;
  }
}

TEST(APFloatTest, FormatsAndRounding) {
  const fltSemantics& e4m3 = APFloat::Float8E4M3FN();
  // The fields of 0x7E are exponent 15 and mantissa 6 of 8; with a bias of 7 that is 1.75 * 2^8.
  EXPECT_EQ(APFloat(e4m3, APInt(8, 0x7E)).convertToDouble(), 448.0);
  EXPECT_TRUE(APFloat(e4m3, APInt(8, 0x7F)).isNaN());
  EXPECT_FALSE(APFloat(e4m3, APInt(8, 0x78)).isNaN());  // Exponent all ones, still finite.
  EXPECT_EQ(APFloat(e4m3, APInt(8, 0x78)).convertToDouble(), 256.0);
  // This format has no pattern for infinity, so the text is refused rather than turned into a NaN.
  EXPECT_FALSE(APFloat::fromString(e4m3, "inf").has_value());

  const fltSemantics& e5m2 = APFloat::Float8E5M2();
  EXPECT_TRUE(APFloat(e5m2, APInt(8, 0x7C)).isInfinity());
  EXPECT_TRUE(APFloat(e5m2, APInt(8, 0x7D)).isNaN());

  struct Row {
    const fltSemantics& semantics;
    double value;
    uint64_t bits;
  };
  // Expected results are bits, since a NaN would not equal itself as a number. The row -0x1p-10 is
  // half of the smallest subnormal, 2^-9, and ties to zero while keeping its sign, hence 0x80.
  const Row rows[] = {
      {APFloat::IEEEhalf(), 1.0, 0x3C00},
      {APFloat::IEEEhalf(), 65519.0, 0x7BFF},        // Below half an ulp past the largest.
      {APFloat::IEEEhalf(), 65520.0, 0x7C00},        // A tie rounds to even: infinity.
      {APFloat::IEEEhalf(), 1.0 + 0x1p-11, 0x3C00},  // Tie to the even mantissa.
      {APFloat::IEEEhalf(), 0x1p-25, 0x0000},        // Half the smallest subnormal: to even.
      {APFloat::IEEEhalf(), 0x1.8p-25, 0x0001},
      {APFloat::IEEEhalf(), -0.0, 0x8000},
      {APFloat::BFloat(), 1.00390625, 0x3F80},  // Tie to even.
      {e4m3, 464.0, 0x7E},                      // Tie between 448 and the NaN: to even.
      {e4m3, 465.0, 0x7F},                      // Beyond the largest: NaN, no infinity.
      {e4m3, -0x1p-10, 0x80},
      {e5m2, 1e6, 0x7C},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(APFloat(row.semantics, row.value).getBits(), row.bits)
        << row.semantics.name << " " << row.value;
  }
  EXPECT_EQ(APFloat(1.5f).getSemantics().format, FloatFormat::IEEEsingle);
  // Compares addresses: both calls must yield the same semantics object.
  EXPECT_EQ(&APFloat(1.5).getSemantics(), &APFloat::IEEEdouble());
  EXPECT_TRUE(APFloat::getZero(APFloat::BFloat(), true).isNegative());
  EXPECT_NE(APFloat(0.0), APFloat(-0.0));
  EXPECT_FALSE(APFloat::fromString(APFloat::IEEEhalf(), "1.5x").has_value());
  // 0x3c00 is 1.0 in half precision, so a NaN text that carries it contradicts itself and is
  // refused.
  EXPECT_FALSE(APFloat::fromString(APFloat::IEEEhalf(), "nan(0x3c00)").has_value());
}

}  // namespace
}  // namespace zarn
