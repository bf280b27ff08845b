// The pcs command: selection, listing, editing, deletion and making of
// pseudocontact-shift restraints, and PCS tensors from tensor residues.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void pcscmd(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
