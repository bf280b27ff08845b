// Combination of distance restraints (combin): ranked restraints with too
// little support are removed, well supported ones stay, and the rest are
// combined in pairs (twoone) or groups of four (fourfour) into restraints
// made of the atom pairs of two sources each.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// flags(1..ndco) selects the restraints (by their first entries) and is
// overwritten as the removal mark. distmode 1 dsum, 2 dsumav, 3 dmax;
// combmode 1 fourfour, 2 twoone; sortmode 1 level, 2 individual, 3
// residue.
void combin(Array<bool>& flags, int distmode, int combmode, int sortmode, bool equal, double suplo,
            double suphi, double weightkeep);

// The action "distances combine".
void distance_combine_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
