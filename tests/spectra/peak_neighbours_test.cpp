// Peak neighbourhoods on small hand-made peak sets.
#include "spectra/peak_neighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/spectrum_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "spectra/validation_peaks.h"

namespace quarn::spectrum_util {
namespace {

namespace q = quarndata;

// Copies the 1-based array into a vector, so that whole lists can be compared and printed on a
// mismatch.
std::vector<int> list_of(const Array<std::int32_t>& a) { return std::vector<int>(a.begin(), a.end()); }

class Neighbourhoods : public ::testing::Test {
 protected:
  void SetUp() override { destroy_public_spectra(); }
  void TearDown() override {
    destroy_public_spectra();
    // UniquePeaks fills the global peak store, so its count is reset here for the tests that
    // follow.
    q::npeaks = 0;
  }
  // A spectrum of ndim axes of 20 points with one validation record per
  // entry of ppm (ndim values each), measured unless listed in simulated,
  // its grid position the ppm rounded.
  int make(int ndim, const std::vector<std::vector<double>>& ppm, const std::vector<int>& simulated = {}) {
    const int s = test::add_spectrum(ndim, {20, ndim > 1 ? 20 : 1, ndim > 2 ? 20 : 1, 1});
    const int n = static_cast<int>(ppm.size());
    allocate_all_peaks(s, n);
    PeakSet& set = public_spectra.all_peaks(s);
    set.n_measured = n - static_cast<int>(simulated.size());
    Intensity& r = public_spectra.intensity(s);
    r.npeaks = set.n_measured;
    // The grid table covers the first npeaks records only. Simulated records must therefore come
    // last in ppm, or a measured one behind them would get no column.
    r.peak_grid.allocate(4, std::max(r.npeaks, 0));
    r.peak_grid.fill(1);
    for (int i = 1; i <= n; ++i) {
      PeakRecord& p = set.peak(i);
      p.measured = std::find(simulated.begin(), simulated.end(), i) == simulated.end();
      for (int d = 1; d <= ndim; ++d) {
        p.ppm(d) = ppm[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(d - 1)];
        // lround takes halves away from zero, so 8.5 becomes grid point 9.
        p.grid_pos[static_cast<std::size_t>(d - 1)] = static_cast<int>(std::lround(p.ppm(d)));
        if (i <= r.npeaks) r.peak_grid(d, i) = p.grid_pos[static_cast<std::size_t>(d - 1)];
      }
    }
    return s;
  }
  static std::vector<int> neighbours(int s, int i) {
    const PeakRecord& p = public_spectra.all_peaks(s).peak(i);
    // Checks in passing that the stored count agrees with the length of the list.
    EXPECT_EQ(p.n_neighbours, p.neighbours.size());
    return list_of(p.neighbours);
  }
};

// Distances are scaled by the half axes, and a sum of squares up to and including 1 is inside.
// Measured records list themselves, while the simulated record 4 appears in no list, although it
// gets one of its own: record 3 is at 0.36 + 0.16 = 0.52, record 2 at 1 + 0.25 and so outside.
TEST_F(Neighbourhoods, Ellipse) {
  // Records 1-3 measured, 4 simulated; h = 10 x (0.05, 0.1) = (0.5, 1.0).
  const int s = make(2, {{8.0, 4.0}, {8.5, 4.0}, {8.3, 4.9}, {8.0, 4.5}}, {4});
  get_neighbours_in_ellipse(s, 10.0, {0.05, 0.1, 0, 0});
  EXPECT_EQ(neighbours(s, 1), (std::vector<int>{1, 2}));     // 0.5 apart: exactly on the boundary
  EXPECT_EQ(neighbours(s, 2), (std::vector<int>{1, 2, 3}));  // (0.2/0.5)^2 + 0.81 = 0.97
  EXPECT_EQ(neighbours(s, 3), (std::vector<int>{2, 3}));     // from 1: 0.36 + 0.81 > 1
  EXPECT_EQ(neighbours(s, 4), (std::vector<int>{1, 3}));     // never an entry itself
  // Here the half axes are passed already multiplied by the factor, unlike the widths given above.
  EXPECT_TRUE(within_ellipse(1, 2, {0.5, 1.0, 0, 0}, s));
  EXPECT_FALSE(within_ellipse(1, 3, {0.5, 1.0, 0, 0}, s));
}

TEST_F(Neighbourhoods, EllipseAtTheWidthLimit) {
  const int s = make(1, {{5.0}, {5.099}, {4.899}});
  // The half width is 10 x 0.01 = 0.1.
  get_neighbours_in_ellipse(s, 10.0, {0.01, 0, 0, 0});
  EXPECT_EQ(neighbours(s, 1), (std::vector<int>{1, 2}));  // 0.099 in, 0.101 out
}

TEST_F(Neighbourhoods, BoxAndEnvironment) {
  const int s = make(2, {{2, 10}, {5, 12}, {6, 15}});
  // Widths times factor are rounded up to whole points: 2.4 becomes 3. Records 1 and 2 differ by
  // exactly (3, 2) and still count as neighbours; records 2 and 3 are 3 points apart in the second
  // dimension, one too many.
  get_peak_neighbours(s, {1.2, 1.0, 0, 0}, 2.0);  // r = (3, 2)
  EXPECT_EQ(neighbours(s, 1), (std::vector<int>{1, 2}));
  EXPECT_EQ(neighbours(s, 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(neighbours(s, 3), (std::vector<int>{3}));
  std::array<std::int32_t, 8> env{};
  get_peak_environment(env, 1, s, {3, 2, 0, 0});
  // The four lower limits come first, then the four upper ones. Around (2, 10) the first axis
  // would start at -1 and is raised to 1.
  EXPECT_EQ(env, (std::array<std::int32_t, 8>{1, 8, 1, 1, 5, 12, 1, 1}));  // limited to the axis
  get_peak_environment(env, 3, s, {3, 6, 0, 0});
  // Element 5 is the upper limit of dimension 2: 15 + 6 = 21 is cut to the 20 points of the axis.
  EXPECT_EQ(env[5], 20);
}

TEST_F(Neighbourhoods, SpectrumBoxAndPeaksInIt) {
  const int s = make(2, {{2, 10}, {5, 12}, {6, 15}, {19, 11}});
  GridBox box{};
  get_spectrum_box({2, 10, 1, 1}, 2, box, {1.2, 1.0, 0, 0}, 2.5, s);  // r = (3, 3)
  EXPECT_EQ(box[0], (std::array<std::int32_t, 2>{-1, 5}));            // not limited
  EXPECT_EQ(box[1], (std::array<std::int32_t, 2>{1, 20}));            // the whole slice axis
  EXPECT_EQ(box[2], (std::array<std::int32_t, 2>{1, 1}));
  Array<std::int32_t> list(4);
  int count = 0;
  get_peaks_in_box(box, list, s, count);
  // Only the first dimension selects here, with points 2 and 5 inside -1 to 5 and point 6 just
  // outside.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list_of(list), (std::vector<int>{1, 2, -999, -999}));
  Array<std::int32_t> short_list(1);  // room for one: counted, not written beyond
  get_peaks_in_box(box, short_list, s, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(short_list(1), 1);
  // The box now spans 11 to 13 in the first dimension, where no peak lies. The list still holds 1
  // and 2 from before, so this also checks that old entries are overwritten.
  get_spectrum_box({12, 1, 1, 1}, 2, box, {1.0, 1.0, 0, 0}, 1.0, s);
  get_peaks_in_box(box, list, s, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list_of(list), (std::vector<int>{-999, -999, -999, -999}));
}

// Zone sizes round up as well, 0.3 x 2 = 0.6 to 1, but a width of 0 stays 0. The sort reorders
// record numbers by grid position along the given dimension: 9, 3, 6 gives 2, 3, 1. Record 4 is
// not in the list and must not appear.
TEST_F(Neighbourhoods, ZoneAndOrder) {
  std::array<std::int32_t, 4> zone{};
  get_peak_zone(zone, {1.2, 1.0, 0.0, 0.3}, 2.0);
  EXPECT_EQ(zone, (std::array<std::int32_t, 4>{3, 2, 0, 1}));
  const int s = make(2, {{9, 4}, {3, 8}, {6, 2}, {1, 5}});
  Array<std::int32_t> list(3);
  list(1) = 1;
  list(2) = 2;
  list(3) = 3;
  sort_by_peak_index(list, 1, s);
  EXPECT_EQ(list_of(list), (std::vector<int>{2, 3, 1}));
  sort_by_peak_index(list, 2, s);
  EXPECT_EQ(list_of(list), (std::vector<int>{3, 1, 2}));
}

TEST_F(Neighbourhoods, WidthsBeyondEveryAxis) {
  // Half widths of 1e12 points (lwidth of 1e12 Hz and more): the zone and
  // the boxes hold at 2^30 points instead of overflowing an int, and every
  // measured peak is a neighbour of every record.
  std::array<std::int32_t, 4> zone{};
  get_peak_zone(zone, {1e12, 1e300, 1.0, 0.0}, 10.0);
  // 1073741824 is 2^30. The third value, 10, shows that ordinary widths are untouched by the
  // limit.
  EXPECT_EQ(zone, (std::array<std::int32_t, 4>{1073741824, 1073741824, 10, 0}));
  const int s = make(2, {{2, 10}, {5, 12}, {19, 20}});
  get_peak_neighbours(s, {1e12, 1e12, 0, 0}, 10.0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(neighbours(s, i), (std::vector<int>{1, 2, 3})) << i;
  GridBox box{};
  get_spectrum_box({2, 10, 1, 1}, 2, box, {1e12, 1e12, 0, 0}, 10.0, s);
  // A grid position plus or minus 2^30 still fits a 32-bit integer, which is why the limit lies
  // below the largest int.
  EXPECT_EQ(box[0], (std::array<std::int32_t, 2>{2 - 1073741824, 2 + 1073741824}));
  Array<std::int32_t> list(3);
  int count = 0;
  get_peaks_in_box(box, list, s, count);
  EXPECT_EQ(count, 3);
}

// The first case repeats one position, the second has its duplicate separated by a different peak,
// and the third differs by only 1e-6 ppm, which counts as equal. The first entry of each group is
// the one kept.
TEST_F(Neighbourhoods, UniquePeaks) {
  const std::vector<double> first_ppm[] = {{8.10, 8.10, 8.10}, {8.10, 8.20, 8.10}, {8.10, 8.100001, 8.10}};
  const std::vector<int> expected[] = {{1}, {1, 2}, {1}};
  for (int c = 0; c < 3; ++c) {
    alopik(3, 0);
    for (int e = 1; e <= 3; ++e) {
      inipik(e);
      q::ppm(1, e) = first_ppm[c][static_cast<std::size_t>(e - 1)];
      q::ppm(2, e) = 4.0;
    }
    q::npeaks = 3;
    // Left unallocated on purpose, as get_unique_peaks sizes it to the number of peaks found.
    Array<std::int32_t> unique;
    get_unique_peaks(unique, {1, 3}, 3);
    EXPECT_EQ(list_of(unique), expected[c]) << c;
  }
}

}  // namespace
}  // namespace quarn::spectrum_util
