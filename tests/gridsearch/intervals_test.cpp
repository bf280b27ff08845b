// Allowed intervals on the circle: conversions between bin maps and
// interval lists, with the wrap-around at 0 degrees.
#include "gridsearch/intervals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarn {
namespace {

constexpr double kDeg = 57.29577951308232;

Array<bool> bins_allowed(const std::vector<int>& bins) {
  Array<bool> f(1, 180);
  f.fill(false);
  for (int b : bins) f(b) = true;
  return f;
}

std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct MapCase {
  const char* name;
  std::vector<int> bins;
  int count;
  std::vector<std::pair<double, double>> degrees;  // expected intervals
};

TEST(Intervals, BinMapsToIntervals) {
  const std::vector<MapCase> cases = {
      {"all allowed", range(1, 180), -1, {}},
      {"none allowed", {}, 0, {}},
      {"20 to 30 degrees", range(11, 16), 1, {{19, 31}}},
      {"through zero", join(range(1, 3), range(179, 180)), 1, {{355, 5}}},
      {"bin 1 starts the walk", join(range(1, 3), {90}), 2, {{359, 5}, {177, 179}}},
      {"wrapping interval last", join(join(range(1, 3), {90}), {180}), 2, {{177, 179}, {357, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Array2<double> iv;
    int n = 99;
    grtoin(bin_angles(), bins_allowed(c.bins), 180, 0.0, 0.0, iv, n);
    ASSERT_EQ(n, c.count);
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(iv(1, i) * kDeg, c.degrees[static_cast<std::size_t>(i - 1)].first, 1e-9);
      EXPECT_NEAR(iv(2, i) * kDeg, c.degrees[static_cast<std::size_t>(i - 1)].second, 1e-9);
    }
  }
}

TEST(Intervals, SparsePointsAndWidth) {
  // Points 0, 10, 20, 250 degrees, width pi, half 5 degrees: the gap of 230
  // degrees is not bridged.
  Array<double> a(1, 4);
  Array<bool> f(1, 4);
  const double deg[4] = {0, 10, 20, 250};
  for (int i = 1; i <= 4; ++i) {
    a(i) = deg[i - 1] / kDeg;
    f(i) = true;
  }
  Array2<double> iv;
  int n = 0;
  grtoin(a, f, 4, M_PI, 5.0 / kDeg, iv, n);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(iv(1, 1) * kDeg, 245.0, 1e-9);
  EXPECT_NEAR(iv(2, 1) * kDeg, 25.0, 1e-9);

  // A lone allowed value of a 36-point grid covers 5 degrees to each side,
  // whether the width is pi or 0; on the bins that gives 36..44 degrees.
  Array<double> g(1, 36);
  Array<bool> gf(1, 36);
  for (int i = 1; i <= 36; ++i) {
    g(i) = (i - 1) * 10.0 / kDeg;
    gf(i) = i == 5;
  }
  for (double width : {M_PI, 0.0}) {
    grtoin(g, gf, 36, width, 5.0 / kDeg, iv, n);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(iv(1, 1) * kDeg, 35.0, 1e-9);
    EXPECT_NEAR(iv(2, 1) * kDeg, 45.0, 1e-9);
  }
  Array<bool> target(1, 180);
  grtogr(g, gf, 36, M_PI, 5.0 / kDeg, 1, bin_angles(), target, 180);
  for (int b = 1; b <= 180; ++b) EXPECT_EQ(target(b), b >= 19 && b <= 23) << b;

  // A width below the spacing makes every allowed point its own interval.
  for (int i = 1; i <= 36; ++i) gf(i) = i <= 2;
  grtoin(g, gf, 36, 0.01, 1.0 / kDeg, iv, n);
  EXPECT_EQ(n, 2);
}

TEST(Intervals, IntervalsToPoints) {
  Array2<double> iv(2, 1);
  iv(1, 1) = 10.0 / kDeg;
  iv(2, 1) = 10.5 / kDeg;
  Array<bool> f(1, 180);
  // Point rule: no bin inside, the nearest bin (6, at 10 degrees) is marked.
  intogr(iv, 1, 1, bin_angles(), f, 180);
  for (int b = 1; b <= 180; ++b) EXPECT_EQ(f(b), b == 6) << b;
  // Cell rule: bin 6's cell (9 to 11 degrees) holds both shrunk ends.
  intogr(iv, 1, 2, bin_angles(), f, 180);
  for (int b = 1; b <= 180; ++b) EXPECT_EQ(f(b), b == 6) << b;
  // A restraint 40..80 degrees marks bins 21..41 by the cell rule.
  iv(1, 1) = 40.0 / kDeg;
  iv(2, 1) = 80.0 / kDeg;
  intogr(iv, 1, 2, bin_angles(), f, 180);
  for (int b = 1; b <= 180; ++b) EXPECT_EQ(f(b), b >= 21 && b <= 41) << b;
  // Through zero: 350..10 degrees.
  iv(1, 1) = 350.0 / kDeg;
  iv(2, 1) = 10.0 / kDeg;
  intogr(iv, 1, 1, bin_angles(), f, 180);
  for (int b = 1; b <= 180; ++b) EXPECT_EQ(f(b), b <= 5 || b >= 177) << b;
  // Counts -1 and 0.
  intogr(iv, -1, 1, bin_angles(), f, 180);
  for (int b = 1; b <= 180; ++b) EXPECT_TRUE(f(b));
  intogr(iv, 0, 2, bin_angles(), f, 180);
  for (int b = 1; b <= 180; ++b) EXPECT_FALSE(f(b));
}

TEST(Intervals, OneIntervalLeavesOutTheWidestGap) {
  struct Case {
    std::vector<std::pair<double, double>> in;
    double lower, upper;
  };
  const std::vector<Case> cases = {
      {{{10, 20}, {100, 110}, {200, 210}}, 10, 210},
      {{{19, 31}, {99, 121}}, 19, 121},
      {{{350, 20}}, 350, 20},
  };
  for (const auto& c : cases) {
    Array2<double> iv(2, static_cast<int>(c.in.size()));
    for (std::size_t i = 0; i < c.in.size(); ++i) {
      iv(1, static_cast<long>(i) + 1) = c.in[i].first / kDeg;
      iv(2, static_cast<long>(i) + 1) = c.in[i].second / kDeg;
    }
    double lo = 0.0, hi = 0.0;
    oneint(iv, static_cast<int>(c.in.size()), lo, hi);
    EXPECT_NEAR(lo * kDeg, c.lower, 1e-9);
    EXPECT_NEAR(hi * kDeg, c.upper, 1e-9);
  }
}

TEST(Intervals, ReductionAndDistance) {
  EXPECT_NEAR(angdis(350.0 / kDeg, 10.0 / kDeg) * kDeg, 20.0, 1e-9);
  EXPECT_NEAR(angdis(10.0 / kDeg, 350.0 / kDeg) * kDeg, 340.0, 1e-9);
  EXPECT_EQ(angdis(1.0, 1.0), 0.0);
  EXPECT_NEAR(dihmod(-0.5), 2 * M_PI - 0.5, 1e-15);
  EXPECT_NEAR(dihmod(7.0), 7.0 - 2 * M_PI, 1e-15);
  EXPECT_EQ(dihmod(-1e-17), 2 * M_PI);
}

}  // namespace
}  // namespace quarn
