/*
 * Exercises the global spectrum store through its free functions: records are made, completed,
 * looked up, resized, scaled and dropped. A spectrum is built in a fixed order: basis record,
 * dimension count, axes, raw axis values, then set_parameters, which derives the remaining values.
 * Most checks read public_spectra directly, so the same record is reached by number from the
 * basis, axes and intensity lists. Failures show up in the shared flag tovrakdata::erflag, which
 * the tests clear by hand after an expected error. The last test uses the peak store instead and
 * empties it again itself.
 */
#include "spectra/spectrum_store.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/spectrum_fixture.h"
#include "data/quarndata.h"
#include "data/peak_store.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "spectra/spectrum_summary.h"

namespace quarn::spectrum_util {
namespace {

class SpectrumStore : public test::SpectraInMemory {
 protected:
  // A UCSF-like spectrum: 2 dimensions, format "NOESY H1 H2".
  int add_ucsf(bool append, const char* water = "", const double* lwidth = nullptr) {
    // With append the new record goes behind the existing ones; without it the number is 1 and the
    // earlier spectra are given up.
    const int k = append ? nspectra() + 1 : 1;
    allocate_basis(k);
    // The dimension count goes into the basis record before allocate_axes, which is passed nothing
    // but the spectrum number.
    public_spectra.basis(k).ndim = 2;
    allocate_axes(k);
    for (int d = 1; d <= 2; ++d) {
      Axis& a = axis(k, d);
      a.npoints = d == 1 ? 1024 : 16;
      a.centre_ppm = 4.7f;
      a.sw_hz = 6000.0f;
      a.freq_mhz = 600.0f;
    }
    // -999 marks a line width that is not given; the array has room for eight values although two
    // axes are in use.
    static const double none[8] = {-999, -999, -999, -999, -999, -999, -999, -999};
    set_parameters(true, "lorentz", lwidth ? lwidth : none, k, "ucsf", "NOESY H1 H2", false, water);
    return k;
  }
};

TEST_F(SpectrumStore, CompletionOfAUcsfSpectrum) {
  const int k = add_ucsf(false);
  const Axis& a = axis(k, 1);
  // The width in ppm is 6000 Hz / 600 MHz = 10, so the limits lie 5 ppm on either side of the
  // centre: -0.3 and 9.7.
  EXPECT_FLOAT_EQ(a.ppm_min, 4.7f - 5.0f);  // single precision
  EXPECT_FLOAT_EQ(a.ppm_max, 9.7f);
  EXPECT_NEAR(a.ppm_step, 10.0 / 1024.0, 1e-7);
  // The axis labels are the words of the format text after the experiment name.
  EXPECT_EQ(axis(k, 1).label, "H1");
  EXPECT_EQ(axis(k, 2).label, "H2");
  // The unset mark is halved like a real width: -999 / 2. Code that tests a half width for "not
  // given" can't compare it with -999.
  EXPECT_DOUBLE_EQ(public_spectra.basis(k).half_width[0], -499.5);
  EXPECT_FLOAT_EQ(ppm_step_pub(1), a.ppm_step);
  EXPECT_EQ(public_spectra.basis(k).file_type, "ucsf");
  EXPECT_FALSE(axis(k, 1).has_water);
}

TEST_F(SpectrumStore, BrukerCompletion) {
  allocate_basis(1);
  public_spectra.basis(1).ndim = 1;
  allocate_axes(1);
  Axis& a = axis(1, 1);
  a.npoints = 1000;
  a.tile_size = 64;
  // Here the upper limit is the input and the centre is derived: 7200 / 600 = 12 ppm wide, so the
  // minimum is 0 and the centre 6.
  a.ppm_max = 12.0f;
  a.sw_hz = 7200.0f;
  a.freq_mhz = 600.0f;
  const double w[8] = {20, 30, -999, -999, -999, -999, -999, -999};
  set_parameters(false, "gauss", w, 1, "bruker", "HSQC  N", false, "");
  EXPECT_FLOAT_EQ(a.ppm_min, 0.0f);
  EXPECT_FLOAT_EQ(a.centre_ppm, 6.0f);
  // The tile count is rounded up: 1000 / 64 = 15.6 gives 16, the last tile being partly filled.
  EXPECT_EQ(a.ntiles, 16);
  EXPECT_EQ(public_spectra.basis(1).ntiles_total, 16);
  EXPECT_EQ(a.label, "");  // two blanks: an empty second word
  EXPECT_DOUBLE_EQ(public_spectra.basis(1).half_width[0], 10.0);
}

TEST_F(SpectrumStore, AppendReplaceAndLookup) {
  add_ucsf(false);
  public_spectra.basis(1).name = "a";
  add_ucsf(true);
  public_spectra.basis(2).name = "b";
  // A point count that add_ucsf does not produce, so a record rebuilt by the next append would be
  // noticed.
  axis(2, 1).npoints = 7;
  add_ucsf(true);
  public_spectra.basis(3).name = "a";
  EXPECT_EQ(nspectra(), 3);
  EXPECT_EQ(axis(2, 1).npoints, 7);  // kept by the append after it
  EXPECT_EQ(get_spectrum_number("b"), 2);
  // Trailing blanks do not count in a name, but case does, as the failing lookup of "B" shows.
  EXPECT_EQ(get_spectrum_number("a  "), 1);  // the lower number of two
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(get_spectrum_number("B"), -999);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(lines_.back(), "*** ERROR: The spectrum B was not found.");
  tovrakdata::erflag = false;
  Array<Str<200>> names(2);
  names(1) = "b";
  names(2) = "zz";
  // One element longer than the names: the surplus element must keep its 5.
  Array<std::int32_t> numbers(3);
  numbers.fill(5);
  get_spectra_numbers(names, numbers);
  EXPECT_EQ(numbers(1), 2);
  EXPECT_EQ(numbers(2), -999);
  EXPECT_EQ(numbers(3), 5);
  tovrakdata::erflag = false;

  // A read without append keeps one spectrum.
  add_ucsf(false);
  EXPECT_EQ(nspectra(), 1);
  EXPECT_EQ(public_spectra.basis.size(), 1);
  EXPECT_EQ(public_spectra.axes.size(), 1);
  destroy_public_spectra();
  EXPECT_EQ(nspectra(), 0);
  EXPECT_EQ(get_spectrum_number("a"), -999);
}

TEST_F(SpectrumStore, WaterBands) {
  struct Case {
    const char* text;
    int axis;  // 0: no band
    float low, high;
    bool error;
  };
  // A text without ".." gives no band and no error. A missing or unknown axis name, or a limit
  // that is not a number, raises the error flag and leaves both axes without a band.
  const Case cases[] = {
      {"4.60..4.80,H2", 2, 4.6f, 4.8f, false}, {"4..5,H1", 1, 4.0f, 5.0f, false}, {"", 0, 0, 0, false},
      {"4.6,H1", 0, 0, 0, false},             {"4.6..4.8", 0, 0, 0, true},        {"4.6..4.8,N", 0, 0, 0, true},
      {"a..4.8,H1", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    const int k = add_ucsf(false, c.text);
    EXPECT_EQ(tovrakdata::erflag, c.error) << c.text;
    // Cleared so that an expected error does not carry over into the next case.
    tovrakdata::erflag = false;
    for (int d = 1; d <= 2; ++d) {
      const Axis& a = axis(k, d);
      EXPECT_EQ(a.has_water, d == c.axis) << c.text;
      if (d == c.axis) {
        EXPECT_FLOAT_EQ(a.water_min, c.low);
        EXPECT_FLOAT_EQ(a.water_max, c.high);
      } else {
        EXPECT_FLOAT_EQ(a.water_min, -999.0f);
      }
    }
  }
  // Blanks inside the number are skipped, so " 4. 5" reads as 4.5.
  EXPECT_FLOAT_EQ(string_to_real(" 4. 5"), 4.5f);
  EXPECT_FLOAT_EQ(string_to_real("5"), 5.0f);
}

TEST_F(SpectrumStore, IntensityResizeKeepsEarlierGrids) {
  test::add_spectrum(2, {5, 3, 1, 1});
  public_spectra.intensity(1).points(5, 3, 1, 1) = 2.5f;
  test::add_spectrum(1, {4, 1, 1, 1});
  EXPECT_FLOAT_EQ(public_spectra.intensity(1).points(5, 3, 1, 1), 2.5f);
  EXPECT_EQ(public_spectra.intensity(2).points.extent(1), 4);
  EXPECT_FALSE(public_spectra.intensity(2).peak_map.allocated());

  // Resize mode: one more record with both grids; all counts unset.
  allocate_basis(3);
  public_spectra.basis(3).ndim = 1;
  allocate_axes(3);
  axis(3, 1).npoints = 6;
  // The list grows from two records to three, so the earlier grids are carried over, and the new
  // record gets both points and peak_map.
  allocate_intensity(3, true);
  EXPECT_FLOAT_EQ(public_spectra.intensity(1).points(5, 3, 1, 1), 2.5f);
  EXPECT_EQ(public_spectra.intensity(3).peak_map.extent(1), 6);
  EXPECT_FLOAT_EQ(public_spectra.intensity(3).peak_map(6, 1, 1, 1), 0.0f);
  EXPECT_EQ(public_spectra.intensity(3).npeaks, -999);
  // Same length: every record anew.
  allocate_intensity(3, true);
  EXPECT_FLOAT_EQ(public_spectra.intensity(1).points(5, 3, 1, 1), 0.0f);

  remove_intensity_data(1);
  EXPECT_FALSE(public_spectra.intensity(1).points.allocated());
  // The rebuild above gave record 1 a peak_map too; removing the intensity data frees the points
  // and leaves that map.
  EXPECT_TRUE(public_spectra.intensity(1).peak_map.allocated());
  remove_intensity_data(9);  // no such spectrum: nothing
}

TEST_F(SpectrumStore, ScalingAndDump) {
  const int k = add_ucsf(false);
  // Changed after completion, so the derived values stay: axis 2 still has the step 10/16 although
  // it now has 3 points. The counts must be set before the grid is made from them.
  axis(k, 1).npoints = 2;
  axis(k, 2).npoints = 3;
  axis(k, 1).ppm_max = 10.0f;
  axis(k, 1).ppm_step = 0.5f;
  new_intensity_grid(k);
  Array4<float>& p = public_spectra.intensity(k).points;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) p(i, j, 1, 1) = static_cast<float>(10 * i + j);
  scale_spectrum_intensities(k, 2.0);
  EXPECT_FLOAT_EQ(p(2, 3, 1, 1), 46.0f);
  scale_spectrum_intensities(0, 2.0);  // no spectrum 0: nothing
  std::ostringstream out;
  print_spectrum_intensities(k, out);
  std::istringstream in(out.str());
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  // One row per grid point, 2 * 3 in all, with the second axis running fastest: rows[2] is point
  // (1, 3), rows[3] is (2, 1) and rows[5] is (2, 3).
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].substr(0, 20), " 10.00000         1 ");
  EXPECT_EQ(rows[2].substr(20, 20), "  8.45000         3 ");  // 9.7 - 2 * 10/16
  EXPECT_EQ(rows[3].substr(0, 20), "  9.50000         2 ");
  // The scaled 23 * 2 = 46, written with a mantissa below 1.
  EXPECT_EQ(rows[5].substr(40), " 0.460000E+02");
}

