// The solvent-exposure term: representatives, the neighbour count and
// penalty on placed atoms, and the gradient against central differences on
// a helical peptide.
#include "restraints/exposure_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "contact_test_support.h"
#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_settings.h"
#include "app/reset.h"
#include "interpreter/tovrakdata.h"

namespace quarn::sasa_module {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;

class Exposure : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_hooks();
    q::wsasa = 1.0;
    ASSERT_TRUE(testing_molecule::build_standard(
        {"ALA", "GLY", "LEU", "SER", "VAL", "ARG", "PHE", "ALA", "ILE", "GLY", "MET", "ALA"},
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  }
  static void TearDownTestSuite() {
    q::wsasa = 0.0;
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  static void helix(unsigned seed, double spread) { contact_test::helix_angles(seed, spread); }
  static void scatter() { contact_test::scatter_atoms(); }
  static void place(int a, double x, double y, double z) { contact_test::place_atom(a, x, y, z); }
};

TEST_F(Exposure, RepresentativesOfInnerResiduesWithCoordinates) {
  helix(1, 0.0);
  makecbetalist();
  // Residues 2..11; glycines by QA.
  ASSERT_EQ(q::ncbeta, 10);
  for (int j = 1; j <= 10; ++j) {
    const int r = j + 1;
    EXPECT_EQ(cbetares(j), r);
    EXPECT_EQ(cbeta(j), atom_named(r, r == 2 || r == 10 ? "QA" : "CB")) << r;
  }
  EXPECT_DOUBLE_EQ(cbetahydro(2), 0.97);
  EXPECT_DOUBLE_EQ(cbetahydro(5), -0.41);
  // A CB without coordinates is passed over.
  place(atom_named(3, "CB"), q::undefined_coordinate, 0.0, 0.0);
  makecbetalist();
  EXPECT_EQ(q::ncbeta, 9);
  gener();
  makecbetalist();
}

TEST_F(Exposure, CountsAndPenalties) {
  scatter();
  makecbetalist();
  ASSERT_EQ(q::ncbeta, 10);
  // Alone: hydrophobic residues (LEU 3, VAL 5, PHE 7, ALA 8, ILE 9, MET 11)
  // add 36 each; GLY, SER and ARG nothing.
  EXPECT_DOUBLE_EQ(sasa_fcn(), 6 * 36.0);
  // Residue 3 with six neighbours at 4.0: count exactly 6, no penalty.
  const int centre = atom_named(3, "CB");
  place(centre, 0.0, 0.0, 0.0);
  const int others[] = {2, 4, 5, 6, 7, 8};
  const double dirs[6][3] = {{4, 0, 0}, {-4, 0, 0}, {0, 4, 0}, {0, -4, 0}, {0, 0, 4}, {0, 0, -4}};
  for (int k = 0; k < 6; ++k) {
    const int r = others[k];
    place(atom_named(r, r == 2 ? "QA" : "CB"), dirs[k][0], dirs[k][1], dirs[k][2]);
  }
  sasa_fcn();
  EXPECT_DOUBLE_EQ(sasa(2), 6.0);
  EXPECT_EQ(buried(2), 0.0);
  // One neighbour in the switch and one between 11.4 and 12.4 (listed,
  // counting 0).
  scatter();
  place(atom_named(9, "CB"), 0.0, 0.0, 0.0);
  place(atom_named(11, "CB"), 7.7, 0.0, 0.0);
  place(atom_named(5, "CB"), 0.0, 12.0, 0.0);
  sasa_fcn();
  const double w = (std::cos((7.7 - 4.0) * std::numbers::pi / (maxcontactdistance - 4.0)) + 1.0) * 0.5;
  EXPECT_EQ(npairlist, 2);
  EXPECT_NEAR(sasa(8), w, 1e-14);
  EXPECT_NEAR(buried(8), (w - 6.0) * (w - 6.0), 1e-12);
  EXPECT_EQ(sasa(4), 0.0);
}

TEST_F(Exposure, GradientAgainstDifferences) {
  q::wsasa = 0.4;
  for (const unsigned seed : {1u, 2u, 3u}) {
    helix(seed, 10.0);
    makecbetalist();
    ASSERT_GT(sasa_fcn(), 0.0);
    Array<double> g(1, q::ndfree);
    g.fill(0.0);
    sasa_grad(g);
    contact_test::expect_differences(g, [] { return q::wsasa * sasa_fcn(); });
    sasa_fcn();
  }
  q::wsasa = 1.0;
}

}  // namespace
}  // namespace quarn::sasa_module
