// Calibration of peaks on hand-built peak lists: the bounds are recomputed
// here from the volumes and calibration factors with the r^-6 formula, the
// constants of simplecal from a sorted copy of the volumes.
#include "peaks/peak_calibrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "data/pointers.h"
#include "support/allocation.h"
#include "support/single_precision.h"

namespace quarn {
namespace {

namespace q = quarndata;

// One assignment of a peak: peak number, list, atoms, volume, position.
struct Row {
  int peak, list, a, b;
  double vol, ppm1 = 4.0, ppm2 = 8.0;
};

class PeakCalibrate : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::na = 6;
    q::iaunit.allocate(0, 6);
    q::iaunit.fill(0);
    q::npkl = 2;
    alopkl();
    for (int a = 1; a <= 6; ++a) {
      q::acal(a, 1) = 1.0e6;
      q::acal(a, 2) = 4.0e6;
    }
    q::acal(6, 1) = 0.0;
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
  static void set_peaks(const std::vector<Row>& rows) {
    const int n = static_cast<int>(rows.size());
    alopik(n, 0);
    for (int e = 1; e <= n; ++e) {
      const Row& r = rows[static_cast<std::size_t>(e - 1)];
      inipik(e);
      q::npk(e) = r.peak;
      q::ipkl(e) = r.list;
      q::ipa(1, e) = r.a;
      q::ipa(2, e) = r.b;
      q::vol(e) = r.vol;
      q::ppm(1, e) = r.ppm1;
      q::ppm(2, e) = r.ppm2;
      q::volcon(e) = 1.0;
    }
    q::npeaks = n;
    pikpoi();
  }
  static Array<bool> all() {
    Array<bool> f(1, std::max(q::npeaks, 1));
    f.fill(true);
    return f;
  }
  // The r^-6 sum of the contributions vol / c, clamped to 2.4 .. 5.5.
  static double expected(const std::vector<double>& vols, double c) {
    double s = 0.0;
    for (double v : vols) s += v / c;
    return std::clamp(std::pow(s, -1.0 / 6.0), widen(2.4f), 5.5);
  }
};

TEST_F(PeakCalibrate, PeakDistanceIsTheR6SumOfItsAssignments) {
  set_peaks({{1, 1, 1, 2, 300.0},
             {2, 1, 1, 2, 200.0},
             {2, 1, 3, 4, 100.0},
             {3, 2, 1, 2, 1.0e9},
             {4, 2, 1, 2, 0.1},
             {5, 1, 1, 2, 0.0},
             {6, 1, 1, 1, 100.0},
             {7, 1, 1, 0, 100.0}});
  EXPECT_NEAR(pdists(1), expected({300.0}, 1.0e6), 1e-6);
  // Peak 2's two assignments, read with the contribution 1 each, count as
  // halves, as after any action that rebuilds the peaks.
  EXPECT_NEAR(pdists(2), expected({100.0, 50.0}, 1.0e6), 1e-6);
  EXPECT_EQ(pdists(3), -1.0);  // not a first entry
  EXPECT_NEAR(pdists(4), 2.4, 1e-6);
  EXPECT_NEAR(pdists(5), 5.5, 1e-6);
  EXPECT_NEAR(pdists(6), 5.5, 1e-6);  // volume 0: a distance of 100 A
  EXPECT_EQ(pdists(7), -1.0);
  EXPECT_EQ(pdists(8), -1.0);
  EXPECT_NEAR(pdist(1), std::pow(300.0 / 1.0e6, -1.0 / 6.0), 1e-6);
  EXPECT_EQ(pdist(6), 100.0);
  EXPECT_FALSE(haverr());
}

TEST_F(PeakCalibrate, AllowedValuesTakeTheNextOneAbove) {
  ralo(q::uplval, 4, 0);
  q::nuv = 4;
  const double u[] = {2.5, 3.0, 4.0, 5.0};
  for (int i = 1; i <= 4; ++i) q::uplval(i) = u[i - 1];
  // Volumes at exactly 3.0 A and at 3.2 A both give 4.0.
  set_peaks({{1, 1, 1, 2, 1.0e6 / std::pow(3.0, 6)}, {2, 1, 1, 2, 1.0e6 / std::pow(3.2, 6)}});
  EXPECT_EQ(pdists(1), 4.0);
  EXPECT_EQ(pdists(2), 4.0);
}

TEST_F(PeakCalibrate, RestraintsReplaceTheStoreWithRoundedBounds) {
  alodco(1, 0);
  inidco(1);
  q::ndco = 1;
  set_peaks({{1, 1, 1, 2, 300.0}, {2, 1, 3, 4, 200.0}, {2, 1, 5, 4, 100.0}, {3, 2, 2, 3, 1.0e9}});
  pikcal(0.333, false, false, all());
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::ndco, 4);
  const double b1 = std::round(expected({300.0}, 1.0e6) * 100.0) / 100.0;
  const double b2 = std::round(expected({100.0, 50.0}, 1.0e6) * 100.0) / 100.0;
  EXPECT_DOUBLE_EQ(q::dco(1), b1);
  EXPECT_DOUBLE_EQ(q::dco(2), b2);
  EXPECT_EQ(q::dco(3), 0.0);
  EXPECT_DOUBLE_EQ(q::dco(4), 2.4);
  EXPECT_EQ((std::vector<int>{q::indco(1), q::indco(2), q::indco(3), q::indco(4)}),
            (std::vector<int>{1, 2, -1, 1}));
  EXPECT_DOUBLE_EQ(q::weidco(1), 0.33);
  EXPECT_EQ(q::weidco(3), 0.333);  // further pairs keep the weight as given
  EXPECT_EQ(q::idcpk(3), 2);
  EXPECT_EQ(q::idcpkl(4), 2);
  EXPECT_EQ(lines_.back().rfind("    3 upper limits added, 1/0 at lower/upper bound, average ", 0), 0u);
}

