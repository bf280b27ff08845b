// Validation peak sets, random references, the validation's work arrays of
// an intensity record and the water-band removal through "peaks delete".
#include "spectra/validation_peaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "common/spectrum_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/pointers.h"

namespace quarn::spectrum_util {
namespace {

namespace q = quarndata;

class ValidationPeaks : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    destroy_public_spectra();
    public_random.deallocate();
    saved_na_ = q::na;
  }
  void TearDown() override {
    destroy_public_spectra();
    public_random.deallocate();
    q::na = saved_na_;
    q::npeaks = 0;
    q::npkl = 0;
    InterpreterTest::TearDown();
  }
  int saved_na_ = 0;
};

void expect_initial(const PeakRecord& p, int ndim) {
  for (double v : {p.intensity, p.corr_intensity, p.value_3, p.weight, p.value_5, p.score, p.distance,
                   p.intensity_distance, p.value_9, p.deviation, p.penalty, p.value_12})
    EXPECT_EQ(v, -999.0);
  EXPECT_EQ(p.atom1, -999);
  EXPECT_EQ(p.atom2, -999);
  EXPECT_EQ(p.n_neighbours, -999);
  EXPECT_EQ(p.n_matches, -999);
  EXPECT_FALSE(p.measured || p.predicted || p.aux_flag);
  EXPECT_TRUE(p.counted);
  EXPECT_FALSE(p.neighbours.allocated());
  EXPECT_FALSE(p.matches.allocated());
  EXPECT_EQ(p.ppm.size(), ndim);
}

TEST_F(ValidationPeaks, AllPeaksGrowKeepAndShrink) {
  test::add_spectrum(2, {8, 8, 1, 1});
  test::add_spectrum(3, {4, 4, 4, 1});
  allocate_all_peaks(1, 25);
  PeakSet* set = &public_spectra.all_peaks(1);
  ASSERT_EQ(set->npeak, 25);
  ASSERT_EQ(set->peak.size(), 25);
  expect_initial(set->peak(25), 2);
  set->peak(3).intensity = 12.5;
  set->peak(3).matches.allocate(2);

  allocate_all_peaks(2, 40);  // grows: entry 1 kept
  ASSERT_EQ(public_spectra.all_peaks.size(), 2);
  EXPECT_EQ(public_spectra.all_peaks(1).peak(3).intensity, 12.5);
  EXPECT_EQ(public_spectra.all_peaks(1).peak(3).matches.size(), 2);
  EXPECT_EQ(public_spectra.all_peaks(2).npeak, 40);
  expect_initial(public_spectra.all_peaks(2).peak(1), 3);
  public_spectra.all_peaks(2).peak(40).score = 1.0;
  public_spectra.all_peaks(2).n_matched = 7;

  allocate_all_peaks(2, 40);  // same length and count: nothing changes
  EXPECT_EQ(public_spectra.all_peaks(1).peak(3).intensity, 12.5);
  EXPECT_EQ(public_spectra.all_peaks(2).peak(40).score, 1.0);
  EXPECT_EQ(public_spectra.all_peaks(2).n_matched, 7);

  allocate_all_peaks(2, 30);  // another count for an existing entry
  EXPECT_EQ(public_spectra.all_peaks(2).npeak, 30);
  EXPECT_EQ(public_spectra.all_peaks(2).peak.size(), 30);
  EXPECT_EQ(public_spectra.all_peaks(1).peak(3).intensity, 12.5);

  allocate_all_peaks(1, 30);  // shrinks: entry 2 dropped, entry 1 new
  ASSERT_EQ(public_spectra.all_peaks.size(), 1);
  EXPECT_EQ(public_spectra.all_peaks(1).npeak, 30);
  expect_initial(public_spectra.all_peaks(1).peak(3), 2);
}

TEST_F(ValidationPeaks, AllPeaksSkippingAnEntryGivesItNoRecords) {
  test::add_spectrum(1, {8, 1, 1, 1});
  test::add_spectrum(1, {8, 1, 1, 1});
  test::add_spectrum(1, {8, 1, 1, 1});
  allocate_all_peaks(3, 5);
  EXPECT_EQ(public_spectra.all_peaks(1).npeak, 0);
  EXPECT_EQ(public_spectra.all_peaks(2).peak.size(), 0);
  EXPECT_EQ(public_spectra.all_peaks(3).npeak, 5);
}

