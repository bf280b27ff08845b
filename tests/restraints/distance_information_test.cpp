// Index arithmetic of the largest-distance cache and the limit rule of the
// splitting of ambiguous restraints, against values worked out by hand.
#include "restraints/distance_information.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "data/quarndata.h"
#include "restraints/distance_split.h"

namespace quarn {
namespace {

namespace q = quarndata;

TEST(DistanceInformation, CachePositionsOfLargeMolecules) {
  // i + j(j-1)/2 for i <= j, counted from 1; beyond 46341 atoms the value
  // no longer fits 32 bits (the product j(j-1) already beyond 46341).
  EXPECT_EQ(pair_index(1, 1), 1);
  EXPECT_EQ(pair_index(2, 1), 2);
  EXPECT_EQ(pair_index(2, 2), 3);
  EXPECT_EQ(pair_index(3, 1), 4);
  const std::int64_t n = 70000;
  EXPECT_EQ(pair_index(static_cast<int>(n), static_cast<int>(n)), n * (n + 1) / 2);
  EXPECT_GT(pair_index(static_cast<int>(n), static_cast<int>(n)), std::int64_t{INT32_MAX});
}

TEST(DistanceSplit, LoosenedLimitWithinUplValues) {
  const Array<double> saved = q::uplval;
  const int nsaved = q::nuv;
  q::nuv = 2;
  q::uplval = Array<double>(1, 2);
  q::uplval(1) = 2.4;
  q::uplval(2) = 6.0;
  struct Case {
    double u0, share, exponent, extension, expected;
  };
  const Case cases[] = {
      {3.0, 0.7, 6.0, 1.0, 3.0 * std::pow(0.7, -1.0 / 6.0)},
      {3.0, 0.7, 3.0, 0.5, 3.0 * (1.0 + 0.5 * (std::pow(0.7, -1.0 / 3.0) - 1.0))},
      {3.0, 0.01, 6.0, 1.0, 6.0},  // clamped above
      {2.0, 0.9, 6.0, 0.0, 2.4},   // extension 0: the old limit, clamped below
  };
  for (const Case& c : cases)
    EXPECT_NEAR(split_limit(c.u0, c.share, -1.0 / c.exponent, c.extension), c.expected, 1e-12)
        << c.u0 << " " << c.share << " " << c.exponent << " " << c.extension;
  q::uplval = saved;
  q::nuv = nsaved;
}

}  // namespace
}  // namespace quarn
