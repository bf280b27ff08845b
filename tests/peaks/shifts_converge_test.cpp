// Assignment of perturbed to unperturbed shift pairs: greedy choice, pair
// exchanges and three-way rotations, on distance matrices whose optimum
// is known.
#include "peaks/shifts_converge.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarn {
namespace {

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

}  // namespace
}  // namespace quarn
