// Nearest point in the L1 norm (the column-order score): the tree search
// against a comparison with every point, bit for bit, on random sets with
// ties, identical and missing positions, far and non-finite values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "peaks/colassign.h"

namespace quarn {
namespace {

namespace sd = spectradata;

constexpr double kNone = 1.0e10;

// Every point compared, the distance summed over the coordinates in order.
double brute(const std::vector<double>& coords, int m, std::size_t count, const double* x,
             double none) {
  double best = none;
  for (std::size_t e = 0; e < count; ++e) {
    double d = 0.0;
    for (int j = 0; j < m; ++j)
      d += std::abs(x[j] - coords[e * static_cast<std::size_t>(m) + static_cast<std::size_t>(j)]);
    if (d < best) best = d;
  }
  return best;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

enum class values { spread, grid, identical, missing, far, nonfinite };

struct set_case {
  const char* name;
  std::size_t count;
  int m;
  values kind;
};

// A value of the kind: "grid" gives many ties, "missing" many 0.0 (an atom
// without shift), "far" values whose distances pass `none`.
double value(values kind, std::mt19937& rng, int j) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double scale = j % 2 == 0 ? 10.0 : 130.0;  // protons, heavy atoms
  switch (kind) {
    case values::spread:
      return scale * u(rng);
    case values::grid:
      return std::floor(4.0 * u(rng)) * 0.25;
    case values::identical:
      return 4.75;
    case values::missing:
      return u(rng) < 0.4 ? 0.0 : scale * u(rng);
    case values::far:
      return u(rng) < 0.5 ? 2.0e10 * u(rng) : scale * u(rng);
    case values::nonfinite: {
      const double r = u(rng);
      if (r < 0.05) return std::numeric_limits<double>::quiet_NaN();
      if (r < 0.08) return std::numeric_limits<double>::infinity();
      if (r < 0.10) return -std::numeric_limits<double>::infinity();
      return scale * u(rng);
    }
  }
  return 0.0;
}

TEST(L1Nearest, SameValueAsEveryPointCompared) {
  const set_case cases[] = {
      {"empty", 0, 2, values::spread},       {"one point", 1, 3, values::spread},
      {"one leaf", 8, 2, values::spread},    {"two leaves", 9, 2, values::grid},
      {"1-D", 500, 1, values::spread},       {"2-D", 2000, 2, values::spread},
      {"3-D", 2000, 3, values::spread},      {"4-D", 700, 4, values::spread},
      {"8-D", 300, 8, values::spread},       {"ties", 1500, 2, values::grid},
      {"ties 3-D", 1500, 3, values::grid},   {"identical", 100, 3, values::identical},
      {"missing", 1200, 3, values::missing}, {"far", 400, 2, values::far},
      {"non-finite", 800, 3, values::nonfinite},
  };
  std::mt19937 rng(20260101);
  for (const set_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> coords;
    for (std::size_t e = 0; e < c.count; ++e)
      for (int j = 0; j < c.m; ++j) coords.push_back(value(c.kind, rng, j));
    const sd::l1_nearest nearest(coords, c.m, c.count);
    std::vector<double> x(static_cast<std::size_t>(c.m));
    int below = 0;  // queries with a point found (the test must see some)
    for (int t = 0; t < 400; ++t) {
      // Queries of the same kind, points of the set themselves, and ones
      // shifted off them.
      for (int j = 0; j < c.m; ++j) {
        const std::size_t s = static_cast<std::size_t>(j);
        if (t % 3 == 0 || c.count == 0)
          x[s] = value(c.kind, rng, j);
        else
          x[s] = coords[(static_cast<std::size_t>(t) % c.count) * static_cast<std::size_t>(c.m) + s] +
                 (t % 3 == 2 ? 0.125 * (j + 1) : 0.0);
      }
      const double want = brute(coords, c.m, c.count, x.data(), kNone);
      const double got = nearest.distance(x.data(), kNone);
      if (want < kNone) ++below;
      ASSERT_TRUE(same_bits(want, got)) << "query " << t << ": " << want << " vs " << got;
    }
    if (c.count > 0) {
      EXPECT_GT(below, 0);
    }
  }
}

TEST(L1Nearest, EdgeCases) {
  // No coordinates: every point is at distance 0, no point gives none.
  EXPECT_EQ(sd::l1_nearest({}, 0, 5).distance(nullptr, kNone), 0.0);
  EXPECT_EQ(sd::l1_nearest({}, 0, 0).distance(nullptr, kNone), kNone);
  // One point; the distance of a point to itself; a smaller `none` bounds.
  const std::vector<double> one = {8.25, 120.5};
  const sd::l1_nearest n1(one, 2, 1);
  const double at[2] = {8.25, 120.5}, off[2] = {8.0, 121.0};
  EXPECT_EQ(n1.distance(at, kNone), 0.0);
  EXPECT_EQ(n1.distance(off, kNone), 0.75);
  EXPECT_EQ(n1.distance(off, 0.75), 0.75);
  EXPECT_EQ(n1.distance(off, 0.5), 0.5);
  // A query with a NaN or infinite coordinate finds nothing.
  const double nan[2] = {std::numeric_limits<double>::quiet_NaN(), 120.5};
  const double inf[2] = {8.25, std::numeric_limits<double>::infinity()};
  EXPECT_EQ(n1.distance(nan, kNone), kNone);
  EXPECT_EQ(n1.distance(inf, kNone), kNone);
  // Only points with a non-finite coordinate: none.
  const std::vector<double> bad = {std::numeric_limits<double>::quiet_NaN(), 1.0,
                                   std::numeric_limits<double>::infinity(), 2.0};
  EXPECT_EQ(sd::l1_nearest(bad, 2, 2).distance(at, kNone), kNone);
  // Many identical points at the query and one nearer by rounding only.
  std::vector<double> same(2 * 50, 0.1);
  same.push_back(0.1 + 1e-17);  // rounds to 0.1
  same.push_back(0.1);
  const double q[2] = {0.3, 0.3};
  EXPECT_TRUE(same_bits(sd::l1_nearest(same, 2, 51).distance(q, kNone),
                        brute(same, 2, 51, q, kNone)));
}

}  // namespace
}  // namespace quarn
