// The atom-partner table on molecules of the standard library.
#include "peaks/shifts_stereo.h"

#include <gtest/gtest.h>

#include "../molecule/standard_molecule.h"
#include "data/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;
using testing_molecule::build_standard;

TEST(ShiftStereo, NoPartners) {
  ASSERT_TRUE(build_standard({"ALA", "ALA"}, {"1", "2"}));
  Array<int> partner;
  stereo(partner);
  for (int a = 1; a <= q::na; ++a) EXPECT_EQ(partner(a), 0) << a;
}

struct PairCase {
  int residue;
  const char* a;
  const char* b;  // expected partner of a ("" for none)
};

TEST(ShiftStereo, Pairs) {
  ASSERT_TRUE(build_standard({"GLY", "LEU", "PHE", "TYR"}, {"1", "2", "3", "4"}));
  Array<int> partner;
  stereo(partner);
  const PairCase cases[] = {
      {1, "HA2", "HA3"},  // methylene protons stay paired
      {1, "CA", ""},      // their carbon gets no partner
      {2, "HB2", "HB3"},
      {2, "CB", ""},
      {2, "QD1", "QD2"},  // diastereotopic methyl groups
      {2, "CD1", "CD2"},  // their carbons through the pseudo atoms
      {3, "HD1", "HD2"},  // ring protons sharing one pseudo atom
      {3, "CD1", "CD2"},  // and the ring carbons carrying them
      {3, "HE1", "HE2"},
      {3, "CE1", "CE2"},
      {3, "HZ", ""},
      {4, "HD1", "HD2"},
      {4, "CE1", "CE2"},
  };
  for (const PairCase& c : cases) {
    const int a = atom_named(c.residue, c.a);
    ASSERT_GT(a, 0) << c.a;
    const int b = *c.b ? atom_named(c.residue, c.b) : 0;
    EXPECT_EQ(partner(a), b) << c.a << " " << c.residue;
    if (b > 0) {
      EXPECT_EQ(partner(b), a) << c.b;
    }
  }
  for (int a = 1; a <= q::na; ++a) EXPECT_NE(partner(a), a);
}

}  // namespace
}  // namespace quarn
