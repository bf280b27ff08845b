// Routines behind the atoms actions: the calibration-constant search, the
// attach routine and the covalent-geometry report, on molecules built from
// the standard library.
#include "molecule/atoms_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/standard_library.h"
#include "data/quarndata.h"
#include "interpreter/tovrakdata.h"
#include "io/sequence_reader.h"
#include "molecule/attach.h"
#include "molecule/build.h"
#include "molecule/covgeo.h"
#include "standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

class CalibrationConstant : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = q::uplval; saved_n_ = q::nuv; }
  void TearDown() override {
    q::uplval = saved_;
    q::nuv = saved_n_;
  }
  static void limits(double lo, double hi) {
    q::nuv = 2;
    q::uplval.allocate(1, 2);
    q::uplval(1) = lo;
    q::uplval(2) = hi;
  }

 private:
  Array<double> saved_;
  int saved_n_ = 0;
};

TEST_F(CalibrationConstant, EqualValuesGiveTheReferenceDistance) {
  // Every window of equal values v has C = v * dref^6 exactly, so that
  // every value maps to dref.
  limits(2.4, 5.5);
  Array<double> v(1, 8);
  for (int k = 1; k <= 8; ++k) v(k) = 2.0e6;
  bool accepted = false;
  const double c = calibration_constant(v, 8, 3.4, accepted);
  EXPECT_TRUE(accepted);
  // The exponent is the single-precision -1/6.
  const double e = static_cast<double>(-1.0f / 6.0f);
  EXPECT_NEAR(c / (std::pow(3.4, 6) * std::pow(2.0e6, -6.0 * e)), 1.0, 1e-12);
}

TEST_F(CalibrationConstant, WindowSearchAsWrittenOut) {
  // Volumes of distances 2..5 A with the constant 1e8, and two outliers.
  limits(2.4, 5.5);
  const int n = 12;
  Array<double> v(1, n);
  for (int k = 1; k <= 10; ++k) v(k) = 1.0e8 * std::pow(2.0 + 0.3 * k, -6.0);
  v(11) = 1.0e3;
  v(12) = 1.0e9;
  std::sort(&v(1), &v(1) + n);
  // The same search, written out directly.
  const double e = static_cast<double>(-1.0f / 6.0f);
  const int half = n / 2;
  double best = -1.0, expect = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = i + half; j <= n; ++j) {
      double s = 0.0;
      for (int k = i; k <= j; ++k) s += std::pow(v(k), e);
      const double c = std::pow((j - i + 1) * 3.4 / s, 6);
      int nin = 0;
      double sum = 0.0;
      for (int k = 1; k <= n; ++k) {
        const double d = std::pow(v(k) / c, e);
        if (d >= 2.4 && d <= 5.5) ++nin, sum += d;
      }
      const double mean = sum / std::max(nin, 1);
      if (nin >= half && std::abs(mean - 3.4) < std::abs(best - 3.4)) best = mean, expect = c;
    }
  bool accepted = false;
  const double c = calibration_constant(v, n, 3.4, accepted);
  EXPECT_TRUE(accepted);
  EXPECT_NEAR(c / expect, 1.0, 1e-12);
}

TEST_F(CalibrationConstant, AcceptedWindowBelowOneAngstrom) {
  // With distance limits below 1 A the accepted mean is below 1 as well;
  // it is still an accepted window, without the fallback.
  limits(0.5, 0.9);
  Array<double> v(1, 6);
  for (int k = 1; k <= 6; ++k) v(k) = 1.0e4 * k;
  bool accepted = false;
  calibration_constant(v, 6, 0.7, accepted);
  EXPECT_TRUE(accepted);
}

class AttachTest : public ::testing::Test {
 protected:
  void TearDown() override { tovrakdata::erflag = false; }
};

TEST_F(AttachTest, HydrogensReturnToTheirPlaces) {
  ASSERT_TRUE(testing_molecule::build_standard({"PHE", "LEU", "THR"}, {"1", "2", "3"}));
  Array2<double> original(3, q::na);
  Array<bool> hydrogens(1, q::na);
  int nh = 0;
  for (int k = 1; k <= q::na; ++k) {
    for (int i = 1; i <= 3; ++i) original(i, k) = q::coo(i, k);
    hydrogens(k) = q::iael(k) == 1;
    if (hydrogens(k)) {
      ++nh;
      q::coo(1, k) = 1.0e10;
    }
  }
  int count = 0;
  testing_molecule::ScreenCapture screen;
  attach(hydrogens, false, false, count);
  EXPECT_EQ(count, nh);
  for (int k = 1; k <= q::na; ++k) {
    if (!hydrogens(k)) continue;
    double d2 = 0.0;
    for (int i = 1; i <= 3; ++i) d2 += std::pow(q::coo(i, k) - original(i, k), 2);
    EXPECT_LT(std::sqrt(d2), 1e-6) << q::anam(k).str() << " " << q::iar(k);
  }
  // The hydroxyl proton of THR depends on a torsion angle.
  EXPECT_NE(screen.text().find("Position of atom HG1 of THR 3 is not unique."), std::string::npos)
      << screen.text();
  // Without overwrite nothing defined is moved or counted.
  attach(hydrogens, false, false, count);
  EXPECT_EQ(count, 0);
  // With overwrite a moved atom goes back to the standard geometry.
  const int ha = testing_molecule::atom_named(2, "HA");
  q::coo(1, ha) += 0.5;
  Array<bool> one(1, q::na);
  for (int k = 1; k <= q::na; ++k) one(k) = k == ha;
  attach(one, true, false, count);
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(q::coo(1, ha), original(1, ha), 1e-6);
}

