// The closure term of the proline ring: its bounds from the library's
// standard coordinates, zero at the library conformation, its gradient
// against central differences of the target function, its weight, and no
// term for the sugar ring of a nucleotide (closed by naring instead).
#include "calc/ring_closure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "../molecule/standard_molecule.h"
#include "central_differences.h"
#include "calc/coordinates.h"
#include "calc/gradient.h"
#include "calc/residue_target.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "app/reset.h"
#include "interpreter/tovrakdata.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;
constexpr double pi = std::numbers::pi;

class RingClosure : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {q::wupl, q::wlol, q::wvdw};
    level_ = q::level;
  }
  void TearDown() override {
    q::wupl = saved_[0];
    q::wlol = saved_[1];
    q::wvdw = saved_[2];
    q::level = level_;
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  static void library_angles() {
    for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = q::dval0(k);
    gener();
  }
  static void random_angles(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> any(-pi, pi);
    for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = any(gen);
    gener();
  }
  // ALA PRO SER at random angles (seed 5) without restraints or repulsion:
  // the closure term alone, once weight_vdw is set.
  static bool closure_only_tripeptide() {
    if (!testing_molecule::build_standard({"ALA", "PRO", "SER"}, {"1", "2", "3"})) return false;
    q::level = 1000;
    q::wupl = q::wlol = 0.0;
    q::wvdw = 0.0;
    random_angles(5);
    inifcn(1);
    return true;
  }
  std::array<double, 3> saved_{};
  int level_ = 0;
};

double distance(int i, int j) {
  double s = 0.0;
  for (int c = 1; c <= 3; ++c) s += std::pow(q::coo(c, i) - q::coo(c, j), 2);
  return std::sqrt(s);
}

TEST_F(RingClosure, BoundsOfEachProlineFromTheLibrary) {
  ASSERT_TRUE(testing_molecule::build_standard({"PRO+", "ALA", "PRO", "GLY", "PRO-"}, {"1", "2", "3", "4", "5"}));
  const auto& b = ring_closure_bounds();
  // The bond CG-CD and the angles at CD (N, HD2, HD3) and CB-CG-CD; the
  // hydrogens of CG, which CHI2 turns, through the place of CD.
  ASSERT_EQ(b.size(), 15u);
  const auto& p = ring_closure_places();
  ASSERT_EQ(p.size(), 3u);
  library_angles();
  for (int r : {1, 3, 5}) {
    const int cd = atom_named(r, "CD"), cg = atom_named(r, "CG");
    int n = 0;
    for (const RingBound& x : b) {
      if (q::iar(x.i) != r) continue;
      ++n;
      const double d = distance(x.i, x.j);
      // Closed in the standard conformation, every bound met.
      EXPECT_GE(d, x.lower - 1e-6) << r << " " << q::anam(x.i).str() << "-" << q::anam(x.j).str();
      EXPECT_LE(d, x.upper + 1e-6) << r << " " << q::anam(x.i).str() << "-" << q::anam(x.j).str();
      if ((x.i == cd && x.j == cg) || (x.i == cg && x.j == cd)) {
        EXPECT_NEAR(x.upper - x.lower, 2.0 * ring_bond_span, 1e-9);
        EXPECT_NEAR(d, 1.515, 0.005);
      }
      // A window of 4 degrees at about 1.5 A is about 0.1 A wide, one of
      // 15 degrees for the hydrogens of CD about 0.4 A.
      const bool hd = q::anam(x.i).str().rfind("HD", 0) == 0 || q::anam(x.j).str().rfind("HD", 0) == 0;
      if (hd) {
        EXPECT_GT(x.upper - x.lower, 0.3);
      }
    }
    EXPECT_EQ(n, 5) << r;
  }
  for (const RingPlace& x : p) {
    EXPECT_EQ(q::anam(x.a).str(), "CG");
    EXPECT_EQ(q::anam(x.b).str(), "CD");
    // The place of CD that CG, CB, HG2 and HG3 give is CD itself.
    double d2 = 0.0;
    for (int c = 1; c <= 3; ++c) {
      double y = q::coo(c, x.a);
      for (int k = 0; k < 3; ++k) y += x.c[k] * (q::coo(c, x.n[k]) - q::coo(c, x.a));
      d2 += std::pow(y - q::coo(c, x.b), 2);
    }
    EXPECT_LT(std::sqrt(d2), 1e-3);
  }
  EXPECT_NEAR(ring_closure_sum(), 0.0, 1e-12);
}

