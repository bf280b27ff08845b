// The command calibrate (upper distance limits from peak volumes through a
// calibration curve) and the program function calscale (scale of a
// calibration function that gives a chosen mean upper limit).
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Handler of the command calibrate.
void melris(Array<Str<1000>>& params, int& nparam);

// Scale of the calibration function text (an expression in d) at which the
// mean upper limit of the selected peaks equals dref, using the peaks with
// a volume above vmin. On failure an error is reported, error is true and
// the result is 0.
double calsca(std::string_view function, double dref, double vmin, bool& error);

// True when upl_values holds 1 to most values; else the error "Illegal
// number of values in upl_values" is reported.
bool upl_values_usable(int most);

// Index k of the non-increasing curve f(1..n) for the volume v: the first
// point whose volume is at most v, or n when every volume exceeds v.
int curve_index(double v, const Array<double>& f, int n);

}  // namespace quarn
