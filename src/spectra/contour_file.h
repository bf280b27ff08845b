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

}  // namespace quarn::pikpeak
