// The full data reset: molecule arrays released, stores emptied, counts of
// the emptied stores zero, no target-function value of the current
// structure, molecule counts and sequence kept.
#include "app/reset.h"

#include <gtest/gtest.h>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"

namespace quarn {
namespace {

namespace q = quarndata;

TEST(Reset, ReleasesMoleculeAndZeroesDataCounts) {
  q::na = 4;
  q::nd = 2;
  q::nr = 1;
  q::rnam.allocate(1, 1);
  q::rnam(1) = "ALA";
  q::iar.allocate(1, 4);
  q::ida.allocate(1, 4, -1, 2);
  q::asel.allocate(1, 4);
  q::ndco = 3;
  q::naco = 2;
  q::npeaks = 5;
  q::npkl = 1;
  q::nsstr = 2;
  q::ppm_range.allocate(2, 4);
  q::tf = 12.5;  // the old molecule's structure had a target-function value
  for (int pass = 1; pass <= 2; ++pass) {  // a second reset changes nothing
    dstroy();
    EXPECT_FALSE(q::iar.allocated());
    EXPECT_FALSE(q::ida.allocated());
    EXPECT_FALSE(q::asel.allocated());
    EXPECT_FALSE(q::ppm_range.allocated());
    EXPECT_EQ(q::ndco, 0);
    EXPECT_EQ(q::naco, 0);
    EXPECT_EQ(q::npeaks, 0);
    EXPECT_EQ(q::npkl, 0);
    EXPECT_EQ(q::nsstr, 0);
    EXPECT_EQ(q::tf, 0.0);
    EXPECT_EQ(q::na, 4);
    EXPECT_EQ(q::nd, 2);
    EXPECT_EQ(q::nr, 1);
    EXPECT_EQ(std::string(q::rnam(1)), "ALA");
  }
  q::na = q::nd = q::nr = 0;
}

}  // namespace
}  // namespace quarn
