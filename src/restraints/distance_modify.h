// Modification of distance restraints for floating stereospecific
// assignment (distances modify): duplicates, fixed distances and restraints
// without restriction are removed, restraints that can never be fulfilled
// are reported, and every restraint on an atom with a stereo partner is
// rewritten so that it no longer depends on which partner is which (one
// common bound for all combinations of the two groups, a restraint between
// their pseudo atoms, or both).
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// all false: the common-bound form is never used. Unambiguous restraints
// only (an error otherwise, nothing changed).
void moddco(bool all);

// The action "distances modify" (flag pseudoonly).
void distance_modify_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
