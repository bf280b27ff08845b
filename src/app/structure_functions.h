// Functions of the command language over structures and results:
//   structure store   nstruct, nstructall, istruct, selected, tf (current
//                     value or a stored slot)
//   target function   tfcalc (evaluated now), tfcalcfra (fragment energy
//                     now), tfres, tfresnorm, sres (per-residue shares,
//                     calc/residue_target.h)
//   RMSD of the bundle over the selected atoms (analysis/bundle_rmsd.h)
//                     rmsdmean, rmsdcurr, rmsdpair, rmsdstd, rmsdmin,
//                     rmsdmax, narmsd
//   run results       ekin, timestep, drms, dmax, emean, erms, ekmean,
//                     ekrms, derms (dynamics), nconf, tfmin, tfmax (grid
//                     search), radgyr, csavg, csmax (assignment)
//   residue ranges    selrange, selrangeshort, selrangecompact
//                     (rrstr, molecule/residue_ranges.h)
#pragma once

#include <complex>
#include <string>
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
