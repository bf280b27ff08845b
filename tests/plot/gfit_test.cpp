#include "plot/gfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarn {
namespace {

struct Fit {
  Array<double> a, da;
  double chisq = -1.0, prob = -1.0;
};

// Fits y against the columns of x (row-major input, one row per point).
Fit run(const std::vector<double>& y, const std::vector<double>& sig,
        const std::vector<std::vector<double>>& rows) {
  const int n = static_cast<int>(y.size()), m = static_cast<int>(rows[0].size());
  Array<double> ya(1, n), sa(1, n);
  std::vector<double> x(static_cast<std::size_t>(n * m));
  for (int i = 0; i < n; ++i) {
    ya(i + 1) = y[static_cast<std::size_t>(i)];
    sa(i + 1) = sig[static_cast<std::size_t>(i)];
    for (int j = 0; j < m; ++j)
      x[static_cast<std::size_t>(i + j * n)] = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
  Fit f;
  f.a.allocate(1, m);
  f.da.allocate(1, m);
  gfit(ya, sa, n, x.data(), n, m, f.a, f.da, f.chisq, f.prob);
  return f;
}

const std::vector<std::vector<double>> kLine = {{1, 0}, {1, 1}, {1, 2}};

TEST(Gfit, StraightLineMatchesTheClosedForm) {
  // (X^T X)^-1 of the design {1, t} at t = 0, 1, 2 is [[5/6, -1/2], [-1/2, 1/2]].
  const Fit unit = run({1, 3, 5}, {0, 0, 0}, kLine);
  EXPECT_NEAR(unit.a(1), 1.0, 1e-12);
  EXPECT_NEAR(unit.a(2), 2.0, 1e-12);
  EXPECT_NEAR(unit.chisq, 0.0, 1e-20);
  EXPECT_NEAR(unit.prob, 1.0, 1e-12);
  EXPECT_NEAR(unit.da(1), 0.0, 1e-9);  // scaled by sqrt(chisq / 1)
  EXPECT_NEAR(unit.da(2), 0.0, 1e-9);
  const Fit given = run({1, 3, 5}, {1, 1, 1}, kLine);
  EXPECT_NEAR(given.a(1), 1.0, 1e-12);
  EXPECT_NEAR(given.a(2), 2.0, 1e-12);
  EXPECT_NEAR(given.da(1), std::sqrt(5.0 / 6.0), 1e-12);
  EXPECT_NEAR(given.da(2), std::sqrt(0.5), 1e-12);
  // Doubling every sigma halves the weights: the errors double.
  const Fit wide = run({1, 3, 5}, {2, 2, 2}, kLine);
  EXPECT_NEAR(wide.da(2), 2.0 * std::sqrt(0.5), 1e-12);
}

TEST(Gfit, ScatterGivesChiSquareAndProbability) {
  // Residuals of the best line through (0,0), (1,2), (2,1) with unit sigma:
  // a = (0.5, 0.5), residuals -0.5, 1, -0.5, chi-square 1.5; Q(1/2, 0.75)
  // = erfc(sqrt(0.75)).
  const Fit f = run({0, 2, 1}, {1, 1, 1}, kLine);
  EXPECT_NEAR(f.a(1), 0.5, 1e-12);
  EXPECT_NEAR(f.a(2), 0.5, 1e-12);
  EXPECT_NEAR(f.chisq, 1.5, 1e-12);
  EXPECT_NEAR(f.prob, std::erfc(std::sqrt(0.75)), 1e-7);
  // Without sigmas the errors are scaled by sqrt(chisq / (n - m)).
  const Fit u = run({0, 2, 1}, {0, 0, 0}, kLine);
  EXPECT_NEAR(u.da(2), std::sqrt(0.5) * std::sqrt(1.5), 1e-12);
}

TEST(Gfit, IdenticalColumnsShareTheCoefficient) {
  const Fit f = run({2, 4, 6}, {1, 1, 1}, {{1, 1}, {2, 2}, {3, 3}});
  EXPECT_NEAR(f.a(1), 1.0, 1e-12);
  EXPECT_NEAR(f.a(2), 1.0, 1e-12);
  EXPECT_NEAR(f.chisq, 0.0, 1e-20);
}

TEST(Gfit, ColumnsOfVeryDifferentSizeKeepEveryTerm) {
  // The line 1 + 2e-5 x through x = 0, 50000, 100000: the column x is 10^5
  // times the column of ones, and the smaller singular value fell below the
  // edit, which left a line through the origin.
  const Fit f = run({1, 2, 3}, {1, 1, 1}, {{1, 0}, {1, 50000}, {1, 100000}});
  EXPECT_NEAR(f.a(1), 1.0, 1e-9);
  EXPECT_NEAR(f.a(2), 2e-5, 1e-15);
  EXPECT_NEAR(f.chisq, 0.0, 1e-12);
  // (X^T X)^-1 of that design: [[5/6, -1e-5], [-1e-5, 2e-10]].
  EXPECT_NEAR(f.da(1), std::sqrt(5.0 / 6.0), 1e-9);
  EXPECT_NEAR(f.da(2), std::sqrt(2e-10), 1e-15);
  // A column that is a multiple of another is still dropped.
  const Fit g = run({3, 6, 9}, {1, 1, 1}, {{1, 2}, {2, 4}, {3, 6}});
  EXPECT_NEAR(g.a(1) + 2.0 * g.a(2), 3.0, 1e-9);
  EXPECT_NEAR(g.chisq, 0.0, 1e-12);
}

TEST(Gfit, MultipleColumnsGiveTheShortestSolution) {
  // x and 3x: every a1 + 3 a2 = 2 fits; the shortest is 2 (1, 3) / 10
  // (numpy.linalg.lstsq), with the errors of the pseudo-inverse
  // (1, 3) / (10 sqrt(14)). Column scaling by powers of 2 made it (1, 1) / 2.
  const Fit f = run({2, 4, 6}, {1, 1, 1}, {{1, 3}, {2, 6}, {3, 9}});
  EXPECT_NEAR(f.a(1), 0.2, 1e-12);
  EXPECT_NEAR(f.a(2), 0.6, 1e-12);
  EXPECT_NEAR(f.da(1), 1.0 / (10.0 * std::sqrt(14.0)), 1e-12);
  EXPECT_NEAR(f.da(2), 3.0 / (10.0 * std::sqrt(14.0)), 1e-12);
  // The same x in every row beside the constant 1: a1 + 3 a2 = 5, shortest
  // (0.5, 1.5).
  const Fit c = run({4.9, 5.0, 5.1, 5.0}, {0, 0, 0, 0}, {{1, 3}, {1, 3}, {1, 3}, {1, 3}});
  EXPECT_NEAR(c.a(1), 0.5, 1e-12);
  EXPECT_NEAR(c.a(2), 1.5, 1e-12);
}

TEST(Gfit, NoDegreesOfFreedomOrNoColumns) {
  const Fit f = run({1, 3}, {0, 0}, {{1, 0}, {1, 1}});
  EXPECT_EQ(f.prob, 1.0);
  EXPECT_NEAR(f.a(2), 2.0, 1e-12);
  EXPECT_NEAR(f.chisq, 0.0, 1e-20);
  // Fewer points than coefficients: the solution of least norm.
  const Fit under = run({2}, {0}, {{1, 1}});
  EXPECT_NEAR(under.a(1), 1.0, 1e-12);
  EXPECT_NEAR(under.a(2), 1.0, 1e-12);
  EXPECT_EQ(under.prob, 1.0);
  const Fit z = run({1, 3, 5}, {1, 1, 1}, {{0}, {0}, {0}});
  EXPECT_EQ(z.a(1), 0.0);
  EXPECT_EQ(z.da(1), 0.0);
}

}  // namespace
}  // namespace quarn
