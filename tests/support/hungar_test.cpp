// Optimal assignment solver: small cases with known results, random
// matrices checked against all permutations, larger ones against the
// optimality condition (no alternating cycle of negative cost), and the
// stop at an interrupt.
#include "support/hungar.h"

#include <gtest/gtest.h>

#include "support/interrupt.h"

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

// Row -> column (0-based, -1 none) of a mode 1 result.
std::vector<int> row_columns(const Result& r, int n) {
  std::vector<int> rc(n, -1);
  for (int i = 0; i < n; ++i) rc[i] = r.match[i] - 1;
  return rc;
}

// Checks that rc pairs min(n, m) items one to one with the given total.
void expect_pairing(const std::vector<std::vector<double>>& rows, int m, const std::vector<int>& rc,
                    double total) {
  const int n = static_cast<int>(rows.size());
  std::vector<int> used(m, 0);
  int pairs = 0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (rc[i] < 0) continue;
    ASSERT_LT(rc[i], m);
    EXPECT_EQ(used[rc[i]]++, 0);
    ++pairs;
    sum += rows[i][rc[i]];
  }
  EXPECT_EQ(pairs, std::min(n, m));
  if (std::isinf(total))
    EXPECT_EQ(sum, total);
  else
    EXPECT_NEAR(sum, total, 1e-9 * (1.0 + std::fabs(total)));
}

// Infinite costs, outside the contract of finite costs: pairs of infinite
// cost are avoided when the others allow (the optimum of all
// permutations), and a row or column whose every cost is infinite gives
// an infinite total, not a total that is not a number, with the pairing
// still one to one.
TEST(Hungar, InfiniteCosts) {
  std::mt19937 gen(20261230);
  std::uniform_int_distribution<int> small(0, 6);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + trial % 5, m = 1 + (trial / 5) % 5;
    std::vector<std::vector<double>> rows(n, std::vector<double>(m));
    for (auto& row : rows)
      for (double& v : row) v = small(gen) == 0 ? INFINITY : small(gen);
    if (trial % 4 == 0) std::fill(rows[trial % n].begin(), rows[trial % n].end(), INFINITY);
    if (trial % 4 == 1)
      for (auto& row : rows) row[trial % m] = INFINITY;
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << n << " x " << m);
    const double best = brute_force(rows, n, m);
    const Result r = solve(1, rows, m);
    if (std::isinf(best)) {
      EXPECT_EQ(r.total, INFINITY);
    } else {
      EXPECT_NEAR(r.total, best, 1e-9);
    }
    expect_pairing(rows, m, row_columns(r, n), r.total);
  }
}

// Sizes, rectangular both ways; costs continuous, with ties, with
// forbidden pairs (a cost far above any assignment that avoids them) and
// with repeated rows.
TEST(Hungar, TableAgainstAllPermutations) {
  const std::vector<std::pair<int, int>> sizes = {{1, 1}, {2, 5}, {5, 2}, {3, 3}, {6, 6}, {4, 7},
                                                  {7, 4}, {8, 8}, {3, 9}, {9, 3}, {2, 2}};
  enum Kind { continuous, ties, forbidden, repeated };
  std::mt19937 gen(911);
  std::uniform_real_distribution<double> real(0.0, 10.0);
  for (const auto& [n, m] : sizes) {
    for (Kind kind : {continuous, ties, forbidden, repeated}) {
      for (int trial = 0; trial < 6; ++trial) {
        std::vector<std::vector<double>> rows(n, std::vector<double>(m));
        for (int i = 0; i < n; ++i) {
          for (int j = 0; j < m; ++j) {
            double& x = rows[i][j];
            x = kind == ties ? static_cast<double>(gen() % 3) : real(gen);
            if (kind == forbidden && (i + j + trial) % 3 == 0 && i != j) x = 1.0e6;
          }
          if (kind == repeated && i > 0 && gen() % 2 == 0) rows[i] = rows[i - 1];
        }
        SCOPED_TRACE(testing::Message() << n << " x " << m << " kind " << kind << " trial " << trial);
        const double best = brute_force(rows, n, m);
        const Result r = solve(1, rows, m, trial % 2);
        EXPECT_NEAR(r.total, best, 1e-9 * (1.0 + best));
        expect_pairing(rows, m, row_columns(r, n), r.total);
        if (kind == forbidden) {
          EXPECT_LT(r.total, 1.0e6);
        }
      }
    }
  }
}