TEST_F(RingClosure, GradientAgreesWithCentralDifferences) {
  ASSERT_TRUE(testing_molecule::build_standard({"ALA", "PRO", "PRO", "SER"}, {"1", "2", "3", "4"}));
  q::level = 1000;
  q::wupl = q::wlol = 0.0;
  q::wvdw = 0.0;
  for (unsigned seed : {3u, 17u, 29u}) {
    SCOPED_TRACE(seed);
    random_angles(seed);
    inifcn(1);
    // Only the closure term: the repulsion's list is empty at this level
    // with weight 0, the closure weighs weight_vdw.
    q::wvdw = 2.0;
    double tf = 0.0;
    fcn(tf);
    const double ring = 2.0 * ring_weight_factor * ring_closure_sum();
    ASSERT_GT(ring, 0.0);
    Array<double> g;
    grad(g);
    double largest = 0.0;
    const std::vector<double> fd = testing_calc::central_differences(1e-6, largest);
    ASSERT_GT(largest, 0.0);
    for (int k = 1; k <= q::ndfree; ++k) {
      const double f = fd[static_cast<std::size_t>(k)];
      EXPECT_LE(std::fabs(g(k) - f), 1e-5 * std::max(std::fabs(f), 1e-3 * largest))
          << "angle " << k << " " << q::dnam(k).str() << " " << q::idr(k) << ": analytic " << g(k)
          << ", differences " << f;
    }
    q::wvdw = 0.0;
  }
}

TEST_F(RingClosure, WeighsLikeTheRepulsion) {
  ASSERT_TRUE(closure_only_tripeptide());
  const double sum = ring_closure_sum();
  ASSERT_GT(sum, 0.0);
  // The repulsion's list is made while weight_vdw is 0: nothing but the
  // closure term counts once the weight is set.
  for (double w : {0.0, 0.5, 2.0}) {
    q::wvdw = w;
    double tf = 0.0;
    fcn(tf);
    EXPECT_NEAR(tf, w * ring_weight_factor * sum, 1e-9 * (1.0 + tf)) << w;
  }
}

// The per-residue target function gives the whole term to the ring's
// residue, so that the residues' values add up to the target function.
TEST_F(RingClosure, ResidueSharesGoToTheRing) {
  ASSERT_TRUE(closure_only_tripeptide());
  for (bool stiff : {false, true}) {
    const bool before = ring_closure_minimizing(stiff);
    for (double w : {0.5, 2.0}) {
      SCOPED_TRACE(std::to_string(w) + (stiff ? " minimizing" : ""));
      q::wvdw = w;
      double tf = 0.0;
      fcn(tf);
      ASSERT_GT(tf, 0.0);
      Array<double> values;
      gettfr(values, 1);
      EXPECT_NEAR(values(2), tf, 1e-9 * tf);
      EXPECT_EQ(values(1), 0.0);
      EXPECT_EQ(values(3), 0.0);
      // No restraint: nothing is counted.
      gettfr(values, 0);
      EXPECT_EQ(values(2), 0.0);
    }
    ring_closure_minimizing(before);
  }
}

// Torsion angle a-b-c-d (degrees) of the current coordinates.
double torsion(int a, int b, int c, int d) {
  double p[4][3];
  const int at[4] = {a, b, c, d};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) p[k][i] = q::coo(i + 1, at[k]);
  double b0[3], b1[3], b2[3];
  for (int i = 0; i < 3; ++i) {
    b0[i] = p[0][i] - p[1][i];
    b1[i] = p[2][i] - p[1][i];
    b2[i] = p[3][i] - p[2][i];
  }
  const double n1 = std::sqrt(b1[0] * b1[0] + b1[1] * b1[1] + b1[2] * b1[2]);
  for (double& x : b1) x /= n1;
  const double d0 = b0[0] * b1[0] + b0[1] * b1[1] + b0[2] * b1[2];
  const double d2 = b2[0] * b1[0] + b2[1] * b1[1] + b2[2] * b1[2];
  double v[3], w[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = b0[i] - d0 * b1[i];
    w[i] = b2[i] - d2 * b1[i];
  }
  const double x[3] = {b1[1] * v[2] - b1[2] * v[1], b1[2] * v[0] - b1[0] * v[2], b1[0] * v[1] - b1[1] * v[0]};
  return std::atan2(x[0] * w[0] + x[1] * w[1] + x[2] * w[2], v[0] * w[0] + v[1] * w[1] + v[2] * w[2]) * 180.0 / pi;
}

