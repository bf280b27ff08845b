#include "spectra/spectrum_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <unistd.h>

#include "common/spectrum_fixture.h"
#include "data/quarndata.h"
#include "spectra/spectrum_store.h"

namespace quarn {
namespace {

TEST(SpectrumNoise, MedianOfAbsoluteValues) {
  std::vector<double> v(4096);
  std::iota(v.begin(), v.end(), 1.0);
  std::mt19937 g(5);
  std::shuffle(v.begin(), v.end(), g);
  for (std::size_t i = 0; i < v.size(); i += 3) v[i] = -v[i];
  EXPECT_DOUBLE_EQ(mdian3(v.data(), 4096, 1), 2048.5);
  std::vector<double> odd(101);
  std::iota(odd.begin(), odd.end(), 1.0);
  std::reverse(odd.begin(), odd.end());
  EXPECT_DOUBLE_EQ(mdian3(odd.data(), 101, 1), 51.0);
  // Zeros are left out; all zero gives 0.
  std::vector<double> zeros(50, 0.0);
  EXPECT_DOUBLE_EQ(mdian3(zeros.data(), 50, 1), 0.0);
  zeros[7] = -3.0;
  zeros[9] = 5.0;
  zeros[11] = 4.0;
  EXPECT_DOUBLE_EQ(mdian3(zeros.data(), 50, 1), 4.0);
  // Every second value: the odd positions only.
  std::vector<double> pairs = {1.0, 100.0, 2.0, 100.0, 3.0, 100.0};
  EXPECT_DOUBLE_EQ(mdian3(pairs.data(), 3, 2), 2.0);
}

TEST(SpectrumNoise, RepeatedValuesGiveTheirMedian) {
  // Samples whose median value is repeated: a constant sample (of an even
  // and an odd count), one level among zeros, both signs of one size, and
  // whole numbers 1, 2, 3 in the shares 10 %, 60 %, 30 % (stepped around
  // 2 for all 10000 passes before). Expected: the median of the nonzero
  // absolute values by sorting.
  std::mt19937 g(7);
  std::vector<std::vector<double>> cases;
  cases.push_back(std::vector<double>(128, 5.0));
  cases.push_back(std::vector<double>(127, 5.0));
  std::vector<double> sparse(400, 0.0);
  for (std::size_t i = 3; i < sparse.size(); i += 37) sparse[i] = 7.0;
  cases.push_back(sparse);
  std::vector<double> signs(300);
  for (std::size_t i = 0; i < signs.size(); ++i) signs[i] = i % 3 == 0 ? 3.0 : -3.0;
  cases.push_back(signs);
  std::discrete_distribution<int> shares({10, 60, 30});
  std::vector<double> whole(20000);
  for (double& v : whole) v = (shares(g) + 1) * (g() % 2 == 0 ? 1.0 : -1.0);
  cases.push_back(whole);
  std::uniform_int_distribution<int> small(-3, 3);
  std::vector<double> dice(1765);
  for (double& v : dice) v = small(g);
  cases.push_back(dice);
  for (std::size_t c = 0; c < cases.size(); ++c) {
    std::vector<double> a;
    for (double v : cases[c])
      if (v != 0.0) a.push_back(std::fabs(v));
    std::sort(a.begin(), a.end());
    const std::size_t n = a.size();
    const double median = n % 2 == 1 ? a[n / 2] : (a[n / 2 - 1] + a[n / 2]) / 2.0;
    EXPECT_DOUBLE_EQ(mdian3(cases[c].data(), static_cast<long>(cases[c].size()), 1), median) << "case " << c;
  }
}

TEST(SpectrumNoise, SampledLevelLiesNearTheMedian) {
  // 101 x 1000 values: every 11th is sampled; 11 x 10000: every 13th.
  for (long nfirst : {101L, 11L}) {
    const long nrest = nfirst == 101 ? 1000 : 10000;
    std::vector<double> x(static_cast<std::size_t>(nfirst * nrest));
    std::mt19937 g(11);
    std::normal_distribution<double> n(0.0, 1.0e4);
    for (double& v : x) v = n(g);
    const long step = nfirst == 101 ? 11 : 13;
    std::vector<double> sample;
    for (long j = 0; j < static_cast<long>(x.size()) / step; ++j) sample.push_back(std::fabs(x[static_cast<std::size_t>(j * step)]));
    std::sort(sample.begin(), sample.end());
    const double level = anoise(x.data(), nfirst, nrest);
    EXPECT_GE(level, sample[sample.size() * 45 / 100]) << nfirst;
    EXPECT_LE(level, sample[sample.size() * 55 / 100]) << nfirst;
  }
}

TEST(SpectrumNoise, SplitAtTwoCharacters) {
  Array<Str<1000>> items(2);
  split2string("8.5..9.5  ", "..", 2, items);
  EXPECT_EQ(items(1), "8.5");
  EXPECT_EQ(items(2), "9.5");
  items(2) = "kept";
  split2string("8.5", "..", 2, items);
  EXPECT_EQ(items(1), "8.5");
  EXPECT_EQ(items(2), "kept");
  split2string("1..2..3", "..", 2, items);
  EXPECT_EQ(items(2), "2..3");
  split2string("..4", "..", 2, items);
  EXPECT_EQ(items(1), "");
  EXPECT_EQ(items(2), "4");
}

}  // namespace
}  // namespace quarn

