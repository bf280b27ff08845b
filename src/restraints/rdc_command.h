// The rdc command: selection, listing, editing, deletion and making of
// residual dipolar coupling restraints, alignment tensors from tensor
// residues, and the RDC statistics and SVD fit of the selected structures.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void rdccmd(Array<Str<1000>>& params, int& nparam);

// Shared by the rdc and pcs commands.
namespace orientation {

// Next free restraint identifier: one above the largest of ids(1..n).
int next_identifier(const Array<int>& ids, int n);

// Residue of the tensor action's option "residue"; 0 after an error.
int tensor_residue();

}  // namespace orientation

}  // namespace quarn
