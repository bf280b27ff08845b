// Coordinates from dihedral angles on the two-residue test molecule:
// library bond lengths, peptide bonds, rotation of single angles, overall
// placement and the reference geometry from coordinates.
#include "calc/coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "calc/tree.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "support/vector_units.h"
#include "test_molecule.h"

namespace quarn {
namespace {

namespace qd = quarndata;
using testmol::deg;

class CoordinatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    old_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    tovrakdata::erflag = false;
  }
  static void make(bool cis = false) {
    testmol::build(cis);
    tree(testmol::build_flags());
    ASSERT_FALSE(haverr());
    gener();
  }
  static std::vector<Vec3> snapshot() {
    std::vector<Vec3> x;
    for (int a = 0; a <= qd::na; ++a) x.push_back(acoor(a, 0));
    return x;
  }
  static double d(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
  }
  // Angle number after the tree of the angle at residue-order position j.
  static int angle_at(int j) { return qd::idord(j); }
  std::vector<std::string> lines_;
  ScreenSink old_;
};

// Covalent bonds of the molecule as pairs of library positions within one
// residue's entry (the trailing N+ gives the peptide bond).
struct Bond {
  int residue;
  int p1, p2;
};
const std::vector<Bond>& bonds() {
  using namespace testmol;
  static const std::vector<Bond> b = {
      {1, N, CA}, {1, CA, CB}, {1, CB, HB}, {1, CA, C}, {1, C, O}, {1, C, Np},
      {2, N, CA}, {2, CA, CB}, {2, CB, HB}, {2, CA, C}, {2, C, O}, {2, Cm, N}};
  return b;
}

TEST_F(CoordinatesTest, BondLengthsEqualTheLibrary) {
  make();
  const std::vector<Vec3> lib = testmol::library_coordinates();
  for (const Bond& b : bonds()) {
    int a1 = testmol::atom_of(b.residue, b.p1);
    int a2 = testmol::atom_of(b.residue, b.p2);
    double expect = d(lib[static_cast<std::size_t>(b.p1)], lib[static_cast<std::size_t>(b.p2)]);
    EXPECT_NEAR(cdist(a1, a2, 0), expect, 1e-4) << a1 << "-" << a2;
  }
}

TEST_F(CoordinatesTest, PeptideBondIsTransOrCisAndFreeAnglesAreZero) {
  for (bool cis : {false, true}) {
    make(cis);
    double omega = calang(angle_at(4), 0);
    // Dihedral angles come from an arc cosine, good to about 1e-8 near 0
    // and pi.
    if (cis)
      EXPECT_NEAR(omega, 0.0, 1e-7);
    else
      EXPECT_NEAR(std::fabs(omega), std::numbers::pi, 1e-7);
    // The rotatable angles with four atoms inside the molecule measure 0.
    for (int j : {2, 3, 5, 6}) EXPECT_NEAR(calang(angle_at(j), 0), 0.0, 1e-7) << j;
  }
}

