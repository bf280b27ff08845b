// Functions of the command language over the plot state: the plot area
// (plotx0, ploty0, plotx1, ploty1 in user coordinates, viewx0 ... viewy1 on
// the page, xframe(f), yframe(f) a fraction of the way across) and the last
// fit (fitchisq, fitprob, fitpar(k), fiterr(k)).
#pragma once

#include <complex>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Evaluates the plot function name for the function hook, in the manner of
// molfun: false when name is not such a function of that number of
// arguments; otherwise the result in slot args(1) with its type code in
// ttab(args(1)), or the type code 0 when the call is declined.
bool plotfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
             Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
             Array<int>& ttab);

}  // namespace quarn