// A spectrum whose data could not be read is removed; only the last one.
TEST_F(SpectrumStore, DropTheLastSpectrum) {
  test::add_spectrum(2, {4, 3, 1, 1});
  test::add_spectrum(3, {2, 2, 2, 1});
  public_spectra.intensity(1).points(4, 3, 1, 1) = 7.0f;
  drop_spectrum(1);  // not the last: nothing happens
  EXPECT_EQ(nspectra(), 2);
  drop_spectrum(2);
  EXPECT_EQ(nspectra(), 1);
  EXPECT_EQ(public_spectra.basis.size(), 1);
  EXPECT_EQ(public_spectra.axes.size(), 1);
  EXPECT_EQ(public_spectra.intensity.size(), 1);
  EXPECT_EQ(public_spectra.intensity(1).points(4, 3, 1, 1), 7.0f);
  // A spectrum whose grid was never made.
  allocate_basis(2);
  // Spectrum 2 now has basis and axes but no intensity record, so dropping it must not shorten the
  // intensity list.
  public_spectra.basis(2).ndim = 1;
  allocate_axes(2);
  drop_spectrum(2);
  EXPECT_EQ(nspectra(), 1);
  EXPECT_EQ(public_spectra.intensity.size(), 1);
  drop_spectrum(1);
  EXPECT_EQ(nspectra(), 0);
}

TEST_F(SpectrumStore, PeakListBounds) {
  namespace qd = quarndata;
  // Entry 9 belongs to list 2 again, behind list 3. The bounds cover the unbroken run 3..7 and
  // leave it out.
  const int lists[] = {1, 1, 2, 2, 2, 2, 2, 3, 2, 4};
  qd::npeaks = 10;
  alopik(10, 0);
  for (int i = 1; i <= 10; ++i) qd::ipkl(i) = lists[i - 1];
  struct Case {
    int list, first, last;
  };
  for (const Case c : {Case{2, 3, 7}, Case{3, 8, 8}, Case{4, 10, 10}, Case{1, 1, 2}, Case{9, -1, -1}}) {
    std::array<std::int32_t, 2> b{-1, -1};
    get_peaklist_bounds(b, c.list);
    EXPECT_EQ(b[0], c.first) << c.list;
    EXPECT_EQ(b[1], c.last) << c.list;
  }
  // The peak store is global, so it is emptied for the tests that follow.
  qd::npeaks = 0;
  alopik(0, 0);
}

}  // namespace
}  // namespace quarn::spectrum_util
