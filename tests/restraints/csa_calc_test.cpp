// CSA restraints on a peptide of the standard library: frame matrix,
// violation list, the fallback without tensor coordinates, and the
// gradient of the term against central differences.
#include "restraints/csa_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "calc/coordinates.h"
#include "calc/restraint_violations.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "app/reset.h"
#include "interpreter/tovrakdata.h"
#include "io/csa_file.h"
#include "io/rdc_pcs_reader.h"
#include "restraints/rdc_calc.h"
#include "molecule/build.h"

namespace quarn::csa_module {
namespace {

namespace q = quarndata;

// The peptide is built once for the suite, while SetUp reads the same three restraints and one
// tensor again before each test, so a test may overwrite values, tolerances or tensor atoms
// without harm to the next.
class Csa : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"SER", "PHE", "VAL", "LYS"}, {"1", "2", "3", "1004"}));
  }
  static void TearDownTestSuite() {
    q::ncsa = q::ntensor = 0;
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    q::ncsa = q::ntensor = 0;
    // The next-to-last column of a restraint is its weight: the 2.0 of restraint 2 and the 0.5 of
    // restraint 3 return as factors in the term expected by ViolationSignsAndOrder.
    std::istringstream in(
        "1 25.0 0.4 2 CG CD1 CD2 CE1\n"
        "2 PHE N  2 PHE H  2 PHE CA  10.0 0.0 1.0 1\n"
        "3 VAL N  3 VAL H  3 VAL CA  -20.0 0.0 2.0 1\n"
        "1004 LYS N  1004 LYS H  1004 LYS CA  5.0 0.0 0.5 1\n");
    getcsa(in, 0, false);
    ASSERT_FALSE(tovrakdata::erflag) << screen_.text();
    ASSERT_EQ(q::ncsa, 3);
    ASSERT_EQ(q::ntensor, 1);
    violation_work_arrays();
  }
  // The fixed seed makes the angles repeatable. gener() has to follow, since the restraints are
  // evaluated on coordinates, not on angles.
  void conformation(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> any(-std::numbers::pi, std::numbers::pi);
    for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = any(gen);
    gener();
  }
  // Resetting jcsa empties the violation list; without it the entries of an earlier evaluation
  // would still be counted. The weight wcsa is applied here because gradcsa includes it and
  // csa_term does not.
  static double term() {
    q::jcsa = 0;
    violcsa();
    return q::wcsa * csa_term();
  }
  testing_molecule::ScreenCapture screen_;
};

TEST_F(Csa, FrameHasUnitFrobeniusNorm) {
  conformation(4);
  std::array<Vec3, 3> m;
  calculatedelta(q::icsaa(1, 2), q::icsaa(2, 2), q::icsaa(3, 2), m);
  double all = 0.0;
  for (const Vec3& c : m) {
    const double s = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    EXPECT_NEAR(s, 1.0 / 3.0, 1e-12);
    all += s;
  }
  EXPECT_NEAR(all, 1.0, 1e-12);
  EXPECT_NEAR(m[0][0] * m[1][0] + m[0][1] * m[1][1] + m[0][2] * m[1][2], 0.0, 1e-12);
  EXPECT_NEAR(magnitude_factor(), 10.79669715619127, 1e-10);
}

TEST_F(Csa, ViolationSignsAndOrder) {
  conformation(5);
  Array<double> calc(1, q::ncsa);
  q::jcsa = 0;
  violcsa(&calc);
  // Exactly on the observed value, 1 below it, 2 above it.
  q::csa(1) = calc(1);
  q::tolcsa(1) = 0.0;
  q::csa(2) = calc(2) + 1.0;
  q::tolcsa(2) = 0.5;
  q::csa(3) = calc(3) - 2.0;
  q::tolcsa(3) = 0.5;
  q::jcsa = 0;
  violcsa();
  ASSERT_EQ(q::jcsa, 2);
  // The list runs from the last restraint to the first. An entry is calculated minus observed,
  // less the tolerance, with the sign kept: 2 - 0.5 = 1.5 for restraint 3 and -1 + 0.5 = -0.5 for
  // restraint 2.
  EXPECT_EQ(q::iaviol(1), 3);
  EXPECT_NEAR(q::aviol(1), 1.5, 1e-9);
  EXPECT_EQ(q::iaviol(2), 2);
  EXPECT_NEAR(q::aviol(2), -0.5, 1e-9);
  EXPECT_NEAR(csa_term(), 0.5 * 2.25 + 2.0 * 0.25, 1e-8);
}

TEST_F(Csa, RestraintAtomWithoutCoordinatesIsNotJudged) {
  conformation(5);
  Array<double> calc(1, q::ncsa);
  q::jcsa = 0;
  violcsa(&calc);
  for (int i = 1; i <= q::ncsa; ++i) {
    q::csa(i) = calc(i) + 10.0;
    q::tolcsa(i) = 0.0;
  }
  // The H of restraint 2 (VAL 3) loses its coordinates.
  const int h = q::ias(q::icsaa(2, 2));
  const double x = q::coo(1, h);
  // A coordinate this large marks the atom as not placed. The old value goes back before the
  // assertions, so a failing one cannot leave the atom displaced.
  q::coo(1, h) = 1.0e10;
  // The fill value shows which entries violcsa writes: the one of the skipped restraint must still
  // be -99 afterwards.
  calc.fill(-99.0);
  q::jcsa = 0;
  violcsa(&calc);
  q::coo(1, h) = x;
  ASSERT_EQ(q::jcsa, 2);
  EXPECT_EQ(q::iaviol(1), 3);
  EXPECT_EQ(q::iaviol(2), 1);
  EXPECT_EQ(calc(2), -99.0);
  EXPECT_NEAR(calc(1), q::csa(1) - 10.0, 1e-9);
}

