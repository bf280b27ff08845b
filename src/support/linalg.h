// Dense linear algebra on small square matrices: LU decomposition with back
// substitution, Cholesky decomposition with its solver, and the eigenvalues
// and eigenvectors of a real symmetric matrix.
//
// Matrices are np x np arrays indexed from 1 and stored by columns (np is
// the leading dimension, the first extent of the array); only the leading
// n x n block is used. Failures that only impossible numerics can cause
// (singular matrix, failed Cholesky decomposition, non-convergence) are
// fatal errors.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn {

// LU factors of a row permutation of a, in place (Crout's method with
// partial pivoting by implicit row scaling). indx(j) is the row swapped
// with row j at step j; d is +1 after an even, -1 after an odd number of
// interchanges. A row of zeros is fatal; an exactly zero pivot is replaced
// by a tiny value so that a singular matrix is still factorised.
void ludcmp(Array2<double>& a, std::int32_t n, std::int32_t np, Array<std::int32_t>& indx,
            double& d);

// Replaces b by the solution x of A x = b, a and indx from ludcmp.
void lubksb(const Array2<double>& a, std::int32_t n, std::int32_t np,
            const Array<std::int32_t>& indx, Array<double>& b);

// Cholesky factor L of the symmetric positive-definite A = L L^T: reads the
// upper triangle of a (diagonal included, left unchanged), writes L below
// the diagonal of a and its diagonal to p.
void choldc(Array2<double>& a, std::int32_t n, std::int32_t np, Array<double>& p);

// x = solution of A x = b, with a and p from choldc.
void cholsl(const Array2<double>& a, std::int32_t n, std::int32_t np, const Array<double>& p,
            const Array<double>& b, Array<double>& x);

// Eigenvalues dv(1..n) (unsorted) and normalised eigenvectors (columns of v)
// of the symmetric matrix a by the cyclic Jacobi method; nrot is the number
// of rotations. The elements above the diagonal of a are destroyed; the
// diagonal and the lower triangle are left as they were.
void jacobi(Array2<double>& a, std::int32_t n, std::int32_t np, Array<double>& dv,
            Array2<double>& v, std::int32_t& nrot);

}  // namespace quarn