TEST_F(CoordinatesTest, TurningOneAngleMovesExactlyItsBodyAndKeepsBonds) {
  // Atoms moved by the angle at each residue-order position, from the
  // chemistry of the test molecule: everything after the axis atom along
  // the chain (PHI, PSI) or the side-chain end (CHI1).
  struct Case {
    int position;
    std::set<int> moved;
  };
  const std::vector<Case> cases = {
      {1, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {2, {4}},
      {3, {7, 8, 9, 10, 11, 12}},
      {5, {9, 10, 11, 12}},
      {6, {10}},
      {7, {}},
  };
  for (const Case& c : cases) {
    make();
    const int k = angle_at(c.position);
    const std::vector<Vec3> before = snapshot();
    const double phi0 = calang(k, 0);
    qd::dval(k) += 40.0 * deg;
    gener();
    const std::vector<Vec3> after = snapshot();
    std::set<int> moved;
    for (int a = 0; a <= qd::na; ++a)
      if (d(before[static_cast<std::size_t>(a)], after[static_cast<std::size_t>(a)]) > 1e-9)
        moved.insert(a);
    EXPECT_EQ(moved, c.moved) << "position " << c.position;
    // The tree agrees: the moved atoms are those of body k and its
    // descendants.
    for (int a = 1; a <= qd::na; ++a) {
      int b = qd::iaunit(a);
      while (b > k) b = qd::iprev(b);
      EXPECT_EQ(b == k, c.moved.count(a) == 1) << "atom " << a;
    }
    // Distances inside the moved part, inside the fixed part and along the
    // rotated bond are unchanged.
    for (int a = 1; a <= qd::na; ++a)
      for (int b = a + 1; b <= qd::na; ++b) {
        bool same = c.moved.count(a) == c.moved.count(b);
        if (!same && a != qd::ida(3, k) && b != qd::ida(3, k) && a != qd::ida(2, k) &&
            b != qd::ida(2, k))
          continue;
        EXPECT_NEAR(d(after[static_cast<std::size_t>(a)], after[static_cast<std::size_t>(b)]),
                    d(before[static_cast<std::size_t>(a)], before[static_cast<std::size_t>(b)]),
                    1e-9);
      }
    // The measured dihedral grows by the increment (right-handed turn),
    // angle 1 measured with atom 0 in front.
    if (k != qd::ndfree) {
      EXPECT_NEAR(angmod(calang(k, 0) - phi0 - 40.0 * deg), 0.0, 1e-9) << k;
    }
  }
}

TEST_F(CoordinatesTest, OverallTranslationAndOrientation) {
  make();
  const std::vector<Vec3> ref = snapshot();
  qd::dval(-4) = 1.5;
  qd::dval(-5) = -2.0;
  qd::dval(-6) = 0.25;
  gener();
  for (int a = 0; a <= qd::na; ++a) {
    Vec3 x = acoor(a, 0);
    EXPECT_NEAR(x[0], ref[static_cast<std::size_t>(a)][0] + 1.5, 1e-12);
    EXPECT_NEAR(x[1], ref[static_cast<std::size_t>(a)][1] - 2.0, 1e-12);
    EXPECT_NEAR(x[2], ref[static_cast<std::size_t>(a)][2] + 0.25, 1e-12);
  }
  // (w, x, y, z) = (0, 1, 0, 0): 180 degrees about x.
  qd::dval(-4) = qd::dval(-5) = qd::dval(-6) = 0.0;
  qd::dval(0) = 0.0;
  qd::dval(-1) = 1.0;
  gener();
  for (int a = 0; a <= qd::na; ++a) {
    Vec3 x = acoor(a, 0);
    EXPECT_NEAR(x[0], ref[static_cast<std::size_t>(a)][0], 1e-12);
    EXPECT_NEAR(x[1], -ref[static_cast<std::size_t>(a)][1], 1e-12);
    EXPECT_NEAR(x[2], -ref[static_cast<std::size_t>(a)][2], 1e-12);
  }
  EXPECT_TRUE(lines_.empty());
  // (2, 0, 0, 0) is scaled back to the identity, with a warning.
  qd::dval(0) = 2.0;
  qd::dval(-1) = 0.0;
  gener();
  EXPECT_DOUBLE_EQ(qd::dval(0), 1.0);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("Large quaternion renormalization 0.5000 in step -9999."),
            std::string::npos)
      << lines_[0];
  for (int a = 0; a <= qd::na; ++a)
    EXPECT_NEAR(d(acoor(a, 0), ref[static_cast<std::size_t>(a)]), 0.0, 1e-12);
}

TEST_F(CoordinatesTest, RigidStructureIsNotOverwritten) {
  make();
  qd::coo(1, 5) = 77.0;
  qd::i0styp = 2;
  qd::dval(1) = 1.0;
  gener();
  EXPECT_EQ(qd::coo(1, 5), 77.0);
  qd::i0styp = 1;
}

TEST_F(CoordinatesTest, ReferenceFromCoordinatesReproducesThem) {
  make();
  // Turn some angles and make that the reference with all angles at 0.
  qd::dval(angle_at(1)) = 30.0 * deg;
  qd::dval(angle_at(3)) = -70.0 * deg;
  qd::dval(angle_at(6)) = 100.0 * deg;
  gener();
  const std::vector<Vec3> turned = snapshot();
  for (int k = 1; k <= qd::ndfree; ++k) qd::dval(k) = 0.0;
  gencor(0);
  for (int k = 1; k <= qd::ndfree; ++k) EXPECT_EQ(qd::dval(k), 0.0);
  gener();
  for (int a = 0; a <= qd::na; ++a)
    EXPECT_NEAR(d(acoor(a, 0), turned[static_cast<std::size_t>(a)]), 0.0, 1e-9) << a;
  // gencor keeps the angle values it found.
  qd::dval(2) = 0.5;
  gencor(1);
  EXPECT_EQ(qd::dval(2), 0.5);
}

