// The csa command: CSA tensors from the alignment tensors of the dipolar
// couplings (rdcparam); make checks its options, test does nothing.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::csa_module {

void csa_cmd(Array<Str<1000>>& params, int& nparam);

// Sets the CSA tensors from the dipolar alignment tensors: copies of them
// when they come from tensor atoms, otherwise one tensor fitted by SVD.
void rdcparam();

}  // namespace quarn::csa_module
