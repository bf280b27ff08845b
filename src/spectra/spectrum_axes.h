// Axis conversions of the spectra in memory: ppm, Hz and grid index of an
// axis, folding of grid indices back into a spectrum, random grid indices,
// and the two text helpers of the read command.
//
// Index 1 of an axis lies at ppm_max; ppm = ppm_max - (index - 1) ppm_step.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "spectra/spectrum_store.h"
#include "support/offset_array.h"

namespace quarn::spectrum_util {

// (centre - h, centre + h) with h = 0.5 sw_hz / freq_mhz formed in double
// precision and stored in single precision.
std::pair<float, float> spectral_range(const Axis& a);

// Whether the axis values that a spectrum file gives for dimension d are
// usable (freq_mhz, sw_hz, ppm_min, ppm_max and npoints of a): frequency and
// sweep width positive, finite and below physical bounds, the ppm limits
// finite, of sensible size and apart by a step that single precision
// holds. False after an error naming the file (kind and path) and the
// dimension.
bool usable_axis(std::string_view kind, std::string_view path, int d, const Axis& a);
double ppm_diff_to_hertz(double ppm, const Axis& a);
double hertz_diff_to_ppm(double hz, const Axis& a);
double ppm_to_hertz(double ppm, const Axis& a);
double hertz_to_ppm(double hz, const Axis& a);

// Grid indices of the ppm values of the first n axes (n = axes.size());
// the other indices stay 1. Half-way values take the index nearer ppm_max.
std::array<std::int32_t, 4> index_from_coordinates(const Array<double>& ppm, const Array<Axis>& axes);
// The same as one linear index, the last dimension running fastest.
long index_from_coordinates_1d(const Array<double>& ppm, const Array<Axis>& axes);
// Ppm of grid indices of the first n axes.
Array<double> coordinates_from_index_array(const Array<std::int32_t>& index, const Array<Axis>& axes);
double coordinates_from_index_scalar(std::int32_t index, const Axis& a);

// Brings each index back into lower..upper: wrapped around the axis with
// alias, mirrored at the bounds without. A bound pair that leaves no room
// (upper <= lower) gives the lower bound.
void fold_indices(const std::array<std::int32_t, 4>& upper, const std::array<std::int32_t, 4>& lower,
                  std::array<std::int32_t, 4>& index, bool alias);

// A whole number in low .. high - 1 (low when high <= low) drawn with the
// generator restarted from -|seed|.
float rand_in_range(std::int32_t seed, const std::array<std::int32_t, 2>& range);

// Splits text at delim into the numbers of values (all -999.0 first); a
// field reads at most 8 characters, blanks ignored. A blank text reads as
// 0; a blank field beside a delimiter leaves its value at -999.0 (not
// given). Errors: "Too many delimiters!" (the values read before stay) and
// a field that is not a number.
void real_split(std::string_view text, char delim, Array<double>& values);

// Directory part of a file name: the text before its last "/", blank when
// that "/" is the first character, "." without one.
std::string get_filepath(std::string_view name);

// Stem of a spectrum name, from which its readers form their file names:
// the name up to, not including, the first "." after its last "/".
std::string spectrum_stem(std::string_view name);

}  // namespace quarn::spectrum_util
