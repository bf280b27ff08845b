// The calibration curve lookup and the calibrate command on a hand-built
// peak list: every bound is recomputed here by scanning the grid for the
// first distance whose curve volume 1.0E6/d^6 is at most the peak's volume
// per proton pair.
#include "restraints/calibrate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "data/pointers.h"
#include "support/allocation.h"
#include "interpreter/tovrakdata.h"
#include "support/single_precision.h"

namespace quarn {
namespace {

namespace q = quarndata;

TEST(CurveIndex, FirstPointNotAboveTheVolume) {
  Array<double> f(1, 5);
  const double v[] = {10.0, 8.0, 8.0, 5.0, 1.0};
  for (int k = 1; k <= 5; ++k) f(k) = v[k - 1];
  const std::vector<std::pair<double, int>> cases = {
      {20.0, 1}, {10.0, 1}, {9.0, 2}, {8.0, 2}, {7.0, 4}, {1.0, 5}, {0.5, 5}};
  for (const auto& [volume, k] : cases) EXPECT_EQ(curve_index(volume, f, 5), k) << volume;
  Array<double> flat(1, 3);
  flat.fill(2.0);
  EXPECT_EQ(curve_index(3.0, flat, 3), 1);
  EXPECT_EQ(curve_index(1.0, flat, 3), 3);
}

class Calibrate : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::na = 4;
    q::iaunit.allocate(0, 4);
    q::iaunit.fill(0);
    q::numpro.allocate(1, 4);
    q::pacorr.allocate(1, 4);
    const int protons[] = {1, 1, 3, 2};
    const double corr[] = {0.0, 0.0, 1.0, 0.5};
    for (int a = 1; a <= 4; ++a) {
      q::numpro(a) = protons[a - 1];
      q::pacorr(a) = corr[a - 1];
    }
  }
  void TearDown() override {
    q::npeaks = 0;
    q::ndco = 0;
    q::npkl = 0;
    q::na = 0;
    q::nuv = 2;
    ralo(q::uplval, 2, 0);
    q::uplval(1) = widen(2.4f);
    q::uplval(2) = 5.5;
    InterpreterTest::TearDown();
  }
  static void run(const std::string& text) {
    Array<Str<1000>> p(1, 1);
    p(1) = text;
    int n = 1;
    melris(p, n);
  }
  // First of 101 grid distances 2.4 .. 5.5 whose curve volume is at most v.
  static double grid_distance(double v) {
    for (int k = 1; k <= 101; ++k) {
      const double d = widen(2.4f) + (k - 1) * (5.5 - widen(2.4f)) / 100.0;
      if (1.0e6 / std::pow(d, 6) <= v) return d;
    }
    return 5.5;
  }
};

TEST_F(Calibrate, BoundsFromTheCurveAndTheProtonNumbers) {
  // Peaks: (atoms, volume, contribution, peak number); peak 2 has two
  // assignments with shares 0.6 and 0.4.
  struct Row {
    int a, b;
    double vol, share;
    int peak;
  };
  const std::vector<Row> rows = {{1, 2, 1123.8, 1.0, 1}, {1, 2, 5.0e3, 0.6, 2}, {3, 2, 5.0e3, 0.4, 2},
                                 {3, 4, 1.0e4, 1.0, 3},  {1, 2, 1.0, 1.0, 4},  {1, 1, 1.0e3, 1.0, 5},
                                 {1, 0, 1.0e3, 1.0, 6}};
  alopik(static_cast<int>(rows.size()), 0);
  for (int e = 1; e <= static_cast<int>(rows.size()); ++e) {
    const Row& r = rows[static_cast<std::size_t>(e - 1)];
    inipik(e);
    q::ipa(1, e) = r.a;
    q::ipa(2, e) = r.b;
    q::vol(e) = r.vol;
    q::volcon(e) = r.share;
    q::npk(e) = r.peak;
    q::ipkl(e) = 1;
  }
  q::npeaks = static_cast<int>(rows.size());
  pikpoi();
  run("function=1.0E6/d**6");
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::ndco, 5);
  const std::vector<double> expected = {grid_distance(1123.8), grid_distance(3.0e3),
                                        grid_distance(2.0e3 / 3.0) + 1.0,
                                        grid_distance(1.0e4 / 6.0) + 1.5, 5.5};
  for (int e = 1; e <= 5; ++e) {
    EXPECT_NEAR(q::dco(e), expected[static_cast<std::size_t>(e - 1)], 1e-12) << e;
    EXPECT_EQ(q::indco(e), 1);
  }
  EXPECT_DOUBLE_EQ(q::weidco(2), 0.6);
  EXPECT_DOUBLE_EQ(q::weidco(3), 0.4);
  EXPECT_EQ(q::idcpk(3), 2);
  EXPECT_EQ(lines_.back().rfind("    5 upper limits added, 0 at lower, 1 at upper limit, ", 0), 0u);
}

