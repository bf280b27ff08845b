#include "support/svd.h"

#include <algorithm>
#include <cmath>

#include "support/report.h"

namespace quarn {
namespace {

// |a| with the sign of b (positive for b = 0).
inline double sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// The two variants share the steps; `old` selects the exact-zero tests of
// the older one.
void decompose(Array2<double>& a, std::int32_t m, std::int32_t n, Array<double>& w,
               Array2<double>& v, bool old) {
  if (n < 1) return;
  Array<double> e(n);  // superdiagonal of the bidiagonal form, e(1) = 0
  Array<double> col(m), row(n);
  double g = 0.0, scale = 0.0, anorm = 0.0;

  // Householder reduction to bidiagonal form.
  for (std::int32_t i = 1; i <= n; ++i) {
    std::int32_t l = i + 1;
    e(i) = scale * g;
    g = 0.0;
    scale = 0.0;
    if (i <= m) {
      for (std::int32_t k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (scale != 0.0) {
        double s = 0.0;
        for (std::int32_t k = i; k <= m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        double f = a(i, i);
        g = -sign(std::sqrt(s), f);
        double h = f * g - s;
        a(i, i) = f - g;
        // Remaining columns: a(:, j) += (u^T a(:, j) / h) u.
        for (std::int32_t j = l; j <= n; ++j) {
          double sj = 0.0;
          for (std::int32_t k = i; k <= m; ++k) sj += a(k, i) * a(k, j);
          row(j) = sj / h;
        }
        for (std::int32_t j = l; j <= n; ++j)
          for (std::int32_t k = i; k <= m; ++k) a(k, j) += row(j) * a(k, i);
        for (std::int32_t k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = 0.0;
    scale = 0.0;
    if (i <= m && i != n) {
      for (std::int32_t k = l; k <= n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0.0) {
        double s = 0.0;
        for (std::int32_t k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        double f = a(i, l);
        g = -sign(std::sqrt(s), f);
        double h = f * g - s;
        a(i, l) = f - g;
        for (std::int32_t k = l; k <= n; ++k) row(k) = a(i, k) / h;
        // Remaining rows: a(j, :) += (a(j, :) u) row.
        for (std::int32_t j = l; j <= m; ++j) {
          double sj = 0.0;
          for (std::int32_t k = l; k <= n; ++k) sj += a(j, k) * a(i, k);
          col(j) = sj;
        }
        for (std::int32_t k = l; k <= n; ++k)
          for (std::int32_t j = l; j <= m; ++j) a(j, k) += col(j) * row(k);
        for (std::int32_t k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(e(i)));
  }

  // Accumulation of the right-hand transformations.
  for (std::int32_t i = n; i >= 1; --i) {
    std::int32_t l = i + 1;
    if (i < n) {
      if (g != 0.0) {
        // Double division avoids a possible underflow.
        for (std::int32_t j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (std::int32_t j = l; j <= n; ++j) {
          double s = 0.0;
          for (std::int32_t k = l; k <= n; ++k) s += a(i, k) * v(k, j);
          for (std::int32_t k = l; k <= n; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (std::int32_t j = l; j <= n; ++j) {
        v(i, j) = 0.0;
        v(j, i) = 0.0;
      }
    }
    v(i, i) = 1.0;
    g = e(i);
  }

  // Accumulation of the left-hand transformations.
  for (std::int32_t i = std::min(m, n); i >= 1; --i) {
    std::int32_t l = i + 1;
    g = w(i);
    for (std::int32_t j = l; j <= n; ++j) a(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (std::int32_t j = l; j <= n; ++j) {
        double s = 0.0;
        for (std::int32_t k = l; k <= m; ++k) s += a(k, i) * a(k, j);
        double f = (s / a(i, i)) * g;
        for (std::int32_t k = i; k <= m; ++k) a(k, j) += f * a(k, i);
      }
      for (std::int32_t j = i; j <= m; ++j) a(j, i) *= g;
    } else {
      for (std::int32_t j = i; j <= m; ++j) a(j, i) = 0.0;
    }
    a(i, i) += 1.0;
  }

  // Negligible against the norm (exactly zero in the older variant).
  auto negligible = [&](double x) { return old ? x == 0.0 : std::fabs(x) + anorm == anorm; };
  // Rotation of columns i and j of an array over rows 1..nrow.
  auto rot = [](Array2<double>& q, std::int32_t nrow, std::int32_t i, std::int32_t j, double c,
                double s) {
    for (std::int32_t r = 1; r <= nrow; ++r) {
      double y = q(r, i), z = q(r, j);
      q(r, i) = y * c + z * s;
      q(r, j) = z * c - y * s;
    }
  };
  constexpr double tiny = 1.4916681462400413e-154;  // 2^-511

  // Diagonalisation of the bidiagonal form.
  for (std::int32_t k = n; k >= 1; --k) {
    for (int its = 1; its <= 30; ++its) {
      std::int32_t l;
      bool cancel = false;
      for (l = k; l >= 1; --l) {
        // e(1) is always 0: the search ends at l = 1 even when the norm is
        // not a number.
        if (l == 1 || negligible(e(l))) break;
        if (negligible(w(l - 1))) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // Cancellation of e(l) when w(l-1) is negligible.
        std::int32_t nm = l - 1;
        double c = 0.0, s = 1.0;
        for (std::int32_t i = l; i <= k; ++i) {
          double f = s * e(i);
          if (!old) e(i) = c * e(i);
          if (negligible(f)) {
            if (old) continue;
            break;
          }
          g = w(i);
          double h = std::hypot(f, g);
          w(i) = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          rot(a, m, nm, i, c, s);
        }
      }
      double z = w(k);
      if (l == k) {
        if (z < 0.0) {
          w(k) = -z;
          for (std::int32_t j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (its == 30)
        report_error(old ? "SVD: No convergence in 30 iterations"
                     : "SVD: No convergence in 30 iterations.");
      // Shift from the bottom 2 x 2 minor.
      double x = w(l);
      std::int32_t nm = k - 1;
      double y = w(nm);
      g = e(nm);
      double h = e(k);
      if (old) {
        if (std::fabs(g) < tiny) g = 0.0;
        if (std::fabs(h) < tiny) h = 0.0;
      }
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = std::hypot(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
      // Next QR transformation: chase the bulge.
      double c = 1.0, s = 1.0;
      for (std::int32_t j = l; j <= nm; ++j) {
        std::int32_t i = j + 1;
        g = e(i);
        y = w(i);
        h = s * g;
        g = c * g;
        z = std::hypot(f, h);
        e(j) = z;
        if (z != 0.0) {
          c = f / z;
          s = h / z;
        }
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        rot(v, n, j, i, c, s);
        z = std::hypot(f, h);
        w(j) = z;
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        rot(a, m, j, i, c, s);
      }
      e(l) = 0.0;
      e(k) = f;
      w(k) = x;
    }
  }
}

// The shift of the QR sweeps squares elements of the matrix: a matrix
// whose largest element lies beyond 2^500 or below 2^-500 in magnitude
// would give infinities or lose its small values there. Such a matrix is
// decomposed multiplied by the power of 2 that brings its largest element
// into [1/2, 1), and the singular values are scaled back. Multiplying by
// a power of 2 changes no digit of the steps, so the result is the one the
// unscaled matrix would give without overflow or underflow; other
// matrices are decomposed as they stand.
void decompose_scaled(Array2<double>& a, std::int32_t m, std::int32_t n, Array<double>& w,
                      Array2<double>& v, bool old) {
  double big = 0.0;
  for (std::int32_t j = 1; j <= n; ++j)
    for (std::int32_t i = 1; i <= m; ++i) big = std::max(big, std::fabs(a(i, j)));
  constexpr double upper = 0x1p500, lower = 0x1p-500;
  int ex = 0;
  if (std::isfinite(big) && big > 0.0 && (big > upper || big < lower)) {
    std::frexp(big, &ex);
    for (std::int32_t j = 1; j <= n; ++j)
      for (std::int32_t i = 1; i <= m; ++i) a(i, j) = std::ldexp(a(i, j), -ex);
  }
  decompose(a, m, n, w, v, old);
  if (ex != 0)
    for (std::int32_t i = 1; i <= n; ++i) w(i) = std::ldexp(w(i), ex);
}

}  // namespace

void svd(Array2<double>& a, std::int32_t m, std::int32_t n, std::int32_t /*mp*/,
         std::int32_t /*np*/, Array<double>& w, Array2<double>& v) {
  decompose_scaled(a, m, n, w, v, false);
}

void svd_old(Array2<double>& a, std::int32_t m, std::int32_t n, std::int32_t /*mp*/,
             std::int32_t /*np*/, Array<double>& w, Array2<double>& v) {
  decompose_scaled(a, m, n, w, v, true);
}

void svdbs(const Array2<double>& u, const Array<double>& w, const Array2<double>& v,
           std::int32_t m, std::int32_t n, std::int32_t /*mp*/, std::int32_t /*np*/,
           const Array<double>& b, Array<double>& x) {
  constexpr double wmin = 2.220446049250313e-16;  // 2^-52
  for (std::int32_t j = 1; j <= n; ++j) x(j) = 0.0;
  for (std::int32_t j = 1; j <= n; ++j) {
    if (!(std::fabs(w(j)) > wmin)) continue;
    double s = 0.0;
    for (std::int32_t i = 1; i <= m; ++i) s += u(i, j) * b(i);
    double t = s / w(j);
    for (std::int32_t i = 1; i <= n; ++i) x(i) += t * v(i, j);
  }
}

}  // namespace quarn
