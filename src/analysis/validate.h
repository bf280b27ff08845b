// Validation of structures against NOESY spectra in memory (module
// spectrum_paraphernalia): the structures command's actions validate and
// val_complete, and the steps of a validation -- simulated and joined peak
// lists, the matching of simulated with picked peaks, overlap-corrected
// intensities, calibration, peak weights, residue order parameters and the
// zeta score.
//
// A validation keeps nothing here between calls: its results stay with the
// spectrum (spectrum_util::public_spectra) and in the central data.
// Joined peak list of spectrum s (public_spectra.all_peaks(s)): the picked
// peaks are records 1..N, the simulated peaks N + 1..N + S.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::spectrum_paraphernalia {

// Options of one validation (the structures command's action validate).
struct ValidateOptions {
  int expon = 6;
  std::string_view atoms;
  std::string_view spectra;
  bool debug = false;
  // Every peak entry of the central data from the first simulated one on
  // counts as simulated (the simulation leaves exactly these; the count is
  // never taken beyond the entries the central arrays hold).
  bool all_entries = false;
  bool raw_intensity = false;
  std::string_view error_function = "sat1";
  std::string_view cal_method = "trad";
  std::string_view weight_mode = "trad";
  std::string_view peak_mode = "all";
  double weight_factor = 1.0;
  bool random = false;
  bool random_no_missing = false;
};

// Validates the selected structures against one spectrum. get_peaks_test
// is cleared when the spectrum's ".test" file cannot be used.
void evaluate_structure(bool& success, const ValidateOptions& o, bool& get_peaks_test);

// The line "Final zeta value (average of all spectra): " over the named
// spectra (comma-separated; blank: all spectra in memory).
void output_complete_score(std::string_view spectra, bool& success);
// Sum of |contribution| over the sum of weights of the used records of the
// listed spectra (score mode 1; modes as compare_structure_to_dist_from_spectrum).
// -999.0 when no listed spectrum has a used record.
double calc_complete_score(const Array<std::int32_t>& numbers, int score_mode);

// The zeta score of spectrum s into its basis record; returns zeta over the
// largest error value (0 when that is not positive). sums: match,
// unpredicted, missing.
double compare_structure_to_dist_from_spectrum(int s, int score_mode, std::array<double, 3>& sums,
                                               std::string_view error_function, std::string_view peak_mode);
// Median calibration intensity of the matched picked records (single
// precision); -999 when none is matched.
void get_median_peak_intensity(float& median, int s);

// Simulated peaks of spectrum s from the selected structures, appended as a
// new peak list from entry first on; dims(d): peak-list dimension of axis d;
// entries: the entries of the simulated peaks.
void simulate_peaks_outside_waterline(int first, int s, int& nsim, std::array<std::int32_t, 8>& dims,
                                      std::string_view atoms, Array<std::int32_t>& entries);
// The joined peak list of spectrum s; corr(m): record of simulated peak m;
// match(m): picked peak (1..N) matched to simulated peak m, 0 none.
void get_joined_peaklist(int s, const std::array<std::int32_t, 2>& picked, const Array<std::int32_t>& entries,
                         Array<std::int32_t>& corr, const Array<std::int32_t>& match,
                         const std::array<std::int32_t, 8>& dims);
// Matches the simulated list of spectrum s with its picked list: matched =
// picked peaks (1..N) with a match, match(m) = peak entry matched to
// simulated peak m (0 none); fills the spectrum's match table.
void peaklist_matching(int s, Array<std::int32_t>& matched, Array<std::int32_t>& match,
                       const std::array<std::int32_t, 8>& dims);
// Runs the peak-list match of lists names(1) (first) and names(2) over the
// axes of spectrum s: best partner entry and its value per entry of the
// first list.
void overlay_peaklists(const Array<Str<1000>>& names, Array<std::int32_t>& matched, Array<float>& values, int s);
// Weights of the joined records of spectrum s.
void calc_peak_weights(const Array<double>& ops, int s, std::string_view mode, double factor);

// Grid index of the ppm position pos(1..ndim) in spectrum s, folded into
// its grid under the spectrum's aliasing rule, and the intensity there.
std::array<std::int32_t, 4> folded_grid_index(int s, const Array<double>& pos);
double grid_value(int s, const std::array<std::int32_t, 4>& g);
// Makes the joined list of spectrum s count records at their initial
// values; the sets of the other spectra stay.
void fresh_peak_set(int s, int count);

// Folded grid index of every picked peak of spectrum s.
void mark_peak_locations(int s);
// Mean order parameter of the free dihedral angles per residue (-1: none).
void calc_avrg_ops(Array<double>& values);

// One corrected intensity per picked peak (corrected(k)), q samples per
// peak, shape 1 Lorentz, other Gauss.
void get_corrected_peak_intensities(int s, int q, Array<double>& corrected, int shape);
// The least-squares amplitudes of matrix (m x n) and rhs, small singular
// values (below 1e-6 of the largest) left out.
void calc_corrected_peak_volumes(Array<double>& solution, const Array2<double>& matrix, const Array<double>& rhs,
                                 int n);

// Calibration constant median x dref^exponent, stored with spectrum s.
double calc_calibration_constant(double dref, int s, int exponent);
// |constant / calibration intensity|^(1/exponent) of every picked record.
void dist_from_intensity(int s, double exponent);
// Upper limits of the picked peaks from their intensity distances (a copy
// in limits), of the simulated peaks from values.
void set_pupl(int s, int first_sim, const std::array<std::int32_t, 2>& picked, const Array<double>& values,
              Array<double>& limits);

}  // namespace quarn::spectrum_paraphernalia
