// The "distances" command: selection, listing, editing, deletion and
// sorting of the distance-restraint store.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Handler of the command line: the action word, then its options.
void discon(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
