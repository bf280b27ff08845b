// OtherViolations of angle restraints, couplings, RDC, PCS, identity, symmetry,
// gyration and accessibility restraints against values worked out by hand,
// and the set-up of gyration and accessibility restraints.
#include "calc/restraint_violations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "calc/shape_restraints.h"
#include "data/quarndata.h"
#include "app/reset.h"
#include "data/restraint_store.h"
#include "interpreter/tovrakdata.h"

namespace quarn {
namespace {

namespace q = quarndata;
constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180.0;

struct AngleCase {
  double lo, hi, x, expected;  // degrees
};

class AngleViolation : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleViolation, NearerBoundDecides) {
  const AngleCase c = GetParam();
  EXPECT_NEAR(angle_violation(c.x * deg, c.lo * deg, c.hi * deg), c.expected * deg, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AngleViolation,
    ::testing::Values(AngleCase{300, 60, 0, 0}, AngleCase{300, 60, 330, 0},
                      AngleCase{300, 60, 90, 30}, AngleCase{300, 60, 250, -50},
                      AngleCase{300, 60, -110, -50},  // the same angle a turn lower
                      AngleCase{300, 60, 60, 0}, AngleCase{300, 60, 300, 0},
                      AngleCase{20, 80, 100, 20}, AngleCase{20, 80, 350, -30}));

TEST(AngleViolationTie, HalfwayIsBelow) {
  // Allowed 3..2pi and 0..1 rad; 2 rad is 1 rad from either bound.
  EXPECT_EQ(angle_violation(2.0, 3.0, 1.0), -1.0);
}

class OtherViolations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "GLY", "SER", "LYS"}, {"1", "2", "3", "4"}));
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    weights_ = {q::waco, q::wcco, q::wrdc, q::wpcs, q::wide, q::wsyd, q::wgyr, q::wacs};
    nactyp_ = q::nactyp;
  }
  void TearDown() override {
    q::waco = weights_[0];
    q::wcco = weights_[1];
    q::wrdc = weights_[2];
    q::wpcs = weights_[3];
    q::wide = weights_[4];
    q::wsyd = weights_[5];
    q::wgyr = weights_[6];
    q::wacs = weights_[7];
    q::nactyp = nactyp_;
    q::naco = q::ncco = q::nrdc = q::npcs = q::nide = q::nsyd = q::ngyr = q::nacs = 0;
    target_hooks::rdcval = nullptr;
    target_hooks::pcsval = nullptr;
    tovrakdata::erflag = false;
  }

  // Angle restraint on angle k, bounds in degrees, joined to the previous
  // one when join is set.
  void angle_restraint(int k, double lo, double hi, double weight, int type, bool join) {
    const int i = ++q::naco;
    aloaco(i, 0);
    q::iacod(i) = k;
    q::aco(1, i) = lo * deg;
    q::aco(2, i) = hi * deg;
    const double allowed = lo <= hi ? hi - lo : 360.0 - lo + hi;
    q::acowid(i) = 2.0 / ((360.0 - allowed) * deg);
    q::weiaco(i) = weight;
    q::iactyp(i) = type;
    q::inaco(i) = 1;
    if (join) {
      int f = i - 1;
      while (q::inaco(f) < 0) --f;
      q::inaco(i) = f - i;
      ++q::inaco(f);
    }
  }

  // Member term (1 - dviopr/2) w v^2 of a violation v (degrees) against a
  // forbidden interval of the given width (degrees).
  static double member(double v, double width, double w) {
    const double p = (2.0 / (width * deg) * v * deg) * (2.0 / (width * deg) * v * deg);
    return (1.0 - p / 2.0) * w * (v * deg) * (v * deg);
  }

  void place(int a, double x, double y, double z) {
    q::coo(1, a) = x;
    q::coo(2, a) = y;
    q::coo(3, a) = z;
  }

  std::vector<double> weights_;
  int nactyp_ = 1;
};

