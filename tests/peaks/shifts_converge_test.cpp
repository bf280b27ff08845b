// Assignment of perturbed to unperturbed shift pairs: greedy choice, pair
// exchanges and three-way rotations, on distance matrices whose optimum
// is known.
#include "peaks/shifts_converge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace quarn {
namespace {

// The assignment as plain loops, step by step as the algorithm reads:
// greedy over the whole matrix, exchanges, rotations.
std::vector<int> plain_assignment(int n, const std::vector<double>& dist) {
  const auto D = [&](int i, int j) { return dist[static_cast<std::size_t>(i) * n + j]; };
  std::vector<int> perm(n, 0);
  std::vector<char> row(n, 1), col(n, 1);
  for (int pass = 0; pass < n; ++pass) {
    double best = 1e10;
    int bi = -1, bj = -1;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (row[i] && col[j] && D(i, j) < best) {
          best = D(i, j);
          bi = i;
          bj = j;
        }
    if (bi < 0) break;
    perm[bi] = bj;
    row[bi] = col[bj] = 0;
  }
  for (int pass = 0; pass < 5; ++pass) {
    bool changed = false;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (j != i && D(i, perm[i]) + D(j, perm[j]) > D(i, perm[j]) + D(j, perm[i])) {
          std::swap(perm[i], perm[j]);
          changed = true;
        }
    if (!changed) break;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        if (j == i || k == i || k == j) continue;
        const int pi = perm[i], pj = perm[j], pk = perm[k];
        const double cur = D(i, pi) + D(j, pj) + D(k, pk);
        if (cur > D(i, pj) + D(j, pk) + D(k, pi)) {
          perm[i] = pj;
          perm[j] = pk;
          perm[k] = pi;
        } else if (cur > D(i, pk) + D(j, pi) + D(k, pj)) {
          perm[i] = pk;
          perm[j] = pi;
          perm[k] = pj;
        }
      }
  return perm;
}

struct AssignCase {
  const char* what;
  int n;
  std::vector<double> dist;  // row-major
  std::vector<int> perm;     // expected assignment
};

TEST(ShiftConverge, AssignPairs) {
  const AssignCase cases[] = {
      {"diagonal smallest", 3, {0, 1, 1, 1, 0, 1, 1, 1, 0}, {0, 1, 2}},
      // Greedy takes (0,0) = 1 and leaves (1,1) = 10; the exchange gives
      // 2 + 2 instead of 11.
      {"exchange mends greedy", 2, {1, 2, 2, 10}, {1, 0}},
      {"single pair", 1, {0.5}, {0}},
      // Greedy gives the identity (cost 5), which no pair exchange lowers;
      // the rotation 0->1, 1->2, 2->0 costs 3.
      {"rotation mends exchanges", 3, {0, 1, 9, 9, 0, 1, 1, 9, 5}, {1, 2, 0}},
  };
  for (const AssignCase& c : cases) {
    std::vector<int> perm;
    shifts_assign_pairs(c.n, c.dist, perm);
    EXPECT_EQ(perm, c.perm) << c.what;
  }
}

// On a random matrix the result is a permutation.
TEST(ShiftConverge, ResultIsAPermutation) {
  const int n = 7;
  std::vector<double> dist(n * n);
  unsigned s = 12345;
  for (double& d : dist) {
    s = s * 1103515245u + 12345u;
    d = static_cast<double>((s >> 8) % 1000) / 100.0;
  }
  std::vector<int> perm;
  shifts_assign_pairs(n, dist, perm);
  std::vector<int> seen(n, 0);
  for (int j : perm) ++seen[j];
  for (int k = 0; k < n; ++k) EXPECT_EQ(seen[k], 1);
}

// Against the plain loops on matrices of perturbed shift pairs (as the
// action makes them, with noise small and large against the spread of the
// pairs), on matrices with many equal entries (ties) and with entries of
// 1e10 and more (never taken by the greedy step): the same assignment.
TEST(ShiftConverge, SameAsPlainLoops) {
  std::mt19937 gen(17);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int checked = 0;
  for (int n : {2, 3, 5, 8, 9, 17, 40, 83}) {
    for (double noise : {0.02, 0.2, 1.0}) {
      std::vector<double> x(n), y(n), dist(static_cast<std::size_t>(n) * n);
      for (int m = 0; m < n; ++m) {
        x[m] = u(gen);
        y[m] = u(gen);
      }
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const double ex = x[i] - (x[j] + noise * g(gen)), ey = y[i] - (y[j] + noise * g(gen));
          dist[static_cast<std::size_t>(i) * n + j] = ex * ex + ey * ey;
        }
      std::vector<int> perm;
      shifts_assign_pairs(n, dist, perm);
      EXPECT_EQ(perm, plain_assignment(n, dist)) << n << " pairs, noise " << noise;
      for (double& d : dist) d = std::floor(4.0 * d) / 4.0;  // ties
      shifts_assign_pairs(n, dist, perm);
      EXPECT_EQ(perm, plain_assignment(n, dist)) << n << " pairs, ties, noise " << noise;
      for (std::size_t e = 0; e < dist.size(); e += 3) dist[e] = 1e10 * (1.0 + u(gen));
      shifts_assign_pairs(n, dist, perm);
      EXPECT_EQ(perm, plain_assignment(n, dist)) << n << " pairs, large entries, noise " << noise;
      checked += 3;
    }
  }
  EXPECT_EQ(checked, 72);
}

}  // namespace
}  // namespace quarn
