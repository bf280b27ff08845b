// Records of the structure validation against spectra kept with the spectra
// in memory: one validation peak record per measured or simulated peak of a
// spectrum, the validation peak set of a spectrum, and the random reference
// of a spectrum (marks over measured peaks and atom pairs).
//
// -999 and -999.0 mean "not set".
#pragma once

#include <array>
#include <cstdint>

#include "support/offset_array.h"

namespace quarn::spectrum_util {

// One peak of the validation: records 1..n_measured of a set are the
// measured (picked) peaks, the simulated (predicted) peaks follow.
struct PeakRecord {
  Array<double> ppm;               // position per dimension (ndim entries)
  double intensity = -999.0;       // listed intensity of the peak
  double corr_intensity = -999.0;  // calibration intensity (line-shape corrected or listed)
  double value_3 = -999.0;
  double weight = -999.0;              // weight of the peak in the score
  double value_5 = -999.0;             // information content
  double score = -999.0;               // contribution: weight times penalty
  double distance = -999.0;            // distance of the assigned atoms in the structures
  double intensity_distance = -999.0;  // distance from the intensity
  double value_9 = -999.0;
  double deviation = -999.0;               // |distance - intensity_distance|
  double penalty = -999.0;                 // error value of the peak
  double value_12 = -999.0;                // order parameter
  std::array<std::int32_t, 4> grid_pos{};  // grid index per axis
  std::int32_t atom1 = -999;
  std::int32_t atom2 = -999;
  std::int32_t n_neighbours = -999;
  std::int32_t n_matches = -999;
  Array<std::int32_t> neighbours;  // record numbers of the neighbouring measured peaks
  Array<std::int32_t> matches;     // partner list; an unallocated list is information too
  bool measured = false;           // picked
  bool predicted = false;          // simulated
  bool aux_flag = false;           // secondary match
  bool counted = true;             // enters the score (reference mismatch)
};

// The validation peak set of one spectrum.
struct PeakSet {
  Array<PeakRecord> peak;
  std::int32_t npeak = 0;
  std::int32_t n_measured = 0;
  std::int32_t n_simulated = 0;
  std::int32_t n_matched = 0;
  std::int32_t n_unflagged = 0;
  std::int32_t n_b = 0;
  std::int32_t n_extra = 0;
};

// The random reference of one spectrum.
struct RandomRef {
  Array<bool> unmatched;           // per measured peak: no match
  Array2<bool> missing_pair;       // (atom, atom): predicted peak without match list
  Array2<std::int32_t> pair_peak;  // (atom, atom): measured peak carrying the pair
};

}  // namespace quarn::spectrum_util