TEST_F(OtherViolations, AngleGroups) {
  q::dval(1) = 90.0 * deg;
  q::dval(2) = 250.0 * deg;
  q::dval(3) = 10.0 * deg;
  // 1: alone, violated by +30 (forbidden 60..300, width 240).
  angle_restraint(1, 300, 60, 2.0, 1, false);
  // 2, 3: OR group, one satisfied: no entry.
  angle_restraint(2, 0, 100, 1.0, 1, false);
  angle_restraint(3, 0, 20, 1.0, 1, true);
  // 4, 5: OR group, both violated: the geometric mean of the members.
  angle_restraint(2, 0, 100, 1.0, 1, false);  // 110 beyond 360, 150 beyond 100: -110
  angle_restraint(3, 50, 80, 3.0, 1, true);   // -40
  // 6, 7: the second member is left out by its type: the group is the
  // first member alone.
  angle_restraint(1, 120, 200, 1.0, 1, false);  // -30
  angle_restraint(2, 0, 10, 1.0, 2, true);
  q::nactyp = 1;
  violat_other();
  ASSERT_EQ(q::jaco, 3);
  EXPECT_EQ(q::idviol(1), 1);
  EXPECT_EQ(q::idviol(2), 4);
  EXPECT_EQ(q::idviol(3), 6);
  EXPECT_NEAR(q::dviol(1), 30.0 * deg, 1e-12);
  EXPECT_NEAR(q::faco(1), member(30, 240, 2.0), 1e-12);
  EXPECT_NEAR(q::dviol(4), -110.0 * deg, 1e-12);
  EXPECT_NEAR(q::dviol(5), -40.0 * deg, 1e-12);
  EXPECT_NEAR(q::faco(2), std::sqrt(member(-110, 260, 1.0) * member(-40, 330, 3.0)), 1e-7);
  EXPECT_NEAR(q::faco(3), member(-30, 280, 1.0), 1e-12);
  EXPECT_NEAR(angle_term(), q::faco(1) + q::faco(2) + q::faco(3), 1e-15);
  // The member term is largest at the middle of the forbidden interval,
  // where it is half of w v^2.
  EXPECT_NEAR(member(120, 240, 1.0), 0.5 * (120 * deg) * (120 * deg), 1e-12);

  q::waco = 0.0;
  violat_other();
  EXPECT_EQ(q::jaco, 0);
}

TEST_F(OtherViolations, AngleWithoutCoordinatesIsNotJudged) {
  // A rigid structure read with atoms missing holds its undefined angles as
  // 0: a restraint on such an angle has no value, and as a member of an OR
  // group it neither opens nor closes the group.
  q::dval(2) = 250.0 * deg;
  q::dval(3) = 0.0;  // undefined below
  const int lost = q::ida(4, 3);
  for (int n = 1; n <= 4; ++n) ASSERT_NE(q::ida(n, 2), lost);
  const double saved = q::coo(1, lost);
  q::coo(1, lost) = 1e10;
  EXPECT_TRUE(angle_placed(2));
  EXPECT_FALSE(angle_placed(3));
  angle_restraint(3, 50, 80, 1.0, 1, false);   // alone: would be -50
  angle_restraint(2, 0, 100, 1.0, 1, false);   // -110
  angle_restraint(3, 330, 30, 1.0, 1, true);   // would be satisfied at 0
  q::nactyp = 1;
  violat_other();
  ASSERT_EQ(q::jaco, 1);
  EXPECT_EQ(q::idviol(1), 2);
  EXPECT_NEAR(q::faco(1), member(-110, 260, 1.0), 1e-12);
  EXPECT_FALSE(angle_restraint_takes_part(1));
  EXPECT_TRUE(angle_restraint_takes_part(2));
  q::coo(1, lost) = saved;
  EXPECT_TRUE(angle_placed(3));
  violat_other();
  // With its coordinates the alternative is satisfied and the lone
  // restraint violated.
  ASSERT_EQ(q::jaco, 1);
  EXPECT_EQ(q::idviol(1), 1);
}