#include "common/standard_library.h"
#include "data/peak_store.h"
#include "data/spectrum_type.h"
#include "spectra/contour_pick.h"
#include "spectra/global_cut.h"
#include "spectra/swapped_access.h"
#include "spectra/spectrum_axes.h"
#include "support/allocation.h"
#include "spectra/spectrum_store.h"

namespace quarn {
namespace {

// The pick action keeps the picking range in quarndata::ppm_range: the
// given range of a dimension, the axis limits where its item is blank; a
// range beyond the axis is kept as given and refused.
class PickRange : public test::SpectraInMemory {
 protected:
  void TearDown() override {
    quarndata::ppm_range.deallocate();
    test::SpectraInMemory::TearDown();
  }
  void pick(const std::string& range) {
    Array<Str<1000>> args(1, 5);
    args(1) = "pick";
    args(2) = "local";
    args(3) = "contourdim=N,H";
    args(4) = "scale=0.5,0.05";
    args(5) = "pickrange=" + range;
    int n = 5;
    spectrum(args, n);
  }
  // A 2-D spectrum of 16 x 8 points, axes N and H of 0.5 ppm steps.
  static void add_nh_spectrum(std::array<float, 2> lo, std::array<float, 2> hi) {
    namespace su = spectrum_util;
    const int s = test::add_spectrum(2, {16, 8, 1, 1});
    const std::array<const char*, 2> labels = {"N", "H"};
    for (int d = 1; d <= 2; ++d) {
      const auto i = static_cast<std::size_t>(d - 1);
      su::axis(s, d).label = labels[i];
      su::axis(s, d).ppm_min = lo[i];
      su::axis(s, d).ppm_max = hi[i];
      su::axis(s, d).ppm_step = 0.5f;
    }
  }
};

TEST_F(PickRange, PickActionSetsTheRangeOfEachDimension) {
  add_nh_spectrum({100.0f, 6.0f}, {130.0f, 10.0f});
  quarndata::ppm_range.deallocate();
  pick("110..120,");
  EXPECT_FALSE(haverr());
  ASSERT_TRUE(quarndata::ppm_range.allocated());
  EXPECT_EQ(quarndata::ppm_range.extent(1), 2);
  EXPECT_EQ(quarndata::ppm_range.extent(2), 4);
  EXPECT_EQ(quarndata::ppm_range(1, 1), 110.0);
  EXPECT_EQ(quarndata::ppm_range(2, 1), 120.0);
  EXPECT_EQ(quarndata::ppm_range(1, 2), 6.0);
  EXPECT_EQ(quarndata::ppm_range(2, 2), 10.0);
  EXPECT_EQ(quarndata::ppm_range(1, 3), 0.0);
  pick("90..120,7..8");
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(shown("Incorrect spectral range for peak picking!"));
  EXPECT_EQ(quarndata::ppm_range(1, 1), 90.0);
  EXPECT_EQ(quarndata::ppm_range(2, 2), 8.0);
}

TEST_F(PickRange, RangeFromHighToLowIsRefused) {
  add_nh_spectrum({100.0f, 100.0f}, {130.0f, 130.0f});
  pick("120..110,");
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(shown("Illegal range \"120..110\" in parameter 'pickrange': its lower limit lies above its upper limit."));
  tovrakdata::erflag = false;
  pick("115..115,");  // one ppm value: a box of one point
  EXPECT_FALSE(haverr());
}

TEST_F(PickRange, LimitsLessThanHalfAPointOutsideTheAxisAreTaken) {
  add_nh_spectrum({100.0f, 100.0f}, {108.0f, 108.0f});
  struct Case {
    const char* range;
    bool refused;
  };
  for (const Case& c : {Case{"99.76..108.24,", false}, Case{"99.74..108,", true}, Case{"100..108.26,", true},
                        Case{",99.8..108.2", false}}) {
    lines_.clear();
    pick(c.range);
    EXPECT_EQ(haverr(), c.refused) << c.range;
    EXPECT_EQ(shown("Incorrect spectral range for peak picking!"), c.refused) << c.range;
    tovrakdata::erflag = false;
  }
}

TEST(GlobalCut, SplineThroughAParabolaAndGridIndex) {
  // The natural spline through three points of y = 10 - (x - 2)^2.
  const double x[3] = {1.0, 2.0, 3.0}, y[3] = {9.0, 10.0, 9.0};
  double y2[3];
  pikpeak::spline(x, y, 3, 1.0e30f, 1.0e30f, y2);
  EXPECT_DOUBLE_EQ(y2[0], 0.0);
  EXPECT_DOUBLE_EQ(y2[2], 0.0);
  EXPECT_DOUBLE_EQ(y2[1], -3.0);
  EXPECT_NEAR(pikpeak::splint(x, y, y2, 3, 2.0), 10.0, 1e-12);
  EXPECT_NEAR(pikpeak::splint(x, y, y2, 3, 1.5), 9.0 + 0.5 + 0.375 * 3.0 / 6.0 * 2.0 * 0.5, 1e-6);
  // Index 1 at ppm_max: 10 points from 0 to 10 ppm, 1 ppm apart.
  EXPECT_EQ(pikpeak::ppm_2_point(1.0, 10, 10.0, 0.0), 1.0f);
  EXPECT_EQ(pikpeak::ppm_2_point(1.0, 10, 9.0, 0.0), 2.0f);
  EXPECT_EQ(pikpeak::ppm_2_point(1.0, 10, 0.5, 0.0), 11.0f);  // half away from zero
}

TEST(GlobalCut, GridIndexOfThePpmOfEveryPoint) {
  // A UCSF axis: centre 4.7 ppm, 6000 Hz at 600 MHz, 1024 points.
  spectrum_util::Axis a;
  a.npoints = 1024;
  a.ppm_min = -0.3f;
  a.ppm_max = 9.7f;
  a.ppm_step = (a.ppm_max - a.ppm_min) / static_cast<float>(a.npoints);
  for (int i = 1; i <= a.npoints; ++i) {
    const double ppm = spectrum_util::coordinates_from_index_scalar(i, a);
    ASSERT_EQ(pikpeak::ppm_2_point(a.ppm_step, a.npoints, ppm, a.ppm_min), static_cast<float>(i)) << ppm;
  }
}

TEST(GlobalCut, PpmOfAPointCountedFromAnIndex) {
  const std::array<std::array<double, 2>, 4> range{{{0.0, 0.0}, {100.0, 130.0}, {0.0, 0.0}, {0.0, 0.0}}};
  // 100 + (10 - 4 + 0.5) 0.25 and, whole-point, 100 + (10 - 4 + 1) 0.25.
  EXPECT_DOUBLE_EQ(pikpeak::point_2_ppm(0.25, 10, 4, 2, false, range), 101.625);
  EXPECT_DOUBLE_EQ(pikpeak::point_2_ppm(0.25, 10, 4, 2, true, range), 101.75);
  EXPECT_DOUBLE_EQ(pikpeak::point_2_ppm(0.25, 1, 4, 2, false, range), 99.375);  // below i0
  EXPECT_DOUBLE_EQ(pikpeak::point_2_ppm(0.25, 4, 4, 1, false, range), 0.125);
  // The offset is single precision: 2^24 + 1 + 0.5 rounds to 2^24.
  EXPECT_DOUBLE_EQ(pikpeak::point_2_ppm(1.0, 16777217, 0, 1, false, range), 16777216.0);
}

TEST(GlobalCut, PpmPerPointAndDegrees) {
  EXPECT_EQ(pikpeak::ppm_per_point_ppm(10.0, 1025), 0.009765625f);
  EXPECT_EQ(pikpeak::ppm_per_point_ppm(-10.0, 1025), -0.009765625f);
  EXPECT_EQ(static_cast<double>(pikpeak::ppm_per_point_ppm(1.0, 4)), 0.3333333432674408);
  // An axis of one point (or none) has no step.
  EXPECT_EQ(pikpeak::ppm_per_point_ppm(10.0, 1), 0.0f);
  EXPECT_EQ(pikpeak::ppm_per_point_ppm(10.0, 0), 0.0f);
  EXPECT_EQ(pikpeak::rad_to_deg(0.0), 0.0f);
  EXPECT_EQ(pikpeak::rad_to_deg(1.0), 57.29578f);
  EXPECT_EQ(pikpeak::rad_to_deg(M_PI), 180.0f);
  EXPECT_EQ(pikpeak::rad_to_deg(-M_PI / 2), -90.0f);
  // The factor is the single-precision 57.295784: 0.11 rad gives
  // 6.30253601 where 180/pi would give 6.30253553.
  EXPECT_EQ(static_cast<double>(pikpeak::rad_to_deg(0.11)), 6.3025360107421875);
}

TEST(GlobalCut, PickerTableResize) {
  Array2<std::int32_t> a;
  pikpeak::ialopick2(a, 3, 2, 5, 0);  // absent: sizes plus extras
  ASSERT_TRUE(a.allocated());
  EXPECT_EQ(a.extent(1), 8);
  EXPECT_EQ(a.extent(2), 2);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 8; ++i) a(i, j) = 10 * i + j;
  pikpeak::ialopick2(a, 6, 2, 5, 0);  // large enough with an extra: kept
  EXPECT_EQ(a.extent(1), 8);
  pikpeak::ialopick2(a, 10, 2, 5, 0);  // too small: 15 x 2, the old block kept
  EXPECT_EQ(a.extent(1), 15);
  EXPECT_EQ(a.extent(2), 2);
  EXPECT_EQ(a(8, 2), 82);
  EXPECT_EQ(a(1, 1), 11);
  pikpeak::ialopick2(a, 15, 2, 0, 0);  // no extras, same shape: kept
  EXPECT_EQ(a(8, 2), 82);
  pikpeak::ialopick2(a, 6, 3, 0, 0);  // no extras, other shape: exactly 6 x 3
  EXPECT_EQ(a.extent(1), 6);
  EXPECT_EQ(a.extent(2), 3);
  EXPECT_EQ(a(6, 2), 62);
  a(6, 3) = 63;
  pikpeak::ialopick2(a, 4, 3, -1, 0);  // a negative extra never shrinks
  EXPECT_EQ(a.extent(1), 6);
  pikpeak::ialopick2(a, 7, 3, -1, 0);  // and grows to exactly the size
  EXPECT_EQ(a.extent(1), 7);
  EXPECT_EQ(a(6, 3), 63);
}

// Global picking on lattices of flat-topped peaks, plateaus of 2 x 2 (x 2)
// equal points: each plateau gives one peak, at its first point in the
// order of the scan (the neighbours of equal height are duplicates), whose
// position is that point's ppm half a step up (the spline has no slope to
// follow toward the equal neighbour): ppm_min + (n + 0.5 - i) step, in
// the column of the dimension in the spectrum type.
class GlobalPick : public test::SpectraInMemory {
 protected:
  static void SetUpTestSuite() { testing_library::read_standard_library(); }
  void TearDown() override {
    before_.restore();
    quarndata::ppm_range.deallocate();
    test::SpectraInMemory::TearDown();
  }
  // Axes 1..ndim of spectrum s from base * d ppm in steps of step; with
  // range, the picking range spans every axis.
  static void set_axes(int s, int ndim, float base, float step, bool range) {
    if (range) {
      quarndata::ppm_range.deallocate();
      ralo2(quarndata::ppm_range, 2, 4, 0, 0);
    }
    for (int d = 1; d <= ndim; ++d) {
      spectrum_util::Axis& a = spectrum_util::axis(s, d);
      a.ppm_min = base * static_cast<float>(d);
      a.ppm_step = step;
      a.ppm_max = a.ppm_min + a.ppm_step * static_cast<float>(a.npoints);
      if (!range) continue;
      quarndata::ppm_range(1, d) = a.ppm_min;
      quarndata::ppm_range(2, d) = a.ppm_max;
    }
  }
  PeakStoreCopy before_;
};

TEST_F(GlobalPick, EachPlateauGivesOnePeak) {
  namespace su = spectrum_util;
  namespace qd = quarndata;
  struct Case {
    int ndim;
    std::array<int, 4> size;
  };
  for (const Case& c : {Case{2, {81, 61, 1, 1}}, Case{3, {21, 17, 13, 1}}}) {
    su::destroy_public_spectra();
    const int s = test::add_spectrum(c.ndim, c.size);
    set_axes(s, c.ndim, 100.0f, 0.25f, true);
    // Plateaus with their first point at 3, 7, 11, ... along each axis,
    // clear of the borders.
    auto first = [](int i, int n) { return i >= 3 && (i - 3) % 4 == 0 && i + 1 < n; };
    auto on = [&](int i, int n) { return first(i, n) || first(i - 1, n); };
    std::array<int, 4> count{1, 1, 1, 1};
    Array4<float>& g = su::public_spectra.intensity(s).points;
    for (int k = 1; k <= c.size[2]; ++k)
      for (int j = 1; j <= c.size[1]; ++j)
        for (int i = 1; i <= c.size[0]; ++i)
          if (on(i, c.size[0]) && on(j, c.size[1]) && (c.ndim == 2 || on(k, c.size[2]))) g(i, j, k, 1) = 10.0f;
    for (int d = 0; d < c.ndim; ++d) {
      count[static_cast<std::size_t>(d)] = 0;
      for (int i = 1; i <= c.size[static_cast<std::size_t>(d)]; ++i)
        count[static_cast<std::size_t>(d)] += first(i, c.size[static_cast<std::size_t>(d)]);
    }
    pikpeak::GlobalCut o;
    o.include_diagonal = true;
    const int n = pikpeak::global_cut(o, c.ndim == 2 ? "N15HSQC N H" : "N15NOESY H1 N2 H2", s);
    ASSERT_FALSE(haverr());
    ASSERT_EQ(n, count[0] * count[1] * count[2]) << c.ndim;
    // The peaks in the order of the scan: the first axis fastest.
    int p = 0;
    for (int k = 1; k <= (c.ndim == 3 ? c.size[2] : 1); ++k)
      for (int j = 1; j <= c.size[1]; ++j)
        for (int i = 1; i <= c.size[0]; ++i) {
          if (!first(i, c.size[0]) || !first(j, c.size[1]) || (c.ndim == 3 && !first(k, c.size[2]))) continue;
          ++p;
          const std::array<int, 3> at{i, j, k};
          for (int d = 1; d <= c.ndim; ++d) {
            const su::Axis& a = su::axis(s, d);
            const double want = a.ppm_min + (a.npoints + 0.5 - at[static_cast<std::size_t>(d - 1)]) * a.ppm_step;
            ASSERT_NEAR(qd::ppm(qd::iperm(d, 1), p), want, 1e-4) << c.ndim << " peak " << p << " dimension " << d;
          }
          ASSERT_EQ(qd::vol(p), 10.0);
          ASSERT_EQ(qd::inpk(p), 1);  // a peak of one entry
        }
    EXPECT_EQ(p, n);
  }
}

// A pick that finds no peak leaves one empty list of its own: without the
// spectrum type and name of the list it replaced.
TEST_F(GlobalPick, NoPeakLeavesAnEmptyListWithoutType) {
  namespace su = spectrum_util;
  namespace qd = quarndata;
  const int s = test::add_spectrum(3, {6, 6, 6, 1});
  set_axes(s, 3, 10.0f, 0.5f, true);
  qd::npeaks = 0;
  qd::npkl = 1;
  alopkl();
  int ispec = 0;
  pikspc("N15HSQC N H", ispec, list_column(qd::ipel, 1), list_column(qd::iperm, 1));
  ASSERT_GE(ispec, 1);
  qd::ipspec(1) = ispec;
  qd::pklnam(1) = "hsqc.peaks";
  pikpeak::GlobalCut o;
  o.sigcut = 1.0e9;
  EXPECT_EQ(pikpeak::global_cut(o, "N15NOESY H1 N2 H2", s), 0);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(qd::npkl, 1);
  EXPECT_EQ(qd::ndim(1), 3);
  EXPECT_LT(qd::ipspec(1), 1);
  EXPECT_EQ(lenstr(qd::pklnam(1)), 0);
}

// The duplicate test of contour picking and the pick filter: a maximum
// within one point of an earlier peak along every dimension of the
// spectrum is dropped, on the borders of the grid too. Checked against the
// comparison with every stored peak, on random maxima of small grids.
TEST_F(GlobalPick, NewPeakNextToAnEarlierOneIsADuplicate) {
  namespace su = spectrum_util;
  namespace qd = quarndata;
  struct Case {
    int ndim;
    std::array<int, 4> size;
    const char* format;
  };
  std::mt19937 g(17);
  for (const Case& c : {Case{2, {9, 7, 1, 1}, "N15HSQC N H"}, Case{3, {5, 6, 4, 1}, "N15NOESY H1 N2 H2"},
                        Case{4, {4, 3, 5, 4}, "none"}}) {
    su::destroy_public_spectra();
    const int s = test::add_spectrum(c.ndim, c.size);
    set_axes(s, c.ndim, 10.0f, 0.5f, false);
    const pikpeak::SwapFrame f = pikpeak::swap_frame(s, 1, 2);
    qd::npeaks = 0;
    qd::npkl = 1;
    alopkl();
    pikpeak::NewPeaks peaks;
    peaks.format = c.format;
    std::vector<pikpeak::Point4> stored;
    for (int trial = 0; trial < 300; ++trial) {
      pikpeak::Point4 p{1, 1, 1, 1};
      for (int d = 0; d < c.ndim; ++d)
        p[static_cast<std::size_t>(d)] = 1 + static_cast<int>(g() % static_cast<unsigned>(c.size[static_cast<std::size_t>(d)]));
      bool near = false;
      for (const pikpeak::Point4& o : stored) {
        bool all = true;
        for (int d = 0; d < c.ndim; ++d) all = all && std::abs(o[static_cast<std::size_t>(d)] - p[static_cast<std::size_t>(d)]) <= 1;
        near = near || all;
      }
      // No spectrum type has four dimensions: the peaks are stored all the
      // same after the error of the format.
      const bool typed = c.ndim < 4;
      const int r = peaks.add(f, p, 5.0, 5.0, pikpeak::Acceptance{true, 1.0, 1.0, 1.0}, 1.0, 20.0, false, false);
      ASSERT_EQ(haverr(), !typed) << c.format;
      tovrakdata::erflag = false;
      ASSERT_EQ(r, near ? 0 : typed ? 1 : -1) << c.ndim << "-D trial " << trial;
      if (!near) stored.push_back(p);
    }
    EXPECT_EQ(qd::npeaks, static_cast<int>(stored.size()));
  }
}

TEST(GlobalCutDeathTest, PickerTableTooLargeIsFatal) {
  Array2<std::int32_t> a;
  EXPECT_EXIT((dup2(2, 1), pikpeak::ialopick2(a, INT_MAX, INT_MAX, 0, 0)), ::testing::ExitedWithCode(1),
              "Memory allocation error in line [0-9]+ of \"pikpeak\"\\.");
}

}  // namespace
}  // namespace quarn