TEST_F(Calibrate, ContributionOfALonePeakEntryLeavesItsVolumeWhole) {
  // A peak with one entry of contribution 0.25 (as a peak list may give
  // it): its bound comes from the whole volume, 1.0E6/d^6 = 3000 at
  // d = 2.633 A, the grid point 2.648 A, not from 750 (3.318 A, grid
  // 3.330 A); the contribution still weights it.
  alopik(1, 0);
  inipik(1);
  q::ipa(1, 1) = 1;
  q::ipa(2, 1) = 2;
  q::vol(1) = 3.0e3;
  q::volcon(1) = 0.25;
  q::npk(1) = 1;
  q::ipkl(1) = 1;
  q::npeaks = 1;
  pikpoi();
  run("function=1.0E6/d**6");
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::ndco, 1);
  EXPECT_NEAR(q::dco(1), grid_distance(3.0e3), 1e-12);
  EXPECT_NEAR(q::dco(1), 2.648, 1e-6);
  EXPECT_DOUBLE_EQ(q::weidco(1), 0.25);
}

TEST_F(Calibrate, RefusesUnusableGridsAndCurves) {
  q::npeaks = 0;
  run("function=d");
  EXPECT_TRUE(haverr());
  tovrakdata::erflag = false;
  ralo(q::uplval, 102, 0);
  for (int k = 1; k <= 102; ++k) q::uplval(k) = 2.0 + 0.02 * k;
  q::nuv = 102;
  run("function=1.0/d");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::ndco, 0);
  tovrakdata::erflag = false;
  q::nuv = 0;
  bool error = false;
  EXPECT_EQ(calsca("1.0/d", 3.0, 0.0, error), 0.0);
  EXPECT_TRUE(error);
}

TEST_F(Calibrate, CalscaleTakesOnlyItsCapFromUplValues) {
  // calscale samples its own grid of 2.0 to 9.0 A: a long upl_values
  // (more values than the calibrate command's curve holds) with the same
  // last value gives the same scale.
  const double vols[] = {1.0e3, 2.0e3, 4.0e3, 8.0e3};
  alopik(4, 0);
  for (int e = 1; e <= 4; ++e) {
    inipik(e);
    q::ipa(1, e) = 1;
    q::ipa(2, e) = 2;
    q::vol(e) = vols[e - 1];
    q::volcon(e) = 1.0;
    q::npk(e) = e;
    q::ipkl(e) = 1;
  }
  q::npeaks = 4;
  pikpoi();
  bool error = true;
  const double two = calsca("1.0/d**6", 3.5, 0.0, error);
  ASSERT_FALSE(error);
  EXPECT_GT(two, 0.0);
  ralo(q::uplval, 150, 0);
  for (int k = 1; k <= 150; ++k) q::uplval(k) = widen(2.4f) + (k - 1) * (5.5 - widen(2.4f)) / 149.0;
  q::nuv = 150;
  error = true;
  EXPECT_DOUBLE_EQ(calsca("1.0/d**6", 3.5, 0.0, error), two);
  EXPECT_FALSE(error);
  EXPECT_FALSE(haverr());
}

}  // namespace
}  // namespace quarn
