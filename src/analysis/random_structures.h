// The command randomize: random values in (-pi, pi) for all rotatable
// dihedral angles of the current structure, placed at the origin with the
// identity orientation, and its coordinates regenerated. The seed comes
// from the option or the variable "seed", which keeps the generator state
// afterwards, so the next randomize continues the sequence.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void ranstr(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