// An assignment of rows to columns (n <= m, every row paired; whole-numbered
// costs) is optimal
// when no alternating cycle and no alternating path ending in a free
// column has negative cost: shortest paths over the columns, an edge
// j -> k for the row i paired with j costing c(i, k) - c(i, j), and a free
// column reachable at negative cost means a cheaper assignment.
bool optimal(const std::vector<std::vector<double>>& rows, int m, const std::vector<int>& rc) {
  const int n = static_cast<int>(rows.size());
  std::vector<int> owner(m, -1);
  for (int i = 0; i < n; ++i) owner[rc[i]] = i;
  const double eps = 0.5;  // whole-numbered costs: every sum is exact
  // dist(j, k): cheapest change of moving along edges from column j to k.
  std::vector<std::vector<double>> dist(m, std::vector<double>(m, INFINITY));
  for (int j = 0; j < m; ++j) {
    if (owner[j] < 0) continue;
    for (int k = 0; k < m; ++k)
      if (k != j) dist[j][k] = rows[owner[j]][k] - rows[owner[j]][j];
  }
  for (int l = 0; l < m; ++l)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k)
        if (dist[j][l] + dist[l][k] < dist[j][k]) dist[j][k] = dist[j][l] + dist[l][k];
  for (int j = 0; j < m; ++j) {
    if (dist[j][j] < -eps) return false;
    for (int k = 0; k < m; ++k)
      if (owner[j] >= 0 && owner[k] < 0 && dist[j][k] < -eps) return false;
  }
  return true;
}

TEST(Hungar, LargerMatricesHaveNoCheaperAlternative) {
  const std::vector<std::pair<int, int>> sizes = {{40, 40}, {30, 55}, {55, 30}, {64, 64}};
  std::mt19937 gen(77);
  for (const auto& [n, m] : sizes) {
    for (int trial = 0; trial < 4; ++trial) {
      // Whole-numbered positions on a line and their distances (long
      // augmenting paths, sums exact), or small integers (ties everywhere).
      std::vector<double> a(n), b(m);
      for (double& x : a) x = static_cast<double>(gen() % 1000);
      for (double& x : b) x = static_cast<double>(gen() % 1000);
      std::vector<std::vector<double>> rows(n, std::vector<double>(m));
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
          rows[i][j] = trial % 2 == 0 ? std::fabs(a[i] - b[j]) : static_cast<double>(gen() % 4);
      SCOPED_TRACE(testing::Message() << n << " x " << m << " trial " << trial);
      const Result r = solve(1, rows, m);
      std::vector<int> rc = row_columns(r, n);
      expect_pairing(rows, m, rc, r.total);
      if (n <= m) {
        EXPECT_TRUE(optimal(rows, m, rc));
        // The check itself: two rows exchanged at a higher cost are seen.
        std::vector<int> worse = rc;
        std::swap(worse[0], worse[1]);
        if (rows[0][worse[0]] + rows[1][worse[1]] > rows[0][rc[0]] + rows[1][rc[1]]) {
          EXPECT_FALSE(optimal(rows, m, worse));
        }
      } else {
        // The transposed problem: columns paired with rows.
        std::vector<std::vector<double>> cols(m, std::vector<double>(n));
        std::vector<int> cr(m, -1);
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < m; ++j) cols[j][i] = rows[i][j];
        for (int i = 0; i < n; ++i)
          if (rc[i] >= 0) cr[rc[i]] = i;
        EXPECT_TRUE(optimal(cols, n, cr));
      }
      for (double v : r.reduced) EXPECT_GE(v, 0.0);
    }
  }
}