TEST_F(ValidationPeaks, WorkArrayMode) {
  const int s = test::add_spectrum(2, {16, 8, 1, 1});
  Intensity& r = public_spectra.intensity(s);
  // Counts not set: nothing but the list.
  allocate_intensity(s, false);
  EXPECT_FALSE(r.peak_pos.allocated());
  r.npeaks = 10;
  allocate_intensity(s, false);  // simulated count still -999
  EXPECT_EQ(r.peak_pos.extent(1), 2);
  EXPECT_EQ(r.peak_pos.extent(2), 10);
  EXPECT_EQ(r.peak_val.size(), 10);
  EXPECT_FALSE(r.peak_grid.allocated());
  r.n_simulated = 25;
  allocate_intensity(s, false);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.peak_grid.extent(1), 4);
  EXPECT_EQ(r.peak_grid.extent(2), 10);
  EXPECT_TRUE(r.peak_pair.allocated());
  EXPECT_EQ(r.peak_pair.extent(1), 10);
  EXPECT_EQ(r.peak_pair.extent(2), 10);
  EXPECT_EQ(r.peak_match.extent(1), 10);
  EXPECT_EQ(r.peak_match.extent(2), 25);
  EXPECT_EQ(r.peak_match(10, 25), -999);
  EXPECT_EQ(r.sim_flag.size(), 25);
  EXPECT_EQ(r.sim_pos.extent(2), 25);
  EXPECT_EQ(r.slice_noise.extent(1), 10);
  EXPECT_EQ(r.slice_noise.extent(2), 2);
  r.peak_match(1, 1) = 3;
  // The pair table is stored at its first write; the rest read 0.
  EXPECT_FALSE(r.peak_pair.stored());
  r.peak_pair.set(2, 9, 0.5f);
  EXPECT_TRUE(r.peak_pair.stored());
  EXPECT_EQ(r.peak_pair(9, 2), 0.0f);
  const Intensity copy = r;  // a copy of the record carries the values
  EXPECT_EQ(copy.peak_pair(2, 9), 0.5f);
  allocate_intensity(s, false);  // a second call changes nothing
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lines_.back(), "*** ERROR: allocating public_spectra_intensity%volumes etc. failed");
  EXPECT_EQ(r.peak_match(1, 1), 3);
  EXPECT_EQ(r.peak_pair(2, 9), 0.5f);
}

// A two-dimensional spectrum whose record has the work arrays of npeaks
// measured and n_simulated simulated peaks.
Intensity& with_work_arrays(int npeaks, int n_simulated) {
  const int s = test::add_spectrum(2, {16, 8, 1, 1});
  Intensity& r = public_spectra.intensity(s);
  r.npeaks = npeaks;
  r.n_simulated = n_simulated;
  allocate_intensity(s, false);
  return r;
}

// The pair table alone is enough to make a second call an error: a run
// that freed every other array keeps it.
TEST_F(ValidationPeaks, PeakPairTableCountsAsPresent) {
  Intensity& r = with_work_arrays(3, 2);
  ASSERT_FALSE(haverr());
  r.peak_grid.deallocate();
  r.peak_match.deallocate();
  r.sim_flag.deallocate();
  r.sim_pos.deallocate();
  r.slice_noise.deallocate();
  allocate_intensity(nspectra(), false);  // the spectrum just added
  EXPECT_TRUE(haverr());
  EXPECT_FALSE(r.peak_grid.allocated());
  EXPECT_EQ(r.peak_pair.extent(1), 3);
}

// A long peak list gets its pair table in its full shape, but the table
// takes memory only once it is written (here a table of the same shape
// would hold 196 MB); unwritten pairs read 0, also in a copy.
TEST_F(ValidationPeaks, PeakPairTableOfALongListCostsNothingUntilWritten) {
  Intensity& r = with_work_arrays(7000, 0);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.peak_pair.extent(1), 7000);
  EXPECT_EQ(r.peak_pair.extent(2), 7000);
  EXPECT_EQ(r.peak_pair.size(), 49000000);
  EXPECT_FALSE(r.peak_pair.stored());
  EXPECT_EQ(r.peak_pair(7000, 1), 0.0f);
  const Intensity copy = r;
  EXPECT_FALSE(copy.peak_pair.stored());
  EXPECT_EQ(copy.peak_pair.extent(2), 7000);
  r.peak_pair.deallocate();
  EXPECT_FALSE(r.peak_pair.allocated());
  EXPECT_TRUE(copy.peak_pair.allocated());
}