TEST_F(OtherViolations, CouplingGroupComparesTheMean) {
  // Flat Karplus curves: the values 5, 8 and 11 Hz whatever the geometry.
  const int h = testing_molecule::atom_named(3, "H"), ha = testing_molecule::atom_named(3, "HA");
  q::ncco = 4;
  alocco(4, 0);
  const double j0[] = {5.0, 8.0, 11.0, 4.0};
  for (int i = 1; i <= 4; ++i) {
    q::iccoa(1, i) = h;
    q::iccoa(2, i) = ha;
    q::ckar(1, i) = j0[i - 1];
    q::ckar(2, i) = q::ckar(3, i) = 0.0;
    q::cco(i) = 100.0;
    q::tolcco(i) = 0.5;
    q::weicco(i) = 2.0;
  }
  q::cco(1) = 10.0;  // mean 8: 2 below, 1.5 beyond the tolerance
  q::incco(1) = 3;
  q::incco(2) = -1;
  q::incco(3) = -2;
  q::cco(4) = 4.3;  // within the tolerance
  q::incco(4) = 1;
  violat_other();
  ASSERT_EQ(q::jcco, 1);
  EXPECT_EQ(q::icviol(1), 1);
  EXPECT_NEAR(q::cviol(1), -1.5, 1e-12);
  EXPECT_NEAR(coupling_term(), 2.0 * 2.25, 1e-12);
  EXPECT_NEAR(q::coscco(1) * q::coscco(1) + q::sincco(1) * q::sincco(1), 1.0, 1e-12);
  // The H without coordinates: neither the group nor the single coupling
  // is judged.
  q::cco(4) = 40.0;
  const double x = q::coo(1, h);
  q::coo(1, h) = 1.0e10;
  violat_other();
  q::coo(1, h) = x;
  EXPECT_EQ(q::jcco, 0);
}

void fixed_rdc(Array<double>& v) {
  const double x[] = {1.0, 5.0, -3.0};
  for (int i = 1; i <= 3; ++i) v(i) = x[i - 1];
}
void fixed_pcs(Array<double>& v) {
  const double x[] = {0.25, 0.5, -0.25};
  for (int i = 1; i <= 3; ++i) v(i) = x[i - 1];
}

TEST_F(OtherViolations, RdcAndPcsBeyondTolerance) {
  q::nrdc = 3;
  alordc(3, 0);
  q::npcs = 3;
  alopcs(3, 0);
  const double rdc[] = {1.25, 3.0, 0.0}, pcs[] = {0.0, 0.5, 0.5};
  for (int i = 1; i <= 3; ++i) {
    q::rdc(i) = rdc[i - 1];
    q::tolrdc(i) = 0.5;
    q::inrdc(i) = 1;
    q::weirdc(i) = 1.0;
    q::pcs(i) = pcs[i - 1];
    q::tolpcs(i) = 0.125;
    q::inpcs(i) = 1;
    q::weipcs(i) = 2.0;
  }
  target_hooks::rdcval = fixed_rdc;
  target_hooks::pcsval = fixed_pcs;
  violat_other();
  // RDC in ascending order: 5 - 3 beyond 0.5 is +1.5, -3 - 0 is -2.5.
  ASSERT_EQ(q::jrdc, 2);
  EXPECT_EQ(q::irviol(1), 2);
  EXPECT_DOUBLE_EQ(q::rviol(1), 1.5);
  EXPECT_EQ(q::irviol(2), 3);
  EXPECT_DOUBLE_EQ(q::rviol(2), -2.5);
  // PCS in descending order: -0.25 - 0.5 is -0.625, 0.25 - 0 is +0.125.
  ASSERT_EQ(q::jpcs, 2);
  EXPECT_EQ(q::ipviol(1), 3);
  EXPECT_DOUBLE_EQ(q::pviol(1), -0.625);
  EXPECT_EQ(q::ipviol(2), 1);
  EXPECT_DOUBLE_EQ(q::pviol(2), 0.125);
  EXPECT_DOUBLE_EQ(pcs_term(), 2.0 * (0.625 * 0.625 + 0.125 * 0.125));

  q::wrdc = 0.0;
  violat_other();
  EXPECT_EQ(q::jrdc, 0);
}

