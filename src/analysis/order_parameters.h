// Dihedral-angle order parameters of a bundle: 1 when an angle has the same
// value in every structure, near 0 when its values spread evenly around
// the circle. Entries of the output lists that receive no angle hold the
// marker -1000.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::rmsd_var {

inline constexpr double kNoEntry = -1000.0;

// S = sqrt((sum cos v)^2 + (sum sin v)^2) / n over values[0 .. n-1]
// (radians); n = 0 gives NaN.
double calc_order_parameter(const double* values, int n);

// Order parameters of the angles 1 .. n over the selected structures
// quarndata::isstr(1 .. nstr), angle i of slot s being
// values(s nd + i): every angle when all is set, otherwise those named
// "PHI", "PSI" or "CHI1". The taken angles fill op and numbers from place
// 1 in angle order; every other place holds -1000. nstr = 0 gives NaN for
// each taken angle. A structure that lacks an atom of an angle (a rigid
// structure read without it) takes no part in that angle's value; an
// angle that no selected structure defines gets 0.
void get_op_list(const Array<double>& values, int nstr, int nd, int n,
                 const Array<Str<5>>& names, bool all, Array<double>& op, Array<int>& numbers);

}  // namespace quarn::rmsd_var
