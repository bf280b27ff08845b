// Distance and van der Waals terms of the target function for one step of
// the systematic grid search over the dihedral angles of a fragment. The
// search builds conformations angle by angle, gives each step its own atom
// pairs of the active list (ia1, ia2, bound, bound2, weight, with atom
// numbers of the fragment) and abandons a conformation as soon as its
// accumulated value passes a limit.
#pragma once

#include <span>

#include "support/offset_array.h"

namespace quarn {

// Adds the terms of the pairs of search step `step` to acc, in the forms of
// tf_type with the weights weight_upl, weight_lol (times the pair weight)
// and weight_vdw, evaluated on coordinate block w (from 1) of x: x(1..) is
// a sequence of blocks of 3*griddata::nfa values, x, y, z of fragment
// atoms 1..nfa.
//
// The pairs of step L are, in this order, the upper-limit positions
// upper[L]+1 .. upper[L-1], the lower-limit positions lower[L]+1 ..
// lower[L-1] and the van der Waals positions vdw[L]+1 .. vdw[L-1] (the
// boundary arrays counted from 0); map(p) is the active pair at position p.
// An upper pair is violated when d^2 > bound2, a lower or van der Waals
// pair when d^2 <= bound2; only violated pairs add a term. acc is returned
// as soon as it exceeds limit; a limit of 0 or less turns the first
// violated pair into the rejection value 1.0E20 (single precision,
// widened). tf_type values outside 1..4 take the form of 5, van der Waals
// pairs included.
void tfadd(int step, const Array<double>& x, int w, std::span<const int> upper,
           std::span<const int> lower, std::span<const int> vdw, const Array<int>& map,
           double limit, double& acc);

}  // namespace quarn
