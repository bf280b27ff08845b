/*
 * Checks that a range tree over points in one to four dimensions returns exactly the ids whose
 * coordinates all lie in a closed box. Small tests look at the knots themselves; the others build
 * a Tree, query it with many boxes and compare the sorted ids with a plain scan of the same
 * points. The boxes favour the hard cases: bounds exactly on coordinates, inverted bounds,
 * infinities and NaN. Fixed seeds make every run use the same points and boxes.
 */
#include "assignment/asntools/rangetree_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/nef_peak_positions.h"

namespace quarn::rangetree_class {
namespace {

using Points = std::vector<std::vector<double>>;  // one row of k values per point

// A tree over the points (ids 1..n), built from copies.
struct Tree {
  rangetree root;
  int k = 0, n = 0;
  explicit Tree(const Points& pts, int dims) : k(dims), n(static_cast<int>(pts.size())) {
    // init_knot sorts the arrays it is given, so the tree gets copies; the caller's rows keep
    // their order and id j still means row j - 1 in the scan.
    Array2<double> p(k, n);
    Array<int> ids(1, n);
    for (int j = 1; j <= n; ++j) {
      for (int d = 1; d <= k; ++d)
        p(d, j) = pts[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(d - 1)];
      ids(j) = j;
    }
    init_knot(root, p, ids, k);
  }
  // Ids inside the box (low, high per dimension), sorted.
  std::vector<int> query(const std::vector<double>& low, const std::vector<double>& high) const {
    Array2<double> box(k, 2);
    for (int d = 1; d <= k; ++d) {
      box(d, 1) = low[static_cast<std::size_t>(d - 1)];
      box(d, 2) = high[static_cast<std::size_t>(d - 1)];
    }
    // Element 1 holds the next free position and the ids follow from position 2, hence n + 1
    // elements for the case that every point is hit. Two hits leave result(1) at 4, and the ids in
    // elements 2 and 3 are copied.
    Array<int> result(1, n + 1);
    result(1) = 2;
    get_range(root, box, 1, result);
    std::vector<int> v(result.data() + 1, result.data() + (result(1) - 1));
    std::sort(v.begin(), v.end());
    return v;
  }
};

// n points of k coordinates, each drawn in turn from draw().
template <class Draw>
Points random_points(std::size_t n, int k, Draw draw) {
  Points pts(n);
  for (auto& p : pts)
    for (int d = 0; d < k; ++d) p.push_back(draw());
  return pts;
}

// Reference answer: both bounds are inclusive, and a NaN on either side fails the comparison, so
// such a point or box gives no hit. Ids come out ascending, as query returns them.
std::vector<int> brute(const Points& pts, const std::vector<double>& low,
                       const std::vector<double>& high) {
  std::vector<int> v;
  for (std::size_t j = 0; j < pts.size(); ++j) {
    bool in = true;
    for (std::size_t d = 0; d < low.size(); ++d)
      in = in && pts[j][d] >= low[d] && pts[j][d] <= high[d];
    if (in) v.push_back(static_cast<int>(j) + 1);
  }
  return v;
}

TEST(RangeTree, SmallTwoDimensionalCases) {
  const Points pts = {{1, 5}, {2, 6}, {3, 7}};
  Tree t(pts, 2);
  // Point 2 lies exactly on the lower bound 6 and counts. Point 3 meets the upper bound 3 in the
  // first dimension but its 7 exceeds 6.5.
  EXPECT_EQ(t.query({1.5, 6}, {3, 6.5}), std::vector<int>({2}));
  EXPECT_EQ(t.query({1, 5}, {3, 7}), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(t.query({0, 0}, {0.5, 10}), std::vector<int>());
  EXPECT_EQ(t.query({3, 0}, {1, 10}), std::vector<int>());  // inverted
}

TEST(RangeTree, OnePointIsAChain) {
  const Points pts = {{2, 3, 4}};
  Tree t(pts, 3);
  EXPECT_EQ(t.root.count, 1);
  EXPECT_EQ(t.root.coords(1), 2);
  // With a single point there is nothing to split: each knot holds one coordinate and leaves(1)
  // leads to the next dimension, and the last one carries the id.
  ASSERT_TRUE(t.root.leaves.allocated());
  EXPECT_EQ(t.root.leaves(1).coords(1), 3);
  EXPECT_EQ(t.root.leaves(1).leaves(1).coords(1), 4);
  EXPECT_EQ(t.root.leaves(1).leaves(1).ids(1), 1);
  EXPECT_EQ(t.query({2, 3, 4}, {2, 3, 4}), std::vector<int>({1}));
  for (int miss = 0; miss < 3; ++miss) {
    std::vector<double> lo = {1, 2, 3}, hi = {3, 4, 5};
    // Moves both bounds to 9 in one dimension while the others still contain the point, so a query
    // that skipped the check of any one dimension would be noticed.
    lo[static_cast<std::size_t>(miss)] = hi[static_cast<std::size_t>(miss)] = 9;
    EXPECT_TRUE(t.query(lo, hi).empty()) << miss;
  }
}

TEST(RangeTree, EmptyPointSetBuildsAndFindsNothing) {
  Tree t(Points{}, 3);
  EXPECT_EQ(t.root.count, 0);
  EXPECT_TRUE(t.query({-1e9, -1e9, -1e9}, {1e9, 1e9, 1e9}).empty());
  rangetree never_built;
  Array2<double> box(2, 2);
  box(1, 1) = box(2, 1) = 0;
  box(1, 2) = box(2, 2) = 1;
  // One element is enough here, since a tree that was never built must add no id and leave the
  // free position at 2.
  Array<int> result(1, 1);
  result(1) = 2;
  get_range(never_built, box, 1, result);
  EXPECT_EQ(result(1), 2);
}

TEST(RangeTree, OneDimensionAndCallerArraysSorted) {
  Array2<double> p(1, 4);
  Array<int> ids(1, 4);
  const double x[] = {3.0, 1.0, 2.0, 1.0};
  for (int j = 1; j <= 4; ++j) {
    p(1, j) = x[j - 1];
    // Ids of 10 to 40 cannot be confused with positions, so the checks below show that each id
    // moves along with its coordinate during sorting.
    ids(j) = 10 * j;
  }
  rangetree t;
  init_knot(t, p, ids, 1);
  // In the last dimension the sorted coordinates and ids are all that is needed, so no further
  // knots are allocated.
  EXPECT_FALSE(t.subtrees.allocated());
  EXPECT_FALSE(t.leaves.allocated());
  for (int j = 1; j < 4; ++j) EXPECT_LE(p(1, j), p(1, j + 1));  // the caller's copy is sorted
  EXPECT_EQ(ids(4), 10);
  Array2<double> box(1, 2);
  box(1, 1) = 1.0;
  box(1, 2) = 2.0;
  Array<int> result(1, 5);
  result(1) = 2;
  get_range(t, box, 1, result);
  std::vector<int> v(result.data() + 1, result.data() + (result(1) - 1));
  std::sort(v.begin(), v.end());
  // The box from 1 to 2 includes both its ends: 2.0 has id 30, and the two equal values 1.0 have
  // ids 20 and 40.
  EXPECT_EQ(v, std::vector<int>({20, 30, 40}));
  del_rangetree(t);
  EXPECT_EQ(t.count, 0);
  EXPECT_FALSE(t.coords.allocated());
}

// Random boxes of every size, boxes whose bounds are coordinates of points,
// and inverted boxes, checked against a scan.
void check_against_scan(const Points& pts, int k, int boxes, std::mt19937& gen,
                        const std::vector<double>& tolerance) {
  Tree t(pts, k);
  std::vector<double> lo_all(static_cast<std::size_t>(k), 1e300),
      hi_all(static_cast<std::size_t>(k), -1e300);
  for (const auto& p : pts)
    for (std::size_t d = 0; d < static_cast<std::size_t>(k); ++d) {
      lo_all[d] = std::min(lo_all[d], p[d]);
      hi_all[d] = std::max(hi_all[d], p[d]);
    }
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Needs at least one point, as size() - 1 would wrap around for an empty set. The tolerances
  // must be positive because the width below divides by them.
  std::uniform_int_distribution<std::size_t> pick(0, pts.size() - 1);
  for (int b = 0; b < boxes; ++b) {
    std::vector<double> lo(static_cast<std::size_t>(k)), hi(static_cast<std::size_t>(k));
    // Kinds 0 to 2 keep the random box, 3 puts the bounds on coordinates and 4 inverts one
    // dimension.
    const int kind = b % 5;
    for (std::size_t d = 0; d < static_cast<std::size_t>(k); ++d) {
      // For a range of 4.5 and a tolerance of 0.25 the width runs from 0.25 to 4.5, with about
      // 1.06 for u = 0.5. Taking the larger of range and tolerance keeps the ratio at 1 or more
      // when all points share a coordinate.
      const double range = hi_all[d] - lo_all[d];
      // widths from the tolerance to the whole spectrum, log-uniform
      const double w =
          tolerance[d] * std::pow(std::max(range, tolerance[d]) / tolerance[d], u(gen));
      // The centre lies between 10 percent of the range below the smallest and above the largest
      // coordinate, so some boxes reach past the points.
      const double c = lo_all[d] - 0.1 * range + 1.2 * range * u(gen);
      lo[d] = c - w / 2;
      hi[d] = c + w / 2;
      if (kind == 3) {  // bounds on coordinates of points
        const double a = pts[pick(gen)][d], z = pts[pick(gen)][d];
        lo[d] = std::min(a, z);
        hi[d] = std::max(a, z);
      }
    }
    if (kind == 4) {  // inverted in one dimension
      const std::size_t d = static_cast<std::size_t>(b) % static_cast<std::size_t>(k);
      std::swap(lo[d], hi[d]);
      // Swapping equal bounds inverts nothing, so the lower one is raised to make the box truly
      // empty.
      if (lo[d] == hi[d]) lo[d] += 1.0;
    }
    const std::vector<int> got = t.query(lo, hi);
    // The ids are sorted, so a point reported twice, for example from two subtrees, shows up as
    // equal neighbours.
    ASSERT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end()) << "box " << b;
    ASSERT_EQ(got, brute(pts, lo, hi)) << "box " << b << " k " << k;
  }
}

TEST(RangeTree, MatchesScanWithDuplicateCoordinates) {
  std::mt19937 gen(1218);
  for (int k = 1; k <= 4; ++k) {
    for (int n : {2, 3, 7, 64, 300}) {
      // Coordinates on a coarse grid: many equal values per dimension.
      std::uniform_int_distribution<int> grid(0, 9);
      Points pts = random_points(static_cast<std::size_t>(n), k, [&] { return 0.5 * grid(gen); });
      // No coordinate separates this point from the first one, so both ids must be found together.
      pts.push_back(pts.front());  // an exact duplicate point
      check_against_scan(pts, k, 400, gen, std::vector<double>(static_cast<std::size_t>(k), 0.25));
    }
  }
}

TEST(RangeTree, RealNoesyPeakList) {
  const std::string path = std::string(QUARN_DATA_DIR) + "/real/2l9r/2l9r.nef";
  const Points peaks = testing_nef::nef_peak_positions(path, "nef_nmr_spectrum_cnoe_final");
  if (peaks.empty()) GTEST_SKIP() << "no " << path;
  ASSERT_EQ(peaks.size(), 3098u);
  ASSERT_EQ(peaks[0].size(), 3u);
  std::mt19937 gen(2026);
  // 13C, 1H, 1H with typical peak-matching tolerances
  check_against_scan(peaks, 3, 10000, gen, {0.3, 0.03, 0.03});
  // The H-C projection: the carbon and its attached proton (dimensions 1, 3)
  Points hc;
  // The third coordinate is put first, so the tolerances in the call below are swapped too: 0.03
  // for the proton, then 0.3 for the carbon.
  for (const auto& p : peaks) hc.push_back({p[2], p[0]});
  check_against_scan(hc, 2, 10000, gen, {0.03, 0.3});
}

// ---- Large point sets ---------------------------------------------------------------

// 10^5 two-dimensional and 2 x 10^4 three-dimensional points on a grid
// (many equal coordinates) and spread over negative and huge values.
TEST(LargeRangeTree, BigPointSetsMatchAScan) {
  std::mt19937 gen(8);
  const struct {
    int k, n;
    double scale;  // 0: grid of 0.5 steps
  } cases[] = {{2, 100000, 0}, {2, 100000, 1e300}, {3, 20000, 0}, {1, 200000, -1e6}};
  for (const auto& c : cases) {
    std::uniform_int_distribution<int> grid(-40, 40);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Points pts = random_points(static_cast<std::size_t>(c.n), c.k,
                               [&] { return c.scale == 0 ? 0.5 * grid(gen) : c.scale * u(gen); });
    Tree t(pts, c.k);
    for (int b = 0; b < 150; ++b) {
      std::vector<double> lo, hi;
      for (int d = 0; d < c.k; ++d) {
        double a = pts[gen() % pts.size()][static_cast<std::size_t>(d)];
        double z = pts[gen() % pts.size()][static_cast<std::size_t>(d)];
        if (b % 3 == 1) z = a;  // equal bounds on a coordinate
        // One representable step above the coordinate: used as the lower bound, it must just
        // exclude the points that lie on it.
        if (b % 3 == 2) a = std::nextafter(a, std::numeric_limits<double>::infinity());
        lo.push_back(std::min(a, z));
        hi.push_back(std::max(a, z));
      }
      ASSERT_EQ(t.query(lo, hi), brute(pts, lo, hi)) << c.k << " " << c.n << " box " << b;
    }
  }
}

// Infinite bounds take everything on that side; a NaN bound is no bound
// that any point can satisfy, and a point with a NaN coordinate lies in no
// box, without spoiling the answers for the other points.
TEST(LargeRangeTree, InfiniteAndNaNBounds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> grid(-20, 20);
  for (int k = 1; k <= 3; ++k) {
    Points pts = random_points(3000, k, [&] { return static_cast<double>(grid(gen)); });
    // One point at each infinity; since bounds are inclusive, the box from -inf to inf must still
    // contain both.
    pts[17][0] = -inf;
    pts[18][static_cast<std::size_t>(k - 1)] = inf;
    Tree t(pts, k);
    const std::vector<double> all_lo(static_cast<std::size_t>(k), -inf),
        all_hi(static_cast<std::size_t>(k), inf);
    EXPECT_EQ(t.query(all_lo, all_hi).size(), pts.size()) << k;
    for (int b = 0; b < 200; ++b) {
      std::vector<double> lo, hi;
      for (int d = 0; d < k; ++d) {
        const double a = grid(gen), z = grid(gen);
        lo.push_back(b % 4 == 0 ? -inf : std::min(a, z));
        hi.push_back(b % 4 == 1 ? inf : std::max(a, z));
      }
      ASSERT_EQ(t.query(lo, hi), brute(pts, lo, hi)) << k << " box " << b;
      std::vector<double> nlo = lo, nhi = hi;
      // b % k moves the NaN through the dimensions, so each of them gets a NaN bound while the
      // others stay valid.
      nlo[static_cast<std::size_t>(b) % static_cast<std::size_t>(k)] = nan;
      ASSERT_TRUE(t.query(nlo, hi).empty()) << k << " NaN low, box " << b;
      nhi[static_cast<std::size_t>(b) % static_cast<std::size_t>(k)] = nan;
      ASSERT_TRUE(t.query(lo, nhi).empty()) << k << " NaN high, box " << b;
    }
  }
}

TEST(LargeRangeTree, PointsWithNaNCoordinatesAreNeverFound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 gen(6);
  std::uniform_int_distribution<int> grid(-20, 20);
  for (int k = 1; k <= 3; ++k) {
    Points pts = random_points(2000, k, [&] { return static_cast<double>(grid(gen)); });
    // 55 of the 2000 points get a NaN, in changing dimensions. NaN has no place in an order by
    // plain <, so it could upset the sorting and hide ordinary points as well.
    for (std::size_t j = 0; j < pts.size(); j += 37)
      pts[j][j % static_cast<std::size_t>(k)] = nan;
    Tree t(pts, k);
    for (int b = 0; b < 300; ++b) {
      std::vector<double> lo, hi;
      for (int d = 0; d < k; ++d) {
        const double a = grid(gen), z = grid(gen);
        lo.push_back(std::min(a, z));
        hi.push_back(std::max(a, z));
      }
      ASSERT_EQ(t.query(lo, hi), brute(pts, lo, hi)) << k << " box " << b;
    }
  }
}

}  // namespace
}  // namespace quarn::rangetree_class