TEST_F(OtherViolations, IdentityAndSymmetry) {
  q::dval(1) = 350.0 * deg;
  q::dval(2) = 10.0 * deg;
  q::nide = 1;
  q::ided.allocate(1, 2, 1, 1);
  q::ided(1, 1) = 1;
  q::ided(2, 1) = 2;
  const int a = 5, b = 6, c = 7, d = 8;
  place(a, 0, 0, 0);
  place(b, 3, 4, 0);
  place(c, 10, 0, 0);
  place(d, 10, 0, 3);
  q::nsyd = 1;
  q::isyda.allocate(1, 4, 1, 1);
  q::isyda(1, 1) = a;
  q::isyda(2, 1) = b;
  q::isyda(3, 1) = c;
  q::isyda(4, 1) = d;
  violat_other();
  ASSERT_EQ(q::jide, 1);
  EXPECT_NEAR(q::diviol(1), -20.0 * deg, 1e-12);
  ASSERT_EQ(q::jsyd, 1);
  EXPECT_DOUBLE_EQ(q::dsyd(1, 1), 5.0);
  EXPECT_DOUBLE_EQ(q::dsyd(2, 1), 3.0);
  EXPECT_DOUBLE_EQ(q::syviol(1), 2.0);
  EXPECT_DOUBLE_EQ(symmetry_term(), 4.0);
}

TEST_F(OtherViolations, IdentityAndSymmetryWithoutCoordinatesAreNotJudged) {
  // As IdentityAndSymmetry, with a second restraint of each kind that has
  // an angle, respectively an atom, without coordinates: it stays at 0.
  q::dval(1) = 350.0 * deg;
  q::dval(2) = 10.0 * deg;
  q::dval(3) = 0.0;
  const int lost = q::ida(4, 3);
  for (int n = 1; n <= 4; ++n) ASSERT_NE(q::ida(n, 1), lost);
  for (int n = 1; n <= 4; ++n) ASSERT_NE(q::ida(n, 2), lost);
  const int a = 5, b = 6, c = 7, d = 8;
  ASSERT_TRUE(lost != a && lost != b && lost != c && lost != d);
  const double saved = q::coo(1, lost);
  q::wide = q::wsyd = 1.0;
  q::nide = 2;
  q::ided.allocate(1, 2, 1, 2);
  q::ided(1, 1) = 1;
  q::ided(2, 1) = 2;
  q::ided(1, 2) = 1;
  q::ided(2, 2) = 3;
  place(a, 0, 0, 0);
  place(b, 3, 4, 0);
  place(c, 10, 0, 0);
  place(d, 10, 0, 3);
  q::coo(1, lost) = 1e10;
  q::nsyd = 2;
  q::isyda.allocate(1, 4, 1, 2);
  for (int i = 1; i <= 2; ++i) {
    q::isyda(1, i) = a;
    q::isyda(2, i) = b;
    q::isyda(3, i) = c;
    q::isyda(4, i) = i == 1 ? d : lost;
  }
  violat_other();
  ASSERT_EQ(q::jide, 2);
  EXPECT_NEAR(q::diviol(1), -20.0 * deg, 1e-12);
  EXPECT_EQ(q::diviol(2), 0.0);
  EXPECT_NEAR(identity_term(), (20.0 * deg) * (20.0 * deg), 1e-15);
  ASSERT_EQ(q::jsyd, 2);
  EXPECT_DOUBLE_EQ(q::syviol(1), 2.0);
  EXPECT_EQ(q::syviol(2), 0.0);
  EXPECT_EQ(q::dsyd(1, 2), 0.0);
  EXPECT_EQ(q::dsyd(2, 2), 0.0);
  EXPECT_DOUBLE_EQ(symmetry_term(), 4.0);
  q::coo(1, lost) = saved;
}

