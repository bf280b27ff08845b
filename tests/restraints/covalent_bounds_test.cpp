// Covalent distance bounds on a molecule built from the standard library,
// checked against distances sampled by turning the torsion angles.
#include "restraints/covalent_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "../molecule/standard_molecule.h"
#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "calc/vdw_atoms.h"
#include "calc/vdw_lists.h"
#include "app/reset.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;

class CovalentBoundsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "SER", "LEU", "GLY", "ALA"}, {"1", "2", "3", "4", "5"}));
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    q::navdw = q::nsvw = q::nsvw0 = q::lrvdw = 0;
    q::isvwa.deallocate();
    q::svw.deallocate();
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = 0.3 * k;
    gener();
  }
  void TearDown() override { tovrakdata::erflag = false; }
};

// Smallest and largest distance of a and b while the angles k1 (and k2,
// when not 0) run through full turns.
void sample(int a, int b, int k1, int k2, double& lo, double& hi) {
  lo = 1e30;
  hi = 0.0;
  const double s1 = q::dval(k1), s2 = k2 > 0 ? q::dval(k2) : 0.0;
  const int steps = 720, steps2 = k2 > 0 ? 180 : 1;
  for (int m = 0; m < steps2; ++m) {
    if (k2 > 0) q::dval(k2) = 2.0 * std::numbers::pi * m / steps2;
    for (int n = 0; n < (k2 > 0 ? 180 : steps); ++n) {
      q::dval(k1) = 2.0 * std::numbers::pi * n / (k2 > 0 ? 180 : steps);
      gener();
      const double d = cdist(a, b, 0);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  }
  q::dval(k1) = s1;
  if (k2 > 0) q::dval(k2) = s2;
  gener();
}

TEST_F(CovalentBoundsTest, SameAtomAndRigidPairs) {
  const int ca = atom_named(2, "CA"), n = atom_named(2, "N"), cb = atom_named(2, "CB");
  double lo = -1.0, hi = -1.0;
  EXPECT_FALSE(vardis(ca, ca));
  EXPECT_EQ(nddist(ca, ca), 0);
  drange(ca, ca, lo, hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 0.0);
  prange(ca, ca, lo, hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 0.0);
  // CA lies on the axis of CB's body.
  EXPECT_FALSE(vardis(ca, cb));
  drange(cb, ca, lo, hi);
  EXPECT_DOUBLE_EQ(lo, cdist(ca, cb, 0));
  EXPECT_DOUBLE_EQ(hi, cdist(ca, cb, 0));
  EXPECT_FALSE(vardis(n, ca));
}

TEST_F(CovalentBoundsTest, OneTorsionBoundsAreTheExtremes) {
  // HG of SER 2 turns with chi2; OG-CB axis. Pair with CA: one angle.
  const int hg = atom_named(2, "HG"), ca = atom_named(2, "CA"), og = atom_named(2, "OG");
  const int n = atom_named(2, "N");
  ASSERT_EQ(nddist(hg, ca), 1);
  EXPECT_EQ(nddist(n, og), 1);
  for (auto [a, b] : {std::pair{hg, ca}, std::pair{n, og}}) {
    double lo, hi, slo, shi;
    drange(a, b, lo, hi);
    const int k = std::max(q::iaunit(a), q::iaunit(b));
    sample(a, b, k, 0, slo, shi);
    EXPECT_NEAR(lo, slo, 1e-3);
    EXPECT_NEAR(hi, shi, 1e-3);
    EXPECT_LE(lo, slo + 1e-12);
    EXPECT_GE(hi, shi - 1e-12);
  }
}

TEST_F(CovalentBoundsTest, TwoTorsionBoundsEncloseEveryDistance) {
  // N of SER 2 and HG: chi1 and chi2 lie between them.
  const int hg = atom_named(2, "HG"), n = atom_named(2, "N");
  ASSERT_EQ(nddist(n, hg), 2);
  double lo, hi, slo, shi;
  drange(n, hg, lo, hi);
  sample(n, hg, q::iprev(q::iaunit(hg)), q::iaunit(hg), slo, shi);
  EXPECT_LE(lo, slo + 1e-9);
  EXPECT_GE(hi, shi - 1e-9);
  EXPECT_GT(lo, 0.0);
  EXPECT_LT(hi, no_distance_bound);
}

TEST_F(CovalentBoundsTest, DistantAtomsHaveNoBounds) {
  const int a = atom_named(1, "CA"), b = atom_named(5, "CA");
  EXPECT_EQ(nddist(a, b), many_torsions);
  double lo = -1.0, hi = -1.0;
  drange(a, b, lo, hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, no_distance_bound);
  // Residues two apart: no bounds in prange whatever the geometry.
  prange(atom_named(2, "C"), atom_named(4, "N"), lo, hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, no_distance_bound);
}

TEST_F(CovalentBoundsTest, PseudoAtomBoundsCoverTheMembers) {
  const int qb = atom_named(1, "QB"), ha = atom_named(1, "HA");
  ASSERT_GT(qb, 0);
  double lo, hi;
  prange(qb, ha, lo, hi);
  double mlo = 1000.0, mhi = 0.0;
  for (const char* name : {"HB1", "HB2", "HB3"}) {
    double l, h;
    drange(atom_named(1, name), ha, l, h);
    mlo = std::min(mlo, l);
    mhi = std::max(mhi, h);
  }
  EXPECT_DOUBLE_EQ(lo, mlo);
  EXPECT_DOUBLE_EQ(hi, mhi);
}

// A structure that does not place an atom (read without its protons) gives
// the pair no range: not the bounds of an undefined position, which once
// let distances multiple delete restraints that the angles can violate.
TEST_F(CovalentBoundsTest, PairWithAnUnplacedAtomHasNoRange) {
  for (int kind = 0; kind <= 2; ++kind) {
    int a = 0, b = 0;
    for (int i = atom_named(2, "N"); i <= q::na && a == 0; ++i)
      for (int j = i + 1; j <= q::na && a == 0; ++j)
        if (q::iar(i) >= 2 && q::iar(j) <= 3 && q::anam(i).str()[0] == 'H' && nddist(i, j) == kind) a = i, b = j;
    ASSERT_NE(a, 0) << kind;
    double lo = -1.0, hi = -1.0;
    drange(a, b, lo, hi);
    ASSERT_LT(hi, no_distance_bound) << kind;
    for (int x : {a, b}) {
      const double keep = q::coo(1, x);
      q::coo(1, x) = 2.0 * q::undefined_coordinate_limit;
      drange(a, b, lo, hi);
      EXPECT_EQ(lo, 0.0) << kind;
      EXPECT_EQ(hi, no_distance_bound) << kind;
      prange(a, b, lo, hi);
      EXPECT_EQ(lo, 0.0) << kind;
      EXPECT_EQ(hi, no_distance_bound) << kind;
      q::coo(1, x) = keep;
    }
    drange(a, b, lo, hi);
    EXPECT_LT(hi, no_distance_bound) << kind;
  }
}

}  // namespace
}  // namespace quarn
