// The command minimize: conjugate-gradient minimisation of the current
// structure over its rotatable dihedral angles, with van der Waals list
// updates between the minimiser calls; one summary row.
#pragma once

#include <string>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void minim(Array<Str<1000>>& params, int& nparam);

// One 7-character number of the summary row: "      0" for 0, F7.2 from
// 0.1 to 999.99, ES7.1E1 otherwise down to 1e-9, "      <" below.
std::string minimize_number(double v);

}  // namespace quarn