TEST_F(OtherViolations, GyrationAndAccessibility) {
  // Three atoms at (0,0,0), (3,0,0), (0,4,0): squared pair distances 9, 16,
  // 25, radius of gyration sqrt(2 * 0.5 * 50 / 9) = sqrt(50/9) (the mean
  // squared distance from their centroid).
  Array<bool> sel(1, q::na), ref(1, q::na);
  sel.fill(false);
  ref.fill(false);
  const int a = testing_molecule::atom_named(1, "CA"), b = testing_molecule::atom_named(2, "CA"),
            c = testing_molecule::atom_named(3, "CA");
  place(a, 0, 0, 0);
  place(b, 3, 0, 0);
  place(c, 0, 4, 0);
  sel(a) = sel(b) = sel(c) = true;
  setgyr(sel, 3.0, 10.0, 1000);
  ASSERT_EQ(q::ngyra(1), 3);
  // Accessibility of atom a with references b (2 A away) and c (4 A): the
  // mean of 1/d^2 is (1/4 + 1/16)/2, the value its inverse square root.
  place(b, 2, 0, 0);
  sel.fill(false);
  sel(a) = true;
  ref(b) = ref(c) = true;
  ref(testing_molecule::atom_named(1, "CB")) = true;  // same residue: not a reference
  setacs(sel, ref, 3.0, 10.0);
  ASSERT_EQ(q::nacsa(1), 2);
  violat_other();
  ASSERT_EQ(q::jgyr, 1);
  // b moved: squared distances 4, 16, 20.
  EXPECT_NEAR(q::gyviol(1), std::sqrt(40.0 / 9.0) - 3.0, 1e-12);
  EXPECT_EQ(q::jgyra, 3);
  ASSERT_EQ(q::jacs, 1);
  EXPECT_NEAR(q::acviol(1), 1.0 / std::sqrt(0.15625) - 3.0, 1e-12);
  EXPECT_EQ(q::jacsa, 2);
  EXPECT_DOUBLE_EQ(accessibility_term(), q::acviol(1) * q::acviol(1));

  q::wgyr = 0.0;
  q::wacs = 0.0;
  violat_other();
  EXPECT_EQ(q::jgyr, 0);
  EXPECT_EQ(q::jacs, 0);
}

TEST_F(OtherViolations, GyrationAndAccessibilityLeaveOutUnplacedAtoms) {
  // The three atoms of GyrationAndAccessibility and a fourth without
  // coordinates (a structure read with atoms missing): the radius and the
  // accessibility are those of the three placed atoms; restraints of only
  // the unplaced atom have no value.
  Array<bool> sel(1, q::na), ref(1, q::na);
  const int a = testing_molecule::atom_named(1, "CA"), b = testing_molecule::atom_named(2, "CA"),
            c = testing_molecule::atom_named(3, "CA"), d = testing_molecule::atom_named(4, "CA");
  const double saved[3] = {q::coo(1, d), q::coo(2, d), q::coo(3, d)};
  place(a, 0, 0, 0);
  place(b, 3, 0, 0);
  place(c, 0, 4, 0);
  place(d, 1e10, 1e10, 1e10);
  q::wgyr = q::wacs = 1.0;
  sel.fill(false);
  sel(a) = sel(b) = sel(c) = sel(d) = true;
  setgyr(sel, 3.0, 10.0, 1000);  // 6 pairs, 3 of them with d
  sel.fill(false);
  sel(d) = true;
  setgyr(sel, 3.0, 10.0, 1000);  // one atom, no pair
  sel(c) = true;
  setgyr(sel, 3.0, 10.0, 1000);  // c and d: their one pair has no distance
  sel.fill(false);
  ref.fill(false);
  sel(a) = true;
  ref(b) = ref(c) = ref(d) = true;
  setacs(sel, ref, 5.0, 10.0);  // references b, c and the unplaced d
  sel.fill(false);
  ref.fill(false);
  sel(d) = true;
  ref(a) = ref(b) = true;
  setacs(sel, ref, 3.0, 10.0);  // the restrained atom is unplaced
  ASSERT_EQ(q::ngyr, 3);
  ASSERT_EQ(q::nacs, 2);
  violat_other();
  ASSERT_EQ(q::jgyr, 1);
  EXPECT_EQ(q::igviol(1), 1);
  EXPECT_NEAR(q::gyviol(1), std::sqrt(50.0 / 9.0) - 3.0, 1e-12);
  ASSERT_EQ(q::jacs, 1);
  EXPECT_EQ(q::isviol(1), 1);
  // b 3 A and c 4 A away: the mean of 1/d^2 over the two is (1/9 + 1/16)/2.
  EXPECT_NEAR(q::acviol(1), 1.0 / std::sqrt((1.0 / 9.0 + 1.0 / 16.0) / 2.0) - 5.0, 1e-12);
  EXPECT_EQ(gyration_atoms_placed(1), 3);
  EXPECT_EQ(gyration_pairs_placed(1), 3);
  EXPECT_EQ(accessibility_references_placed(1), 2);
  EXPECT_EQ(accessibility_references_placed(2), 0);
  for (int k = 1; k <= 3; ++k) q::coo(k, d) = saved[k - 1];
}

