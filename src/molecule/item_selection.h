// Selection of peak entries (kind 3), distance-restraint entries (kind 4),
// scalar-coupling restraints (kind 5) and RDC restraints (kind 6): options
// select by the items' own properties, the remaining words form a pair of
// atom selections that the item's two atoms must match.
#pragma once

#include <cstdint>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Evaluates words(1..nwords) (changed in place, nwords updated as options
// are taken) into flags(1..item count of the kind). Uses the option parser
// and so overwrites its parse state (callers save and restore it with
// savpar). User errors go through the error routine (error flag set).
// Kind outside 3..6: fatal "Illegal selection mode.".
void seltwo(Array<Str<1000>>& words, int& nwords, Array<bool>& flags, int kind);

}  // namespace quarn
