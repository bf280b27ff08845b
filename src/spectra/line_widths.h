// Line widths of a spectrum in memory: the stored half widths in grid
// points, an estimate of the half widths from symmetric peaks of the
// spectrum, and the fit score of a line shape over the measured peaks.
//
// Widths are half widths at half height; per-dimension values are held in
// 4 slots, slot d - 1 for dimension d.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::spectrum_util {

// w[d-1] = half_width(d) / freq_mhz(d) / ppm_step(d) for d = 1..ndim, 0 beyond.
void get_linewidth_in_points(std::array<double, 4>& w, int s);
double linewidth_from_points_to_ppm(double w, float step);
double linewidth_from_ppm_to_points(double w, float step);

// Measured peak k of spectrum s falls off alike on both sides along every
// axis: on each axis the median of |left - right| over up to 10 point
// pairs is at most a tenth of the larger of the medians of the two sides
// (of a negative peak, the sides taken with the opposite sign). A peak
// whose grid point lies outside the spectrum (no position) fails.
bool peak_symmetrical(int k, int s);
// The measured peaks that pass the symmetry test, in increasing number,
// as many as list holds; later entries keep their content.
void get_isolated_peaks(Array<std::int32_t>& list, int s);
// Half widths in ppm per dimension from up to nmax symmetric peaks and the
// line shape ("lorentz" or "gauss"). An axis without a usable sample gives
// the error "Linewidth could not be determined." and leaves w unchanged.
// Samples whose ratio to the peak height lies outside (0, 1) are skipped.
void estimate_linewidth(std::array<double, 4>& w, int s, int nmax, std::string_view shape);
// Mean |intensity(k) - v(k) - sum over neighbours n of overlap(k, n) v(n)|
// over the measured records; shape 1 Lorentz, other Gauss. -999.0 without
// measured records.
void check_spectra_fit(double& score, int s, int shape, const Array<double>& v);

}  // namespace quarn::spectrum_util
