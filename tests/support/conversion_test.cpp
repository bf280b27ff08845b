/*
 * Pins the exact results of conversions between numbers and text, and of joining words, changing
 * case and matching wildcards. Nearly all tests walk a table of inputs with expected results and
 * add the input to the failure message, so a broken row can be found. The parsing tests check two
 * results per call, the value and the error flag. Formatting and joining are tested in two shapes:
 * one returns the text, the other fills a fixed-length Str and cuts what does not fit. The numstr
 * tests all rest on one split: a fixed form for zero and for magnitudes from 1e-4 to just under
 * 1e10, an exponent form outside that range.
 */
#include "support/conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/offset_array.h"

namespace quarn {
namespace {

// Expected texts written by gfortran (numstr_reference.f90 beside this
// file): I15 for intstr; ES20.12 and Fw.k with the trimming rules for numstr.
TEST(Intstr, DecimalFormLeftAdjusted) {
  // The rows cover zero, both signs, changes in the number of digits and both ends of the int
  // range. The smallest int has no positive counterpart, so code that negates the number before
  // taking its digits would overflow on that row.
  struct Case {
    int n;
    const char* text;
  } cases[] = {
      {0, "0"},         {7, "7"},         {-1, "-1"},           {-999, "-999"},
      {-1000, "-1000"}, {9999, "9999"},   {10000, "10000"},     {42, "42"},
      {std::numeric_limits<int>::min(), "-2147483648"},        {2147483647, "2147483647"},
      {123456, "123456"}, {-56, "-56"},
  };
  for (int pass = 0; pass < 2; ++pass)  // the second pass reads the cache
    for (const auto& c : cases) EXPECT_EQ(intstr(c.n), c.text) << c.n;
  // A target shorter than the number keeps the leading characters: 1234 in two places becomes
  // "12", with no sign that digits were lost.
  Str<2> t;
  intstr(1234, t);
  EXPECT_EQ(t, "12");
}

// The same list of values runs with ndig 1, 3, 6 and 13, so a change in one rule shows up as a
// group of rows. The exponent form loses the leading zero of a two-digit exponent (E-07 becomes
// E-7), and a three-digit exponent has no letter (1.-100). The value just below 1e10 already takes
// the exponent form, because its 12 decimals round up to 1.000000000000E+10.
TEST(Numstr, TableConfirmedWithFortranFormatting) {
  struct Case {
    double x;
    // In the fixed form this counts significant digits, but at least one decimal stays: 12345.678
    // with 3 gives 12345.7, not 12300. In the exponent form it does not round at all; it only
    // limits how many trailing zeros are removed, so 1.099511627776E+12 is the same for 1 and 13.
    int ndig;
    // Trailing zeros of the fixed form are trimmed down to one decimal, hence "1.0" and "0.5".
    // Rounding works on the stored binary value: 99999.95 is held as slightly less, so 6 digits
    // give 99999.9 and not 100000.0.
    const char* text;
  } cases[] = {
      { 0.0000000000000000E+000, 1, "0.0"},
      { 1.0000000000000000E+000, 1, "1.0"},
      { 1.2345600000000000E+002, 1, "123.5"},
      {-7.6525000000000000E+002, 1, "-765.2"},
      { 1.4999999999999999E-007, 1, "1.500000000000E-7"},
      { 1.5000000000000001E-012, 1, "1.500000000000E-12"},
      { 2.5000000000000000E+012, 1, "2.500000000000E+12"},
      { 1.0000000000000000E+010, 1, "1.000000000000E+10"},
      { 1.0000000000000000E-004, 1, "0.0001"},
      { 3.1415926500000002E+000, 1, "3.1"},
      { 1.2344999999999999E-004, 1, "0.0001"},
      { 1.2345678000000000E+004, 1, "12345.7"},
      { 9.9999900000000004E+000, 1, "10.0"},
      {-1.4999999999999999E-007, 1, "-1.500000000000E-7"},
      { 1.0000000000000000E-100, 1, "1.000000000000-100"},
      {-2.5000000000000001E+200, 1, "-2.500000000000+200"},
      { 9.9999999000000000E+009, 1, "9999999900.0"},
      { 9.9999949999999997E+004, 1, "99999.9"},
      { 5.0000000000000000E-001, 1, "0.5"},
      {-1.0000000000000000E-003, 1, "-0.001"},
      { 1.2345670000000000E+006, 1, "1234567.0"},
      { 6.0221407599999999E+023, 1, "6.022140760000E+23"},
      { 1.6021766339999999E-019, 1, "1.602176634000E-19"},
      { 1.0000000000000001E-001, 1, "0.1"},
      { 2.0000000000000001E-001, 1, "0.2"},
      { 3.3333333333333331E-001, 1, "0.3"},
      {-6.6666666666666663E-001, 1, "-0.7"},
      { 1.2345678900000000E+008, 1, "123456789.0"},
      { 4.5000000000000003E-005, 1, "4.500000000000E-5"},
      { 5.5000000000000002E-005, 1, "5.500000000000E-5"},
      { 9.9999998999999995E-001, 1, "1.0"},
      { 1.0000000000000000E+009, 1, "1000000000.0"},
      { 9.9999999999999008E+009, 1, "1.000000000000E+10"},
      { 1.0000000000000001E-005, 1, "1.000000000000E-5"},
      {-1.0000000000000001E-005, 1, "-1.000000000000E-5"},
      { 6.9999999999999998E-009, 1, "7.000000000000E-9"},
      { 1.0995116277760000E+012, 1, "1.099511627776E+12"},
      { 1.0000000000000001E+300, 1, "1.000000000000+300"},
      {-1.0000000000000000E-300, 1, "-1.000000000000-300"},
      { 1.2500000000000000E+001, 1, "12.5"},
      { 0.0000000000000000E+000, 3, "0.0"},
      { 1.0000000000000000E+000, 3, "1.0"},
      { 1.2345600000000000E+002, 3, "123.5"},
      {-7.6525000000000000E+002, 3, "-765.2"},
      { 1.4999999999999999E-007, 3, "1.5000000000E-7"},
      { 1.5000000000000001E-012, 3, "1.5000000000E-12"},
      { 2.5000000000000000E+012, 3, "2.5000000000E+12"},
      { 1.0000000000000000E+010, 3, "1.0000000000E+10"},
      { 1.0000000000000000E-004, 3, "0.0001"},
      { 3.1415926500000002E+000, 3, "3.14"},
      { 1.2344999999999999E-004, 3, "0.000123"},
      { 1.2345678000000000E+004, 3, "12345.7"},
      { 9.9999900000000004E+000, 3, "10.0"},
      {-1.4999999999999999E-007, 3, "-1.5000000000E-7"},
      { 1.0000000000000000E-100, 3, "1.0000000000-100"},
      {-2.5000000000000001E+200, 3, "-2.5000000000+200"},
      { 9.9999999000000000E+009, 3, "9999999900.0"},
      { 9.9999949999999997E+004, 3, "99999.9"},
      { 5.0000000000000000E-001, 3, "0.5"},
      {-1.0000000000000000E-003, 3, "-0.001"},
      { 1.2345670000000000E+006, 3, "1234567.0"},
      { 6.0221407599999999E+023, 3, "6.0221407600E+23"},
      { 1.6021766339999999E-019, 3, "1.6021766340E-19"},
      { 1.0000000000000001E-001, 3, "0.1"},
      { 2.0000000000000001E-001, 3, "0.2"},
      { 3.3333333333333331E-001, 3, "0.333"},
      {-6.6666666666666663E-001, 3, "-0.667"},
      { 1.2345678900000000E+008, 3, "123456789.0"},
      { 4.5000000000000003E-005, 3, "4.5000000000E-5"},
      { 5.5000000000000002E-005, 3, "5.5000000000E-5"},
      { 9.9999998999999995E-001, 3, "1.0"},
      { 1.0000000000000000E+009, 3, "1000000000.0"},
      { 9.9999999999999008E+009, 3, "1.0000000000E+10"},
      { 1.0000000000000001E-005, 3, "1.0000000000E-5"},
      {-1.0000000000000001E-005, 3, "-1.0000000000E-5"},
      { 6.9999999999999998E-009, 3, "7.0000000000E-9"},
      { 1.0995116277760000E+012, 3, "1.099511627776E+12"},
      { 1.0000000000000001E+300, 3, "1.0000000000+300"},
      {-1.0000000000000000E-300, 3, "-1.0000000000-300"},
      { 1.2500000000000000E+001, 3, "12.5"},
      { 0.0000000000000000E+000, 6, "0.0"},
      { 1.0000000000000000E+000, 6, "1.0"},
      { 1.2345600000000000E+002, 6, "123.456"},
      {-7.6525000000000000E+002, 6, "-765.25"},
      { 1.4999999999999999E-007, 6, "1.5000000E-7"},
      { 1.5000000000000001E-012, 6, "1.5000000E-12"},
      { 2.5000000000000000E+012, 6, "2.5000000E+12"},
      { 1.0000000000000000E+010, 6, "1.0000000E+10"},
      { 1.0000000000000000E-004, 6, "0.0001"},
      { 3.1415926500000002E+000, 6, "3.14159"},
      { 1.2344999999999999E-004, 6, "0.00012345"},
      { 1.2345678000000000E+004, 6, "12345.7"},
      { 9.9999900000000004E+000, 6, "9.99999"},
      {-1.4999999999999999E-007, 6, "-1.5000000E-7"},
      { 1.0000000000000000E-100, 6, "1.0000000-100"},
      {-2.5000000000000001E+200, 6, "-2.5000000+200"},
      { 9.9999999000000000E+009, 6, "9999999900.0"},
      { 9.9999949999999997E+004, 6, "99999.9"},
      { 5.0000000000000000E-001, 6, "0.5"},
      {-1.0000000000000000E-003, 6, "-0.001"},
      { 1.2345670000000000E+006, 6, "1234567.0"},
      { 6.0221407599999999E+023, 6, "6.02214076E+23"},
      { 1.6021766339999999E-019, 6, "1.602176634E-19"},
      { 1.0000000000000001E-001, 6, "0.1"},
      { 2.0000000000000001E-001, 6, "0.2"},
      { 3.3333333333333331E-001, 6, "0.333333"},
      {-6.6666666666666663E-001, 6, "-0.666667"},
      { 1.2345678900000000E+008, 6, "123456789.0"},
      { 4.5000000000000003E-005, 6, "4.5000000E-5"},
      { 5.5000000000000002E-005, 6, "5.5000000E-5"},
      { 9.9999998999999995E-001, 6, "1.0"},
      { 1.0000000000000000E+009, 6, "1000000000.0"},
      { 9.9999999999999008E+009, 6, "1.0000000E+10"},
      { 1.0000000000000001E-005, 6, "1.0000000E-5"},
      {-1.0000000000000001E-005, 6, "-1.0000000E-5"},
      { 6.9999999999999998E-009, 6, "7.0000000E-9"},
      { 1.0995116277760000E+012, 6, "1.099511627776E+12"},
      { 1.0000000000000001E+300, 6, "1.0000000+300"},
      {-1.0000000000000000E-300, 6, "-1.0000000-300"},
      { 1.2500000000000000E+001, 6, "12.5"},
      { 0.0000000000000000E+000, 13, "0.0"},
      { 1.0000000000000000E+000, 13, "1.0"},
      { 1.2345600000000000E+002, 13, "123.456"},
      {-7.6525000000000000E+002, 13, "-765.25"},
      { 1.4999999999999999E-007, 13, "1.5E-7"},
      { 1.5000000000000001E-012, 13, "1.5E-12"},
      { 2.5000000000000000E+012, 13, "2.5E+12"},
      { 1.0000000000000000E+010, 13, "1.E+10"},
      { 1.0000000000000000E-004, 13, "0.0001"},
      { 3.1415926500000002E+000, 13, "3.14159265"},
      { 1.2344999999999999E-004, 13, "0.00012345"},
      { 1.2345678000000000E+004, 13, "12345.678"},
      { 9.9999900000000004E+000, 13, "9.99999"},
      {-1.4999999999999999E-007, 13, "-1.5E-7"},
      { 1.0000000000000000E-100, 13, "1.-100"},
      {-2.5000000000000001E+200, 13, "-2.5+200"},
      { 9.9999999000000000E+009, 13, "9999999900.0"},
      { 9.9999949999999997E+004, 13, "99999.95"},
      { 5.0000000000000000E-001, 13, "0.5"},
      {-1.0000000000000000E-003, 13, "-0.001"},
      { 1.2345670000000000E+006, 13, "1234567.0"},
      { 6.0221407599999999E+023, 13, "6.02214076E+23"},
      { 1.6021766339999999E-019, 13, "1.602176634E-19"},
      { 1.0000000000000001E-001, 13, "0.1"},
      { 2.0000000000000001E-001, 13, "0.2"},
      { 3.3333333333333331E-001, 13, "0.3333333333333"},
      {-6.6666666666666663E-001, 13, "-0.6666666666667"},
      { 1.2345678900000000E+008, 13, "123456789.0"},
      { 4.5000000000000003E-005, 13, "4.5E-5"},
      { 5.5000000000000002E-005, 13, "5.5E-5"},
      { 9.9999998999999995E-001, 13, "0.99999999"},
      { 1.0000000000000000E+009, 13, "1000000000.0"},
      { 9.9999999999999008E+009, 13, "1.E+10"},
      { 1.0000000000000001E-005, 13, "1.E-5"},
      {-1.0000000000000001E-005, 13, "-1.E-5"},
      { 6.9999999999999998E-009, 13, "7.E-9"},
      { 1.0995116277760000E+012, 13, "1.099511627776E+12"},
      { 1.0000000000000001E+300, 13, "1.+300"},
      {-1.0000000000000000E-300, 13, "-1.-300"},
      { 1.2500000000000000E+001, 13, "12.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(numstr(c.x, c.ndig), c.text) << c.x << " with " << c.ndig;
}

TEST(Numstr, ExponentFormDropsAtMostNdigMinusOneZeros) {
  // ndig - 1 trailing zeros of the 12 decimals go: 1.5e-7 with 6 digits
  // keeps seven decimals.
  EXPECT_EQ(numstr(1.5e-7, 6), "1.5000000E-7");
  // 1.500000000000 ends in 11 zeros and ndig 13 allows 12 to go, so all of them do.
  EXPECT_EQ(numstr(1.5e-7, 13), "1.5E-7");
  // Here all 12 decimals are zeros and exactly 12 may go, which leaves the bare point. With ndig
  // 14 a thirteenth character could go, yet the point stays.
  EXPECT_EQ(numstr(1e10, 13), "1.E+10");
  EXPECT_EQ(numstr(1e10, 14), "1.E+10");  // never the decimal point
  EXPECT_EQ(numstr(3.14159265, 4), "3.142");
  // Zeros after the point do not count as digits: the three digits kept are 1, 2 and 3, which
  // takes six decimals.
  EXPECT_EQ(numstr(0.00012345, 3), "0.000123");
  Str<6> t;
  // With 6 digits the full text is "-765.25", seven characters, so the last one is cut off. The
  // result looks like the rounded text for ndig 1 but comes from the length of t.
  numstr(-765.25, 6, t);
  EXPECT_EQ(t, "-765.2");
}

// These values have no digits to format, so ndig has no effect on the words expected here.
// Infinity keeps a minus sign. NaN can be checked by its text although it never equals itself as a
// number.
TEST(Numstr, NonFiniteValuesInWords) {
  EXPECT_EQ(numstr(INFINITY, 6), "Infinity");
  EXPECT_EQ(numstr(-INFINITY, 6), "-Infinity");
  EXPECT_EQ(numstr(NAN, 6), "NaN");
}

// Comparing -0.0 with 0.0 finds them equal, so the sign in "-0.0" has to come from the sign bit.
// For the ties, 0.125 lies midway between 0.12 and 0.13 and goes to the even 2, while 0.375 goes
// up to the even 8. -2.5 with one digit is no tie, since one decimal is always kept.
TEST(Numstr, SignedZeroExtremesAndExactTies) {
  // Texts written by gfortran with the routine of numstr_reference.f90: a
  // negative zero keeps its sign, the smallest subnormal and the largest
  // real come out with three-digit exponents (no letter), and decimal
  // ties that binary holds exactly go to the even digit.
  struct Case {
    double x;
    int ndig;
    const char* text;
  } cases[] = {
      {-0.0, 1, "-0.0"},
      {-0.0, 13, "-0.0"},
      {std::numeric_limits<double>::denorm_min(), 6, "4.940656458412-324"},
      {std::numeric_limits<double>::min(), 6, "2.225073858507-308"},
      {std::numeric_limits<double>::max(), 13, "1.797693134862+308"},
      {1e300, 1, "1.000000000000+300"},
      {1e-300, 13, "1.-300"},
      {-1e-5, 13, "-1.E-5"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {-2.5, 1, "-2.5"},
      {99.5, 2, "99.5"},
      {0.0625, 3, "0.0625"},
  };
  for (const auto& c : cases) EXPECT_EQ(numstr(c.x, c.ndig), c.text) << c.x << " with " << c.ndig;
}

TEST(Numstr, ManyDigitsInFixedForm) {
  // The fixed form may need more than 20 characters; it is not cut.
  EXPECT_EQ(numstr(1e-4, 17), "0.0001");
  // Seventeen digits show the stored value rather than the ideal third, hence the final 1.
  EXPECT_EQ(numstr(1.0 / 3.0, 17), "0.33333333333333331");
  // Negative values keep their "0" before the point where 20 characters
  // hold the number only without it.
  EXPECT_EQ(numstr(-1.5e-4, 15), "-0.00015");
  EXPECT_EQ(numstr(-1e-4, 15), "-0.0001");
  // The first nonzero digit is the fourth decimal, so 15 digits need 18 decimals. With sign, zero
  // and point that makes 21 characters, one more than 20, and the zero must still be there.
  EXPECT_EQ(numstr(-0.00012345678901234567, 15), "-0.000123456789012346");
  EXPECT_EQ(numstr(1.5e-4, 15), "0.00015");
  // With 14 digits there are 17 decimals before trimming, exactly 20 characters with sign, zero
  // and point. This is the neighbour of the 15-digit cases, on the other side of that width.
  EXPECT_EQ(numstr(-1.5e-4, 14), "-0.00015");
}

// Blanks are skipped wherever they stand, so "1 2" reads as 12, and an empty or blank field is 0
// without an error. A sign without digits, a second sign, a decimal point or a number beyond 32
// bits is an error, and the value is then the largest int.
TEST(Ival, FixedFields) {
  struct Case {
    const char* text;
    int value;
    bool err;
  } cases[] = {
      {"  42", 42, false},          {"-0012", -12, false},      {"", 0, false},
      {"    ", 0, false},           {"4x", 2147483647, true},   {"  1234567890123", 2147483647, true},
      {"123456789012", 2147483647, true},  // twelve digits, beyond 32 bits
      {"1 2", 12, false},           {"+7", 7, false},           {"\t5", 5, false},
      {"-2147483648", std::numeric_limits<int>::min(), false},  {"1.0", 2147483647, true},
      // One sign only.
      {"+-5", 2147483647, true},    {"-+5", 2147483647, true},  {"++5", 2147483647, true},
      {"+ -5", 2147483647, true},   {"--5", 2147483647, true},  {"+", 2147483647, true},
  };
  for (const auto& c : cases) {
    // The flag starts as the opposite of what is expected, so a call that left it untouched would
    // fail, on good input as well as on bad.
    bool err = !c.err;
    EXPECT_EQ(ival(c.text, err), c.value) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
}

// A number needs neither a point nor an exponent, and the Fortran exponent letter D is read like
// E: -2.5D-1 is -0.25. Length matters apart from the value: the 22-character text is refused
// although it is a well-formed number, while the one of 20 characters is read. On an error the
// value is the largest double.
TEST(Rval, FixedFields) {
  struct Case {
    const char* text;
    double value;
    bool err;
  } cases[] = {
      {"1.5e3", 1500.0, false},  {"15", 15.0, false},     {"  -2.5D-1", -0.25, false},
      {"", 0.0, false},          {".5", 0.5, false},      {"1.2.3", std::numeric_limits<double>::max(), true},
      {"abc", std::numeric_limits<double>::max(), true},
      {"1.00000000000000000001", std::numeric_limits<double>::max(), true},  // 22 characters
      {"1.000000000000000001", 1.0, false},                                   // 20 characters
  };
  for (const auto& c : cases) {
    // Preset to the wrong answer, as in the ival test, so that rval has to set the flag in both
    // outcomes.
    bool err = !c.err;
    EXPECT_DOUBLE_EQ(rval(c.text, err), c.value) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
}

// The check is stricter than ival: "1 2" and blank texts are refused here, though ival reads them
// as 12 and 0 without an error. Code that uses one to guard the other must allow for this. Leading
// blanks and one sign are accepted.
TEST(Isint, IntegerConstants) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"-12", true}, {"-", false},  {"1 2", false}, {" 7", true}, {"   ", false}, {"\x01\x02", false},
      {"+0", true},  {"12a", false}, {"--1", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isint(c.text), c.expected) << c.text;
}

TEST(Join, SingleBlanksBetweenTrimmedWords) {
  Array<Str<4>> words(3);
  words(1) = "ab";
  words(2) = "";
  words(3) = "c";
  // An empty word adds no characters but keeps its separator, so two blanks stand between "ab" and
  // "c".
  EXPECT_EQ(join(words, 3), "ab  c");
  EXPECT_EQ(join(words, 1), "ab");
  // The second argument sets how many words are taken, whatever the size of the array; zero gives
  // an empty text.
  EXPECT_EQ(join(words, 0), "");
  words(2) = " x";  // leading blanks stay
  Str<6> t;
  // The whole text would be "ab  x c", seven characters. Six places cut the "c" and leave a blank
  // at the end, which the comparison with "ab  x" does not count.
  join(words, 3, t);
  EXPECT_EQ(t, "ab  x");
}

TEST(Case, AsciiLettersOnly) {
  // The last two bytes differ only in the bit that separates upper from lower case in ASCII, and
  // the underscore lies between the two letter ranges. Code that flips this bit without checking
  // for A to Z or a to z, or that follows a locale, could change them.
  std::string s = "Hello, World_z\xe9\xc9";
  upcase(s);
  EXPECT_EQ(s, "HELLO, WORLD_Z\xe9\xc9");
  locase(s);
  EXPECT_EQ(s, "hello, world_z\xe9\xc9");
  Str<8> t = "MiXeD";
  upcase(t);
  EXPECT_EQ(t, "MIXED");
}

// The pattern must cover the whole text, case counts, "?" takes exactly one character and "*"
// takes any number, including none. Blanks at the end of the text are ignored, but leading ones
// must be matched. In "aba" against "*ab*ba" the two segments would have to share the b, so it
// fails, while "abba" has enough characters.
TEST(Match, Wildcards) {
  struct Case {
    const char* text;
    const char* pattern;
    bool expected;
  } cases[] = {
      {"abc", "a*c", true},     {"ac", "a*c", true},        {"abc", "a?c", true},   {"ac", "a?c", false},
      {"abcbc", "*bc", true},   {"abc", "*b", false},       {"abc", "b*", false},   {"abc", "*", true},
      {"", "*", true},          {"", "", true},             {"a", "", false},       {"abc", "abcd", false},
      {"abcd", "abc", false},   {"xaybzc", "*a*b*c", true}, {"H", "h", false},      {"abc   ", "abc", true},
      {" abc", "abc", false},   {" abc", " abc", true},     {"a", "a*a", false},    {"ab", "ab*b", false},
      {"HN", "H?", true},       {"HA2", "H*", true},        {"CA", "H*", false},    {"x", "??", false},
      {"abxcd", "a*x*d", true}, {"abc", "a**c", true},      {"axbxc", "*x*c", true}, {"ab", "a*b*c", false},
      // The last segment never takes characters an earlier one took (as
      // Python's fnmatch has it).
      {"aa", "a*a", true},      {"abb", "ab*b", true},      {"a", "?*?", false},    {"ab", "?*?", true},
      {"aba", "*ab*ba", false}, {"abba", "*ab*ba", true},   {"abab", "a*bab", true},  {"abcab", "ab*ab", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(match(c.text, c.pattern), c.expected) << '"' << c.text << "\" against \"" << c.pattern << '"';
}

// Taking the first place where a segment fits is not enough by itself. For "aaab" against "*a?b",
// the first a leaves "?" the second a and then needs b where the third a stands; only when the
// star takes one character does the rest fit.
TEST(Match, SeveralStarsAsShellPatterns) {
  // Expected values from Python's fnmatch.fnmatchcase, which has the same
  // "*" and "?" (200000 random texts and patterns of a, b, "?" and "*"
  // agreed with it); these need a later segment to give back what an
  // earlier "*" took.
  struct Case {
    const char* text;
    const char* pattern;
    bool expected;
  } cases[] = {
      {"abcabc", "*c*c", true},        {"abcab", "*c*c", false},
      {"aXbXc", "a*?X*c", true},       {"abXc", "a*?X*c", true},
      {"aaab", "*a?b", true},          {"ab", "*a?b", false},
      {"abcd", "?*?*?*?", true},       {"abc", "?*?*?*?", false},
      {"HB2", "*?2", true},            {"QQD", "Q*Q*", true},
      {"QD", "Q*Q*", false},           {"HG12", "H*1?", true},
      {"HG1", "H*1?", false},          {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*iss*iss*ppi", true}, {"mississippi", "m*iss*iss*iss*", false},
      {"  a", " *a", true},            {"a b", "a?b", true},
      {"a", "*?", true},               {"", "?*", false},
  };
  // Both texts are printed in quotes so that empty ones and leading blanks can be seen in a
  // failure message.
  for (const auto& c : cases)
    EXPECT_EQ(match(c.text, c.pattern), c.expected) << '"' << c.text << "\" against \"" << c.pattern << '"';
}

}  // namespace
}  // namespace quarn
