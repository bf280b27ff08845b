// The eNOE overview file: one fixed-column line per cross peak (a mirror
// pair on one line, the second peak's values in the j columns) with the
// effective distances, rates, spin-diffusion figures, normalising
// intensities and fit deviations.
#pragma once

#include <string>

namespace quarn {

// Writes the overview file and reports the number of lines.
void putenoedata(const std::string& file);

}  // namespace quarn
