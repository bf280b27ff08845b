// The one test of a defined position: every component below 1.0e8 in
// magnitude, whichever component carries the undefined mark.
#include "data/quarndata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace quarn {
namespace {

namespace q = quarndata;

TEST(CoordinateDefined, EveryComponentBelowTheLimit) {
  const double mark = q::undefined_coordinate, nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, z;
    bool defined;
  };
  const Case cases[] = {{1.5, -2.0, 3.25, true},     {0.0, 0.0, 0.0, true},
                        {-9.99e7, 9.99e7, 0.0, true}, {mark, 0.0, 0.0, false},
                        {0.0, mark, 0.0, false},      {0.0, 0.0, mark, false},
                        {mark, mark, mark, false},    {1.0e8, 0.0, 0.0, false},
                        {0.0, -1.0e8, 0.0, false},    {2.0e10, 0.0, 0.0, false},
                        {nan, 0.0, 0.0, false},       {0.0, 0.0, -inf, false}};
  for (const Case& c : cases)
    EXPECT_EQ(q::coordinate_defined(c.x, c.y, c.z), c.defined) << c.x << " " << c.y << " " << c.z;
}

// atom_defined reads the column of the structure store: atom a of slot s
// is column na * s + a.
TEST(CoordinateDefined, ColumnsOfTheStructureStore) {
  Array2<double> saved = std::move(q::coo);
  q::coo = Array2<double>();
  q::coo.allocate(1, 3, 0, 4);
  for (long c = 0; c <= 4; ++c)
    for (long k = 1; k <= 3; ++k) q::coo(k, c) = static_cast<double>(c + k);
  q::coo(1, 2) = q::undefined_coordinate;  // "atoms set undefined" marks x alone
  q::coo(3, 4) = q::undefined_coordinate;
  EXPECT_TRUE(q::atom_defined(0));
  EXPECT_TRUE(q::atom_defined(1));
  EXPECT_FALSE(q::atom_defined(2));
  EXPECT_TRUE(q::atom_defined(3));
  EXPECT_FALSE(q::atom_defined(4));
  q::coo = std::move(saved);
}

}  // namespace
}  // namespace quarn
