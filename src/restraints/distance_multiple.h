// Removal of redundant distance restraints (distances multiple): duplicates
// of other restraints, restraints on a distance fixed by the covalent
// geometry, and restraints that can never be violated. Ambiguous
// restraints are accepted; a restraint kept is never changed.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Works on all distance restraints; reports the number deleted.
void modmul();

// The action "distances multiple" (no options).
void distance_multiple_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
