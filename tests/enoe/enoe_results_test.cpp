// Rates and distances of cross peaks whose build-ups follow the two-spin
// model exactly, and the tab-file reader on tables in memory, on a small
// molecule (ALA 1, GLY 2, SER 3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_plots.h"
#include "enoe/enoe_reff.h"
#include "enoe/enoe_sharedfun.h"
#include "enoe/tab_file.h"
#include "interpreter/tovrakdata.h"
#include "support/fortran_format.h"
#include "molecule/standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace ed = enoe_data;
namespace sf = enoe_sharedfun;
using testing_molecule::atom_named;

constexpr double kSigma = -0.3;
constexpr double kRho1 = 4.0, kRho2 = 6.0;

class EnoeResults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "GLY", "SER"}, {"1", "2", "3"}));
    tovrakdata::erflag = false;
    ha = atom_named(1, "HA");
    ha2 = atom_named(2, "HA2");
    ha3 = atom_named(2, "HA3");
    ASSERT_TRUE(ha && ha2 && ha3);
    for (int a = 1; a <= q::na; ++a) {
      q::aprotlev(a) = 1.0;
      q::atauc(a) = 5.0;
    }
  }
  void TearDown() override {
    ed::enoedestroy();
    alopik(0, 0);
    q::npeaks = q::npkl = 0;
    tovrakdata::erflag = false;
  }

  // One cross peak HA 1 -> HA2 2 (its stereo partner HA3 behind
  // dimension 2) with the exact two-spin build-up at the given times.
  void one_record(const std::vector<double>& times) {
    const int nt = static_cast<int>(times.size());
    ed::datainit(nt, 1, 0);
    ed::u_nt = nt;
    ed::u_norm = 1;
    ed::u_time.allocate(1, nt);
    for (int k = 1; k <= nt; ++k) ed::u_time(k) = times[static_cast<std::size_t>(k - 1)];
    ed::ncross = 1;
    ed::CrossPeak& c = ed::crosspeak(1);
    c.dimatoms(1) = ha;
    c.dimatoms(2) = ha2;
    c.spin1(1) = ha;
    c.nspin1 = 1;
    c.spin2(1) = ha2;
    c.spin2(2) = ha3;
    c.nspin2 = 2;
    c.single1 = true;
    c.single2 = false;
    c.rho1 = kRho1;
    c.rho2 = kRho2;
    for (int k = 1; k <= 3; ++k) c.seff(k) = 1.0;
    Array<int> s(1, 3);
    s.fill(1);
    const double lp = sf::lambda_p(kRho1, kRho2, s, kSigma), lm = sf::lambda_m(kRho1, kRho2, s, kSigma);
    sf::two_spins_build_up(lp, lm, s, kSigma, ed::u_time, nt, c.buildup);
  }

  int ha = 0, ha2 = 0, ha3 = 0;
  testing_molecule::ScreenCapture screen;
};

TEST_F(EnoeResults, RatesOfAnExactBuildUp) {
  one_record({0.02, 0.04, 0.06, 0.08});
  const ed::CrossPeak& c = ed::crosspeak(1);
  enoe_reff::enoesig(1);
  EXPECT_NEAR(c.sigexp, kSigma, 1e-3);
  EXPECT_EQ(c.sigcorr, c.sigexp);
  EXPECT_EQ(c.chicorr, c.chiexp);
  EXPECT_LT(c.chiexp, 5.0);  // the simplex stops near the exact rate

  // Other values of opt change only the corrected rate and its deviation.
  ed::crosspeak(1).buildup(1) *= 2.0;
  const double sigexp = c.sigexp, chiexp = c.chiexp;
  enoe_reff::enoesig(3);
  EXPECT_EQ(c.sigexp, sigexp);
  EXPECT_EQ(c.chiexp, chiexp);
  EXPECT_NE(c.sigcorr, sigexp);

  // Without spin-diffusion results the corrected fit is refused.
  const double sigcorr = c.sigcorr;
  enoe_reff::enoesig(2);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(c.sigcorr, sigcorr);
}

TEST_F(EnoeResults, OneMixingTimeIsTheClosedForm) {
  one_record({0.05});
  enoe_reff::enoesig(1);
  const ed::CrossPeak& c = ed::crosspeak(1);
  const double x = -c.buildup(1);
  EXPECT_DOUBLE_EQ(c.sigexp, std::log(std::sqrt(x * x + 1.0) + x) / 0.05);
  EXPECT_EQ(c.chiexp, -1.0);
}

TEST_F(EnoeResults, DistancesUseTheFitDataOfEachCrossPeak) {
  one_record({0.02, 0.04, 0.06, 0.08});
  enoe_reff::enoesig(1);
  // What an earlier fit (or a restart) left in the fit data must not count.
  sigdata::ntpts = 1;
  for (int k = 1; k <= 3; ++k) sigdata::seff_scaling(k) = 3;
  enoe_reff::enoereff(600.0);
  const ed::CrossPeak& c = ed::crosspeak(1);
  const double j0 = sf::specdens(5.0, 600e6, 0), j2 = sf::specdens(5.0, 600e6, 2);
  EXPECT_DOUBLE_EQ(c.reffexp, sf::reff(c.sigexp, j2, j0));
  EXPECT_DOUBLE_EQ(c.reffcorr, sf::reff(c.sigcorr, j2, j0));
  EXPECT_TRUE(std::isfinite(c.reffcorr) && c.reffcorr > 0.0);
  // HA 1 stands alone: no uncertainty; with a partner behind dimension 1
  // the two member pairs give the same rate, so the uncertainty is small.
  EXPECT_EQ(c.reffdev, 0.0);
  ed::crosspeak(1).single1 = false;
  enoe_reff::enoereff(600.0);
  EXPECT_LT(c.reffdev, 2e-3);
}