TEST_F(Csa, MissingTensorAtomsWithoutDipolarTensor) {
  conformation(6);
  // With a tensor atom missing and no dipolar tensor to fit instead, violcsa can only report the
  // error and list nothing.
  q::tenatoms(1, 1) = 0;
  const int nrten = q::nrten;
  q::nrten = 0;
  q::jcsa = 0;
  violcsa();
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(q::jcsa, 0);
  EXPECT_NE(screen_.text().find("No tensor for SVDFIT specified."), std::string::npos) << screen_.text();
  tovrakdata::erflag = false;
  q::nrten = nrten;
}

TEST_F(Csa, FallbackFitsFromCouplingsAndConvertsOnce) {
  conformation(7);
  std::istringstream rdcs(
      "1 10.0 0.3 2 CG CD1 CD2 CE1\n"
      "2 PHE N 2 PHE H 3.0 1.0\n3 VAL N 3 VAL H -4.0 1.0\n1004 LYS N 1004 LYS H 6.0 1.0\n"
      "2 PHE CA 2 PHE HA 1.0 1.0\n3 VAL CA 3 VAL HA 2.0 1.0\n1004 LYS CA 1004 LYS HA -3.0 1.0\n"
      "2 PHE CA 2 PHE C 0.5 1.0\n3 VAL CA 3 VAL C 1.5 1.0\n");
  getrdc(rdcs, false, 0);
  ASSERT_FALSE(tovrakdata::erflag) << screen_.text();
  ASSERT_EQ(q::nrten, 1);
  violation_work_arrays();
  Array<double> mag(1, 1), rho(1, 1), work(1, q::nrdc);
  rdcsvd(mag, rho, work);
  // A second CSA tensor whose magnitude must survive repeated evaluations.
  q::csamag.allocate(1, 2);
  q::csarho.allocate(1, 2);
  q::csamag(2) = 7.0;
  q::csarho(2) = 0.2;
  q::icsat(3) = 2;
  q::tenatoms(1, 1) = 0;
  // The second pass must convert the fitted magnitude afresh. Dividing the already converted value
  // again would leave mag(1) / 116.57, and a loop over both tensors would spoil the 7.0 of the
  // second.
  for (int pass = 0; pass < 2; ++pass) {
    q::jcsa = 0;
    violcsa();
    ASSERT_FALSE(tovrakdata::erflag) << screen_.text();
    EXPECT_EQ(q::ntensor, 1);
    EXPECT_NEAR(q::csamag(1), mag(1) / 10.79669715619127, 1e-9);
    EXPECT_EQ(q::csamag(2), 7.0);
  }
  EXPECT_NE(screen_.text().find("Using RDCs to calculate tensor with SVDFIT"), std::string::npos);
  Array<double> g(1, q::ndfree);
  g.fill(0.0);
  gradcsa(g);
  for (int k = 1; k <= q::ndfree; ++k) EXPECT_TRUE(std::isfinite(g(k)));
  q::nrdc = q::nrten = 0;
}

TEST_F(Csa, GradientAgainstDifferences) {
  // A weight other than 1 reveals a gradient that leaves it out.
  q::wcsa = 0.3;
  for (const unsigned seed : {1u, 2u, 3u}) {
    conformation(seed);
    ASSERT_GT(term(), 0.0);
    Array<double> g(1, q::ndfree);
    g.fill(0.0);
    // term() was evaluated just above at the same angles, so violation list and coordinates belong
    // together when the gradient is formed.
    gradcsa(g);
    const double h = 1e-6;
    double largest = 0.0;
    std::vector<double> fd(static_cast<std::size_t>(q::ndfree) + 1);
    for (int k = 1; k <= q::ndfree; ++k) {
      const double x = q::dval(k);
      q::dval(k) = x + h;
      gener();
      const double up = term();
      q::dval(k) = x - h;
      gener();
      const double down = term();
      q::dval(k) = x;
      fd[k] = (up - down) / (2.0 * h);
      largest = std::max(largest, std::fabs(fd[k]));
    }
    // The last difference left the coordinates at x - h, although the angle itself was put back.
    gener();
    ASSERT_GT(largest, 0.0);
    // The second part of the tolerance protects small components from rounding noise: with a
    // largest one of 100, a component of 0.01 may be off by 1e-6 instead of 1e-7.
    for (int k = 1; k <= q::ndfree; ++k)
      EXPECT_NEAR(g(k), fd[k], 1e-5 * std::max(std::fabs(fd[k]), 1e-3 * largest)) << "angle " << k;
  }
  q::wcsa = widen(0.0001f);
}

}  // namespace
}  // namespace quarn::csa_module
