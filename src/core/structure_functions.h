// Functions of the command language that read the structure store and the
// target function of the current structure: nstruct, nstructall, istruct,
// selected, tf (current value or a stored slot) and tfcalc (the target
// function evaluated now).
//
// Not served yet (the call is declined): tfcalcfra (no fragment energy
// without the fragment module), the per-residue shares tfres, tfresnorm
// and sres, the RMSD functions, the run results and the residue-range
// texts, whose routines the program does not hold yet.
#pragma once

#include <complex>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Evaluates the structure function name for the function hook, in the
// manner of molfun: false when name is not such a function of that number
// of arguments; otherwise the result in slot args(1) with its type code in
// ttab(args(1)), or the type code 0 when the call is declined.
bool strfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab);

}  // namespace quarn
