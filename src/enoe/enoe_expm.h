// Exponential of a small dense real matrix by scaling and squaring with
// the diagonal (6,6) Pade approximant (Golub and Van Loan, Matrix
// Computations). Matrices are n x n arrays of doubles stored by columns:
// element (i, j), both counted from 1, lies at (i - 1) + (j - 1) n.
// Nothing is kept between calls.
#pragma once

#include <vector>

namespace quarn::enoe_expm {

using Matrix = std::vector<double>;

// e := exp(a); a is not changed. e is resized to n x n.
void r12mat_expm1(int n, const Matrix& a, Matrix& e);

// a := the identity of order n.
void r12mat_identity(int n, Matrix& a);

// c := inverse(a) b for the n x m matrix b; c may be b itself.
void r12mat_minvm(int n, int m, const Matrix& a, const Matrix& b, Matrix& c);

// Solves a x = b for the nb columns of b by Gaussian elimination with
// partial pivoting; b receives the solutions, a its unit upper triangular
// factor, info 0. A zero pivot writes a message to standard output and
// stops the program with status 1.
void r12mat_fss(int n, Matrix& a, int nb, Matrix& b, int& info);

// Largest absolute row sum of the m x n matrix a; 0 for m < 1.
double r12mat_norm_li(int m, int n, const Matrix& a);

// log2 |x|; the most negative finite double for x = 0.
double r12_log_2(double x);

// The number of halvings s that r12mat_expm1 applies to a matrix of
// infinity norm norm.
int scaling_power(double norm);

// c := a b for n x n matrices stored by columns (c distinct from a and b).
void matmul(int n, const Matrix& a, const Matrix& b, Matrix& c);

}  // namespace quarn::enoe_expm