TEST_F(ValidationPeaks, WorkArrayModeWithoutMeasuredPeaks) {
  const int s = test::add_spectrum(2, {16, 8, 1, 1});
  Intensity& r = public_spectra.intensity(s);
  r.npeaks = 0;
  r.n_simulated = 5;
  allocate_intensity(s, false);
  EXPECT_FALSE(r.peak_pos.allocated());
  EXPECT_EQ(r.peak_grid.extent(2), 0);
  EXPECT_TRUE(r.peak_pair.allocated());
  EXPECT_EQ(r.peak_pair.extent(1), 0);
  EXPECT_EQ(r.peak_pair.extent(2), 0);
  EXPECT_EQ(r.peak_match.extent(1), 0);
  EXPECT_EQ(r.peak_match.extent(2), 5);
  EXPECT_EQ(r.sim_flag.size(), 5);
}

TEST_F(ValidationPeaks, RandomReferenceMarks) {
  const int s = test::add_spectrum(2, {8, 8, 1, 1});
  q::na = 6;
  public_spectra.intensity(s).npeaks = 3;
  allocate_random(s);
  RandomRef& r = public_random(s);
  ASSERT_EQ(r.unmatched.size(), 3);
  EXPECT_EQ(r.pair_peak(6, 6), -999);
  EXPECT_FALSE(r.missing_pair(1, 2));

  allocate_all_peaks(s, 6);
  PeakSet& set = public_spectra.all_peaks(s);
  struct Row {
    bool measured, predicted;
    int matches;  // n_matches; a match list exists when > 0
    int atom1, atom2;
  };
  const Row rows[] = {
      {true, false, 0, 1, 2},     // unmatched
      {true, false, 2, 3, 4},     // pair_peak(3, 4) = 2
      {true, false, 1, 3, 4},     // the later record wins: 3
      {false, true, -999, 5, 6},  // predicted without match list: missing with "all"
      {false, true, 1, 1, 6},     // has a match list: not missing
      {false, true, -999, 7, 9},  // atoms beyond the tables: skipped
  };
  for (int i = 1; i <= 6; ++i) {
    const Row& w = rows[i - 1];
    PeakRecord& p = set.peak(i);
    p.measured = w.measured;
    p.predicted = w.predicted;
    p.n_matches = w.matches;
    if (w.matches > 0) p.matches.allocate(w.matches);
    p.atom1 = w.atom1;
    p.atom2 = w.atom2;
  }
  fill_random(s, "nom");
  EXPECT_TRUE(r.unmatched(1));
  EXPECT_FALSE(r.unmatched(2));
  EXPECT_EQ(r.pair_peak(3, 4), 3);
  EXPECT_FALSE(r.missing_pair(5, 6));
  fill_random(s, "all");
  EXPECT_TRUE(r.missing_pair(5, 6));
  EXPECT_FALSE(r.missing_pair(1, 6));

  allocate_random(s);  // kept, marks included
  EXPECT_TRUE(r.missing_pair(5, 6));
  EXPECT_EQ(r.pair_peak(3, 4), 3);
  q::na = 7;  // tables no longer fit the atoms: made anew
  allocate_random(s);
  EXPECT_EQ(public_random(s).pair_peak.extent(1), 7);
  EXPECT_FALSE(public_random(s).missing_pair(5, 6));
}

