// Summary, scaling, dump and axis labels of one spectrum in memory.
#pragma once

#include <ostream>
#include <string_view>

#include "spectra/spectrum_store.h"

namespace quarn::spectrum_util {

// Prints the axes and totals of spectrum `selector` (-1: the last one held)
// at information level 3. Selectors naming no spectrum print nothing.
void print_spectrum_data(const PublicSpectra& spectra, int selector);
// Multiplies every intensity of spectrum s by factor (in double precision,
// stored back in single). No spectrum s, or no grid: nothing changes. A
// factor that is not finite, or one that takes an intensity beyond single
// precision, changes nothing: false after an error.
bool scale_spectrum_intensities(int s, double factor);
// The intensities of grid are all finite numbers; else an error naming the
// file (kind and path) and the count, and false.
bool finite_intensities(const Array4<float>& grid, std::string_view kind, std::string_view path);
// One line per grid point, the last dimension fastest: per dimension the
// ppm (F9.5) and the index (I9), then the intensity (E13.6).
void print_spectrum_intensities(int s, std::ostream& out);
// Labels of the axes of spectrum s: word d + 1 of its format text (words
// separated by single blanks), cut to 6 characters; blank when missing.
void fill_spectra_nuc(int s);

}  // namespace quarn::spectrum_util