// The reference taken from coordinates whose angles are not at zero (as
// "angles set rigid" takes it) keeps the free angles at their values and
// the geometry of the coordinates (here a stretched C-H bond), also in
// every later reference geometry, with a fixed angle turned to a new
// value, until a new tree goes back to the library.
TEST_F(CoordinatesTest, ReferenceFromCoordinatesHoldsTheirGeometry) {
  make();
  const int chi1 = angle_at(2), psi = angle_at(3), omega = angle_at(4);
  ASSERT_GT(omega, qd::ndfree);
  qd::dval(chi1) = 50.0 * deg;
  qd::dval(psi) = -40.0 * deg;
  gener();
  const double library_bond = cdist(3, 4, 0);
  for (int k = 1; k <= 3; ++k) qd::coo(k, 4) = qd::coo(k, 3) + 1.1 * (qd::coo(k, 4) - qd::coo(k, 3));
  const double bond = cdist(3, 4, 0);
  gencor(0);
  gener();
  EXPECT_NEAR(calang(chi1, 0), 50.0 * deg, 1e-9);
  EXPECT_NEAR(calang(psi, 0), -40.0 * deg, 1e-9);
  EXPECT_NEAR(cdist(3, 4, 0), bond, 1e-9);
  qd::dval(psi) = 100.0 * deg;
  qd::dval(omega) = 170.0 * deg;
  gencor(1);
  gener();
  EXPECT_NEAR(calang(psi, 0), 100.0 * deg, 1e-9);
  EXPECT_NEAR(calang(omega, 0), 170.0 * deg, 1e-9);
  EXPECT_NEAR(calang(chi1, 0), 50.0 * deg, 1e-9);
  EXPECT_NEAR(cdist(3, 4, 0), bond, 1e-9);
  tree(testmol::build_flags());
  gener();
  EXPECT_NEAR(cdist(3, 4, 0), library_bond, 1e-9);
  EXPECT_NEAR(calang(omega, 0), 170.0 * deg, 1e-9);
}

// Both forms of gener give the same frames of the bodies, and the
// coordinates of those frames written out row by row, x = ((f0 u + f1 v) +
// f2 t) + f3 per row, bit for bit: random angles, orientation and
// translation, at the origin and far from it, so that every sum rounds.
TEST_F(CoordinatesTest, BothFormsPlaceTheAtomsAsTheFramesSay) {
  make();
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  for (int round = 0; round < 6; ++round) {
    for (int k = 1; k <= qd::ndfree; ++k) qd::dval(k) = 3.0 * any(gen);
    double q[4], n = 0.0;
    for (double& v : q) {
      v = any(gen);
      n += v * v;
    }
    for (int i = 0; i < 4; ++i) qd::dval(-i) = q[i] / std::sqrt(n);
    const double far = round % 2 == 0 ? 1.0 : 1e4;
    for (int i = 4; i <= 6; ++i) qd::dval(-i) = far * any(gen);
    std::vector<std::vector<Vec3>> forms;
    std::vector<std::vector<double>> frames;
    for (bool avx2 : {false, true}) {
      allow_avx2(avx2);
      gener();
      forms.push_back(snapshot());
      frames.emplace_back();
      for (int b = -1; b <= qd::ndfree; ++b)
        for (int j = 1; j <= 4; ++j)
          for (const Array2<double>* g : {&qd::g1, &qd::g2, &qd::g3}) frames.back().push_back((*g)(j, b));
    }
    allow_avx2(true);
    EXPECT_EQ(frames[0], frames[1]) << "round " << round;
    for (int a = 0; a <= qd::na; ++a) {
      const int b = qd::iaunit(a);
      const double u = qd::coo0(1, a), v = qd::coo0(2, a), t = qd::coo0(3, a);
      const Array2<double>* rows[3] = {&qd::g1, &qd::g2, &qd::g3};
      for (int i = 0; i < 3; ++i) {
        const Array2<double>& g = *rows[i];
        const double x = g(1, b) * u + g(2, b) * v + g(3, b) * t + g(4, b);
        EXPECT_EQ(forms[0][static_cast<std::size_t>(a)][i], x) << "atom " << a << " row " << i << " portable";
        EXPECT_EQ(forms[1][static_cast<std::size_t>(a)][i], x) << "atom " << a << " row " << i;
      }
    }
  }
}

}  // namespace
}  // namespace quarn
