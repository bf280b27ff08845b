/*
 * Checks the helpers that shorten numbers for plot files, choose an axis range from data and thin
 * out polylines. The number and autoscale cases are tables of input and expected result and open
 * no plot; the thinning test opens one, so that its points have page coordinates. shrink, autos
 * and redpts return results through their arguments, which the tests read back after the call.
 */
#include "plot/coords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plot/grafdata.h"
#include "plot/plot_fixture.h"

namespace quarn {
namespace {

TEST(ShortNumbers, Rshr) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},          {0.04, "0"},         {5, "5"},       {5.5, "5.5"},
      {99999, "99999"},  {1e7, "99999"},      {-1e7, "-99999"}, {297.5, "297.5"},
      {421, "421"},      {-3, "-3"},          {100, "100"},   {-12.5, "-12.5"},
      {std::numeric_limits<double>::quiet_NaN(), "99999"},
  };
  // One decimal is kept, so 0.04 becomes 0, and the size is capped at 99999; NaN gives the cap as
  // well.
  for (const auto& [v, s] : cases) EXPECT_EQ(rshr(v), s) << v;
  EXPECT_EQ(rshr2(297.5, 421), "297.5 421");
  EXPECT_EQ(rshr2(10, -2.5), "10 -2.5");
}

TEST(ShortNumbers, Shrink) {
  const std::pair<const char*, const char*> cases[] = {
      {"  1.20000E-04 ", "1.2E-04"}, {"  0.00000E+00 ", "0"},    {" -0.50000E-01 ", "-0.5E-01"},
      {"     100 ", "100"},          {"  100.0 ", "100"},        {" -12.50 ", "-12.5"},
      {"1.50000E+03 ", "1.5E+03"},   {"1.00000E+03 ", "1E+03"}, {"  0.0  ", "0"},
  };
  for (const auto& [in, out] : cases) {
    std::string t = in;
    int n = -1;
    shrink(t, n);
    EXPECT_EQ(t, out) << in;
    EXPECT_EQ(n, static_cast<int>(std::string(out).size()));
  }
}

TEST(Autoscale, Rules) {
  struct Case {
    std::vector<double> v;
    double lo, hi;
  };
  // 0.05f lies about 7.5e-10 above 0.05. Over a range of 10 that moves the margin by 7.5e-9, far
  // more than the tolerance of 1e-12 below.
  const double f = static_cast<double>(0.05f) / 0.05;  // single-precision 0.05
  const Case cases[] = {
      {{2, 3, 12}, 2 - 0.5 * f, 12 + 0.5 * f},
      {{0.5, 1, 2}, 0.5 - 0.075 * f, 2 + 0.075 * f},
      {{0.1, 1, 2}, 0, 2 + 0.095 * f},
      {{-2, -1, -0.1}, -2 - 0.095 * f, 0},
      {{3, 3}, 0, 6},
      {{-5, -5}, -10, 0},
      {{0, 0}, -1, 1},
      {{0, 4}, 0, 4 + 0.2 * f},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.v.size());
    Array2<double> a(n, 2);
    for (int i = 1; i <= n; ++i) a(i, 2) = c.v[static_cast<std::size_t>(i - 1)];
    double lo = 0, hi = 0;
    // With the last argument false, an end near zero snaps to it: 0.1 less the margin 0.095 would
    // leave 0.005, but 0 is expected.
    autos(a, 2, n, 1, lo, hi, false);
    EXPECT_NEAR(lo, c.lo, 1e-12) << c.v[0];
    EXPECT_NEAR(hi, c.hi, 1e-12) << c.v[0];
    autos(a, 2, n, 1, lo, hi, true);
    EXPECT_EQ(lo, *std::min_element(c.v.begin(), c.v.end()));
  }
}

class Thinning : public testing_plot::PlotTest {};

TEST_F(Thinning, KeepsShapeAndExtremes) {
  open();  // default area: user = page coordinates
  Array<double> x(1, 200), y(1, 200);
  for (int i = 1; i <= 200; ++i) x(i) = i, y(i) = 0.5 * i;
  int n = 200;
  redpts(x, y, n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(x(2), 200.0);
  // A zig-zag whose corners lie 2 points off their neighbours' line stays.
  for (int i = 1; i <= 20; ++i) x(i) = 10.0 * i, y(i) = i % 2 == 0 ? 2.0 : 0.0;
  // redpts thins in place and has lowered n to 2, so the count is set again.
  n = 20;
  redpts(x, y, n);
  EXPECT_EQ(n, 20);
  // A peak barely above its chord is still kept.
  x(1) = 0, y(1) = 0, x(2) = 1, y(2) = 0.01, x(3) = 2, y(3) = 0;
  n = 3;
  redpts(x, y, n);
  EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace quarn
