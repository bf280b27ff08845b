// The steps of the validation against spectra on hand-made joined peak
// lists: zeta score by peak mode and error function, medians and the
// calibration, weights, overlap-corrected intensities and the complete
// score. Every expected value is worked out by hand in the comments.
#include "analysis/validate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "common/spectrum_fixture.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "spectra/spectrum_store.h"

namespace quarn::spectrum_paraphernalia {
namespace {

namespace su = spectrum_util;
namespace q = quarndata;

class Validate : public test::SpectraInMemory {
 protected:
  void SetUp() override {
    test::SpectraInMemory::SetUp();
    saved_na_ = q::na;
    saved_iar_ = q::iar;
  }
  void TearDown() override {
    q::na = saved_na_;
    q::iar = saved_iar_;
    test::SpectraInMemory::TearDown();
  }
  // A 2-D spectrum with n joined records (all unflagged kinds).
  int spectrum(int n) {
    const int s = test::add_spectrum(2, {16, 16, 1, 1});
    fresh_peak_set(s, n);
    su::public_spectra.basis(s).dist_cutoff = 4.5;
    return s;
  }
  static su::PeakRecord& rec(int s, int k) { return su::public_spectra.all_peaks(s).peak(k); }
  static void picked(int s, int k, int matches, double d_str, double d_int, double w) {
    su::PeakRecord& p = rec(s, k);
    p.measured = true;
    p.n_matches = matches;
    p.distance = d_str;
    p.intensity_distance = d_int;
    p.weight = w;
  }
  static void simulated(int s, int k, bool partner, double d_str, double w) {
    su::PeakRecord& p = rec(s, k);
    p.predicted = true;
    p.distance = d_str;
    p.weight = w;
    if (partner) {
      p.matches.allocate(1);
      p.matches(1) = 1;
    }
  }
  // The two weighed records of the weight tests, with factor 2: record 1
  // unmatched picked (3 neighbours, d_int 2); record 2 simulated of atoms
  // in residues 1 (order parameter 0.5) and 2 (no free angle, -1, counted
  // as 1), information 0.8, no neighbours. Gives the order parameters.
  int weighed_records(Array<double>& ops) {
    const int s = spectrum(2);
    q::na = 2;
    q::iar = Array<int>(2);
    q::iar(1) = 1;
    q::iar(2) = 2;
    ops = Array<double>(2);
    ops(1) = 0.5;
    ops(2) = -1.0;
    picked(s, 1, 0, 0.0, 2.0, -999.0);
    rec(s, 1).n_neighbours = 3;
    simulated(s, 2, false, 3.0, -999.0);
    rec(s, 2).atom1 = 1;
    rec(s, 2).atom2 = 2;
    rec(s, 2).value_5 = 0.8;
    return s;
  }
  int saved_na_ = 0;
  Array<int> saved_iar_;
};

// Records: 1 matched, deviation 0.35 > 0.1 x 3.0 (residues 1 and 5);
// 2 matched, deviation 0.25 <= 0.3 (residues 1 and 2); 3 unpredicted,
// 4.0 - 0.1 - 4.5 < 0; 4 missing, 4.5 + 0.1 - 4.0 > 0; 5 simulated with a
// partner (never scored). With error function "one" the costs are the
// weights 1, 0, 1, 3 of the weights 1, 2, 1, 3.
TEST_F(Validate, ZetaByPeakMode) {
  const int s = spectrum(5);
  q::na = 4;
  q::iar = Array<int>(4);
  q::iar(1) = 1;
  q::iar(2) = 5;
  q::iar(3) = 1;
  q::iar(4) = 2;
  picked(s, 1, 1, 3.35, 3.0, 1.0);
  rec(s, 1).atom1 = 1;
  rec(s, 1).atom2 = 2;
  picked(s, 2, 2, 3.25, 3.0, 2.0);
  rec(s, 2).atom1 = 3;
  rec(s, 2).atom2 = 4;
  picked(s, 3, 0, -999.0, 4.0, 1.0);
  simulated(s, 4, false, 4.0, 3.0);
  simulated(s, 5, true, 2.0, 5.0);
  struct Case {
    const char* mode;
    int used;
    double zeta;
  };
  const Case cases[] = {{"all", 4, 5.0 / 7.0},     {"no_unpred", 3, 4.0 / 6.0}, {"no_missing", 3, 2.0 / 4.0},
                        {"no_match", 2, 4.0 / 4.0}, {"match_only", 2, 1.0 / 3.0}, {"long", 1, 1.0}};
  for (const Case& c : cases) {
    std::array<double, 3> sums{};
    const double ratio = compare_structure_to_dist_from_spectrum(s, 1, sums, "one", c.mode);
    EXPECT_EQ(su::public_spectra.all_peaks(s).n_extra, c.used) << c.mode;
    EXPECT_DOUBLE_EQ(su::public_spectra.basis(s).score_mean, c.zeta) << c.mode;
    EXPECT_DOUBLE_EQ(ratio, c.zeta) << c.mode;  // the largest error value is 1
    // The records a mode leaves out keep no cost of the mode scored before
    // it: the complete score pools what this score used.
    Array<std::int32_t> only(1);
    only(1) = s;
    EXPECT_DOUBLE_EQ(calc_complete_score(only, 1), c.zeta) << c.mode;
  }
  std::array<double, 3> sums{};
  compare_structure_to_dist_from_spectrum(s, 1, sums, "one", "all");
  EXPECT_DOUBLE_EQ(sums[0], 1.0);  // match
  EXPECT_DOUBLE_EQ(sums[1], 1.0);  // unpredicted
  EXPECT_DOUBLE_EQ(sums[2], 3.0);  // missing
  EXPECT_DOUBLE_EQ(su::public_spectra.basis(s).score_median, 1.5);  // weights 1, 1, 2, 3
  EXPECT_DOUBLE_EQ(rec(s, 1).deviation, 3.35 - 3.0);
  EXPECT_DOUBLE_EQ(rec(s, 5).score, -999.0);

  // Only unflagged records: nothing used, zeta 0, median weight -999, and
  // the ratio to the largest error value stays.
  for (int k = 1; k <= 5; ++k) rec(s, k).counted = false;
  EXPECT_DOUBLE_EQ(compare_structure_to_dist_from_spectrum(s, 1, sums, "one", "all"), 0.0);
  EXPECT_DOUBLE_EQ(su::public_spectra.basis(s).score_mean, 0.0);
  EXPECT_DOUBLE_EQ(su::public_spectra.basis(s).score_median, -999.0);
  EXPECT_DOUBLE_EQ(su::public_spectra.basis(s).score_ratio, 5.0 / 7.0);
}

// The penalty of one matched record of intensity distance 1 and deviation
// x, by error function: the caps are 4 for log4 and pol4, 6 for the others.
TEST_F(Validate, ErrorFunctionsAndCaps) {
  const int s = spectrum(1);
  struct Case {
    const char* name;
    double x, f;
  };
  const Case cases[] = {
      {"lin4", 5.0, 1.25},  // x / 4 below the cap 6
      {"lin4", 6.5, 1.0},   // beyond the cap
      {"lin6", 6.0, 1.0},
      {"pol4", 4.0, 1.0},   // (0.1875 - 0.125) 16
      {"pol4", 4.5, 1.0},   // beyond the cap 4
      {"pol4", 2.0, (0.1875 - 0.0625) * 4.0},
      {"log4", 5.0, 1.0},
      {"one", 0.5, 1.0},
      {"sat1", 0.2, 1.0 / (1.0 + std::exp(-3.5 * 0.2) * 99.0)},
  };
  for (const Case& c : cases) {
    picked(s, 1, 1, 1.0 + c.x, 1.0, 2.0);
    std::array<double, 3> sums{};
    compare_structure_to_dist_from_spectrum(s, 1, sums, c.name, "all");
    EXPECT_NEAR(rec(s, 1).penalty, c.f, 1e-12) << c.name << " " << c.x;
    EXPECT_NEAR(rec(s, 1).score, 2.0 * c.f, 1e-12) << c.name << " " << c.x;
    EXPECT_NEAR(su::public_spectra.basis(s).score_mean, c.f, 1e-12) << c.name;
  }
}

// Matched intensities 4, 1, 2: median 2, constant 2 x 3^6 = 1458; the
// distance of intensity 2 (and of -2) is 729^(1/6) = 3.
TEST_F(Validate, MedianCalibrationAndDistances) {
  const int s = spectrum(5);
  const double intensity[] = {4.0, 1.0, 2.0, -2.0, 9.0};
  for (int k = 1; k <= 5; ++k) {
    picked(s, k, k <= 3 ? 1 : 0, 3.0, -999.0, 1.0);
    rec(s, k).corr_intensity = intensity[k - 1];
  }
  float median = 0.0f;
  get_median_peak_intensity(median, s);
  EXPECT_FLOAT_EQ(median, 2.0f);
  EXPECT_DOUBLE_EQ(calc_calibration_constant(3.0, s, 6), 1458.0);
  EXPECT_DOUBLE_EQ(su::public_spectra.basis(s).cal_const, 1458.0);
  dist_from_intensity(s, 6.0);
  EXPECT_NEAR(rec(s, 3).intensity_distance, 3.0, 1e-12);
  EXPECT_NEAR(rec(s, 4).intensity_distance, 3.0, 1e-12);
  EXPECT_NEAR(rec(s, 1).intensity_distance, std::pow(1458.0 / 4.0, 1.0 / 6.0), 1e-12);

  rec(s, 4).n_matches = 1;  // 1, 2, 4, -2 sorted: -2 1 2 4, median 1.5
  get_median_peak_intensity(median, s);
  EXPECT_FLOAT_EQ(median, 1.5f);
  for (int k = 1; k <= 5; ++k) rec(s, k).n_matches = 0;
  get_median_peak_intensity(median, s);
  EXPECT_FLOAT_EQ(median, -999.0f);
}

// Weights with factor 2 of the two weighed records, by weighting mode.
TEST_F(Validate, Weights) {
  Array<double> ops;
  const int s = weighed_records(ops);
  rec(s, 2).intensity_distance = -999.0;
  struct Case {
    const char* mode;
    double w1, w2;
  };
  const Case cases[] = {
      {"one", 1.0, 1.0},
      {"trad", 2.0 / (3 * 2.0), 0.8 * 2.0 * 0.75},
      {"no_OP", 2.0 / (3 * 2.0), 0.8 * 2.0},
      {"no_info", 2.0 / (3 * 2.0), 2.0 * 0.75},
      {"density", 2.0 / 3.0, 2.0},
      {"equal", 2.0 / (3 * 2.0), 2.0 / 3.0},  // d_str 0 of record 1 replaced by 1e6
      {"dist", 2.0 / 2.0, 2.0 / 3.0},
  };
  for (const Case& c : cases) {
    calc_peak_weights(ops, s, c.mode, c.mode == std::string("one") ? 5.0 : 2.0);
    EXPECT_DOUBLE_EQ(rec(s, 1).weight, c.w1) << c.mode;
    EXPECT_DOUBLE_EQ(rec(s, 2).weight, c.w2) << c.mode;
  }
  calc_peak_weights(ops, s, "trad", 2.0);
  EXPECT_DOUBLE_EQ(rec(s, 2).value_12, 0.75);
}

// In debug mode the weights go to "weights.dbg" as a whole file, one line
// per weighed record; a file that cannot be written is an error.
TEST_F(Validate, DebugWeightsFile) {
  namespace fs = std::filesystem;
  const fs::path here = fs::current_path();
  const fs::path dir = fs::path(::testing::TempDir()) / "validate_debug_weights";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  Array<double> ops;
  const int s = weighed_records(ops);
  su::debug_mode = true;
  calc_peak_weights(ops, s, "trad", 2.0);
  EXPECT_FALSE(haverr());
  std::ifstream in("weights.dbg");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "   1  0.33\n   2  1.20\n");  // 2 / (3 x 2), 0.8 x 2 x (0.5 + 1) / 2
  fs::remove("weights.dbg");
  fs::create_symlink("/dev/full", "weights.dbg");
  calc_peak_weights(ops, s, "trad", 2.0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lasterror(), "Output file \"weights.dbg\" cannot be written.");
  tovrakdata::erflag = false;
  su::debug_mode = false;
  fs::current_path(here);
  fs::remove_all(dir);
}

// Two picked peaks one width apart along axis 1 (width 0.1 ppm: 60 Hz at
// 600 MHz), listed intensities 10 and 8, each in the other's group: the
// amplitudes solve [[1, k], [k, 1]] a = (10, 8), k = 0.5 for Lorentz and
// exp(-0.5 x 2.35482^2) for Gauss. A peak alone keeps its intensity.
TEST_F(Validate, CorrectedIntensities) {
  const int s = spectrum(3);
  su::Basis& b = su::public_spectra.basis(s);
  b.half_width = {60.0, 60.0, 0.0, 0.0};
  for (int d = 1; d <= 2; ++d) {
    su::axis(s, d).freq_mhz = 600.0f;
    su::axis(s, d).ppm_max = 2.0f;
    su::axis(s, d).ppm_step = 0.1f;
  }
  su::public_spectra.intensity(s).npeaks = 3;
  const double pos[3][2] = {{1.0, 1.0}, {1.1, 1.0}, {0.3, 0.3}};
  const double listed[3] = {10.0, 8.0, 7.0};
  for (int k = 1; k <= 3; ++k) {
    picked(s, k, 0, 0.0, 0.0, 1.0);
    rec(s, k).ppm(1) = pos[k - 1][0];
    rec(s, k).ppm(2) = pos[k - 1][1];
    rec(s, k).intensity = listed[k - 1];
  }
  for (int k = 1; k <= 2; ++k) {
    rec(s, k).neighbours.allocate(2);
    rec(s, k).neighbours(1) = 1;
    rec(s, k).neighbours(2) = 2;
  }
  rec(s, 3).neighbours.allocate(1);
  rec(s, 3).neighbours(1) = 3;
  Array<double> corrected(3);
  const double g = std::exp(-0.5 * std::pow(0.1 / (0.1 / static_cast<double>(2.35482f)), 2));
  for (int shape = 1; shape <= 2; ++shape) {
    const double k = shape == 1 ? 0.5 : g;
    get_corrected_peak_intensities(s, 1, corrected, shape);
    EXPECT_NEAR(corrected(1), (10.0 - k * 8.0) / (1.0 - k * k), 1e-9) << shape;
    EXPECT_NEAR(corrected(2), (8.0 - k * 10.0) / (1.0 - k * k), 1e-9) << shape;
    EXPECT_DOUBLE_EQ(corrected(3), 7.0);
  }
  // The grid index of peak 1: (2.0 - 1.0) / 0.1 + 1 = 11 on both axes.
  EXPECT_EQ(rec(s, 1).grid_pos[0], 11);
  EXPECT_EQ(rec(s, 1).grid_pos[1], 11);
  EXPECT_EQ(rec(s, 1).grid_pos[2], 1);

  // A position that is not a number makes the decomposition of the first
  // group fail: the error is reported once and no later peak is corrected.
  rec(s, 2).ppm(1) = std::nan("");
  corrected.fill(-1.0);
  get_corrected_peak_intensities(s, 1, corrected, 1);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lasterror(), "SVD: No convergence in 30 iterations.");
  EXPECT_DOUBLE_EQ(corrected(2), -1.0);
  EXPECT_DOUBLE_EQ(corrected(3), -1.0);
  tovrakdata::erflag = false;
}

