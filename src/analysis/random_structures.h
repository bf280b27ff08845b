// The command randomize: random dihedral angles for the current structure.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void ranstr(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
