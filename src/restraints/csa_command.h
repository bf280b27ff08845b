// The csa command: CSA tensors from the alignment tensors of the dipolar
// couplings (rdcparam), statistics of observed against calculated values
// with an optional plot file (plot), observed values set to the calculated
// ones (set); make checks its options, test does nothing.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::csa_module {

void csa_cmd(Array<Str<1000>>& params, int& nparam);

// Sets the CSA tensors from the dipolar alignment tensors: copies of them
// when they come from tensor atoms, otherwise one tensor fitted by SVD.
void rdcparam();

// Prints to standard output (process 0) the average, smallest and largest
// observed value, calculated value, deviation and violation over all CSA
// restraints of the current structure, each line (A, 4F20.10) labelled
// "AVERAGE:", "MIN    :", "MAX    :". The calculated values are given or
// evaluated here (0 for a restraint without tensor axes). Without
// restraints it says "No CSA restraints." instead.
void plotccsa(const Array<double>* calc = nullptr);

// Sets every observed value to its calculated value for the current
// structure (a restraint without tensor axes keeps its value). Without
// restraints it says "No CSA restraints.".
void setcsa();

}  // namespace quarn::csa_module