TEST_F(AttachTest, PseudoAtomsFollowTheirProtons) {
  // A structure read without hydrogens has neither protons nor pseudo
  // atoms; attaching the protons places the pseudo atoms at their mean,
  // in the current structure and with all in a stored one.
  ASSERT_TRUE(testing_molecule::build_standard({"ALA", "LEU", "LYS"}, {"1", "2", "3"}));
  const long na = q::na;
  Array2<double> bigger;
  bigger.allocate(1, 3, 0, 2 * na);
  for (long a = 0; a <= std::min<long>(q::coo.ubound(2), 2 * na); ++a)
    for (int k = 1; k <= 3; ++k) bigger(k, a) = q::coo(k, a);
  q::coo = bigger;
  Array<bool> hydrogens(1, q::na);
  for (int k = 1; k <= q::na; ++k) {
    hydrogens(k) = q::iael(k) == 1;
    if (hydrogens(k) || q::nqa1(k) > 0) q::coo(1, k) = 1.0e10;
    for (int i = 1; i <= 3; ++i) q::coo(i, na + k) = q::coo(i, k);
  }
  const Array<int> saved_sel = q::isstr;
  const int saved_n = q::nsstr;
  q::isstr.allocate(1, 1);
  q::isstr(1) = 1;
  q::nsstr = 1;
  int count = 0;
  {
    testing_molecule::ScreenCapture screen;
    attach(hydrogens, false, true, count);
  }
  int pseudo = 0;
  for (long e : {0L, na}) {
    for (int p = 1; p <= q::na; ++p) {
      const int m = q::nqa1(p);
      if (m < 1) continue;
      if (e == 0) ++pseudo;
      for (int i = 1; i <= 3; ++i) {
        double mean = 0.0;
        for (int k = 1; k <= m; ++k) mean += q::coo(i, e + q::iqa(k, p));
        EXPECT_NEAR(q::coo(i, e + p), mean / m, 1e-9) << q::anam(p).str() << " " << q::iar(p) << " " << e;
      }
    }
  }
  EXPECT_GE(pseudo, 5);  // QB 1, QB 2, QD1 2, QD2 2, QQD 2, QB 3 ...
  q::isstr = saved_sel;
  q::nsstr = saved_n;
}

// CYSS 1, PRO 2, CYSS 3 with a disulfide link.
bool build_bridge() {
  if (!testing_library::read_standard_library()) return false;
  std::istringstream seq("CYSS 1\nPRO 2\nCYSS 3\nlink SG 1 SG 3\n");
  getseq(seq, 0);
  if (haverr()) return false;
  iniseq();
  return !haverr();
}

TEST(CovalentGeometry, GoldenReportWithRingAndDisulfide) {
  ASSERT_TRUE(build_bridge());
  ASSERT_EQ(q::nlink0, 1);
  const int sg1 = testing_molecule::atom_named(1, "SG");
  const int sg3 = testing_molecule::atom_named(3, "SG");
  const int cd = testing_molecule::atom_named(2, "CD");
  const int cg = testing_molecule::atom_named(2, "CG");
  EXPECT_TRUE(scbond(sg1, sg3));
  EXPECT_TRUE(scbond(cd, cg));  // the ring closure
  EXPECT_FALSE(scbond(testing_molecule::atom_named(2, "CB"), cg));

  Array<bool> sel(1, q::na);
  for (int k = 1; k <= q::na; ++k) sel(k) = true;
  testing_molecule::ScreenCapture screen;
  covgeo(sel);
  const std::string text = screen.text();
  std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/tests/molecule/data/covgeo_bridge.txt");
  std::stringstream golden;
  golden << in.rdbuf();
  if (std::getenv("QUARN_UPDATE_REFERENCE") != nullptr) {
    std::ofstream(std::string(QUARN_SOURCE_DIR) + "/tests/molecule/data/covgeo_bridge.txt") << text;
  } else {
    EXPECT_EQ(text, golden.str());
  }
  // The S-S bond is listed with the distance of the coordinates, no fixed
  // torsion runs over it or over the ring closure.
  const double d = std::sqrt(std::pow(q::coo(1, sg1) - q::coo(1, sg3), 2) +
                             std::pow(q::coo(2, sg1) - q::coo(2, sg3), 2) +
                             std::pow(q::coo(3, sg1) - q::coo(3, sg3), 2));
  char length[16];
  std::snprintf(length, sizeof length, "%9.3f", d);
  EXPECT_NE(text.find("SG    CYSS   1 - SG    CYSS   3" + std::string(length)), std::string::npos);
  const std::string torsions = text.substr(text.find("Fixed torsion angles:"));
  const std::string fixed = torsions.substr(0, torsions.find("Planarity"));
  EXPECT_EQ(fixed.find("SG    CYSS   1 - SG    CYSS   3"), std::string::npos);
  EXPECT_EQ(fixed.find("SG    CYSS   3 - SG    CYSS   1"), std::string::npos);
  EXPECT_EQ(fixed.find("CD    PRO    2 - CG    PRO    2"), std::string::npos);
  EXPECT_EQ(fixed.find("CG    PRO    2 - CD    PRO    2"), std::string::npos);

  // An empty selection prints the eight header lines only.
  for (int k = 1; k <= q::na; ++k) sel(k) = false;
  testing_molecule::ScreenCapture empty;
  covgeo(sel);
  EXPECT_EQ(empty.lines.size(), 8u + 4u);  // "@/" starts a line of its own
}

}  // namespace
}  // namespace quarn
