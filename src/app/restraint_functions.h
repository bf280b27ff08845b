// Functions of the command language that read the restraint lists:
// distance restraints with their counts by residue separation, angle
// restraints and the violation of a trial angle value, scalar couplings,
// dipolar couplings and pseudocontact shifts with their back-calculated
// values (rdcval, pcsval) and their tensors (irten, magnitude, rhombicity,
// irtena; ipgrp, magnitude_pcs, rhombicity_pcs), the CSA count and two term
// weights. A tensor index outside 1..nrten (1..npten) declines the call, so
// with no tensors every tensor function fails the expression.
#pragma once

#include <complex>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Evaluates the restraint function name for the function hook, in the
// manner of molfun: false when name is not such a function of that number
// of arguments; otherwise the result in slot args(1) with its type code in
// ttab(args(1)), or the type code 0 when the call is declined.
bool resfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab);

// Largest violation, in degrees, that the value x (degrees) of dihedral
// angle a would have against its active angle restraints; -1 when it has
// none.
double acoviol(int a, double x);

}  // namespace quarn
