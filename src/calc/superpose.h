// Least-squares superposition of two sets of atom positions.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// RMSD of x and y (3 x n each, columns 1..n) after the best rigid
// superposition of x on y (proper rotation: a reflection is never used).
// n < 4 gives 0.0 and changes nothing. mode < 0: x receives its
// superimposed coordinates (in the frame of y); mode 0: nothing changes;
// mode > 0: the nz points of z (3 x nz) are moved by the same rotation and
// translation and x stays unchanged. A nearly planar set (|det A| < 1e-5 of
// the covariance A) gives the warning "Degenerate atom configuration for
// RMSD calculation." and a "detu=" line on standard output; the result is
// computed all the same.
double rmsd(Array2<double>& x, const Array2<double>& y, int n, int mode, Array2<double>& z,
            int nz);

}  // namespace quarn
