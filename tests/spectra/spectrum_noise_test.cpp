// Slice noise, peak groups and peakiness on small spectra whose intensities
// follow a formula, so that every expected mean is a sum over stretches.
#include "spectra/spectrum_noise.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/spectrum_fixture.h"
#include "spectra/spectrum_store.h"

namespace quarn::spectrum_paraphernalia {
namespace {

namespace su = spectrum_util;

// Sum of the integers a..b.
double span(int a, int b) { return (a + b) * (b - a + 1) / 2.0; }

class SliceNoise : public ::testing::Test {
 protected:
  void SetUp() override { su::destroy_public_spectra(); }
  void TearDown() override { su::destroy_public_spectra(); }
  // A spectrum with picked peaks at the given grid points, its validation
  // arrays made; intensity i + 100 j + 10000 k at grid point (i, j, k).
  int make(int ndim, const std::array<int, 4>& size, const std::vector<std::array<int, 3>>& peaks) {
    const int s = test::add_spectrum(ndim, size);
    su::Intensity& r = su::public_spectra.intensity(s);
    for (int i = 1; i <= size[0]; ++i)
      for (int j = 1; j <= (ndim > 1 ? size[1] : 1); ++j)
        for (int k = 1; k <= (ndim > 2 ? size[2] : 1); ++k)
          r.points(i, j, k, 1) = static_cast<float>(i + 100 * j + 10000 * k);
    r.npeaks = static_cast<int>(peaks.size());
    r.n_simulated = 0;
    su::allocate_intensity(s, false);
    r.peak_grid.fill(1);
    for (int p = 1; p <= r.npeaks; ++p)
      for (int d = 1; d <= ndim; ++d)
        r.peak_grid(d, p) = peaks[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)];
    r.slice_noise.fill(0.0f);
    return s;
  }
  static std::vector<int> group(const Array2<std::int32_t>& groups, const Array<std::int32_t>& sizes, int g) {
    std::vector<int> v;
    for (int k = 1; k <= sizes(g); ++k) v.push_back(groups(g, k));
    return v;
  }
};

TEST_F(SliceNoise, PeakGroups) {
  Array2<std::int32_t> groups;
  Array<std::int32_t> sizes;
  int count = 0;
  {
    const int s = make(1, {10, 1, 1, 1}, {{7}, {2}, {7}});
    get_peak_groups(s, groups, 1, count, sizes);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(group(groups, sizes, 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(group_counter, 2);
  }
  su::destroy_public_spectra();
  {
    const int s = make(2, {10, 10, 1, 1}, {{5, 1}, {2, 3}, {5, 8}, {2, 8}});
    get_peak_groups(s, groups, 1, count, sizes);  // stop axis 2: equal index on axis 1
    ASSERT_EQ(count, 2);
    EXPECT_EQ(group(groups, sizes, 1), (std::vector<int>{2, 4}));
    EXPECT_EQ(group(groups, sizes, 2), (std::vector<int>{1, 3}));
    EXPECT_EQ(groups.extent(1), 2);  // one row per group, as wide as the largest
    EXPECT_EQ(groups.extent(2), 2);
    EXPECT_EQ(sizes.size(), 4);
    EXPECT_EQ(sizes(3), 0);
    get_peak_groups(s, groups, 2, count, sizes);  // stop axis 1: equal index on axis 2
    ASSERT_EQ(count, 3);
    EXPECT_EQ(group(groups, sizes, 1), (std::vector<int>{1}));
    EXPECT_EQ(group(groups, sizes, 2), (std::vector<int>{2}));
    EXPECT_EQ(group(groups, sizes, 3), (std::vector<int>{3, 4}));
    // One more step with reset goes on counting; the table has no row for it.
    int last = 0;
    get_peaks_on_same_axis({2}, groups, 2, s, 1, true, sizes, last, 2);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(group_counter, 5);
    get_peaks_on_same_axis({4, 3}, groups, 2, s, 1, false, sizes, last, 2);  // restarts at 1
    EXPECT_EQ(last, 1);
    EXPECT_EQ(group(groups, sizes, 1), (std::vector<int>{4, 3}));
  }
  su::destroy_public_spectra();
  {
    // Axis 2 of three: stop axis 1, groups share axes 2 and 3, numbered by
    // axis 2, then axis 3.
    const int s = make(3, {6, 6, 6, 1}, {{1, 4, 2}, {2, 4, 2}, {3, 1, 5}, {4, 4, 1}, {5, 1, 5}});
    get_peak_groups(s, groups, 2, count, sizes);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(group(groups, sizes, 1), (std::vector<int>{3, 5}));
    EXPECT_EQ(group(groups, sizes, 2), (std::vector<int>{4}));
    EXPECT_EQ(group(groups, sizes, 3), (std::vector<int>{1, 2}));
  }
}

TEST_F(SliceNoise, OneDimensionalStretches) {
  struct Case {
    std::vector<std::array<int, 3>> peaks;
    int npoints;
    double width, factor;
    double expected;  // sum / count of the used stretches
  };
  const Case cases[] = {
      // zone 2, G = 3: 1..7, 13..22, 28..40
      {{{10}, {25}}, 40, 1.0, 2.0, (span(1, 7) + span(13, 22) + span(28, 40)) / 30.0},
      // zone 1, G = 3: the stretch 1..3 of exactly G points is used, the
      // gap 7..9 of exactly G points is not
      {{{5}, {11}}, 20, 1.0, 1.0, (span(1, 3) + span(13, 20)) / 11.0},
      // a gap of G + 1 points (7..10) is used
      {{{5}, {12}}, 20, 1.0, 1.0, (span(1, 3) + span(7, 10) + span(14, 20)) / 14.0},
      // nothing qualifies
      {{{3}}, 6, 1.0, 1.0, -999.0 - 10100.0},
      // no width and no zone: a peak on the last point has nothing after
      // it, its own point is not noise; on the first point nothing before
      {{{20}}, 20, 0.0, 1.0, span(1, 19) / 19.0},
      {{{1}}, 20, 0.0, 1.0, span(2, 20) / 19.0},
      {{{1}, {20}}, 20, 0.0, 1.0, span(2, 19) / 18.0},
  };
  for (const Case& c : cases) {
    su::destroy_public_spectra();
    const int s = make(1, {c.npoints, 1, 1, 1}, c.peaks);
    get_noise_for_each_1d_slice(s, {c.width, 0, 0, 0}, c.factor);
    for (int p = 1; p <= static_cast<int>(c.peaks.size()); ++p)
      EXPECT_FLOAT_EQ(su::public_spectra.intensity(s).slice_noise(p, 1), static_cast<float>(c.expected + 10100.0))
          << c.npoints << " " << p;
  }
}

TEST_F(SliceNoise, TwoDimensionalLinesThroughEachPeak) {
  // Peaks (5, 6), (5, 14), (20, 6) on 30 x 20 points; zone 1, G = 3.
  const int s = make(2, {30, 20, 1, 1}, {{5, 6}, {5, 14}, {20, 6}});
  get_noise_for_each_1d_slice(s, {1.0, 1.0, 0, 0}, 1.0);
  const Array2<float>& noise = su::public_spectra.intensity(s).slice_noise;
  const double k = 10000.0;
  // Along axis 1: the line j = 6 holds peaks 1 and 3, the line j = 14 peak 2.
  const double row6 = (span(1, 3) + span(7, 18) + span(22, 30)) / 24.0 + 600.0 + k;
  const double row14 = (span(1, 3) + span(7, 30)) / 27.0 + 1400.0 + k;
  EXPECT_FLOAT_EQ(noise(1, 1), static_cast<float>(row6));
  EXPECT_FLOAT_EQ(noise(3, 1), static_cast<float>(row6));
  EXPECT_FLOAT_EQ(noise(2, 1), static_cast<float>(row14));
  // Along axis 2: the line i = 5 holds peaks 1 and 2, the line i = 20 peak 3.
  const double col5 = 100.0 * (span(1, 4) + span(8, 12) + span(16, 20)) / 14.0 + 5.0 + k;
  const double col20 = 100.0 * (span(1, 4) + span(8, 20)) / 17.0 + 20.0 + k;
  EXPECT_FLOAT_EQ(noise(1, 2), static_cast<float>(col5));
  EXPECT_FLOAT_EQ(noise(2, 2), static_cast<float>(col5));
  EXPECT_FLOAT_EQ(noise(3, 2), static_cast<float>(col20));
}

// A picked peak without a position is never placed on the grid; it has no
// line of its own and bounds no stretch of the lines of the others.
TEST_F(SliceNoise, PeakOffTheGridTakesNoPart) {
  const std::vector<std::array<int, 3>> placed = {{5, 6}, {5, 14}, {20, 6}};
  for (const std::array<int, 3>& off : {std::array<int, 3>{0, 0, 0}, {-999, -999, 0}, {5, 0, 0}, {0, 6, 0}}) {
    su::destroy_public_spectra();
    const int ref = make(2, {30, 20, 1, 1}, placed);
    get_noise_for_each_1d_slice(ref, {1.0, 1.0, 0, 0}, 1.0);
    const Array2<float> want = su::public_spectra.intensity(ref).slice_noise;
    su::destroy_public_spectra();
    std::vector<std::array<int, 3>> peaks = placed;
    peaks.insert(peaks.begin() + 1, off);
    const int s = make(2, {30, 20, 1, 1}, peaks);
    su::public_spectra.intensity(s).slice_noise.fill(-5.0f);
    get_noise_for_each_1d_slice(s, {1.0, 1.0, 0, 0}, 1.0);
    const Array2<float>& noise = su::public_spectra.intensity(s).slice_noise;
    for (int a = 1; a <= 2; ++a) {
      EXPECT_EQ(noise(2, a), -5.0f) << off[0] << " " << off[1] << " axis " << a;
      EXPECT_EQ(noise(1, a), want(1, a)) << off[0] << " " << off[1] << " axis " << a;
      EXPECT_EQ(noise(3, a), want(2, a)) << off[0] << " " << off[1] << " axis " << a;
      EXPECT_EQ(noise(4, a), want(3, a)) << off[0] << " " << off[1] << " axis " << a;
    }
  }
}

TEST_F(SliceNoise, NegativeIntensitiesLowerTheLevel) {
  const int s = make(1, {20, 1, 1, 1}, {{10}});
  su::Intensity& r = su::public_spectra.intensity(s);
  for (int i = 1; i <= 20; ++i) r.points(i, 1, 1, 1) = i % 2 == 0 ? 1.0f : -3.0f;
  get_noise_for_each_1d_slice(s, {1.0, 0, 0, 0}, 1.0);  // 1..8 and 12..20
  EXPECT_FLOAT_EQ(r.slice_noise(1, 1), static_cast<float>((4 * 1.0 - 4 * 3.0 + 5 * 1.0 - 4 * 3.0) / 17.0));
}

// One axis of 20 points, 10 ppm at index 1 and 0.5 ppm per point.
class Peakiness : public SliceNoise {
 protected:
  void SetUp() override {
    SliceNoise::SetUp();
    s_ = make(1, {20, 1, 1, 1}, {{1}, {1}, {1}, {1}});
    su::axis(s_, 1).ppm_max = 10.0f;
    su::axis(s_, 1).ppm_step = 0.5f;
    su::public_spectra.basis(s_).not_same_side = true;
    su::Intensity& r = su::public_spectra.intensity(s_);
    for (int i = 1; i <= 20; ++i) r.points(i, 1, 1, 1) = i % 2 == 0 ? -2.0f : 2.0f;
  }
  int s_ = 0;
};

TEST_F(Peakiness, AveragePeakLevel) {
  su::Intensity& r = su::public_spectra.intensity(s_);
  const double ppm[4] = {8.0, 999.0, 7.5, 12.0};  // peak 4 lies beyond the axis and folds back
  for (int p = 1; p <= 4; ++p) r.peak_pos(1, p) = ppm[p - 1];
  float level = 0.0f;
  average_peak_level(level, s_);
  EXPECT_FLOAT_EQ(level, 2.0f);
  level = 5.0f;
  average_peak_level(level, s_);
  EXPECT_FLOAT_EQ(level, 2.05f);
  // No peak that can be drawn has a position: unchanged.
  for (int p = 1; p <= 4; ++p) r.peak_pos(1, p) = 999.0;
  level = 1.5f;
  average_peak_level(level, s_);
  EXPECT_EQ(level, 1.5f);
}

TEST_F(Peakiness, PredictionsAndTotals) {
  su::Intensity& r = su::public_spectra.intensity(s_);
  r.points(5, 1, 1, 1) = -8.0f;  // 8.0 ppm
  r.points(7, 1, 1, 1) = 4.0f;   // 7.0 ppm
  Array2<double> pos(1, 3);
  pos(1, 1) = 8.0;
  pos(1, 2) = 999.0;
  pos(1, 3) = 7.0;
  Array<float> weights(3), peakiness(3);
  weights.fill(0.5f);
  peakiness.fill(-1.0f);
  compare_prediction_to_spectrum(s_, 4.0f, 8.0f, peakiness, pos, weights);
  EXPECT_FLOAT_EQ(peakiness(1), 0.5f);                                      // |-8| at the high level: the weight
  EXPECT_FLOAT_EQ(peakiness(2), -1.0f);                                     // undefined position: unchanged
  EXPECT_FLOAT_EQ(peakiness(3), 0.0f);                                      // at the low level
  compare_prediction_to_spectrum(s_, 4.0f, 4.0f, peakiness, pos, weights);  // no range: unchanged
  EXPECT_FLOAT_EQ(peakiness(1), 0.5f);
  EXPECT_FLOAT_EQ(calc_peakiness(2.0f, 4.0f, 8.0f, 2.0f), -1.0f);
  float total = 3.0f;
  evaluate_peakiness(peakiness, total);
  EXPECT_FLOAT_EQ(total, -0.5f);
  evaluate_peakiness(Array<float>(0), total);
  EXPECT_EQ(total, 0.0f);
}

// Arrays that do not fit the predictions or the spectrum change nothing
// beyond them: a value array shorter than the positions, positions with
// fewer rows than the spectrum has axes, and a spectrum without its
// intensity grid (the levels stay, no value is read).
TEST_F(Peakiness, ArraysThatDoNotFit) {
  su::Intensity& r = su::public_spectra.intensity(s_);
  r.points(5, 1, 1, 1) = -8.0f;  // 8.0 ppm
  Array2<double> pos(1, 3);
  pos.fill(8.0);
  Array<float> weights(3), peakiness(2);
  weights.fill(0.5f);
  peakiness.fill(-1.0f);
  compare_prediction_to_spectrum(s_, 4.0f, 8.0f, peakiness, pos, weights);
  EXPECT_FLOAT_EQ(peakiness(1), 0.5f);
  EXPECT_FLOAT_EQ(peakiness(2), 0.5f);
  peakiness.fill(-1.0f);
  compare_prediction_to_spectrum(s_, 4.0f, 8.0f, peakiness, Array2<double>(0, 3), weights);
  EXPECT_EQ(peakiness(1), -1.0f);
  for (int p = 1; p <= 4; ++p) r.peak_pos(1, p) = 8.0;
  r.points.deallocate();
  compare_prediction_to_spectrum(s_, 4.0f, 8.0f, peakiness, pos, weights);
  EXPECT_EQ(peakiness(1), -1.0f);
  float level = 1.5f;
  average_peak_level(level, s_);
  EXPECT_EQ(level, 1.5f);
}

}  // namespace
}  // namespace quarn::spectrum_paraphernalia
