// The command "library": consistency check, mirroring, copying, removal,
// renaming of library entries, their coordinates from the current
// structure and the repositioning of one library atom. Needs no molecule.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Handler of the command word "library" (params(1..nparam), rewritten by
// the option parser). User errors set the error flag.
void libary(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