TEST_F(RingClosure, AdmitsBothPuckersWithRealPhiOnly) {
  // For PHI of the proline, the closed ring of least strain over CHI1 (the
  // bounds of its heavy atoms and of the hydrogens of CD; the place of CD
  // only turns CHI2): endo (CHI1 > 0) and exo rings must close without
  // strain where real prolines have them, and no ring may close with PHI
  // near -35, where the mirror image of a deep endo ring would stand.
  ASSERT_TRUE(testing_molecule::build_standard({"ALA", "PRO", "SER"}, {"1", "2", "3"}));
  int phi = 0, chi1 = 0;
  for (int k = 1; k <= q::ndfree; ++k) {
    if (q::idr(k) != 2) continue;
    if (q::dnam(k).str() == "PHI") phi = k;
    if (q::dnam(k).str() == "CHI1") chi1 = k;
  }
  ASSERT_GT(phi, 0);
  ASSERT_GT(chi1, 0);
  const int c1 = atom_named(1, "C"), n = atom_named(2, "N"), ca = atom_named(2, "CA"), c = atom_named(2, "C");
  const int cb = atom_named(2, "CB"), cg = atom_named(2, "CG");
  const auto& bounds = ring_closure_bounds();
  // Least strain (A^2) and its CHI1 (degrees) of each pucker at PHI p.
  auto least = [&](double p, bool endo) {
    library_angles();
    q::dval(phi) = p * pi / 180.0;
    double best = 1e9, at = 0.0;
    for (double x = -45.0; x <= 45.0; x += 0.25) {
      if ((x > 0.0) != endo) continue;
      q::dval(chi1) = x * pi / 180.0;
      gener();
      double s = 0.0;
      for (const RingBound& b : bounds) {
        const double d = distance(b.i, b.j);
        if (d > b.upper) s += (d - b.upper) * (d - b.upper);
        if (d < b.lower) s += (d - b.lower) * (d - b.lower);
      }
      if (s < best) {
        best = s;
        at = torsion(n, ca, cb, cg);
      }
    }
    q::dval(chi1) = 0.0;
    gener();
    return std::pair<double, double>{best, at};
  };
  // PHI as the dihedral value: check it on the coordinates once.
  library_angles();
  q::dval(phi) = -70.0 * pi / 180.0;
  gener();
  ASSERT_NEAR(torsion(c1, n, ca, c), -70.0, 0.5);
  struct Case {
    double phi;
    bool endo;
    bool closes;
  };
  for (const Case& k : {Case{-80.0, true, true}, Case{-65.0, true, true}, Case{-62.0, false, true},
                        Case{-55.0, false, true}, Case{-45.0, false, true}, Case{-35.0, false, false},
                        Case{-35.0, true, false}, Case{-95.0, true, false}}) {
    const auto [strain, x1] = least(k.phi, k.endo);
    SCOPED_TRACE(std::to_string(k.phi) + (k.endo ? " endo" : " exo"));
    if (k.closes) {
      EXPECT_LT(strain, 1e-6) << "CHI1 " << x1;
      EXPECT_GT(std::fabs(x1), 15.0);
    } else {
      // beyond a window by at least about 1 degree (0.02 A)
      EXPECT_GT(strain, 4e-4) << "CHI1 " << x1;
    }
  }
}

TEST_F(RingClosure, HoldsTighterWhileMinimizing) {
  ASSERT_TRUE(testing_molecule::build_standard({"ALA", "PRO", "SER"}, {"1", "2", "3"}));
  q::level = 1000;
  q::wupl = q::wlol = 0.0;
  q::wvdw = 0.0;
  random_angles(11);
  inifcn(1);
  q::wvdw = 2.0;
  double plain = 0.0, stiff = 0.0;
  fcn(plain);
  ASSERT_GT(plain, 0.0);
  const bool before = ring_closure_minimizing(true);
  EXPECT_FALSE(before);
  fcn(stiff);
  EXPECT_TRUE(ring_closure_minimizing(before));
  EXPECT_NEAR(stiff, ring_minimize_factor * plain, 1e-9 * stiff);
  // back to the weight of the dynamics
  double after = 0.0;
  fcn(after);
  EXPECT_NEAR(after, plain, 1e-12 * plain);
}

TEST_F(RingClosure, LeavesOutAtomsWithoutCoordinates) {
  // A structure read without its hydrogens: the bounds and places of the
  // missing atoms do not count (each would weigh some 1e20 A^2), those of
  // the heavy atoms do.
  ASSERT_TRUE(testing_molecule::build_standard({"ALA", "PRO", "SER"}, {"1", "2", "3"}));
  for (bool library : {true, false}) {
    SCOPED_TRACE(library);
    if (library) library_angles();
    else random_angles(11);
    for (int a = 1; a <= q::na; ++a)
      if (q::iael(a) == 1)
        for (int c = 1; c <= 3; ++c) q::coo(c, a) = q::undefined_coordinate;
    double heavy = 0.0;
    for (const RingBound& b : ring_closure_bounds()) {
      if (q::iael(b.i) == 1 || q::iael(b.j) == 1) continue;
      const double d = distance(b.i, b.j);
      const double v = d > b.upper ? d - b.upper : d < b.lower ? d - b.lower : 0.0;
      heavy += v * v;
    }
    EXPECT_NEAR(ring_closure_sum(), heavy, 1e-12);
    if (library) EXPECT_NEAR(heavy, 0.0, 1e-12);
    else EXPECT_GT(heavy, 0.0);
  }
}

TEST_F(RingClosure, NoTermForSugarsOrOpenChains) {
  // The deoxyribose ring is open at C4'-O4' like proline's at CG-CD, but
  // its closure restraints come from the macro naring.
  ASSERT_TRUE(testing_molecule::build_standard({"DA+", "DC", "DG-"}, {"1", "2", "3"}));
  EXPECT_GT(q::nlink, q::nlink0);
  EXPECT_TRUE(ring_closure_bounds().empty());
  EXPECT_EQ(ring_closure_sum(), 0.0);
  ASSERT_TRUE(testing_molecule::build_standard({"ALA", "PHE", "SER"}, {"1", "2", "3"}));
  EXPECT_TRUE(ring_closure_bounds().empty());
}

}  // namespace
}  // namespace quarn
