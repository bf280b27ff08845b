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
  ASSERT_TRUE(testing_molecule::build_standard({"ALA", "PRO", "SER"}, {"1", "2", "3"}));
  q::level = 1000;
  q::wupl = q::wlol = 0.0;
  q::wvdw = 0.0;
  random_angles(5);
  inifcn(1);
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
