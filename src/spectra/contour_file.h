// Contour line files (module pikpeak): the lines traced around each
// candidate maximum, for plotting. A vertex line holds " u v colour" (ppm
// with 10 decimals, the colour as an integer), each line ends with a line
// of one blank, and each candidate with one more.
#pragma once

#include <ostream>

#include "spectra/contour_trace.h"

namespace quarn::pikpeak {

// Writes the lines stored for this maximum (level by level; levels
// without a line of their own are left out), dividing u by s2 and v by s1
// so that the file holds plain ppm; colour truncated toward zero.
void write_contour_line(std::ostream& out, const ContourStore& store, const std::array<double, 2>& scale,
                        double colour);

// The same records into the file "contour.txt" of the working directory,
// which the first call of a run creates (replacing a file of that name) and
// later calls append to, each call's records whole. On the
// first process only (restricted-mode name check); a file that cannot be
// written is reported as "Output file "contour.txt" cannot be written."
// and false is returned. calls receives the number of calls so far.
bool show_contour(const ContourStore& store, const std::array<double, 2>& scale, double colour, int* calls = nullptr);

}  // namespace quarn::pikpeak
