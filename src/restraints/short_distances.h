// Pairs of selected atoms that are close: by the covalent geometry alone
// (shodis) or in the selected structures (strdis).
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Pairs of selected atoms (flags(1..na)) in the same or consecutive
// residues whose covalent upper bound, tightened by the triangle
// inequality over the atoms of the window, is at most cutoff. pairs(1..2,
// 1..n) and dist(1..n) are replaced (exactly n entries).
void shodis(const Array<bool>& flags, double cutoff, Array2<int>& pairs, Array<double>& dist,
            int& n);

// Pairs of selected atoms whose largest distance over the selected
// structures is at most dmax and whose mean is at most dmean (the closest
// stereo partner combination counts, separately for both); the distance is
// the mean when dmean < dmax, else the largest.
void strdis(const Array<bool>& flags, double dmax, double dmean, Array2<int>& pairs,
            Array<double>& dist, int& n);

}  // namespace quarn