// A simulated peak list 12 behind a measured list in the peak store; the
// water band on axis 1 maps to peak-list dimension 2.
class WaterBand : public ValidationPeaks {
 protected:
  void SetUp() override {
    ValidationPeaks::SetUp();
    q::npkl = 12;
    q::ndim.allocate(1, 12);
    q::ndim.fill(2);
    q::pklnam.allocate(1, 12);
    // (list, ppm1, ppm2)
    const std::vector<std::tuple<int, double, double>> rows = {
        {1, 8.0, 4.7}, {12, 8.1, 4.7}, {12, 4.7, 8.2}, {12, 8.3, 4.61}, {12, 4.65, 4.9}};
    const int n = static_cast<int>(rows.size());
    alopik(n, 0);
    for (int e = 1; e <= n; ++e) {
      inipik(e);
      q::npk(e) = e;
      q::ipkl(e) = std::get<0>(rows[e - 1]);
      q::ppm(1, e) = std::get<1>(rows[e - 1]);
      q::ppm(2, e) = std::get<2>(rows[e - 1]);
    }
    q::npeaks = n;
    pikpoi();
    s_ = test::add_spectrum(2, {8, 8, 1, 1});
    axis(s_, 1).label = "H1";
    axis(s_, 2).label = "H2";
    public_spectra.intensity(s_).sim_list = 12;
    dims_.allocate(2);
    dims_(1) = 2;
    dims_(2) = 1;
  }
  int s_ = 0;
  Array<std::int32_t> dims_;
};

TEST_F(WaterBand, SelectionText) {
  fill_water_data("4.60..4.80,H1", s_);
  EXPECT_EQ(water_selection(s_, 1, 2), "** ppm2=4.600..4.800 list=12");
  public_spectra.intensity(s_).sim_list = 3;
  EXPECT_EQ(water_selection(s_, 1, 2), "** ppm2=4.600..4.800 list=3");
}

TEST_F(WaterBand, SelectionTextOfReversedAndWideLimits) {
  // Limits given upper first, below 1 ppm and beyond the 8 characters of
  // F8.3: the range ascends and keeps every digit.
  const struct {
    const char* band;
    const char* text;
  } cases[] = {
      {"4.8..4.6,H1", "** ppm2=4.600..4.800 list=12"},
      {"-0.5..0.25,H1", "** ppm2=-0.500..0.250 list=12"},
      {"-1500..-1200,H1", "** ppm2=-1500.000..-1200.000 list=12"},
      {"12345..99999,H1", "** ppm2=12345.000..99999.000 list=12"},
  };
  for (const auto& c : cases) {
    fill_water_data(c.band, s_);
    EXPECT_EQ(water_selection(s_, 1, 2), c.text) << c.band;
  }
}

TEST_F(WaterBand, ReversedBandDeletesTheSamePeaks) {
  fill_water_data("4.80..4.60,H1", s_);
  Array<std::int32_t> out(3);
  int remaining = 0;
  get_peaks_outside_waterline(out, 0, s_, dims_, remaining, 1);
  ASSERT_FALSE(haverr()) << (lines_.empty() ? "" : lines_.back());
  EXPECT_EQ(q::npeaks, 3);
  EXPECT_EQ(remaining, 2);
}

TEST_F(WaterBand, DeletesTheSimulatedPeaksInTheBand) {
  fill_water_data("4.60..4.80,H1", s_);
  Array<std::int32_t> out(3);
  int remaining = 0;
  get_peaks_outside_waterline(out, 0, s_, dims_, remaining, 1);
  ASSERT_FALSE(haverr()) << (lines_.empty() ? "" : lines_.back());
  // Entries 2 and 4 lie in the band in dimension 2; the measured list
  // keeps its peak at 4.7.
  ASSERT_EQ(q::npeaks, 3);
  EXPECT_EQ(q::ipkl(1), 1);
  EXPECT_DOUBLE_EQ(q::ppm(1, 2), 4.7);
  EXPECT_DOUBLE_EQ(q::ppm(1, 3), 4.65);
  EXPECT_EQ(remaining, 2);
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out(1), 2);
  EXPECT_EQ(out(2), 3);
}

TEST_F(WaterBand, NoBandDeletesNothing) {
  Array<std::int32_t> out;
  int remaining = 0;
  get_peaks_outside_waterline(out, 0, s_, dims_, remaining, 1);
  EXPECT_EQ(q::npeaks, 5);
  EXPECT_EQ(remaining, 4);
  EXPECT_EQ(out(4), 5);
}

}  // namespace
}  // namespace quarn::spectrum_util
