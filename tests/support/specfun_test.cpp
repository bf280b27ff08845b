#include "support/specfun.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "numerics_test_util.h"

namespace quarn {
namespace {

TEST(Specfun, ErfccAgainstLibrary) {
  for (double x = -4.0; x <= 6.0; x += 0.125) {
    double ref = std::erfc(x);
    EXPECT_NEAR(erfcc(x), ref, 1.2e-7 * ref) << "x = " << x;
  }
  EXPECT_NEAR(erfcc(0.0), 1.0, 1.2e-7);
  for (double x : {0.3, 1.7, 3.2}) EXPECT_DOUBLE_EQ(erfcc(-x), 2.0 - erfcc(x));
}

TEST(Specfun, GammlnAgainstLibrary) {
  const double xs[] = {0.1, 0.5, 1.0, 1.5, 2.0, 3.7, 10.0, 55.5, 171.0, 1000.0};
  for (double x : xs) {
    double ref = std::lgamma(x);
    EXPECT_NEAR(gammln(x), ref, 2e-10 * std::fmax(1.0, std::fabs(ref))) << "x = " << x;
  }
  EXPECT_NEAR(gammln(0.5), std::log(std::sqrt(std::numbers::pi)), 1e-10);
}

// Q(n, x) for integer n: exp(-x) * sum over k < n of x^k / k!.
double q_integer(int n, double x) {
  double term = 1.0, sum = 0.0;
  for (int k = 0; k < n; ++k) {
    sum += term;
    term *= x / (k + 1);
  }
  return std::exp(-x) * sum;
}

TEST(Specfun, GammqAgainstClosedForms) {
  struct Case {
    double a, x, expect;
  };
  const Case cases[] = {
      {1.0, 0.3, std::exp(-0.3)},        {1.0, 5.0, std::exp(-5.0)},
      {3.0, 1.2, q_integer(3, 1.2)},     {3.0, 7.5, q_integer(3, 7.5)},
      {10.0, 8.0, q_integer(10, 8.0)},   {10.0, 14.0, q_integer(10, 14.0)},
      {0.5, 0.4, std::erfc(std::sqrt(0.4))}, {0.5, 2.5, std::erfc(std::sqrt(2.5))},
      {2.0, 0.0, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(gammq(c.a, c.x), c.expect, 2e-6 * c.expect) << c.a << " " << c.x;
  EXPECT_EQ(gammq(1.0, 60.0), 0.0);  // exponent below -50
}

// Q(n, x) for a large integer n, summed in logarithms.
double q_integer_large(int n, double x) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum += std::exp(-x + k * std::log(x) - std::lgamma(k + 1.0));
  return sum;
}

TEST(Specfun, GammqOfLargeFitsAndOverflowedChiSquares) {
  // A fit of 100 000 points: a = 50 000 needs more than 100 terms near x = a.
  for (double x : {49000.0, 50000.0, 50400.0})
    EXPECT_NEAR(gammq(50000.0, x), q_integer_large(50000, x), 1e-5) << x;
  // A chi-square that overflowed: no probability left, or none at all.
  EXPECT_EQ(gammq(0.5, std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_TRUE(std::isnan(gammq(0.5, std::numeric_limits<double>::quiet_NaN())));
}

TEST(Specfun, BetaiAgainstClosedForms) {
  struct Case {
    double a, b, x, expect;
  };
  const Case cases[] = {
      {2.5, 1.0, 0.3, std::pow(0.3, 2.5)},
      {2.5, 1.0, 0.9, std::pow(0.9, 2.5)},
      {1.0, 4.0, 0.2, 1.0 - std::pow(0.8, 4.0)},
      {1.0, 4.0, 0.7, 1.0 - std::pow(0.3, 4.0)},
      {3.3, 3.3, 0.5, 0.5},
      {2.0, 3.0, 0.0, 0.0},
      {2.0, 3.0, 1.0, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(betai(c.a, c.b, c.x), c.expect, 1e-6) << c.a << " " << c.b << " " << c.x;
}

TEST(Specfun, Pearson) {
  Array<double> x(5), y(5), neg(5);
  for (int i = 1; i <= 5; ++i) {
    x(i) = i;
    neg(i) = -i;
  }
  double r, prob, z;
  pearsn(x, x, 5, r, prob, z);
  EXPECT_DOUBLE_EQ(r, 1.0);
  EXPECT_NEAR(z, 0.5 * std::log(2.0 / 1e-20), 1e-9);  // about 23.4
  EXPECT_LT(prob, 1e-9);
  pearsn(x, neg, 5, r, prob, z);
  EXPECT_DOUBLE_EQ(r, -1.0);

  // Four points: two degrees of freedom, where the two-sided significance
  // of t is 1 - |t| / sqrt(2 + t^2).
  Array<double> u(4), v(4);
  const double uu[] = {1.0, 2.0, 3.0, 4.0}, vv[] = {1.1, 1.9, 3.4, 3.2};
  for (int i = 1; i <= 4; ++i) {
    u(i) = uu[i - 1];
    v(i) = vv[i - 1];
  }
  pearsn(u, v, 4, r, prob, z);
  double t = r * std::sqrt(2.0 / ((1.0 - r) * (1.0 + r)));
  EXPECT_NEAR(prob, 1.0 - std::fabs(t) / std::sqrt(2.0 + t * t), 1e-6);
  EXPECT_NEAR(z, std::atanh(r), 1e-12);

  // A constant series has no correlation: no numbers that are not numbers.
  Array<double> c(4);
  c.fill(2.0);
  pearsn(u, c, 4, r, prob, z);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(z, 0.0);
  EXPECT_EQ(prob, 1.0);
  // Three points on a line whose sums give r just above 1 before it is
  // clamped: one degree of freedom, an exact fit, no fatal stop.
  Array<double> p(3), q(3);
  for (int i = 1; i <= 3; ++i) {
    p(i) = std::array<double, 3>{1.0, 2.0, 3.0}[static_cast<std::size_t>(i - 1)];
    q(i) = 1.3 * p(i);
  }
  pearsn(p, q, 3, r, prob, z);
  EXPECT_EQ(r, 1.0);
  EXPECT_LT(prob, 1e-9);
  // Two points: r is defined, its significance is not.
  pearsn(u, v, 2, r, prob, z);
  EXPECT_DOUBLE_EQ(r, 1.0);
  EXPECT_EQ(prob, 1.0);
}

// r does not depend on the units: values so small or so large that the
// product of the two sums of squares underflows or overflows (it gave
// r = 0, "no correlation"), or the sums themselves do (below 1e-154: r = 0;
// beyond 1e154: a fatal "No convergence in betacf."), give the r and the
// significance of scipy.stats.pearsonr, 0.824163383692134 and 0.0861386.
TEST(Specfun, PearsonOfTinyAndHugeValues) {
  const double xs[] = {1.0, 2.0, 3.0, 4.0, 5.0}, ys[] = {2.0, 1.0, 4.0, 3.0, 7.0};
  const double units[][2] = {{1.0, 1.0},     {1e-85, 1e-85},  {1e-120, 1e-120}, {1e80, 1e80},
                             {1e120, 1e120}, {1e-200, 1e-200}, {1e-300, 1e-300}, {1e160, 1e160},
                             {1e300, 1e300}, {1e-200, 1e250}, {1e250, 1.0}};
  for (const auto& unit : units) {
    Array<double> x(5), y(5);
    for (int i = 1; i <= 5; ++i) {
      x(i) = xs[i - 1] * unit[0];
      y(i) = ys[i - 1] * unit[1];
    }
    double r, prob, z;
    pearsn(x, y, 5, r, prob, z);
    EXPECT_NEAR(r, 0.824163383692134, 1e-14) << unit[0] << " " << unit[1];
    EXPECT_NEAR(z, std::atanh(r), 1e-12) << unit[0] << " " << unit[1];
    EXPECT_NEAR(prob, 0.08613863131395953, 1e-6) << unit[0] << " " << unit[1];
  }
}

// An infinite value leaves the correlation undefined: no correlation and
// no significance, as for a constant series (it was a fatal stop).
TEST(Specfun, PearsonWithAnInfiniteValue) {
  Array<double> x(4), y(4);
  const double xs[] = {1.0, 2.0, HUGE_VAL, 4.0}, ys[] = {1.0, 3.0, 2.0, 5.0};
  for (int i = 1; i <= 4; ++i) {
    x(i) = xs[i - 1];
    y(i) = ys[i - 1];
  }
  double r = -2.0, prob = -2.0, z = -2.0;
  pearsn(x, y, 4, r, prob, z);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(prob, 1.0);
  EXPECT_EQ(z, 0.0);
}

TEST(SpecfunDeathTest, IllegalArgumentsAreFatal) {
  EXPECT_FATAL(gammq(0.0, 1.0), "Illegal argument to incomplete gamma function.");
  EXPECT_FATAL(gammq(1.0, -1.0), "Illegal argument to incomplete gamma function.");
  EXPECT_FATAL(gser(1.0, -1.0), "Illegal argument to GSER.");
  EXPECT_FATAL(betai(1.0, 1.0, 1.5), "Argument out of range in betai.");
  EXPECT_FATAL(gser(1.0, 1e6), "No convergence in GSER.");
}

}  // namespace
}  // namespace quarn