// Two spectra: the used records of both are pooled (costs 1 and 3 over
// weights 2 and 2 and 4); a record the score did not use (-999) is left out.
TEST_F(Validate, CompleteScorePoolsSpectra) {
  const int s1 = spectrum(2), s2 = spectrum(1);
  rec(s1, 1).score = 1.0;
  rec(s1, 1).weight = 2.0;
  rec(s1, 2).weight = 50.0;
  rec(s2, 1).score = -3.0;
  rec(s2, 1).weight = 4.0;
  Array<std::int32_t> both(2);
  both(1) = s1;
  both(2) = s2;
  EXPECT_DOUBLE_EQ(calc_complete_score(both, 1), 4.0 / 6.0);
  Array<std::int32_t> one(1);
  one(1) = s2;
  EXPECT_DOUBLE_EQ(calc_complete_score(one, 1), 3.0 / 4.0);
  EXPECT_DOUBLE_EQ(calc_complete_score(both, 2), 4.0 / 2.0);
  rec(s1, 1).score = -999.0;
  rec(s2, 1).score = -999.0;
  EXPECT_DOUBLE_EQ(calc_complete_score(both, 1), -999.0);
}

// Weights near the largest double (weight_factor 1e308): the sums of the
// costs and the weights overflow, their quotient must not. The records of
// ZetaByPeakMode with mode "all" and every weight times 4e307: 5/7 again.
TEST_F(Validate, ScoreOfHugeWeights) {
  const int s = spectrum(4);
  q::na = 0;
  picked(s, 1, 1, 3.35, 3.0, 4e307);
  picked(s, 2, 2, 3.25, 3.0, 8e307);
  picked(s, 3, 0, -999.0, 4.0, 4e307);
  simulated(s, 4, false, 4.0, 1.2e308);
  std::array<double, 3> sums{};
  compare_structure_to_dist_from_spectrum(s, 1, sums, "one", "all");
  EXPECT_DOUBLE_EQ(su::public_spectra.basis(s).score_mean, 5.0 / 7.0);
  Array<std::int32_t> only(1);
  only(1) = s;
  EXPECT_DOUBLE_EQ(calc_complete_score(only, 1), 5.0 / 7.0);
}

