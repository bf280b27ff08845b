// Ramachandran regions, angle-statistics rows, permutations, clustering
// agreement and k-means of the angle analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/allostery.h"
#include "analysis/angles_command.h"
#include "analysis/angstat.h"

namespace quarn {
namespace {

constexpr double kRad = 3.141592653589793 / 180.0;

TEST(Ramachandran, RegionsAndCells) {
  struct Case {
    double phi, psi;
    int code, row, col;
  } cases[] = {
      {-60, -45, 3, 23, 13},    // right-handed helix
      {65, -115, 0, 30, 25},    // disallowed
      {-60, 180, 2, 1, 13},     // psi 180 in the top row
      {180, 0, 1, 18, 36},      // phi 180 in the last column
      {-180, -180, 2, 1, 36},   // -180 is taken as 180
      {-125, 125, 3, 6, 6},     // beta sheet
      {-65 + 720, -45 - 360, 3, 23, 12},
  };
  for (const Case& c : cases) {
    int row = 0, col = 0;
    EXPECT_EQ(rama_region(c.phi * kRad, c.psi * kRad, row, col), c.code) << c.phi << " " << c.psi;
    EXPECT_EQ(row, c.row) << c.phi << " " << c.psi;
    EXPECT_EQ(col, c.col) << c.phi << " " << c.psi;
  }
}

TEST(AngleStatistics, Rows) {
  EXPECT_EQ(angbin(0.17453292519943295), 19);
  EXPECT_EQ(angbin(-180 * kRad), 1);
  EXPECT_EQ(angbin(180 * kRad), 1);
  EXPECT_EQ(angbin(179.999 * kRad), 36);
  EXPECT_EQ(angbin(-175 * kRad + 4 * 3.141592653589793), 1);
  EXPECT_EQ(angbin(5 * kRad), 19);
  EXPECT_EQ(angbin(-5 * kRad), 18);
}

TEST(Allostery, PermutationsInLexicographicOrder) {
  Array<int> p(1, 3);
  int state = 0;
  std::vector<std::vector<int>> seen;
  permut(p, 3, state);
  do {
    seen.push_back({p(1), p(2), p(3)});
    permut(p, 3, state);
  } while (state != 0);
  const std::vector<std::vector<int>> want = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3},
                                              {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(p(1), 3);  // the last permutation stays
}

Array<int> labels(std::initializer_list<int> v) {
  Array<int> a(1, static_cast<long>(v.size()));
  int i = 1;
  for (int x : v) a(i++) = x;
  return a;
}

TEST(Allostery, AgreementUnderRelabelling) {
  EXPECT_DOUBLE_EQ(clcorr(labels({1, 1, 2, 2}), labels({2, 2, 1, 1}), 4, 2), 1.0);
  EXPECT_DOUBLE_EQ(clcorr(labels({1, 2, 1, 2}), labels({1, 1, 2, 2}), 4, 2), 0.5);
  EXPECT_DOUBLE_EQ(clcorr(labels({1, 2, 3, 3}), labels({3, 1, 2, 2}), 4, 3), 1.0);
  EXPECT_DOUBLE_EQ(clcorr(labels({1, 2, 3, 1}), labels({1, 2, 3, 2}), 4, 3), 0.75);
  // Back to k = 2 after k = 3: the table is rebuilt.
  EXPECT_DOUBLE_EQ(clcorr(labels({1, 1, 1, 2}), labels({2, 2, 2, 2}), 4, 2), 0.75);
}

TEST(Allostery, KmeansFindsTwoGroups) {
  const int n = 6, m = 1, k = 2;
  Array2<double> x(n, m), c(k, m);
  const double v[n] = {1.0, 1.2, 0.8, 5.0, 5.2, 4.8};
  for (int i = 1; i <= n; ++i) x(i, 1) = v[i - 1];
  c(1, 1) = 1.0;  // both initial centres in the first group
  c(2, 1) = 1.2;
  Array<double> within(1, k);
  Array<int> label(1, n), size(1, k);
  kmeans(x, c, within, label, size, n, m, k, 1);
  EXPECT_EQ(label(1), label(2));
  EXPECT_EQ(label(1), label(3));
  EXPECT_EQ(label(4), label(5));
  EXPECT_EQ(label(4), label(6));
  EXPECT_NE(label(1), label(4));
  EXPECT_EQ(size(1) + size(2), n);
  // Within sums kept incrementally equal the recomputed ones.
  for (int l = 1; l <= k; ++l) {
    double w = 0.0;
    for (int i = 1; i <= n; ++i)
      if (label(i) == l) w += (x(i, 1) - c(l, 1)) * (x(i, 1) - c(l, 1));
    EXPECT_NEAR(within(l), w, 1e-12);
  }
}

TEST(Allostery, KmeansWithEqualCentresEnds) {
  // Identical initial centres leave cluster 2 empty in the first
  // assignment; it keeps its centre and the passes end.
  const int n = 4, m = 1, k = 2;
  Array2<double> x(n, m), c(k, m);
  for (int i = 1; i <= n; ++i) x(i, 1) = i <= 2 ? 0.0 : 1.0;
  c(1, 1) = 0.0;
  c(2, 1) = 0.0;
  Array<double> within(1, k);
  Array<int> label(1, n), size(1, k);
  kmeans(x, c, within, label, size, n, m, k, 1);
  EXPECT_EQ(size(1) + size(2), n);
  for (int l = 1; l <= k; ++l) EXPECT_TRUE(std::isfinite(c(l, 1)));
  EXPECT_NEAR(within(1) + within(2), 0.0, 1e-12);
}

TEST(Allostery, KmeansKeepsEqualAnglesTogether) {
  // Structures with the same angles are one group: the centre's rounding
  // must not move them one by one into the empty second cluster (which
  // also left a negative within sum).
  const double row[3] = {-1.7745413, -1.0384724, 2.5726251};
  for (int n : {3, 5, 7, 10, 20}) {
    const int m = 3, k = 2;
    Array2<double> x(n, m), c(k, m);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= m; ++j) x(i, j) = row[j - 1];
    for (int l = 1; l <= k; ++l)
      for (int j = 1; j <= m; ++j) c(l, j) = row[j - 1];
    Array<double> within(1, k);
    Array<int> label(1, n), size(1, k);
    kmeans(x, c, within, label, size, n, m, k, 1);
    EXPECT_EQ(size(1), n) << n;
    EXPECT_EQ(size(2), 0) << n;
    for (int l = 1; l <= k; ++l) EXPECT_GE(within(l), 0.0) << n;
  }
}

}  // namespace
}  // namespace quarn
