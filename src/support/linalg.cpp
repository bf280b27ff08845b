/*
 * Solves small dense systems and symmetric eigenproblems in place on arrays indexed from 1. The
 * two solver pairs run in a fixed order: ludcmp leaves factors and a row record that lubksb reads,
 * and choldc leaves a lower triangle and a separate diagonal that cholsl reads. One factorisation
 * therefore serves several right-hand sides. jacobi stands alone and applies plane rotations until
 * the upper triangle is zero.
 */
#include "support/linalg.h"

#include <cmath>

#include "support/report.h"
#include "support/single_precision.h"

namespace quarn {

void ludcmp(Array2<double>& a, std::int32_t n, std::int32_t /*np*/, Array<std::int32_t>& indx,
            double& d) {
  const double tiny = widen(1.0e-20f);
  Array<double> vv(n);  // row scales
  d = 1.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    double big = 0.0;
    for (std::int32_t j = 1; j <= n; ++j) big = std::fmax(big, std::fabs(a(i, j)));
    if (big == 0.0) report_fatal("Singular matrix in ludcmp.");
    // Scales are taken once, before elimination, so pivots are compared relative to their row's
    // largest original element. Multiplying a whole equation by 1000 thus does not change which
    // row is chosen.
    vv(i) = 1.0 / big;
  }
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = 1; i < j; ++i) {
      double sum = a(i, j);
      for (std::int32_t k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    // From the diagonal down, the sums are pivot candidates; they become multipliers of L only
    // after the division by the pivot below.
    double big = 0.0;
    std::int32_t imax = j;
    for (std::int32_t i = j; i <= n; ++i) {
      double sum = a(i, j);
      for (std::int32_t k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
      double dum = vv(i) * std::fabs(sum);
      if (dum >= big) {  // a later row wins a tie
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      // The whole row is swapped, including the multipliers already stored to the left, so L stays
      // consistent with the permutation in indx.
      for (std::int32_t k = 1; k <= n; ++k) std::swap(a(imax, k), a(j, k));
      d = -d;
      // Only one direction is copied: the scale of row j is not read again once its pivot is
      // settled.
      vv(imax) = vv(j);
    }
    indx(j) = imax;
    if (a(j, j) == 0.0) a(j, j) = tiny;
    if (j != n) {
      double dum = 1.0 / a(j, j);
      for (std::int32_t i = j + 1; i <= n; ++i) a(i, j) *= dum;
    }
  }
}

void lubksb(const Array2<double>& a, std::int32_t n, std::int32_t /*np*/,
            const Array<std::int32_t>& indx, Array<double>& b) {
  std::int32_t ii = 0;  // first index with a non-zero entry, 0 while none
  for (std::int32_t i = 1; i <= n; ++i) {
    // The interchanges are replayed in the order ludcmp made them, interleaved with forward
    // substitution. L has an implied unit diagonal, so there is no division here.
    std::int32_t ll = indx(i);
    double sum = b(ll);
    b(ll) = b(i);
    if (ii != 0) {
      // Starting at ii skips the leading zeros of b, which saves work for unit vectors when an
      // inverse is built column by column.
      for (std::int32_t j = ii; j < i; ++j) sum -= a(i, j) * b(j);
    } else if (sum != 0.0) {
      ii = i;
    }
    b(i) = sum;
  }
  for (std::int32_t i = n; i >= 1; --i) {
    double sum = b(i);
    for (std::int32_t j = i + 1; j <= n; ++j) sum -= a(i, j) * b(j);
    b(i) = sum / a(i, i);
  }
}

void choldc(Array2<double>& a, std::int32_t n, std::int32_t /*np*/, Array<double>& p) {
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t j = i; j <= n; ++j) {
      // Reads only the upper triangle and the rows of L finished so far; the result goes to a(j,
      // i), so the input diagonal and upper triangle survive.
      double sum = a(i, j);
      for (std::int32_t k = i - 1; k >= 1; --k) sum -= a(i, k) * a(j, k);
      if (i == j) {
        if (sum <= 0.0) report_fatal("Cholesky decomposition failed.");
        p(i) = std::sqrt(sum);
      } else {
        a(j, i) = sum / p(i);
      }
    }
  }
}