TEST_F(Validate, CompleteScoreOfNamedSpectra) {
  const int s1 = spectrum(1), s2 = spectrum(1);
  su::public_spectra.basis(s1).name = "a.ucsf";
  su::public_spectra.basis(s2).name = "b.ucsf";
  rec(s1, 1).score = 1.0;
  rec(s1, 1).weight = 4.0;
  struct Case {
    const char* spectra;
    bool success;
    const char* shown;
  };
  // Blanks around the names do not belong to them; an empty name is an
  // error; a named spectrum without used records is said to be left out.
  const Case cases[] = {{"a.ucsf, b.ucsf", true, "Spectrum \"b.ucsf\" has no peaks used by a validation"},
                        {" a.ucsf ", true, "Final zeta value (average of all spectra): 0.250"},
                        {"a.ucsf,", false, "The spectrum list \"a.ucsf,\" holds an empty name."},
                        {"a.ucsf,,b.ucsf", false, "holds an empty name."},
                        {"b.ucsf", false, "No validated peaks in the spectra."}};
  for (const Case& c : cases) {
    lines_.clear();
    tovrakdata::erflag = false;
    bool success = !c.success;
    output_complete_score(c.spectra, success);
    EXPECT_EQ(success, c.success) << c.spectra;
    EXPECT_TRUE(shown(c.shown)) << c.spectra;
    EXPECT_EQ(shown("Final zeta value (average of all spectra): 0.250"), c.success) << c.spectra;
  }
}

}  // namespace
}  // namespace quarn::spectrum_paraphernalia

