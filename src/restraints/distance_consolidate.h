// Consolidation of distance restraints (dco_consol): restraints that
// several calculations derived from the same peak are merged into one
// ambiguous restraint when enough lists produced them.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// cutoff: fraction of the lists that must hold a restraint of the peak;
// type 1 takes the largest bound of the group, 2 the middle one.
void dco_consol(double cutoff, int type);

// The action "distances consolidate".
void distance_consolidate_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
