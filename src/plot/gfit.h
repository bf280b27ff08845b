// Weighted linear least-squares fit by singular value decomposition.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Fits a(1..ma) so that sum_j a(j) x(i, j) matches y(i), i = 1..n, with
// weights 1/sig(i) when sig(1) > 0 (unit weights otherwise, sig not read
// further). x(i, j) is at position i + (j - 1) ldx of the column-major
// design matrix. Returns the standard errors da, chi-square and the
// goodness-of-fit probability (1 unless n > ma). With unit weights the
// errors are scaled by sqrt(chisq / (n - ma)). Singular values below
// 1e-5 of the largest are dropped.
void gfit(const Array<double>& y, const Array<double>& sig, int n, const double* x, int ldx,
          int ma, Array<double>& a, Array<double>& da, double& chisq, double& prob);

}  // namespace quarn
