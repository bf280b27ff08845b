// The command gradient: the analytic gradient of the target function with
// respect to the rotatable dihedral angles against forward differences
// with three step sizes; one line per angle and a summary. The dihedral
// angles are the same afterwards (the coordinates are those of the last
// perturbed evaluation until the next regeneration).
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void chkgrd(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