void cholsl(const Array2<double>& a, std::int32_t n, std::int32_t /*np*/, const Array<double>& p,
            const Array<double>& b, Array<double>& x) {
  for (std::int32_t i = 1; i <= n; ++i) {
    double sum = b(i);
    for (std::int32_t k = i - 1; k >= 1; --k) sum -= a(i, k) * x(k);
    x(i) = sum / p(i);
  }
  // Back substitution with the transpose of L, hence a(k, i) instead of a(i, k).
  for (std::int32_t i = n; i >= 1; --i) {
    double sum = x(i);
    for (std::int32_t k = i + 1; k <= n; ++k) sum -= a(k, i) * x(k);
    x(i) = sum / p(i);
  }
}

namespace {

// Since tau = s / (1 + c), s * tau equals 1 - c, so these are c*g - s*h and s*g + c*h written as
// small corrections to the old values, which limits rounding error.
inline void rotate(Array2<double>& a, double s, double tau, std::int32_t i, std::int32_t j,
                   std::int32_t k, std::int32_t l) {
  double g = a(i, j);
  double h = a(k, l);
  a(i, j) = g - s * (h + g * tau);
  a(k, l) = h + s * (g - h * tau);
}

}  // namespace

void jacobi(Array2<double>& a, std::int32_t n, std::int32_t /*np*/, Array<double>& dv,
            Array2<double>& v, std::int32_t& nrot) {
  const double fifth = widen(0.2f);
  Array<double> bv(n), zv(n);
  for (std::int32_t ip = 1; ip <= n; ++ip) {
    for (std::int32_t iq = 1; iq <= n; ++iq) v(ip, iq) = 0.0;
    v(ip, ip) = 1.0;
    bv(ip) = a(ip, ip);
    dv(ip) = bv(ip);
    zv(ip) = 0.0;
  }
  nrot = 0;
  for (int sweep = 1; sweep <= 50; ++sweep) {
    double sm = 0.0;
    for (std::int32_t ip = 1; ip < n; ++ip)
      for (std::int32_t iq = ip + 1; iq <= n; ++iq) sm += std::fabs(a(ip, iq));
    if (sm == 0.0) return;
    // The first three sweeps rotate only larger elements: with n = 3 and sm = 9 the threshold is
    // 0.2. Later sweeps take any non-zero element.
    double tresh = sweep < 4 ? fifth * sm / (static_cast<double>(n) * n) : 0.0;
    for (std::int32_t ip = 1; ip < n; ++ip) {
      for (std::int32_t iq = ip + 1; iq <= n; ++iq) {
        double g = 100.0 * std::fabs(a(ip, iq));
        // Adding 100 times the element leaves both diagonal values unchanged in floating point, so
        // it is dropped without a rotation.
        if (sweep > 4 && std::fabs(dv(ip)) + g == std::fabs(dv(ip)) &&
            std::fabs(dv(iq)) + g == std::fabs(dv(iq))) {
          a(ip, iq) = 0.0;
        } else if (std::fabs(a(ip, iq)) > tresh) {
          double h = dv(iq) - dv(ip);
          double t;
          if (std::fabs(h) + g == std::fabs(h)) {
            t = a(ip, iq) / h;
          } else {
            double theta = 0.5 * h / a(ip, iq);
            // The smaller root for the tangent, at most 45 degrees; equal diagonal values give
            // theta = 0 and t = 1.
            t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0.0) t = -t;
          }
          double c = 1.0 / std::sqrt(1.0 + t * t);
          double s = t * c;
          double tau = s / (1.0 + c);
          h = t * a(ip, iq);
          zv(ip) -= h;
          zv(iq) += h;
          dv(ip) -= h;
          dv(iq) += h;
          a(ip, iq) = 0.0;
          // Three ranges of j keep every access above the diagonal, so the lower triangle of a is
          // untouched.
          for (std::int32_t j = 1; j < ip; ++j) rotate(a, s, tau, j, ip, j, iq);
          for (std::int32_t j = ip + 1; j < iq; ++j) rotate(a, s, tau, ip, j, j, iq);
          for (std::int32_t j = iq + 1; j <= n; ++j) rotate(a, s, tau, ip, j, iq, j);
          for (std::int32_t j = 1; j <= n; ++j) rotate(v, s, tau, j, ip, j, iq);
          ++nrot;
        }
      }
    }
    for (std::int32_t ip = 1; ip <= n; ++ip) {
      // The sweep's changes are summed in zv and added once to the value at its start, so dv does
      // not gather the rounding of many small updates.
      bv(ip) += zv(ip);
      dv(ip) = bv(ip);
      zv(ip) = 0.0;
    }
  }
  report_fatal("No convergence in Jacobi decomposition.");
}

}  // namespace quarn