// Tab tables: peak lists, volumes and assignments, or an error that
// leaves the peaks read before.
// The y range of a build-up panel lies 10 % above its highest point; a
// panel without signal reaches up to 1, so that its frame can be drawn.
TEST_F(EnoeResults, BuildUpPanelRange) {
  one_record({0.02, 0.05, 0.1});
  const char* const file = "enoe_results_test_bup.grf";
  const auto range = [&] {
    Array<int> opt(1, 1);
    opt(1) = 1;
    plotbuildup(opt, file);
    std::ifstream in(file);
    std::string line, found;
    while (std::getline(in, line))
      if (line.rfind("X1=", 0) == 0) found = line;
    std::remove(file);
    return found;
  };
  const double top = std::max({ed::crosspeak(1).buildup(1), ed::crosspeak(1).buildup(2), ed::crosspeak(1).buildup(3)});
  EXPECT_EQ(range(), "X1=0.1050 Y1=" + std::string(trim(fmt_es(top * 1.1, 15, 4))));
  ed::crosspeak(1).buildup.fill(0.0);
  EXPECT_EQ(range(), "X1=0.1050 Y1=1.0000E+00");
  EXPECT_FALSE(haverr());
}

TEST_F(EnoeResults, TabTables) {
  struct Case {
    const char* text;
    int rev;
    int lists, peaks;        // after reading (-1: the error, earlier peaks kept)
    double vol1;             // volume of entry 1
    int dim2_atom, dim3_res;  // atom of dimension 2 of entry 1 (by name below), 0 none
  };
  const Case cases[] = {
      {"VARS INDEX X_PPM Y_PPM HEIGHT ASS A_A0 A_A1 A_A2\n1 4.1 8.2 10 1.HA;2.HA2 1 2 3\n", 1, 3, 3, 30.0, 1, 0},
      {"VARS INDEX X_PPM Y_PPM HEIGHT ASS A_A0 A_A1 A_A2\n1 4.1 8.2 10 1.HA;2.HA2 1 2 3\n", 0, 3, 3, 10.0, 1, 0},
      {"VARS INDEX X_PPM Y_PPM HEIGHT ASS A_A2\n1 4.1 8.2 10 1.HA; 3\n", 0, 3, 3, 10.0, 0, 0},
      {"VARS INDEX X_PPM Y_PPM Z_PPM HEIGHT ASS\n1 4.1 8.2 120 10 1.HA;2.N\n", 0, 1, 1, 10.0, 0, 1},
      {"VARS INDEX X_PPM Y_PPM HEIGHT\n1 4.1 8.2 10\n", 1, -1, -1, 0.0, 0, 0},
      {"VARS INDEX X_PPM Y_PPM HEIGHT ASS A_Ax\n1 4.1 8.2 10 1.HA;2.HA2 1\n", 1, -1, -1, 0.0, 0, 0},
      {"VARS INDEX X_PPM Y_PPM HEIGHT ASS\n-1 4.1 8.2 10 1.HA;2.HA2\n", 1, -1, -1, 0.0, 0, 0},
      {"VARS INDEX X_PPM Y_PPM HEIGHT ASS\n1 4.1 8.2 ten 1.HA;2.HA2\n", 1, -1, -1, 0.0, 0, 0},
      {"VARS INDEX X_PPM Y_PPM HEIGHT ASS\n1 4.1 8.2 10 1.;2.HA2\n", 1, -1, -1, 0.0, 0, 0},
      {"1 4.1 8.2 10 1.HA;2.HA2\n", 1, -1, -1, 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Two earlier peaks in one list.
    std::istringstream before("VARS INDEX X_PPM HEIGHT ASS\n5 1.0 7 x\n6 1.0 8 x\n");
    gettab(before, 1, 2);
    ASSERT_FALSE(tovrakdata::erflag);
    ASSERT_EQ(q::npeaks, 2);
    std::istringstream in(c.text);
    gettab(in, c.rev, 2);
    if (c.lists < 0) {
      EXPECT_TRUE(tovrakdata::erflag);
      tovrakdata::erflag = false;
      EXPECT_EQ(q::npkl, 1);
      EXPECT_EQ(q::npeaks, 2);
      EXPECT_EQ(q::vol(2), 8.0);
      continue;
    }
    ASSERT_FALSE(tovrakdata::erflag);
    EXPECT_EQ(q::npkl, c.lists);
    EXPECT_EQ(q::npeaks, c.peaks);
    EXPECT_EQ(q::vol(1), c.vol1);
    EXPECT_EQ(q::ipa(1, 1), ha);
    EXPECT_EQ(q::ipa(2, 1), c.dim2_atom ? ha2 : 0);
    EXPECT_EQ(q::ipa(3, 1), c.dim3_res ? atom_named(2, "N") : 0);
    for (int l = 1; l <= q::npkl; ++l) EXPECT_EQ(q::pklnam(l).str(), std::to_string(c.rev ? q::npkl + 1 - l : l));
  }
}

}  // namespace
}  // namespace quarn
