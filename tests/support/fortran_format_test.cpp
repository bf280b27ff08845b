#include "support/fortran_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "support/single_precision.h"

namespace quarn {
namespace {

// Expected fields as gfortran writes them (exact binary ties round to even).
TEST(FortranFormat, IntegerFields) {
  struct Case { long long v; int w, m; const char* out; } cases[] = {
      {42, 5, -1, "   42"}, {-42, 5, -1, "  -42"}, {123456, 5, -1, "*****"},
      {7, 5, 3, "  007"},   {0, 4, 0, "    "},    {-7, 0, -1, "-7"},
      {0, 3, -1, "  0"},    {-9223372036854775807LL - 1, 0, -1, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_i(c.v, c.w, c.m), c.out) << c.v;
}

TEST(FortranFormat, FixedFields) {
  struct Case { double v; int w, d; const char* out; } cases[] = {
      {3.14159, 8, 3, "   3.142"}, {-0.5, 6, 2, " -0.50"}, {0.5, 3, 2, ".50"},
      {-0.5, 4, 2, "-.50"},        {123.0, 5, 0, " 123."}, {1234.5, 6, 2, "******"},
      {2.5, 0, 1, "2.5"},          {-0.001, 6, 2, " -0.00"}, {1e10, 6, 1, "******"},
      {0.125, 8, 2, "    0.12"}, {0.375, 8, 2, "    0.38"}, {2.25, 8, 1, "     2.2"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_f(c.v, c.w, c.d), c.out) << c.v;
}

TEST(FortranFormat, FixedFieldsWidenedForListReading) {
  EXPECT_EQ(fmt_fw(-0.3, 10, 3), "    -0.300");
  // Asterisks would not read back: the value in full after a blank.
  EXPECT_EQ(fmt_fw(1.0e20, 11, 3), " 1.00000000E+020");
  EXPECT_EQ(fmt_fw(-1.0e308, 8, 3), " -1.00000000E+308");
  EXPECT_EQ(list_read_r(fmt_fw(-1.0e308, 8, 3)), -1.0e308);
  EXPECT_EQ(list_read_r(fmt_fw(1.0e20, 11, 3)), 1.0e20);
}

TEST(FortranFormat, TableColumnsKeepTheirBlank) {
  struct Case { double v; int w, d; const char* out; } cases[] = {
      {25.98, 6, 2, " 25.98"},    // fits: Fw.d as it stands
      {125.98, 6, 2, " 126.0"},   // one decimal less keeps the width
      {-125.98, 6, 2, " -126."},  // no decimal left
      {9125.98, 7, 2, " 9126.0"}, {99999.9, 7, 2, " 99999.90"},  // F7.0 too: "100000."
      {1234567.5, 6, 2, " 1234567.50"},  // wider than the column: all of it
      {0.5, 4, 2, " 0.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_col(c.v, c.w, c.d), c.out) << c.v;
    // The value reads back to within its rounding.
    EXPECT_NEAR(*list_read_r(fmt_col(c.v, c.w, c.d)), c.v, 0.5) << c.v;
  }
  // Beyond the integer digits a double holds, and for infinities, the
  // exponent form: neither asterisks nor 32 digits of rounding noise.
  EXPECT_EQ(fmt_col(3.9e31, 10, 3), " 3.900E+31");
  EXPECT_EQ(fmt_col(-8.0e300, 10, 3), " -8.000E+300");
  EXPECT_EQ(fmt_col(std::numeric_limits<double>::infinity(), 10, 3), "  Infinity");
  EXPECT_EQ(fmt_col(-std::numeric_limits<double>::infinity(), 4, 3), " -Infinity");
  EXPECT_NEAR(*list_read_r(fmt_col(3.9e31, 10, 3)), 3.9e31, 1e28);
  EXPECT_EQ(fmt_col(24LL, 4), "  24");
  EXPECT_EQ(fmt_col(12345LL, 4), " 12345");
}

TEST(FortranFormat, FixedColumnsHoldTheValue) {
  // Decimals go before the field turns to asterisks; the value read back
  // with the column's implied decimals is the value to within its rounding.
  struct Case { double v; int w, d; const char* out; } cases[] = {
      {-12.34567, 11, 4, "   -12.3457"},   // fits: Fw.d as it stands
      {-99999.99994, 11, 4, "-99999.9999"},  // fills the field exactly
      {1234567.891, 11, 4, "1234567.891"},  // one decimal less
      {-99999999.9, 11, 4, "-99999999.9"}, {99999999.6, 11, 4, "99999999.60"},
      {-99999999.96, 11, 4, "-100000000."},  // no decimal left
      {12345.678, 6, 3, "12346."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_fit(c.v, c.w, c.d), c.out) << c.v;
    EXPECT_NEAR(*read_f(fmt_fit(c.v, c.w, c.d), c.d), c.v, 0.5) << c.v;
  }
  EXPECT_EQ(fmt_fit(1.0e12, 11, 4), "***********");
}

TEST(FortranFormat, ExponentFields) {
  EXPECT_EQ(fmt_e(1234.5, 12, 4), "  0.1234E+04");
  EXPECT_EQ(fmt_e(1234.56, 12, 4), "  0.1235E+04");
  EXPECT_EQ(fmt_e(-1234.56, 11, 4), "-0.1235E+04");
  EXPECT_EQ(fmt_e(-1234.56, 10, 4), "-.1235E+04");
  EXPECT_EQ(fmt_e(0.0, 10, 3), " 0.000E+00");
  EXPECT_EQ(fmt_e(1.0e-120, 11, 4), " 0.1000-119");
  EXPECT_EQ(fmt_e(1.0e5, 12, 3, 3), "  0.100E+006");
  EXPECT_EQ(fmt_es(1234.5, 10, 3), " 1.234E+03");
  EXPECT_EQ(fmt_es(-0.000123, 10, 2), " -1.23E-04");
  EXPECT_EQ(fmt_e(1.0, 5, 4), "*****");
}

TEST(FortranFormat, LetteredExponents) {
  // Two-digit exponents as ESw.d; three digits keep the letter, taking the
  // columns they need, so that float() of Python reads the value back.
  EXPECT_EQ(fmt_es_lettered(1234.5, 10, 3), " 1.234E+03");
  EXPECT_EQ(fmt_es_lettered(1.0e100, 11, 3), " 1.000E+100");
  EXPECT_EQ(fmt_es_lettered(1.0e100, 14, 6), " 1.000000E+100");
  EXPECT_EQ(fmt_es_lettered(-1.5e-150, 9, 2), "-1.50E-150");
  EXPECT_EQ(fmt_es_lettered(-1.0e-100, 11, 3), "-1.000E-100");
  EXPECT_EQ(fmt_es_lettered(0.0, 11, 3), fmt_es(0.0, 11, 3));
}

TEST(FortranFormat, GeneralFields) {
  EXPECT_EQ(fmt_g(1.5, 10, 3), "  1.50    ");
  EXPECT_EQ(fmt_g(123.4, 10, 3), "  123.    ");
  EXPECT_EQ(fmt_g(1234.0, 10, 3), " 0.123E+04");
  EXPECT_EQ(fmt_g(0.05, 10, 3), " 0.500E-01");
  EXPECT_EQ(fmt_g(0.0, 10, 3), "  0.00    ");
  EXPECT_EQ(fmt_g(0.09999, 10, 3), " 0.100    ");
  // A value too wide for the fixed form fills the whole field with
  // asterisks (gfortran's G6.3, G9.7 and G11.7 write the same).
  EXPECT_EQ(fmt_g(-2.5, 6, 3), "******");
  EXPECT_EQ(fmt_g(0.0, 6, 3), "******");
  EXPECT_EQ(fmt_g(99999.9, 9, 7), "*********");
  EXPECT_EQ(fmt_g(2500.0, 11, 7), "***********");
}

TEST(FortranFormat, TextFields) {
  EXPECT_EQ(fmt_a("abc", 5), "  abc");
  EXPECT_EQ(fmt_a("abcdef", 4), "abcd");
}

TEST(FortranFormat, NonFiniteValues) {
  EXPECT_EQ(fmt_f(INFINITY, 10, 2), "  Infinity");
  EXPECT_EQ(fmt_f(-INFINITY, 5, 2), " -Inf");
  EXPECT_EQ(fmt_e(NAN, 6, 2), "   NaN");
}

TEST(FortranFormat, FormattedReadsIgnoreBlanks) {
  EXPECT_EQ(read_i(" 1 2 "), 12);
  EXPECT_EQ(read_i("    "), 0);
  EXPECT_EQ(read_i("-42"), -42);
  EXPECT_FALSE(read_i("4x2"));
  for (const char* twice : {"+-5", "-+5", "++5", "--5", "+ -5"}) {  // one sign only
    EXPECT_FALSE(read_i(twice)) << twice;
    EXPECT_FALSE(list_read_i(twice)) << twice;
  }
  EXPECT_EQ(read_i("+5"), 5);
  EXPECT_EQ(list_read_i("-5"), -5);
  EXPECT_DOUBLE_EQ(*read_f(" 1.5 "), 1.5);
  EXPECT_DOUBLE_EQ(*read_f("12345", 2), 123.45);  // implied decimals
  EXPECT_DOUBLE_EQ(*read_f("1.5D3"), 1500.0);
  EXPECT_DOUBLE_EQ(*read_f("1.5-3"), 1.5e-3);
  EXPECT_DOUBLE_EQ(*read_f("-.5e1"), -5.0);
  EXPECT_FALSE(read_f("1.5.3"));
  EXPECT_FALSE(read_f("abc"));
  EXPECT_DOUBLE_EQ(*read_f("  7", 3), 0.007);     // implied zeros before the digits
  EXPECT_DOUBLE_EQ(*read_f("-123", 3), -0.123);
  EXPECT_DOUBLE_EQ(*read_f("1.", 3), 1.0);        // a point overrides them
  EXPECT_EQ(*read_f("1e-400"), 0.0);              // underflow reads as zero
  EXPECT_FALSE(read_f("1e400"));                  // overflow is illegal
  // Fields longer than any fixed column: same rules.
  const std::string digits(150, '1');
  EXPECT_DOUBLE_EQ(*read_f(std::string(200, ' ') + "2.5"), 2.5);
  EXPECT_DOUBLE_EQ(*read_f("0." + digits), 0.1111111111111111);
  EXPECT_DOUBLE_EQ(*read_f(digits.substr(0, 120), 119), 1.1111111111111111);
  EXPECT_FALSE(read_f(digits + "x"));
}

// Decimal fields of random digits, signs, points, blanks and implied
// decimals read bit for bit as the C library reads the same number
// written out (its conversion is correctly rounded), short and long ones
// alike; list-directed reading the same.
TEST(FortranFormat, DecimalFieldsReadCorrectlyRounded) {
  std::mt19937 gen(29);
  std::uniform_int_distribution<int> ndig(1, 19), digit(0, 9), coin(0, 3), implied(0, 5);
  for (int t = 0; t < 200000; ++t) {
    const int n = ndig(gen);
    std::string digits;
    for (int k = 0; k < n; ++k) digits += static_cast<char>('0' + digit(gen));
    const int p = coin(gen) == 0 ? -1 : std::uniform_int_distribution<int>(0, n)(gen);  // -1: no point
    const int d = implied(gen);
    const char sign = "+- "[coin(gen) % 3];
    std::string field = p < 0 ? digits : digits.substr(0, p) + "." + digits.substr(p);
    if (sign != ' ') field = sign + field;
    // The number written out: the point where it stands, or d implied decimals.
    std::string whole = digits, frac;
    if (p >= 0) {
      whole = digits.substr(0, p);
      frac = digits.substr(p);
    } else if (d > 0) {
      whole = n > d ? digits.substr(0, n - d) : "";
      frac = std::string(n < d ? d - n : 0, '0') + digits.substr(n > d ? n - d : 0);
    }
    const std::string text = std::string(sign == '-' ? "-" : "") + (whole.empty() ? "0" : whole) + "." + frac;
    const double expected = std::strtod(text.c_str(), nullptr);
    // Blanks and tabs inside the field do not count.
    for (int b = coin(gen); b > 0; --b)
      field.insert(std::uniform_int_distribution<std::size_t>(0, field.size())(gen), b == 1 ? "\t" : " ");
    const auto v = read_f("  " + field + " ", d);
    ASSERT_TRUE(v) << field;
    ASSERT_EQ(std::signbit(*v), std::signbit(expected)) << field << " " << d;
    ASSERT_EQ(*v, expected) << field << " " << d;
    if (p >= 0 && field.find_first_of(" \t") == std::string::npos) {
      const auto w = list_read_r(field);
      ASSERT_TRUE(w) << field;
      ASSERT_EQ(*w, expected) << field;
    }
  }
}

TEST(FortranFormat, ListDirectedReads) {
  EXPECT_EQ(list_read_i(" 17 "), 17);
  EXPECT_FALSE(list_read_i("1.5"));
  EXPECT_FALSE(list_read_i("1 5"));
  EXPECT_DOUBLE_EQ(*list_read_r("3"), 3.0);
  EXPECT_DOUBLE_EQ(*list_read_r("5."), 5.0);
  EXPECT_DOUBLE_EQ(*list_read_r("2.5d-1"), 0.25);
  EXPECT_FALSE(list_read_r(""));
  EXPECT_FALSE(list_read_r("1e999"));
}

TEST(FortranFormat, FormatThenReadRoundTrips) {
  for (double v : {0.0, 1.0, -2.5, 3.14159265358979, 1.0e-7, -6.02e23}) {
    EXPECT_NEAR(*read_f(fmt_es(v, 25, 15)), v, std::fabs(v) * 1e-15);
    EXPECT_NEAR(*read_f(fmt_e(v, 25, 16)), v, std::fabs(v) * 1e-15);
  }
}

TEST(SinglePrecision, WidenKeepsTheSingleValue) {
  EXPECT_EQ(widen(3e-7f), 3.000000106112566e-7);
  EXPECT_EQ(widen(0.5f), 0.5);
}

}  // namespace
}  // namespace quarn
