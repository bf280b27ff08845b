/*
 * Computes the exponential of a square matrix by scaling and squaring with a Padé approximation of
 * degree 6. r12mat_expm1 divides the matrix by a power of two taken from its norm, builds
 * numerator and denominator together, solves for their quotient and squares the result back up.
 * Matrices are flat arrays stored column by column.
 */
#include "enoe/enoe_expm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "support/fortran_format.h"

namespace quarn::enoe_expm {

namespace {

// Row i, column j, both from 0: with n = 3, element (1, 2) is at 1 + 2 * 3 = 7.
inline std::size_t at(int i, int j, int n) {
  return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
}

}  // namespace

// c is cleared first, so it must be a different matrix from a and b; callers multiply into a
// buffer and swap.
void matmul(int n, const Matrix& a, const Matrix& b, Matrix& c) {
  c.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  // Column by column: c(:, j) = sum over k of a(:, k) b(k, j).
  for (int j = 0; j < n; ++j) {
    double* cj = &c[at(0, j, n)];
    for (int k = 0; k < n; ++k) {
      const double bkj = b[at(k, j, n)];
      if (bkj == 0.0) continue;
      const double* ak = &a[at(0, k, n)];
      for (int i = 0; i < n; ++i) cj[i] += ak[i] * bkj;
    }
  }
}

void r12mat_identity(int n, Matrix& a) {
  a.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) a[at(i, i, n)] = 1.0;
}

double r12mat_norm_li(int m, int n, const Matrix& a) {
  double value = 0.0;
  for (int i = 0; i < m; ++i) {
    double row = 0.0;
    for (int j = 0; j < n; ++j) row += std::abs(a[at(i, j, m)]);
    value = std::max(value, row);
  }
  return value;
}

double r12_log_2(double x) {
  if (x == 0.0) return -std::numeric_limits<double>::max();
  return std::log(std::abs(x)) / 0.6931471805599453;
}

// A finite nonzero norm ends up below 1/2 after division by 2^result. Norm 5 has log2 of about
// 2.32, so ee = 3 and the result is 4: 5/16 = 0.3125. Norm 0.1 gives -1, raised to 0.
int scaling_power(double norm) {
  const double l = r12_log_2(norm);
  // Truncation towards zero; values beyond the integer range (the zero
  // matrix) give no scaling, and so does a norm that is not finite: the
  // non-finite elements then pass through instead of asking for an
  // undefined number of squarings.
  if (l < -1.0e9 || !std::isfinite(l)) return 0;
  const int ee = static_cast<int>(l) + 1;
  return std::max(0, ee + 1);
}

// Solves a x = b for nb right-hand sides by elimination with row pivoting. The solution replaces b
// and a is destroyed. An exactly zero pivot ends the whole program, so a return means success and
// info is 0.
void r12mat_fss(int n, Matrix& a, int nb, Matrix& b, int& info) {
  info = 0;
  for (int jcol = 0; jcol < n; ++jcol) {
    double piv = std::abs(a[at(jcol, jcol, n)]);
    int ipiv = jcol;
    for (int i = jcol + 1; i < n; ++i) {
      if (piv < std::abs(a[at(i, jcol, n)])) {
        piv = std::abs(a[at(i, jcol, n)]);
        ipiv = i;
      }
    }
    if (piv == 0.0) {
      info = jcol + 1;
      std::fputs((" \nr12MAT_FSS - Fatal error!\n  Zero pivot on step " + fmt_i(info, 8) + "\n").c_str(), stdout);
      std::fflush(stdout);
      std::exit(1);
    }
    if (ipiv != jcol) {
      for (int j = 0; j < n; ++j) std::swap(a[at(jcol, j, n)], a[at(ipiv, j, n)]);
      for (int j = 0; j < nb; ++j) std::swap(b[at(jcol, j, n)], b[at(ipiv, j, n)]);
    }
    const double d = a[at(jcol, jcol, n)];
    for (int j = jcol + 1; j < n; ++j) a[at(jcol, j, n)] /= d;
    for (int j = 0; j < nb; ++j) b[at(jcol, j, n)] /= d;
    a[at(jcol, jcol, n)] = 1.0;
    for (int i = jcol + 1; i < n; ++i) {
      if (a[at(i, jcol, n)] == 0.0) continue;
      const double t = -a[at(i, jcol, n)];
      a[at(i, jcol, n)] = 0.0;
      for (int j = jcol + 1; j < n; ++j) a[at(i, j, n)] += t * a[at(jcol, j, n)];
      for (int j = 0; j < nb; ++j) b[at(i, j, n)] += t * b[at(jcol, j, n)];
    }
  }
  // Back substitution needs no division, because the elimination left a unit diagonal.
  for (int jcol = n - 1; jcol >= 1; --jcol) {
    for (int j = 0; j < nb; ++j) {
      const double bj = b[at(jcol, j, n)];
      double* col = &b[at(0, j, n)];
      for (int i = 0; i < jcol; ++i) col[i] -= a[at(i, jcol, n)] * bj;
    }
  }
}

// Works on a copy of a, and c may be the same matrix as b.
void r12mat_minvm(int n, int m, const Matrix& a, const Matrix& b, Matrix& c) {
  Matrix w = a;
  if (&c != &b) c = b;
  int info = 0;
  r12mat_fss(n, w, m, c, info);
}

void r12mat_expm1(int n, const Matrix& a, Matrix& e) {
  constexpr int q = 6;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  Matrix a2(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(nn));
  const int s = scaling_power(r12mat_norm_li(n, n, a2));
  const double scale = std::pow(2.0, s);
  for (double& v : a2) v /= scale;
  Matrix x = a2;
  double c = 0.5;
  Matrix d;
  r12mat_identity(n, e);
  r12mat_identity(n, d);
  for (std::size_t k = 0; k < nn; ++k) {
    e[k] += c * a2[k];
    d[k] -= c * a2[k];
  }
  Matrix buffer;
  bool positive = true;
  for (int k = 2; k <= q; ++k) {
    // Next Padé coefficient from the last: 0.5, then 0.5 * 5 / 22 = 5/44, then 5/44 * 4 / 30 =
    // 1/66.
    c = c * static_cast<double>(q - k + 1) / static_cast<double>(k * (2 * q - k + 1));
    matmul(n, a2, x, buffer);
    x.swap(buffer);
    for (std::size_t i = 0; i < nn; ++i) {
      e[i] += c * x[i];
      // The denominator is the numerator with odd powers negated; positive is true for even k.
      d[i] += positive ? c * x[i] : -c * x[i];
    }
    positive = !positive;
  }
  r12mat_minvm(n, n, d, e, e);
  // Undoes the scaling: s = 4 squarings raise the result to the 16th power.
  for (int k = 0; k < s; ++k) {
    matmul(n, e, e, buffer);
    e.swap(buffer);
  }
}

}  // namespace quarn::enoe_expm
