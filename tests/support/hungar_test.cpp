// Optimal assignment solver: small cases with known results and random
// matrices checked against all permutations.
#include "support/hungar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace quarn {
namespace {

struct Result {
  std::vector<int> match;
  double total = 0.0;
  std::vector<double> reduced;
};

// Rows given as lists; the matrix is stored column-major with ld = n + extra.
Result solve(int mode, const std::vector<std::vector<double>>& rows, int m, int extra = 0) {
  const int n = static_cast<int>(rows.size());
  const int ld = n + extra;
  std::vector<double> cost(static_cast<std::size_t>(std::max(ld, 1)) * std::max(m, 1), -99.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) cost[i + ld * j] = rows[i][j];
  Result r;
  r.match.assign(std::max(n, m) + 1, -7);  // one guard entry past the end
  hungar(mode, cost.data(), ld, n, m, r.match.data(), r.total);
  EXPECT_EQ(r.match.back(), -7);
  r.match.pop_back();
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) r.reduced.push_back(cost[i + ld * j]);
  for (int j = 0; j < m && extra > 0; ++j)
    for (int i = n; i < ld; ++i) EXPECT_EQ(cost[i + ld * j], -99.0);
  return r;
}

TEST(Hungar, KnownCases) {
  struct Case {
    std::vector<std::vector<double>> rows;
    int m;
    std::vector<int> rowside, colside;
    double total;
  };
  const std::vector<Case> cases = {
      {{{4.5}}, 1, {1}, {1}, 4.5},
      {{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, 3, {1, 2, 3}, {1, 2, 3}, 6},
      {{{3, 3, 3}, {3, 3, 3}}, 3, {1, 2, 0}, {1, 2, 0}, 6},
      {{{3, 3}, {3, 3}, {3, 3}}, 2, {1, 2, 0}, {1, 2, 0}, 6},
      {{{0, 0}, {0, 5}}, 2, {2, 1}, {2, 1}, 0},
      {{{1, 5}, {2, 9}, {3, 9}}, 2, {2, 1, 0}, {2, 1, 0}, 7},
      {{{}, {}}, 0, {0, 0}, {0, 0}, 0},
      {{}, 3, {0, 0, 0}, {0, 0, 0}, 0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.rows.size() << " x " << cs.m);
    const Result r1 = solve(1, cs.rows, cs.m, 2);
    EXPECT_EQ(r1.match, cs.rowside);
    EXPECT_DOUBLE_EQ(r1.total, cs.total);
    const Result r2 = solve(2, cs.rows, cs.m);
    EXPECT_EQ(r2.match, cs.colside);
    EXPECT_DOUBLE_EQ(r2.total, cs.total);
  }
}

// Smallest sum over all one-to-one pairings of min(n, m) rows and columns.
double brute_force(const std::vector<std::vector<double>>& rows, int n, int m) {
  double best = INFINITY;
  if (n <= m) {
    std::vector<int> p(m);
    std::iota(p.begin(), p.end(), 0);
    do {
      double s = 0;
      for (int i = 0; i < n; ++i) s += rows[i][p[i]];
      best = std::min(best, s);
    } while (std::next_permutation(p.begin(), p.end()));
  } else {
    std::vector<int> p(n);
    std::iota(p.begin(), p.end(), 0);
    do {
      double s = 0;
      for (int j = 0; j < m; ++j) s += rows[p[j]][j];
      best = std::min(best, s);
    } while (std::next_permutation(p.begin(), p.end()));
  }
  return best;
}

TEST(Hungar, OptimalAgainstAllPermutations) {
  std::mt19937 gen(20261218);
  std::uniform_real_distribution<double> real(0.0, 10.0);
  std::uniform_int_distribution<int> small(0, 3);  // many ties
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 1 + trial % 7;
    const int m = 1 + (trial / 7) % 7;
    const bool ties = trial % 2 == 1;
    std::vector<std::vector<double>> rows(n, std::vector<double>(m));
    for (auto& row : rows)
      for (double& v : row) v = ties ? small(gen) : real(gen);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << n << " x " << m);
    const double best = brute_force(rows, n, m);
    for (int mode : {1, 2}) {
      const Result r = solve(mode, rows, m, trial % 3);
      EXPECT_NEAR(r.total, best, 1e-9);
      // A valid pairing of min(n, m) items whose given costs sum to total.
      std::vector<int> rowcol(n, 0);
      if (mode == 2) {
        for (int j = 1; j <= m; ++j)
          if (r.match[j - 1] != 0) rowcol[r.match[j - 1] - 1] = j;
        for (int j = m; j < std::max(n, m); ++j) EXPECT_EQ(r.match[j], 0);
      } else {
        for (int i = 0; i < n; ++i) rowcol[i] = r.match[i];
        for (int i = n; i < std::max(n, m); ++i) EXPECT_EQ(r.match[i], 0);
      }
      std::vector<int> used(m + 1, 0);
      int pairs = 0;
      double sum = 0;
      for (int i = 0; i < n; ++i) {
        if (rowcol[i] == 0) continue;
        ASSERT_GE(rowcol[i], 1);
        ASSERT_LE(rowcol[i], m);
        EXPECT_EQ(used[rowcol[i]]++, 0);
        ++pairs;
        sum += rows[i][rowcol[i] - 1];
        EXPECT_EQ(r.reduced[i + n * (rowcol[i] - 1)], 0.0);
      }
      EXPECT_EQ(pairs, std::min(n, m));
      EXPECT_NEAR(sum, r.total, 1e-9);
      for (double v : r.reduced) EXPECT_GE(v, 0.0);
    }
  }
}

TEST(Hungar, OffsetArrayForm) {
  Array2<double> cost(4, 2);
  const double v[3][2] = {{1, 5}, {2, 9}, {3, 9}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j) cost(i, j) = v[i - 1][j - 1];
  Array<int> match(3);
  double total = 0;
  hungar(1, cost, 3, 2, match, total);
  EXPECT_EQ(match(1), 2);
  EXPECT_EQ(match(2), 1);
  EXPECT_EQ(match(3), 0);
  EXPECT_DOUBLE_EQ(total, 7.0);
}

}  // namespace
}  // namespace quarn