TEST_F(PeakCalibrate, HundredthKeepsWhatDoesNotFit) {
  EXPECT_DOUBLE_EQ(hundredth(3.14159), 3.14);
  EXPECT_DOUBLE_EQ(hundredth(2.005001), 2.01);
  EXPECT_EQ(hundredth(1.0e10), 1.0e10);
  EXPECT_EQ(hundredth(-1.0e9), -1.0e9);
}

TEST_F(PeakCalibrate, SimpleCalibrationUsesTheLowerMedian) {
  // List 1: five peaks off the diagonal and one on it; list 2: four peaks.
  set_peaks({{1, 1, 1, 2, 50.0},
             {2, 1, 1, 3, 10.0},
             {3, 1, 1, 4, 30.0},
             {4, 1, 2, 3, 40.0},
             {5, 1, 2, 4, 20.0},
             {6, 1, 2, 2, 1.0e6, 4.0, 4.01},
             {1, 2, 1, 2, 40.0},
             {2, 2, 1, 3, 10.0},
             {3, 2, 1, 4, 30.0},
             {4, 2, 2, 3, 20.0}});
  simcal(3.8, -1.0, 6.0, all());
  const double c1 = std::pow(3.8, 6) * 30.0, c2 = std::pow(3.8, 6) * 20.0;
  EXPECT_NEAR(q::acal(5, 1), c1, 1e-6 * c1);
  EXPECT_NEAR(q::acal(5, 2), c2, 1e-6 * c2);
  EXPECT_EQ(q::calcon, q::acal(1, 1));
  for (int e = 1; e <= q::npeaks; ++e) {
    const double c = q::ipkl(e) == 1 ? c1 : c2;
    EXPECT_NEAR(q::pupl(e), std::clamp(std::pow(c / q::vol(e), 1.0 / 6.0), widen(2.4f), 5.5), 1e-9) << e;
  }
  EXPECT_NEAR(q::pupl(3), 3.8, 1e-9);
  EXPECT_NEAR(q::pupl(10), 3.8, 1e-9);
}

TEST_F(PeakCalibrate, ListsWithoutAConstantKeepTheirLimits) {
  // List 1: only a diagonal peak; list 2: a volume of 0 and two larger.
  set_peaks({{1, 1, 1, 2, 50.0, 4.0, 4.0}, {1, 2, 1, 2, 0.0}, {2, 2, 1, 3, 300.0}, {3, 2, 1, 4, 500.0}});
  q::pupl(1) = 3.3;
  simcal(3.8, -1.0, 6.0, all());
  EXPECT_EQ(q::pupl(1), 3.3);
  EXPECT_EQ(q::pupl(2), 5.5);  // no volume: the largest allowed limit
  EXPECT_NEAR(q::pupl(3), 3.8, 1e-9);
  EXPECT_EQ(lines_.back(), "    Upper limit set for 3 peaks.");
  simcal(3.8, 2.0e5, 6.0, all());
  EXPECT_EQ(q::acal(1, 1), 2.0e5);
  EXPECT_NEAR(q::pupl(1), std::pow(2.0e5 / 50.0, 1.0 / 6.0), 1e-9);
}

// A median volume of 0 or below is no constant: a warning, the list's
// factors stay, calconst is 0, and every peak gets the largest limit
// (before, a positive volume got the shortest one, or through the root of
// a negative constant the largest).
TEST_F(PeakCalibrate, NoConstantFromAMedianOfZeroOrBelow) {
  struct Case {
    std::vector<double> vols;
  };
  for (const Case& t : {Case{{0.0, 0.0, 0.0}}, Case{{-40.0, -10.0, 30.0}}, Case{{-5.0}}}) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < t.vols.size(); ++i) rows.push_back({static_cast<int>(i + 1), 1, 1, 2, t.vols[i]});
    set_peaks(rows);
    for (int e = 1; e <= q::npeaks; ++e) q::pupl(e) = 4.4;
    q::calcon = 7.0;
    simcal(3.8, -1.0, 6.0, all());
    EXPECT_FALSE(haverr());
    EXPECT_EQ(q::acal(1, 1), 1.0e6);
    EXPECT_EQ(q::acal(6, 1), 0.0);
    EXPECT_EQ(q::calcon, 0.0);
    for (int e = 1; e <= q::npeaks; ++e) EXPECT_EQ(q::pupl(e), 5.5) << e;
    ASSERT_GE(lines_.size(), 2u);
    EXPECT_EQ(lines_[lines_.size() - 2],
              "*** WARNING: No calibration constant for peak list 1: its median volume is not positive.");
    EXPECT_EQ(lines_.back(), "    Upper limit set for " + std::to_string(t.vols.size()) +
                                 (t.vols.size() == 1 ? " peak." : " peaks."));
  }
}

}  // namespace
}  // namespace quarn
