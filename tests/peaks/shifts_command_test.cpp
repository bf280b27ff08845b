// The atom each peak dimension stands for when the shifts command compares
// shifts with peak positions, on lists of proton pairs and of triple
// resonance.
#include "peaks/shifts_command.h"

#include <gtest/gtest.h>

#include <vector>

#include "../molecule/standard_molecule.h"
#include "data/peak_store.h"
#include "data/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;
using testing_molecule::build_standard;

struct DimensionCase {
  const char* what;
  std::vector<const char*> assigned;  // atoms of residue 2 per dimension ("" unassigned)
  std::vector<const char*> expected;  // atom each dimension stands for ("" none)
};

TEST(ShiftsPeakAtom, ProtonPairsAndTripleResonance) {
  ASSERT_TRUE(build_standard({"ALA", "LEU", "ALA"}, {"1", "2", "3"}));
  const DimensionCase cases[] = {
      // Proton pairs: dimensions 3 and 4 are the heavy atoms of the protons
      // of dimensions 2 and 1, whatever they are assigned to.
      {"H1 H2 C2", {"HA", "HB2", "CA"}, {"HA", "HB2", "CB"}},
      {"H1 H2 C2 C1", {"HA", "QD1", "", ""}, {"HA", "QD1", "CD1", "CA"}},
      {"H1 H2 N2, dimension 2 unassigned", {"HA", "", "N"}, {"HA", "", ""}},
      // Heavy atoms in dimension 2 or 1: each dimension is its own atom.
      {"H N C", {"H", "N", "CA"}, {"H", "N", "CA"}},
      {"H N CA CB", {"H", "N", "CA", "CB"}, {"H", "N", "CA", "CB"}},
      {"C N H", {"CA", "N", "H"}, {"CA", "N", "H"}},
      {"H1 C1 H2", {"HA", "CA", "HB2"}, {"HA", "CA", "HB2"}},
      {"HC N H", {"HB3", "N", "H"}, {"HB3", "N", "H"}},
  };
  q::npkl = 1;
  alopkl();
  alopik(1, 0);
  inipik(1);
  q::ipkl(1) = 1;
  q::npeaks = 1;
  for (const DimensionCase& c : cases) {
    const int n = static_cast<int>(c.assigned.size());
    q::ndim(1) = n;
    for (int d = 1; d <= 8; ++d) q::ipa(d, 1) = 0;
    for (int d = 1; d <= n; ++d)
      if (*c.assigned[d - 1]) q::ipa(d, 1) = atom_named(2, c.assigned[d - 1]);
    for (int d = 1; d <= n; ++d) {
      const int want = *c.expected[d - 1] ? atom_named(2, c.expected[d - 1]) : 0;
      EXPECT_EQ(shifts_peak_atom(d, 1), want) << c.what << ", dimension " << d;
    }
    EXPECT_EQ(shifts_peak_atom(5, 1), 0) << c.what;
  }
  q::npeaks = 0;
  q::npkl = 0;
}

}  // namespace
}  // namespace quarn
