// Functions of the command language that measure the current structure
// (dist, bondangle, tor), summarise one dihedral angle over the selected
// structures (dmean, dstddev, dclustersize, angrange) and read the atom
// displacements of the last RMSD calculation (displacement, dispmax).
#pragma once

#include <complex>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Evaluates the geometry function name for the function hook, in the
// manner of molfun: false when name is not such a function of that number
// of arguments; otherwise the result in slot args(1) with its type code in
// ttab(args(1)), or the type code 0 when the call is declined. Angles are
// returned in degrees.
bool geofun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab);

}  // namespace quarn
