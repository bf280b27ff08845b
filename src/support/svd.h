// Singular value decomposition A = U diag(w) V^T of a real m x n matrix
// (Householder bidiagonalisation, then implicitly shifted QR sweeps), and
// the least-squares solution of A x = b from such a factorisation.
//
// a is m x n in an array whose first extent is the leading dimension mp;
// v has leading dimension np. Indices start at 1.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn {

// a (in: A, out: U with orthonormal columns), w (out: n singular values,
// all >= 0, unsorted), v (out: V, n x n, not V^T). If a singular value does
// not converge within 30 iterations an error is reported (error flag set)
// and the output is still complete. n < 1 does nothing.
void svd(Array2<double>& a, std::int32_t m, std::int32_t n, std::int32_t mp, std::int32_t np,
         Array<double>& w, Array2<double>& v);

// Older variant with the same interface: only exact zeros count as
// negligible. Kept for comparison; nothing calls it.
void svd_old(Array2<double>& a, std::int32_t m, std::int32_t n, std::int32_t mp,
             std::int32_t np, Array<double>& w, Array2<double>& v);

// x(1..n) = V diag(1/w) U^T b, the reciprocal of a singular value of
// magnitude at most 2^-52 taken as 0. Callers may zero small w first.
void svdbs(const Array2<double>& u, const Array<double>& w, const Array2<double>& v,
           std::int32_t m, std::int32_t n, std::int32_t mp, std::int32_t np,
           const Array<double>& b, Array<double>& x);

}  // namespace quarn