TEST_F(OtherViolations, AccessibilityWithoutReferencesIsNoViolation) {
  Array<bool> sel(1, q::na), ref(1, q::na);
  sel.fill(false);
  ref.fill(false);
  const int a = testing_molecule::atom_named(2, "CA");
  sel(a) = true;
  ref(testing_molecule::atom_named(2, "N")) = true;  // its own residue only
  setacs(sel, ref, 0.0, 1.0);
  ASSERT_EQ(q::nacs, 1);
  EXPECT_EQ(q::nacsa(1), 0);
  violat_other();
  EXPECT_EQ(q::jacs, 0);
}

TEST_F(OtherViolations, SetacsAppendsAndKeepsEarlierReferences) {
  Array<bool> sel(1, q::na), ref(1, q::na);
  sel.fill(false);
  ref.fill(false);
  const int a1 = testing_molecule::atom_named(1, "CA"), a2 = testing_molecule::atom_named(2, "CA"),
            a3 = testing_molecule::atom_named(3, "CA");
  ref(a1) = ref(a2) = ref(a3) = true;
  sel(a1) = true;
  setacs(sel, ref, 1.0, 2.0);
  sel(a1) = false;
  sel(a2) = sel(a3) = true;
  setacs(sel, ref, 3.0, 4.0);
  ASSERT_EQ(q::nacs, 3);
  // Each restrained atom refers to the other two (a restrained atom is a
  // reference for the others).
  const std::vector<std::pair<int, int>> expected = {{a1, a2}, {a1, a3}, {a2, a1},
                                                     {a2, a3}, {a3, a1}, {a3, a2}};
  ASSERT_EQ(q::nacsa(3), 6);
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(q::iacsa(1, j), expected[static_cast<std::size_t>(j - 1)].first);
    EXPECT_EQ(q::iacsa(2, j), expected[static_cast<std::size_t>(j - 1)].second);
  }
  EXPECT_EQ(q::nacsa(1), 2);
  EXPECT_EQ(q::acs(1, 1), 1.0);
  EXPECT_EQ(q::acs(2, 3), 4.0);
  EXPECT_EQ(q::iaacs(2), a2);
}

struct SampleCase {
  int atoms, ndist, pairs;
};
class GyrationSampling : public OtherViolations, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(GyrationSampling, PairCount) {
  const SampleCase c = GetParam();
  ASSERT_GE(q::na, c.atoms);
  Array<bool> sel(1, q::na);
  for (int a = 1; a <= q::na; ++a) sel(a) = a <= c.atoms;
  setgyr(sel, 0.0, 1.0, c.ndist);
  EXPECT_EQ(q::nagyr(1), c.atoms);
  EXPECT_EQ(q::ngyra(1), c.pairs);
  // Sampled pairs are distinct, earlier atom first.
  std::vector<std::pair<int, int>> seen;
  for (int p = 1; p <= q::ngyra(1); ++p) {
    EXPECT_LT(q::igyra(1, p), q::igyra(2, p));
    seen.emplace_back(q::igyra(1, p), q::igyra(2, p));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

INSTANTIATE_TEST_SUITE_P(Cases, GyrationSampling,
                         ::testing::Values(SampleCase{50, 1000, 1000}, SampleCase{40, 1000, 780},
                                           SampleCase{30, 100, 100},
                                           SampleCase{1, 1000, 0}, SampleCase{10, -5, 0}));

}  // namespace
}  // namespace quarn