// An interrupt stops the solve before an item is placed: the pairs are
// fewer than min(n, m), each a valid one; the caller drops them.
TEST(Hungar, InterruptStopsBeforeThePaths) {
  std::vector<std::vector<double>> rows(6, std::vector<double>(6));
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) rows[i][j] = (i == 0 || j == 0) ? 1.0 : 2.0 + ((i * 7 + j * 3) % 5);
  interrupt::request();
  const Result r = solve(1, rows, 6);
  EXPECT_TRUE(interrupt::pending());
  interrupt::clear();
  int pairs = 0;
  for (int i = 0; i < 6; ++i) pairs += r.match[i] > 0 ? 1 : 0;
  EXPECT_LT(pairs, 6);
  const Result whole = solve(1, rows, 6);
  expect_pairing(rows, 6, row_columns(whole, 6), whole.total);
  EXPECT_EQ(std::count_if(whole.match.begin(), whole.match.end(), [](int x) { return x > 0; }), 6);
}

// The sparse form: agents with some of the tasks (the others forbidden)
// and a task of their own at a fixed cost (no partner), against the
// cheapest of all complete choices; and a complete graph against the
// dense form.
double cheapest_choice(const std::vector<std::vector<std::pair<int, double>>>& edges, std::size_t a,
                       std::vector<char>& used) {
  if (a == edges.size()) return 0.0;
  double best = INFINITY;
  for (const auto& [t, c] : edges[a]) {
    if (used[t]) continue;
    used[t] = 1;
    best = std::min(best, c + cheapest_choice(edges, a + 1, used));
    used[t] = 0;
  }
  return best;
}

TEST(SparseAssignment, TableAgainstAllChoices) {
  const std::vector<std::pair<int, int>> sizes = {{1, 1}, {2, 1}, {1, 3}, {3, 3}, {4, 2}, {2, 5}, {5, 5}, {6, 4}};
  std::mt19937 gen(31);
  std::uniform_real_distribution<double> real(0.0, 1.0);
  for (const auto& [na, nb] : sizes) {
    for (int trial = 0; trial < 12; ++trial) {
      const bool ties = trial % 3 == 0;
      const double none = ties ? 1.0 : 0.9;
      std::vector<std::vector<std::pair<int, double>>> edges(na);
      std::vector<std::size_t> start(1, 0);
      std::vector<int> task;
      std::vector<double> cost;
      for (int a = 0; a < na; ++a) {
        for (int t = 0; t < nb; ++t)
          if (gen() % 3 != 0) edges[a].emplace_back(t, ties ? 0.5 * (gen() % 3) : real(gen));
        edges[a].emplace_back(nb + a, none);  // no partner
        for (const auto& [t, c] : edges[a]) {
          task.push_back(t);
          cost.push_back(c);
        }
        start.push_back(task.size());
      }
      SCOPED_TRACE(testing::Message() << na << " x " << nb << " trial " << trial);
      std::vector<int> placed;
      sparse_assignment(na, nb + na, start, task, cost, placed);
      std::vector<char> used(nb + na, 0);
      double sum = 0.0;
      for (int a = 0; a < na; ++a) {
        ASSERT_GE(placed[a], 0);
        EXPECT_EQ(used[placed[a]]++, 0);
        bool edge = false;
        for (const auto& [t, c] : edges[a]) {
          if (t != placed[a]) continue;
          edge = true;
          sum += c;
        }
        EXPECT_TRUE(edge);
      }
      std::vector<char> free(nb + na, 0);
      EXPECT_NEAR(sum, cheapest_choice(edges, 0, free), 1e-12);
    }
  }
  // Complete graphs give the totals of the dense form.
  for (int trial = 0; trial < 20; ++trial) {
    const int na = 1 + trial % 6, nb = na + trial % 3;
    std::vector<std::vector<double>> rows(na, std::vector<double>(nb));
    std::vector<std::size_t> start(1, 0);
    std::vector<int> task;
    std::vector<double> cost;
    for (int a = 0; a < na; ++a) {
      for (int t = 0; t < nb; ++t) {
        rows[a][t] = real(gen);
        task.push_back(t);
        cost.push_back(rows[a][t]);
      }
      start.push_back(task.size());
    }
    std::vector<int> placed;
    sparse_assignment(na, nb, start, task, cost, placed);
    double sum = 0.0;
    for (int a = 0; a < na; ++a) sum += rows[a][placed[a]];
    EXPECT_NEAR(sum, solve(1, rows, nb).total, 1e-12);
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
