/*
 * Checks the arithmetic between ppm positions, grid indices and hertz on small hand-made axes,
 * along with index folding, seeded random indices and the splitting of number lists and file
 * names. Grid indices count from 1 at ppm_max and rise as the ppm falls, and the index and folding
 * results have four entries. Expected values are mostly literals worked out by hand. The tests are
 * independent except for the global error flag, which the number splitting sets and its test has
 * to clear.
 */
#include "spectra/spectrum_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "interpreter/tovrakdata.h"
#include "support/fixed_text.h"

namespace quarn::spectrum_util {
namespace {

// Sets just the fields the index tests need; the frequency test fills its own Axis.
Axis axis_of(float ppm_max, float ppm_step, int npoints = 100) {
  Axis a;
  a.ppm_max = ppm_max;
  a.ppm_step = ppm_step;
  a.npoints = npoints;
  return a;
}

TEST(SpectrumAxes, GridIndexRoundsHalfPointsTowardsPpmMax) {
  Array<Axis> axes(1);
  axes(1) = axis_of(10.0f, 0.5f);
  struct Case {
    double ppm;
    int index;
  };
  const Case cases[] = {{10.0, 1}, {9.75, 1}, {9.7, 2}, {9.5, 2}, {9.26, 2}, {9.25, 2}, {9.24, 3}, {10.2, 1},
                        {10.25, 0}, {10.3, 0}, {0.0, 21}};
  for (const Case& c : cases) {
    Array<double> ppm(1);
    ppm(1) = c.ppm;
    const auto index = index_from_coordinates(ppm, axes);
    EXPECT_EQ(index[0], c.index) << c.ppm;
    // Dimensions without an axis get index 1, not 0.
    EXPECT_EQ(index[1], 1);
    EXPECT_EQ(index[3], 1);
  }
  // The ppm of a grid point gives the point back.
  for (int i : {1, 2, 7, 100}) {
    Array<double> ppm(1);
    ppm(1) = coordinates_from_index_scalar(i, axes(1));
    EXPECT_EQ(index_from_coordinates(ppm, axes)[0], i);
  }
  EXPECT_DOUBLE_EQ(coordinates_from_index_scalar(2, axes(1)), 9.5);
  // Positions far off the axis, or none, give an index outside it that the
  // integer holds.
  for (double far : {1.0e9, -1.0e9, 1.0e30, -1.0e300, std::nan("")}) {
    Array<double> ppm(1);
    ppm(1) = far;
    const long index = index_from_coordinates(ppm, axes)[0];
    EXPECT_TRUE(index < 1 || index > 21) << far;
    // Casting a NaN or a double beyond the integer's range is undefined in C++, so the value must
    // be limited before it is converted.
    EXPECT_LE(std::labs(index), 1000000001L) << far;
  }
}

TEST(SpectrumAxes, LinearIndexRunsLastDimensionFastest) {
  Array<Axis> axes(2);
  axes(1) = axis_of(10.0f, 1.0f, 4);
  axes(2) = axis_of(5.0f, 1.0f, 3);
  Array<double> ppm(2);
  ppm(1) = 8.0;  // index 3
  ppm(2) = 4.0;  // index 2
  // The first index is weighted by the 3 points of the second axis, so the result is 8.
  EXPECT_EQ(index_from_coordinates_1d(ppm, axes), 2 + (3 - 1) * 3);
}

TEST(SpectrumAxes, FrequencyConversions) {
  Axis a;
  a.centre_ppm = 4.7f;
  a.sw_hz = 600.0f;
  a.freq_mhz = 600.0f;
  // The width is 600 Hz / 600 MHz = 1 ppm, half of it on each side of 4.7.
  const auto [low, high] = spectral_range(a);
  EXPECT_FLOAT_EQ(low, 4.2f);
  EXPECT_FLOAT_EQ(high, 5.2f);
  EXPECT_DOUBLE_EQ(ppm_diff_to_hertz(0.5, a), 300.0);
  EXPECT_DOUBLE_EQ(hertz_diff_to_ppm(300.0, a), 0.5);
  EXPECT_NEAR(hertz_to_ppm(ppm_to_hertz(4.7, a), a), 4.7, 1e-9);
}

// With alias set, the index moves by whole periods of upper - lower + 1: -1 in 1..64 becomes 63.
// Otherwise it is reflected at the bounds until it lies inside: 300 in 1..100 goes to -100, 102
// and then 98. With equal bounds, reflection alone would swing between 9 and 1 around 5 forever,
// so the single point is expected.
TEST(SpectrumAxes, FoldingByWrapAndMirror) {
  struct Case {
    int upper, lower, in;
    bool alias;
    int out;
  };
  const Case cases[] = {
      {64, 1, 65, true, 1},    {64, 1, 64, true, 64},   {64, 1, -1, true, 63},   {100, 1, 105, true, 5},
      {100, 1, 0, true, 100},  {100, 1, -3, true, 97},  {64, 1, 65, false, 63},  {64, 1, -1, false, 3},
      {100, 1, 105, false, 95}, {100, 1, 0, false, 2},  {100, 1, -1, false, 3},  {100, 1, 300, false, 98},
      {5, 5, 9, false, 5},     {5, 5, 9, true, 5},      {1, 1, 3, false, 1},
  };
  for (const Case& c : cases) {
    std::array<std::int32_t, 4> index{c.in, 1, 1, 1};
    fold_indices({c.upper, 1, 1, 1}, {c.lower, 1, 1, 1}, index, c.alias);
    EXPECT_EQ(index[0], c.out) << c.upper << " " << c.lower << " " << c.in << " " << c.alias;
  }
  // Far outside: mirror folding ends inside the bounds.
  for (std::int32_t v : {-2147483647 - 1, 2147483647, 1000001}) {
    std::array<std::int32_t, 4> index{v, 1, 1, 1};
    fold_indices({100, 1, 1, 1}, {1, 1, 1, 1}, index, false);
    EXPECT_GE(index[0], 1);
    EXPECT_LE(index[0], 100);
  }
}

TEST(SpectrumAxes, RandomIndexDependsOnSeedOnly) {
  const float a = rand_in_range(17, {3, 40});
  EXPECT_EQ(rand_in_range(17, {3, 40}), a);
  EXPECT_EQ(rand_in_range(-17, {3, 40}), a);
  // The upper limit is exclusive, so whole numbers from 3 to 39 can come out; an empty range gives
  // its lower limit.
  EXPECT_GE(a, 3.0f);
  EXPECT_LE(a, 39.0f);
  EXPECT_EQ(a, std::floor(a));
  EXPECT_EQ(rand_in_range(5, {12, 12}), 12.0f);
}

TEST(SpectrumAxes, RealSplit) {
  struct Case {
    const char* text;
    std::array<double, 3> first;
    bool error;
  };
  // Blanks inside a field are dropped, so " 1 2. 5" reads as 12.5. An empty field gives -999, but
  // a wholly empty text gives 0 in the first place. Values read before an error are kept.
  const Case cases[] = {
      {"20.5;15", {20.5, 15.0, -999.0}, false},
      {"20", {20.0, -999.0, -999.0}, false},
      {"", {0.0, -999.0, -999.0}, false},
      {" 1 2. 5;;3", {12.5, -999.0, 3.0}, false},
      {"1;2;3;4;5;6;7;8;9", {1.0, 2.0, 3.0}, true},
      {"1;x", {1.0, -999.0, -999.0}, true},
  };
  for (const Case& c : cases) {
    Array<double> v(8);
    real_split(c.text, ';', v);
    EXPECT_EQ(tovrakdata::erflag, c.error) << c.text;
    // The flag is global and would otherwise carry over into the next case.
    tovrakdata::erflag = false;
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(v(i), c.first[static_cast<std::size_t>(i - 1)]) << c.text;
  }
  Array<double> v(8);
  real_split("1;2;3;4;5;6;7;8;9", ';', v);
  tovrakdata::erflag = false;
  // The ninth field is dropped and does not overwrite the last element.
  EXPECT_DOUBLE_EQ(v(8), 8.0);
  real_split("1;2;3;4;5;6;7;8", ';', v);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_DOUBLE_EQ(v(8), 8.0);
}

TEST(SpectrumAxes, FilePathAndStem) {
  EXPECT_EQ(get_filepath("/data/nmr/spec"), "/data/nmr");
  EXPECT_EQ(get_filepath("spec"), ".");
  EXPECT_EQ(get_filepath("/spec"), "");
  // The stem ends at the first dot after the last slash, so dots in directory names do not count.
  EXPECT_EQ(spectrum_stem("abc"), "abc");
  EXPECT_EQ(spectrum_stem("abc.ucsf"), "abc");
  EXPECT_EQ(spectrum_stem("abc.ucsf.spectrum"), "abc");
  EXPECT_EQ(spectrum_stem("data.old/abc"), "data.old/abc");
  EXPECT_EQ(spectrum_stem("data.old/abc.x"), "data.old/abc");
}

}  // namespace
}  // namespace quarn::spectrum_util