namespace quarn::spectrum_paraphernalia {
namespace {

namespace su = spectrum_util;

// Picked peaks on the grid of a 10 x 20 spectrum (10 ppm at point 1 and
// 1 ppm per point; 120 ppm and 0.5 ppm per point), folded by mirroring at
// the axis ends or by wrapping around.
TEST_F(Validate, PeakLocationsOnTheGrid) {
  struct Case {
    double ppm1, ppm2;
    std::array<std::int32_t, 2> mirrored, wrapped;
  };
  const std::vector<Case> cases = {
      {7.0, 115.0, {4, 11}, {4, 11}},
      {7.5, 115.25, {3, 10}, {3, 10}},     // halfway: the lower index
      {12.0, 130.0, {3, 19}, {9, 1}},      // indices -1 and -19
      {999.0, 112.0, {2, 17}, {2, 17}},    // index -988 on axis 1, still placed
      {4.0, 999.9, {-7, -7}, {-7, -7}},    // no position: left as it was
      {999.9, 999.9, {-7, -7}, {-7, -7}},
  };
  for (const bool wrap : {false, true}) {
    su::destroy_public_spectra();
    const int s = test::add_spectrum(2, {10, 20, 1, 1});
    su::axis(s, 1).ppm_max = 10.0f;
    su::axis(s, 1).ppm_step = 1.0f;
    su::axis(s, 2).ppm_max = 120.0f;
    su::axis(s, 2).ppm_step = 0.5f;
    su::public_spectra.basis(s).not_same_side = wrap;
    su::Intensity& in = su::public_spectra.intensity(s);
    in.npeaks = static_cast<int>(cases.size());
    in.n_simulated = 0;
    su::allocate_intensity(s, false);
    in.peak_grid.fill(-7);
    for (int p = 1; p <= in.npeaks; ++p) {
      in.peak_pos(1, p) = cases[static_cast<std::size_t>(p - 1)].ppm1;
      in.peak_pos(2, p) = cases[static_cast<std::size_t>(p - 1)].ppm2;
    }
    mark_peak_locations(s);
    for (int p = 1; p <= in.npeaks; ++p) {
      const Case& c = cases[static_cast<std::size_t>(p - 1)];
      const std::array<std::int32_t, 2>& want = wrap ? c.wrapped : c.mirrored;
      EXPECT_EQ(in.peak_grid(1, p), want[0]) << c.ppm1 << " " << c.ppm2 << " wrap " << wrap;
      EXPECT_EQ(in.peak_grid(2, p), want[1]) << c.ppm1 << " " << c.ppm2 << " wrap " << wrap;
      const std::int32_t rest = want[0] == -7 ? -7 : 1;  // slots beyond the axes
      EXPECT_EQ(in.peak_grid(3, p), rest);
      EXPECT_EQ(in.peak_grid(4, p), rest);
    }
  }
}

// Residue order parameters of two structures: residue 1 has the angles 1
// (0 and 0: S = 1) and 2 (0 and pi: S = 0), residue 2 only the angle 4,
// which is not free, residue 3 the angle 3 (10 and 70 degrees: S =
// cos 30 degrees). The debug file lists them.
TEST_F(Validate, ResidueOrderParameters) {
  namespace fs = std::filesystem;
  const fs::path here = fs::current_path();
  const fs::path dir = fs::path(::testing::TempDir()) / "validate_residue_ops";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  const auto saved = std::make_tuple(q::nr, q::nd, q::ndfree, q::nsstr);
  Array<double> dval;
  Array<Str<5>> dnam;
  Array<int> idr, isstr, istyp;
  dval.swap(q::dval);
  dnam.swap(q::dnam);
  idr.swap(q::idr);
  isstr.swap(q::isstr);
  istyp.swap(q::istyp);
  constexpr double kPi = 3.141592653589793, deg = kPi / 180.0;
  q::nr = 3;
  q::nd = 4;
  q::ndfree = 3;
  q::nsstr = 2;
  q::isstr.allocate(1, 2);
  q::isstr(1) = 1;
  q::isstr(2) = 2;
  q::dval.allocate(1, 3 * q::nd);
  q::dval.fill(0.0);
  q::dval(2 * 4 + 2) = kPi;
  q::dval(1 * 4 + 3) = 10.0 * deg;
  q::dval(2 * 4 + 3) = 70.0 * deg;
  q::dval(2 * 4 + 4) = 2.0;
  q::dnam.allocate(1, 4);
  for (int d = 1; d <= 4; ++d) q::dnam(d) = "CHI1";
  q::idr.allocate(1, 4);
  q::idr(1) = 1;
  q::idr(2) = 1;
  q::idr(3) = 3;
  q::idr(4) = 2;
  const auto file = [] {
    std::ifstream in("OPs.dbg");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  Array<double> ops(3);
  su::debug_mode = true;
  calc_avrg_ops(ops);
  EXPECT_FALSE(haverr());
  EXPECT_NEAR(ops(1), 0.5, 1e-12);
  EXPECT_EQ(ops(2), -1.0);
  EXPECT_NEAR(ops(3), std::cos(30.0 * deg), 1e-12);
  EXPECT_EQ(file(), "   1  0.500\n   2 -1.000\n   3  0.866\n");
  // An angle of a residue beyond the molecule counts for none.
  q::idr(3) = 4;
  calc_avrg_ops(ops);
  EXPECT_EQ(file(), "   1  0.500\n   2 -1.000\n   3 -1.000\n");
  q::nr = 0;  // no residues: an empty file
  calc_avrg_ops(ops);
  EXPECT_EQ(file(), "");
  q::nr = q::ndfree = 0;
  calc_avrg_ops(ops);
  EXPECT_EQ(file(), "");
  su::debug_mode = false;
  std::tie(q::nr, q::nd, q::ndfree, q::nsstr) = saved;
  dval.swap(q::dval);
  dnam.swap(q::dnam);
  idr.swap(q::idr);
  isstr.swap(q::isstr);
  istyp.swap(q::istyp);
  fs::current_path(here);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quarn::spectrum_paraphernalia
