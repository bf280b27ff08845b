#include "interpreter/expressions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "interpreter/vardata.h"
#include "evaluation_helpers.h"

namespace quarn {
namespace {

using C = std::complex<double>;

using testing_eval::ev;
using testing_eval::set_variables;
using testing_eval::Value;

class Expressions : public ::testing::Test {
 protected:
  void SetUp() override { set_variables({}); }
  void TearDown() override { set_variables({}); }
};

struct IntCase {
  const char* text;
  int value;
};

TEST_F(Expressions, IntegerResults) {
  const IntCase cases[] = {
      {"12345", 12345}, {"007", 7}, {"2147483647", 2147483647},
      // arithmetic, precedence and grouping
      {"7/2", 3}, {"-7/2", -3}, {"2 ** 3 ** 2", 512}, {"-2 ** 2", -4}, {"2 ** -1", 0},
      {"0 ** 0", 1}, {"(-1) ** -3", -1}, {"(-1) ** 4", 1}, {"1 ** -5", 1}, {"3 ** 4", 81},
      {"2*-3", -6}, {"2--3", 5}, {"2+3*4", 14}, {"(2+3)*4", 20}, {"10-2-3", 5}, {"2*3/4", 1},
      {"-5/-2", 2}, {"-b + c", 0}, {"2147483646 + 1", 2147483647}, {"-2147483647 - 1", -2147483647 - 1},
      {"2 ** 30 - 1 + 2 ** 30", 2147483647}, {"(-2) ** 31", -2147483647 - 1}, {"0 ** 2000000000", 0},
      {"mod(-2147483647 - 1, -1)", 0},
      // comparisons and logic
      {"1 .lt. -2", 0}, {"1 < 2", 1}, {"2 <= 2", 1}, {"3 > 4", 0}, {"3 >= 4", 0}, {"1 == 1.0", 1},
      {"1 != 1", 0}, {"1 .ne. 2", 1}, {"'ab' == 'ab  '", 1}, {"'abc' < 'abd'", 1}, {"'b' .gt. 'abc'", 1},
      {"(1,2) == (1,2)", 1}, {"(1.0,0.0) == 1", 1}, {".true. .or. .false. .and. .false.", 0},
      {".not. 1 .eq. 2", 1}, {"!0", 1}, {"1 && 0", 0}, {"0 || 3", 1}, {"1 .eqv. 0", 0},
      {"0 .eqv. 0", 1}, {"1 .neqv. 0", 1}, {".true.", 1}, {".false.", 0},
      {"-4 .eq. -1 + 3", 1},  // a sign after a comparison applies to the whole sum
      // built-in functions
      {"abs(-4)", 4}, {"int(-2.7)", -2}, {"int((3.9,1.0))", 3}, {"nint(2.5)", 3}, {"nint(-2.5)", -3},
      {"max(3, 7, 5)", 7}, {"min(3, 7, 5)", 3}, {"max(3)", 3}, {"mod(-7, 2)", -1}, {"mod(7, -2)", 1},
      {"sign(3, -1)", -3}, {"sign(-3, 0)", 3}, {"dim(3, 5)", 0}, {"dim(5, 3)", 2}, {"ichar('a')", 97},
      {"len('ab  ')", 4}, {"index('hello', 'l')", 3}, {"index('hello', 'z')", 0},
      {"max(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19)", 19},
      {"max(2+3, 4)", 5}, {"mod(max(9, 7), 5)", 4}, {"len('a'//'bc')", 3},
  };
  set_variables({{"b", "2"}, {"c", "2"}});
  for (const auto& c : cases) {
    Value v = ev(c.text);
    EXPECT_EQ(v.type, 1) << c.text;
    EXPECT_EQ(v.i, c.value) << c.text;
  }
}

struct RealCase {
  const char* text;
  double value;
};

TEST_F(Expressions, RealResults) {
  const RealCase cases[] = {
      {"sqrt(4.0)", 2.0}, {"2.0 ** -1", 0.5}, {"2.0 ** 3", 8.0}, {"2 ** 0.5", std::sqrt(2.0)},
      {"anint(-0.5)", -1.0}, {"anint(2.4)", 2.0}, {"aint(-2.7)", -2.0}, {"real(16777217)", 16777216.0},
      {"real((2.5,1.0))", 2.5}, {"abs((3,4))", 5.0}, {"abs(-1.5)", 1.5}, {"aimag((1.0,2.0))", 2.0},
      {"1.5d-3", 0.0015}, {"1.5D+3", 1500.0}, {".5", 0.5}, {"1.", 1.0}, {"2e3", 2000.0},
      {"1+0.5", 1.5}, {"7.0/2", 3.5}, {"mod(7.5, 2.0)", 1.5}, {"sign(2.0, -0.0)", 2.0},
      {"dim(5.0, 3.5)", 1.5}, {"max(1.0, 2.5, -1.0)", 2.5}, {"atan2(1.0, 0.0)", std::atan2(1.0, 0.0)},
      {"acos(1.0)", 0.0}, {"asin(1.0)", std::asin(1.0)}, {"atan(1.0)", std::atan(1.0)},
      {"cos(0.0)", 1.0}, {"sin(0.0)", 0.0}, {"tan(0.0)", 0.0}, {"exp(0.0)", 1.0}, {"log(1.0)", 0.0},
      {"log10(1000.0)", 3.0}, {"cosh(0.0)", 1.0}, {"sinh(0.0)", 0.0}, {"tanh(0.0)", 0.0},
  };
  for (const auto& c : cases) {
    Value v = ev(c.text);
    EXPECT_EQ(v.type, 2) << c.text;
    EXPECT_DOUBLE_EQ(v.r, c.value) << c.text;
  }
}

struct ComplexCase {
  const char* text;
  C value;
};

TEST_F(Expressions, ComplexResults) {
  const ComplexCase cases[] = {
      {"(1,2)", {1, 2}},
      {"cmplx(1.0, 2.5)", {1, 2.5}},
      {"cmplx(3, 4)", {3, 4}},
      {"sqrt((-1.0,0.0))", {0, 1}},
      {"(1,2)*(3,4)", {-5, 10}},
      {"(1,2)/(1,2)", {1, 0}},
      {"(1,2)+1", {2, 2}},
      {"conjg((1.0,2.0))", {1, -2}},
      {"(0,1)**2", {-1, 0}},
      {"(0,1)**-1", {0, -1}},
      {"-(1,2)", {-1, -2}},
      {"exp((0.0,0.0))", {1, 0}},
      {"log((1.0,0.0))", {0, 0}},
  };
  for (const auto& c : cases) {
    Value v = ev(c.text);
    EXPECT_EQ(v.type, 3) << c.text;
    EXPECT_NEAR(v.c.real(), c.value.real(), 1e-15) << c.text;
    EXPECT_NEAR(v.c.imag(), c.value.imag(), 1e-15) << c.text;
  }
}

struct StringCase {
  const char* text;
  std::string value;
};

TEST_F(Expressions, StringResults) {
  const StringCase cases[] = {
      {"'ab'//'cd'", "abcd"}, {"'abc'", "abc"}, {"'ab  '", "ab  "}, {"'it''s'", "it's"},
      {"char(353)", "a"},     {"char(-159)", "a"}, {"'a' // ' ' // 'b'", "a b"},
  };
  for (const auto& c : cases) {
    Value v = ev(c.text);
    EXPECT_EQ(v.type, 4) << c.text;
    EXPECT_EQ(v.s, c.value) << c.text;
    EXPECT_EQ(v.i, static_cast<int>(c.value.size())) << c.text;
  }
  Value empty = ev("''");
  EXPECT_EQ(empty.type, 4);
  EXPECT_EQ(empty.i, 0);
  EXPECT_EQ(empty.s, " ");  // a delivered string has at least one character
}

// Integer results outside the 32-bit range fail (no wrap-around), and the
// message says so.
TEST_F(Expressions, IntegerOverflowFails) {
  const char* cases[] = {
      "2147483647 + 1", "65536 * 65536", "2 ** 31", "-2147483647 - 2", "2147483647 * 2", "(-2) ** 32",
      "abs(-2147483647 - 1)", "-(-2147483647 - 1)", "dim(2147483647, -1)", "sign(-2147483647 - 1, 1)",
      "(-2147483647 - 1) / (-1)", "3 ** 20", "1 + 2 ** 31 * 0",
  };
  for (const char* c : cases) {
    EXPECT_LE(ev(c).type, 0) << c;
    EXPECT_TRUE(integer_overflow()) << c;
    EXPECT_EQ(illegal_expression(c).rfind("Integer overflow in expression ", 0), 0u) << c;
  }
  EXPECT_LE(ev("7/0").type, 0);
  EXPECT_FALSE(integer_overflow());
  EXPECT_EQ(illegal_expression("7/0").rfind("Illegal expression ", 0), 0u);
  EXPECT_EQ(ev("2147483647.0 + 1").type, 2);  // a real operand: real arithmetic
}

TEST_F(Expressions, IllegalExpressionsFail) {
  const char* cases[] = {
      "2147483648", "7/0", "7.0/0.0", "0 ** -1", "0.0 ** -1", "(-8.0) ** 0.5", "2* -3", "2 - -3",
      "(1, 2.5)", "(1,2) .lt. (3,4)", "'a' == 1", "sqrt(4)", "sqrt(-1.0)", "int(5)", "int(1.0e10)",
      "real(2.5)", "max(1, 2.0)", "max('a', 'b')", "atan2(0.0, 0.0)", "ichar('ab')", "acos(2.0)",
      "log(0.0)", "log((0.0,0.0))", "mod(1, 0)", "abs(1, 2)", "mod(1, 2, 3)", "sin(1)", "abs('x')",
      "'a' + 1", "1 // 2", "-'a'", ".not. 1.0", "1.0 .and. 1", "(1,2)/(0,0)",
      "max(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20)", "()", "1 2", "(1", "1)",
      "nosuchfunction(1)", "nosuchname",
  };
  for (const char* c : cases) EXPECT_LE(ev(c).type, 0) << c;
}

struct PositionCase {
  const char* text;
  int type;
};

TEST_F(Expressions, ReadingFailuresGiveThePosition) {
  const PositionCase cases[] = {
      {"1 + $", -5},      {"1 +", -3},         {"1 = 2", -3},    {"1 & 2", -3},   {"a |", -3},
      {"2 */ 3", -3},     {"'abc", -1},        {"1 .foo. 2", -3}, {"x .TRUE.", -3}, {"1.2.3", -1},
      {"2147483648 + 1", -1}, {"3 ~ 4", -3},   {"1 <", -3},
  };
  set_variables({{"x", "1"}, {"a", "1"}});
  for (const auto& c : cases) EXPECT_EQ(ev(c.text).type, c.type) << c.text;
}

TEST_F(Expressions, LimitsOfOneExpression) {
  std::string t = "1";
  for (int k = 2; k <= 26; ++k) t += "+1";
  EXPECT_EQ(ev(t).i, 26);
  EXPECT_EQ(ev(t + "+1").type, -static_cast<int>(t.size() + 2));  // the 27th operand
  std::string names = "f1";
  for (int k = 2; k <= 21; ++k) names += "+f" + std::to_string(k);
  EXPECT_LT(ev(names).type, 0);
  std::string deep(600, '(');
  deep += "1" + std::string(600, ')');
  EXPECT_LT(ev(deep).type, 0);  // more than 1000 tokens
  std::string nested(400, '(');
  nested += "1" + std::string(400, ')');
  EXPECT_EQ(ev(nested).i, 1);
}

TEST_F(Expressions, WantedTypeConvertsUpwardOnly) {
  Value v = ev("3", 2);
  EXPECT_EQ(v.type, 2);
  EXPECT_EQ(v.r, 3.0);
  EXPECT_EQ(v.i, -999);  // only the delivered output is written
  v = ev("2", 3);
  EXPECT_EQ(v.type, 3);
  EXPECT_EQ(v.c, C(2.0, 0.0));
  v = ev("1.5", 3);
  EXPECT_EQ(v.type, 3);
  EXPECT_EQ(v.c, C(1.5, 0.0));
  EXPECT_EQ(ev("3.0", 1).type, 0);
  EXPECT_EQ(ev("3", 4).type, 0);
  EXPECT_EQ(ev("'a'", 1).type, 0);
  EXPECT_EQ(ev("(1,2)", 2).type, 0);
  EXPECT_EQ(ev("1", 5).type, 0);
  EXPECT_EQ(ev("   ").type, 0);
  v = ev("'abc'", 0);
  EXPECT_EQ(v.type, 4);
  EXPECT_EQ(v.s, "abc");
  EXPECT_EQ(v.i, 3);
}

TEST_F(Expressions, TypedFronts) {
  bool err = true;
  EXPECT_EQ(ieva("2*3", err), 6);
  EXPECT_FALSE(err);
  ieva("2.0", err);
  EXPECT_TRUE(err);
  EXPECT_EQ(reva("3", err), 3.0);
  EXPECT_FALSE(err);
  reva("'x'", err);
  EXPECT_TRUE(err);
  EXPECT_EQ(ceva("(1,2)", err), C(1, 2));
  EXPECT_FALSE(err);
  std::string s;
  seva("'a'//'b'", s, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(s, "ab");
  seva("1", s, err);
  EXPECT_TRUE(err);
  EXPECT_TRUE(leva("2 > 1", err));
  EXPECT_FALSE(err);
  EXPECT_FALSE(leva("0", err));
  EXPECT_FALSE(err);
  EXPECT_FALSE(leva("1.0", err));
  EXPECT_TRUE(err);
  EXPECT_EQ(jchar("abc"), 97);
  EXPECT_EQ(jchar("\xff"), 255);
}

TEST_F(Expressions, VariablesAreNewestFirstAndShadowFunctions) {
  set_variables({{"x", "1"}, {"n", "4"}, {"x", "2.5"}, {"sin", "3"}});
  EXPECT_EQ(ev("x").r, 2.5);
  EXPECT_EQ(ev("2*n+1").i, 9);
  EXPECT_EQ(ev("sin").i, 3);
  EXPECT_LE(ev("sin(1.0)").type, 0);
  EXPECT_EQ(ev("cos(0.0)").r, 1.0);
}

TEST_F(Expressions, VariableValuesAndSelectors) {
  set_variables({{"v", "1, 2.5, 'x'"},
                 {"w", "3, 'a,b', 7"},
                 {"s", "'hello'"},
                 {"e", "''"},
                 {"q", "'it''s'"},
                 {"z", "(1.5, -2)"},
                 {"t", ".true."},
                 {"u", "NULL"},
                 {"bad", "12x"}});
  EXPECT_EQ(ev("v(2)").r, 2.5);
  Value v3 = ev("v(3)");
  EXPECT_EQ(v3.type, 4);
  EXPECT_EQ(v3.s, "x");
  EXPECT_EQ(ev("v(1) + 1").i, 2);
  EXPECT_EQ(ev("w(2)").s, "a,b");
  EXPECT_LE(ev("w(4)").type, 0);
  EXPECT_LE(ev("w(0)").type, 0);
  EXPECT_LE(ev("w (2)").type, 0);
  EXPECT_LE(ev("w(1.0)").type, 0);
  EXPECT_EQ(ev("s(2:3)").s, "el");
  EXPECT_EQ(ev("s(2:)").s, "ello");
  EXPECT_EQ(ev("s(:3)").s, "hel");
  EXPECT_EQ(ev("s(1+1:2*2)").s, "ell");
  EXPECT_EQ(ev("len(s(3:2))").i, 0);
  EXPECT_LE(ev("s(0:2)").type, 0);
  EXPECT_LE(ev("s(2:9)").type, 0);
  EXPECT_LE(ev("v(1:2)").type, 0);  // not a quoted string
  EXPECT_EQ(ev("s").s, "hello");
  EXPECT_EQ(ev("s // '!'").s, "hello!");
  EXPECT_EQ(ev("q").s, "it's");
  EXPECT_EQ(ev("z").c, C(1.5, -2.0));
  EXPECT_EQ(ev("t").i, 1);
  EXPECT_LE(ev("e").type, 0);
  EXPECT_LE(ev("u").type, 0);
  EXPECT_LE(ev("bad").type, 0);
  EXPECT_EQ(ev("1 + bad").type, -5);  // a value that fails gives the last token's position
}

struct VarvalCase {
  const char* text;
  int type;
  int i;
  double r;
  C c;
  const char* s;
};

TEST(Varval, ValueTexts) {
  const VarvalCase cases[] = {
      {"1 000", 1, 1000, 0, {}, ""},
      {"-7", 1, -7, 0, {}, ""},
      {".true.", 1, 1, 0, {}, ""},
      {".false.", 1, 0, 0, {}, ""},
      {"2.5", 2, 0, 2.5, {}, ""},
      {"1e3", 2, 0, 1000.0, {}, ""},
      {"(1.5, -2)", 3, 0, 0, {1.5, -2.0}, ""},
      {"'x y '", 4, 4, 0, {}, "x y "},
      {"'a''b'", 4, 3, 0, {}, "a'b"},
      {"''", 0, 0, 0, {}, ""},
      {"'", 0, 0, 0, {}, ""},
      {"'abc", 0, 0, 0, {}, ""},
      {"(1)", 0, 0, 0, {}, ""},
      {"(,1)", 0, 0, 0, {}, ""},
      {"(1,)", 0, 0, 0, {}, ""},
      {"(a,b)", 0, 0, 0, {}, ""},
      {"NULL", 0, 0, 0, {}, ""},
      {"   ", 0, 0, 0, {}, ""},
      {"99999999999", 0, 0, 0, {}, ""},
  };
  for (const auto& c : cases) {
    int i = 0, type = -1;
    double r = 0;
    C z;
    std::string s;
    varval(c.text, i, r, z, s, type);
    EXPECT_EQ(type, c.type) << c.text;
    if (type == 1) {
      EXPECT_EQ(i, c.i) << c.text;
    } else if (type == 2) {
      EXPECT_EQ(r, c.r) << c.text;
    } else if (type == 3) {
      EXPECT_EQ(z, c.c) << c.text;
    }
    if (type == 4) {
      EXPECT_EQ(s, c.s) << c.text;
      EXPECT_EQ(i, c.i) << c.text;
    }
  }
}

// The value text of a real reads back as the same number, also when its
// exponent has three digits and is put into an expression.
TEST(Realval, ThreeDigitExponentsKeepTheirLetter) {
  struct Case {
    double x;
    int ndig;
    const char* text;
  };
  const Case cases[] = {
      {1e210, 6, "1.0000000E+210"},   {-2.5e200, 6, "-2.5000000E+200"}, {1.5e-210, 6, "1.5000000E-210"},
      {-1e-100, 3, "-1.0000000000E-100"}, {1e99, 6, "1.0000000E+99"},    {1.5e-7, 6, "1.5000000E-7"},
      {1e-100, 13, "1.E-100"},         {123.456, 6, "123.456"},          {-765.25, 6, "-765.25"},
      {0.0, 6, "0.0"},
  };
  set_variables({});
  for (const Case& c : cases) {
    const std::string t = realval(c.x, c.ndig);
    EXPECT_EQ(t, c.text) << c.x;
    const Value v = ev(t);
    ASSERT_EQ(v.type, 2) << t;
    EXPECT_NEAR(v.r, c.x, std::abs(c.x) * 1e-6) << t;
    const Value twice = ev(t + " * 2");
    ASSERT_EQ(twice.type, 2) << t;
    EXPECT_NEAR(twice.r, 2 * c.x, std::abs(c.x) * 2e-6) << t;
  }
  EXPECT_EQ(realval(std::numeric_limits<double>::infinity(), 6).find('E'), std::string::npos);
}

TEST(OperandSlots, ElementOperationsForListExpressions) {
  OperandSlots s(2);
  s.ttab(1) = 1, s.itab(1) = 7;
  s.ttab(2) = 2, s.rtab(2) = 2.0;
  EXPECT_TRUE(evaop('/', 1, 2, s));
  EXPECT_EQ(s.ttab(1), 2);
  EXPECT_EQ(s.rtab(1), 3.5);
  set_slot_string(s, 1, "ab ");
  set_slot_string(s, 2, "c");
  EXPECT_TRUE(evaop('&', 1, 2, s));
  EXPECT_EQ(slot_string(s, 1), "ab c");
  EXPECT_FALSE(evaneg(1, s));
  EXPECT_EQ(builtin_code("sqrt"), 'l');
  EXPECT_EQ(builtin_code("sqr"), '\0');
  int args[1] = {2};
  s.ttab(2) = 2, s.rtab(2) = 9.0;
  EXPECT_TRUE(evabuiltin(builtin_code("sqrt"), args, 1, s));
  EXPECT_EQ(s.rtab(2), 3.0);
}

}  // namespace
}  // namespace quarn
