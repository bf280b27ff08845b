#include "spectra/local_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/spectrum_fixture.h"
#include "spectra/spectrum_store.h"

namespace quarn {
namespace {

namespace su = spectrum_util;

class LocalNoise : public ::testing::Test {
 protected:
  void TearDown() override {
    su::destroy_public_spectra();
    su::loc_noise.deallocate();
  }
};

TEST(LocalNoiseLines, LineNumbersAndCounts) {
  using P = std::array<std::int32_t, 4>;
  const P lo = {1, 1, 1, 1};
  const P hi = {100, 64, 1, 1};
  EXPECT_EQ(pikpeak::get_num_sec(lo, hi, 1), 64);
  EXPECT_EQ(pikpeak::get_num_sec(lo, hi, 2), 100);
  EXPECT_EQ(pikpeak::get_sec({3, 5, 1, 1}, hi, lo, 1), 5);
  EXPECT_EQ(pikpeak::get_sec({3, 5, 1, 1}, hi, lo, 2), 3);
  // 3-D: the lines of a dimension are numbered 1..count, each holding the
  // points along that dimension.
  const P hi3 = {4, 3, 5, 1};
  for (int d = 1; d <= 3; ++d) {
    std::vector<int> seen(static_cast<std::size_t>(pikpeak::get_num_sec(lo, hi3, d)) + 1, 0);
    for (int k = 1; k <= 5; ++k)
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i) {
          ++seen[static_cast<std::size_t>(pikpeak::get_sec({i, j, k, 1}, hi3, lo, d))];
        }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), hi3[static_cast<std::size_t>(d - 1)]),
              static_cast<long>(seen.size()) - 1)
        << d;
  }
}

// Reference: the smallest windowed sample deviation (n - 1 divisor) of a
// line, windows centred on w+1 .. N-w-1.
double quietest(const std::vector<double>& v, int w) {
  double best = 9.9e31;
  const int n = static_cast<int>(v.size());
  for (int c = w; c + w < n - 1; ++c) {
    double mean = 0.0;
    for (int j = -w; j <= w; ++j) mean += v[static_cast<std::size_t>(c + j)];
    mean /= 2 * w + 1;
    double sq = 0.0;
    for (int j = -w; j <= w; ++j) sq += std::pow(v[static_cast<std::size_t>(c + j)] - mean, 2);
    best = std::min(best, std::sqrt(sq / (2 * w)));
  }
  return best;
}

TEST_F(LocalNoise, TwoDimensionalGridWithANoisyBand) {
  // 120 x 40 points: half-widths 3 (0.05*120 = 6 -> 2.5 -> 3) and 2.
  // Columns 61..120 carry noise 5 times that of the rest.
  const int n1 = 120, n2 = 40;
  const int s = test::add_spectrum(2, {n1, n2, 1, 1});
  std::mt19937 g(7);
  std::normal_distribution<double> noise(0.0, 100.0);
  Array4<float>& pts = su::public_spectra.intensity(s).points;
  for (int j = 1; j <= n2; ++j)
    for (int i = 1; i <= n1; ++i) pts(i, j, 1, 1) = static_cast<float>(noise(g) * (i > 60 ? 5.0 : 1.0));
  pikpeak::local_noise(2.5, s, {});

  std::vector<double> row(n2 + 1), col(n1 + 1);
  for (int j = 1; j <= n2; ++j) {
    std::vector<double> v;
    for (int i = 1; i <= n1; ++i) v.push_back(pts(i, j, 1, 1));
    row[static_cast<std::size_t>(j)] = quietest(v, 3);
  }
  for (int i = 1; i <= n1; ++i) {
    std::vector<double> v;
    for (int j = 1; j <= n2; ++j) v.push_back(pts(i, j, 1, 1));
    col[static_cast<std::size_t>(i)] = quietest(v, 2);
  }
  const double m = std::min(*std::min_element(row.begin() + 1, row.end()), *std::min_element(col.begin() + 1, col.end()));
  ASSERT_EQ(su::loc_noise.extent(1), n1);
  ASSERT_EQ(su::loc_noise.extent(2), n2);
  double quiet = 0.0, loud = 0.0;
  for (int j = 1; j <= n2; ++j)
    for (int i = 1; i <= n1; ++i) {
      const double r = row[static_cast<std::size_t>(j)], c = col[static_cast<std::size_t>(i)];
      const double expect = std::sqrt(r * r + c * c - m * m);
      EXPECT_NEAR(su::loc_noise(i, j, 1, 1), expect, 1e-4 * expect) << i << "," << j;
      (i > 60 ? loud : quiet) += su::loc_noise(i, j, 1, 1);
    }
  // The noisy band stands out by roughly its noise ratio.
  EXPECT_GT(loud / quiet, 3.0);
  EXPECT_LT(loud / quiet, 7.0);
}

TEST_F(LocalNoise, OneDimensionWindowsAndShortAxes) {
  struct Case {
    int n;
    int flat_from, flat_to;  // points set to a constant; the rest noise
    bool zero;               // whether the level is zero
  };
  // A window centred on 3 (w = 2) covers 1..5; none reaches point 100.
  const Case cases[] = {{100, 1, 5, true}, {100, 96, 100, false}, {100, 95, 99, true}};
  for (const Case& c : cases) {
    su::destroy_public_spectra();
    const int s = test::add_spectrum(1, {c.n, 1, 1, 1});
    Array4<float>& pts = su::public_spectra.intensity(s).points;
    std::mt19937 g(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int i = 1; i <= c.n; ++i)
      pts(i, 1, 1, 1) = i >= c.flat_from && i <= c.flat_to ? 4.0f : static_cast<float>(noise(g));
    pikpeak::local_noise(2.5, s, {});
    std::vector<double> v;
    for (int i = 1; i <= c.n; ++i) v.push_back(pts(i, 1, 1, 1));
    const float m = static_cast<float>(quietest(v, 2));
    EXPECT_EQ(m == 0.0f, c.zero) << c.flat_from;
    // A single line: every point gets the base level itself, never NaN.
    for (int i = 1; i <= c.n; ++i) ASSERT_FLOAT_EQ(su::loc_noise(i, 1, 1, 1), m) << c.flat_from << " " << i;
  }
  // A second run replaces the grid; an axis of 5 points holds no window, so
  // every level is infinite.
  su::destroy_public_spectra();
  const int s = test::add_spectrum(2, {30, 5, 1, 1});
  su::public_spectra.intensity(s).points(3, 2, 1, 1) = 1.0f;
  pikpeak::local_noise(2.5, s, {});
  EXPECT_EQ(su::loc_noise.extent(1), 30);
  EXPECT_EQ(su::loc_noise.extent(2), 5);
  EXPECT_EQ(su::loc_noise(1, 1, 1, 1), std::numeric_limits<float>::infinity());
}

}  // namespace
}  // namespace quarn
