// Shift clustering: the grid cases, checked against the smoothed density
// computed by hand.
#include "peaks/shifts_cluster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarn {
namespace {

struct SingleCase {
  double value, tol;
};

// One value: the shift is the middle grid point, the density 1, and the
// second pass finds nothing (the whole grid lies within 2 tol).
TEST(ShiftCluster, SingleValue) {
  for (const SingleCase c : {SingleCase{8.25, 0.4}, SingleCase{120.5, 0.4}, SingleCase{4.1, 0.02}}) {
    ShiftGrid grid;
    const ShiftClusters r = shifts_cluster({c.value}, {1.0}, c.tol, 2, grid);
    ASSERT_EQ(r.shift.size(), 1u) << c.tol;
    EXPECT_NEAR(r.shift[0], c.value, 1e-8);
    EXPECT_NEAR(r.density[0], 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(r.weight, 1.0);
  }
}

// Two values 4 tol apart: two shifts of about half the density each, each
// within one grid step (0.001 ppm) of its value; with ambiguity 1 the lower
// one (the maxima are equal).
TEST(ShiftCluster, TwoSeparateValues) {
  const double tol = 0.02, a = 1.0, b = 1.0 + 4 * tol;
  ShiftGrid grid;
  const ShiftClusters two = shifts_cluster({a, b}, {1.0, 1.0}, tol, 2, grid);
  ASSERT_EQ(two.shift.size(), 2u);
  // Density at a value: (1 + exp(-8)) / 2.
  const double expected = (1.0 + std::exp(-8.0)) / 2.0;
  EXPECT_NEAR(std::min(two.shift[0], two.shift[1]), a, 1.001e-3);
  EXPECT_NEAR(std::max(two.shift[0], two.shift[1]), b, 1.001e-3);
  EXPECT_NEAR(two.density[0], expected, 1e-3);
  EXPECT_NEAR(two.density[1], expected, 1e-3);
  EXPECT_DOUBLE_EQ(two.weight, 2.0);
  const ShiftClusters one = shifts_cluster({a, b}, {1.0, 1.0}, tol, 1, grid);
  ASSERT_EQ(one.shift.size(), 1u);
  EXPECT_NEAR(one.shift[0], a, 1.001e-3);
}

// Two values closer than tol merge into one shift near their centre.
TEST(ShiftCluster, CloseValuesMerge) {
  const double tol = 0.4;
  ShiftGrid grid;
  const ShiftClusters r = shifts_cluster({50.0, 50.2}, {1.0, 1.0}, tol, 2, grid);
  ASSERT_EQ(r.shift.size(), 1u);
  EXPECT_NEAR(r.shift[0], 50.1, 0.1);
  EXPECT_GT(r.density[0], 0.9);
}

// A heavier value pulls the density maximum towards it.
TEST(ShiftCluster, WeightsFollowValues) {
  ShiftGrid grid;
  const ShiftClusters r = shifts_cluster({7.00, 7.10}, {3.0, 1.0}, 0.02, 2, grid);
  ASSERT_EQ(r.shift.size(), 2u);
  EXPECT_NEAR(r.shift[0], 7.00, 1e-3);
  EXPECT_NEAR(r.density[0], 0.75, 1e-3);
  EXPECT_NEAR(r.shift[1], 7.10, 1e-3);
  EXPECT_NEAR(r.density[1], 0.25, 1e-3);
}

// No values, or weights that are all 0: no shift and no undefined density.
TEST(ShiftCluster, NothingToCluster) {
  ShiftGrid grid;
  const ShiftClusters none = shifts_cluster({}, {}, 0.02, 1, grid);
  EXPECT_TRUE(none.shift.empty());
  EXPECT_EQ(none.weight, 0.0);
  const ShiftClusters zero = shifts_cluster({1.0, 1.1}, {0.0, 0.0}, 0.02, 2, grid);
  EXPECT_TRUE(zero.shift.empty());
  EXPECT_TRUE(zero.density.empty());
  EXPECT_EQ(zero.weight, 0.0);
}


// The grid size: 101 points for one value with tol 0.4 (step 0.004), 21 with
// tol 0.02 (step 0.001). Values spread beyond the largest grid (a mistyped
// position of 1e30 ppm, or 1e5 ppm apart) get no shift and leave the grid
// arrays as small as they were, instead of asking for gigabytes.
TEST(ShiftCluster, GridSizeAndFarSpread) {
  EXPECT_NEAR(shifts_grid_points(8.0, 8.0, 0.4), 101.0, 1e-4);
  EXPECT_NEAR(shifts_grid_points(8.0, 8.0, 0.02), 21.0, 1e-4);
  ShiftGrid grid;
  for (const double far : {1.0e30, 1.0e5}) {
    EXPECT_GT(shifts_grid_points(4.2, far, 0.02), kMaxShiftGridPoints) << far;
    const ShiftClusters r = shifts_cluster({4.2, far}, {1.0, 1.0}, 0.02, 2, grid);
    EXPECT_TRUE(r.shift.empty()) << far;
    EXPECT_DOUBLE_EQ(r.weight, 2.0);
    EXPECT_TRUE(grid.x.empty());
  }
  // 1000 ppm apart is still clustered: two shifts.
  const ShiftClusters wide = shifts_cluster({-500.0, 500.0}, {1.0, 1.0}, 0.02, 2, grid);
  EXPECT_EQ(wide.shift.size(), 2u);
}

}  // namespace
}  // namespace quarn
