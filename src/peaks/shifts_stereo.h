// The atom-partner table: for every atom the one atom whose chemical shift
// can be exchanged with its own (diastereotopic partner, the other proton
// of an aromatic ring position equivalent under ring flips, and the heavy
// atoms carrying such protons), 0 for none. Used by shift consolidation and
// by the resonance-assignment atom builder.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Fills partner(1..na) for the current molecule ((re)allocated when it is
// too small). Changes nothing in the central data.
void stereo(Array<int>& partner);

}  // namespace quarn
