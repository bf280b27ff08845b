// The hydrophobic-contact term: atom list, contact map and list on placed
// atoms, the burial switch, and the gradient against central differences
// on a helical peptide.
#include "restraints/hydpho_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "contact_test_support.h"
#include "calc/coordinates.h"
#include "core/quarndata.h"
#include "core/quarndata_contacts.h"
#include "core/quarndata_settings.h"
#include "core/reset.h"
#include "interpreter/tovrakdata.h"

namespace quarn::hydphob_module {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;

constexpr double deg = std::numbers::pi / 180.0;

class Hydpho : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_hooks();
    q::whydpho = 1.0;
    ASSERT_TRUE(testing_molecule::build_standard(
        {"ALA", "VAL", "LEU", "GLY", "PHE", "ALA", "ILE", "LEU", "SER", "VAL", "MET", "ALA"},
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  }
  static void TearDownTestSuite() {
    q::whydpho = 0.0;
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override { makehydrophoblistforall(); }

  static void helix(unsigned seed, double spread) { contact_test::helix_angles(seed, spread); }
  static void scatter() { contact_test::scatter_atoms(); }
  static void place(int a, double x) {
    q::coo(1, a) = x;
    q::coo(2, a) = 0.0;
    q::coo(3, a) = 0.0;
  }
  static void select(const std::vector<int>& atoms) {
    Array<bool> flags(1, q::na);
    flags.fill(false);
    for (int a : atoms) flags(a) = true;
    makehydrophoblistfromselection(flags);
  }
};

TEST_F(Hydpho, AtomListFollowsTheTable) {
  // Every residue of the nine types contributes its table atom; GLY and
  // SER none.
  ASSERT_EQ(q::nhydpho, 10);
  const char* atoms[] = {"CB", "CB", "CG", "CZ", "CB", "CD1", "CG", "CB", "CE", "CB"};
  const int residues[] = {1, 2, 3, 5, 6, 7, 8, 10, 11, 12};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(hydphoatoms(i), atom_named(residues[i - 1], atoms[i - 1])) << i;
  select({atom_named(1, "CB"), atom_named(1, "CA"), atom_named(4, "CA")});
  EXPECT_EQ(q::nhydpho, 1);
}

TEST_F(Hydpho, DistanceSwitchAndListBounds) {
  struct Case {
    int r1, r2;
    double d;
    int listed;
    double energy;
  };
  const double half = (std::cos((7.0 - 4.0) * std::numbers::pi / 5.5) + 1.0) * 0.5;
  const Case cases[] = {
      {1, 5, 3.0, 1, 0.0},          {1, 5, 4.0, 1, 0.0}, {1, 5, 7.0, 1, 1.0 - half},
      {1, 5, 9.5, 1, 1.0},          {1, 5, 11.5, 1, 1.0}, {1, 5, 12.0, 0, 1.0},
      {1, 3, 3.0, 0, 1.0},  // two residues apart: never listed
      {2, 5, 5.0, 1, (1.0 - (std::cos(std::numbers::pi / 5.5) + 1.0) * 0.5)},
  };
  for (const Case& c : cases) {
    const std::string n1 = c.r1 == 1 ? "CB" : c.r1 == 2 ? "CB" : "CG";
    const std::string n2 = c.r2 == 5 ? "CZ" : "CG";
    const int a = atom_named(c.r1, n1), b = atom_named(c.r2, n2);
    select({a, b});
    scatter();
    place(a, 0.0);
    place(b, c.d);
    const double e = hydpho_fcn();
    EXPECT_EQ(hydpholistlength, c.listed) << c.r1 << "-" << c.r2 << " at " << c.d;
    EXPECT_NEAR(e, c.energy, 1e-12) << c.r1 << "-" << c.r2 << " at " << c.d;
    if (c.listed) {
      EXPECT_DOUBLE_EQ(fcnhydphovar(2, 1), c.d);
    }
  }
}

TEST_F(Hydpho, ListKeptUntilAMoveAboveOneAngstromAndEmptiedByMake) {
  const int a = atom_named(1, "CB"), b = atom_named(5, "CZ"), c = atom_named(8, "CG");
  select({a, b, c});
  scatter();
  place(a, 0.0);
  place(b, 5.0);
  place(c, 30.0);
  hydpho_fcn();
  ASSERT_EQ(hydpholistlength, 1);
  // c drifts into range by steps of 1.0: the list is kept.
  for (double x = 29.0; x >= 6.0; x -= 1.0) {
    place(c, x);
    hydpho_fcn();
  }
  EXPECT_EQ(hydpholistlength, 1);
  place(b, 6.1);  // a listed distance changed by 1.1: rebuilt
  hydpho_fcn();
  EXPECT_EQ(hydpholistlength, 3);
  select({a});
  EXPECT_EQ(hydpholistlength, 0);
}

TEST_F(Hydpho, GradientAgainstDifferences) {
  q::whydpho = 0.6;
  for (const unsigned seed : {1u, 2u, 3u}) {
    helix(seed, 10.0);
    const double e = hydpho_fcn();
    ASSERT_GT(hydpholistlength, 2);
    int switching = 0;
    for (int i = 1; i <= q::nhydpho; ++i) switching += fcnhydphovar(3, i) != 0.0;
    ASSERT_GT(switching, 0) << "seed " << seed;
    ASSERT_GT(e, 0.0);
    Array<double> g(1, q::ndfree);
    g.fill(0.0);
    hydpho_grad(g);
    contact_test::expect_differences(g, [] { return q::whydpho * hydpho_fcn(); });
  }
  q::whydpho = 1.0;
}

}  // namespace
}  // namespace quarn::hydphob_module
