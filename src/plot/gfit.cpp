#include "plot/gfit.h"

#include <algorithm>
#include <cmath>

#include "support/single_precision.h"
#include "support/specfun.h"
#include "support/svd.h"

namespace quarn {

void gfit(const Array<double>& y, const Array<double>& sig, int n, const double* x, int ldx,
          int ma, Array<double>& a, Array<double>& da, double& chisq, double& prob) {
  const auto xij = [&](int i, int j) {
    return x[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * ldx];
  };
  const bool weighted = n >= 1 && sig(1) > 0.0;
  Array<double> w(1, std::max(n, 1));
  for (int i = 1; i <= n; ++i) w(i) = weighted ? 1.0 / sig(i) : 1.0;
  Array2<double> u(std::max(n, 1), std::max(ma, 1));
  Array<double> b(1, std::max(n, 1));
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= ma; ++j) u(i, j) = xij(i, j) * w(i);
    b(i) = y(i) * w(i);
  }
  // Values near 1e300 with small standard deviations overflow when weighted
  // although both are finite, and every coefficient came out NaN. The data
  // are then scaled by a power of 2 (exact) that brings their largest value
  // into [0.5, 1); the coefficients are scaled back below.
  int ey = 0;
  {
    bool over = false;
    double ymax = 0.0;
    for (int i = 1; i <= n; ++i) {
      over = over || (!std::isfinite(b(i)) && std::isfinite(y(i)) && std::isfinite(w(i)));
      if (std::isfinite(y(i))) ymax = std::max(ymax, std::fabs(y(i)));
    }
    if (over && ymax > 0.0) {
      std::frexp(ymax, &ey);
      for (int i = 1; i <= n; ++i) b(i) = std::ldexp(y(i), -ey) * w(i);
    }
  }
  // The coefficients do not change when the whole system is scaled, but the
  // back substitution drops singular values below an absolute 2^-52: a fit
  // with huge standard deviations or tiny basis functions would lose every
  // coefficient. Scale the matrix and the right-hand side by a power of 2
  // (exact) so that the largest element lies in [0.5, 1); the standard errors
  // are scaled back below.
  double amax = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= ma; ++j) amax = std::max(amax, std::fabs(u(i, j)));
  int e = 0;
  if (amax > 0.0 && std::isfinite(amax)) std::frexp(amax, &e);
  e = std::clamp(e, -1000, 1000);
  const double c = std::ldexp(1.0, -e);
  if (e != 0) {
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= ma; ++j) u(i, j) *= c;
      b(i) *= c;
    }
  }
  // Nor do they change, but for the same factor, when one basis function is
  // scaled, whereas the edit of the singular values compares the columns:
  // 1 and x over x = 1 .. 10^5, or 1, x, x^2, x^3 over x = 1 .. 100, lost
  // their smaller terms and gave another curve with tiny errors. When the
  // edit drops a singular value, the decomposition is done again with every
  // column brought to a largest element in [0.5, 1) by a power of 2 of its
  // own (exact); a column that is a multiple of another stays one, and a
  // fit that loses nothing is decomposed once, as it stands.
  Array<double> cs(1, std::max(ma, 1));
  for (int j = 1; j <= ma; ++j) cs(j) = 1.0;
  const Array2<double> design = u;
  Array<double> ws(1, std::max(ma, 1));
  Array2<double> v(std::max(ma, 1), std::max(ma, 1));
  // The decomposition with its edit: the number of singular values dropped.
  const auto decompose = [&] {
    svd(u, n, ma, n, ma, ws, v);
    double wmax = 0.0;
    for (int j = 1; j <= ma; ++j) wmax = std::max(wmax, ws(j));
    const double thresh = wmax * widen(1.0e-5f);
    int dropped = 0;
    for (int j = 1; j <= ma; ++j)
      if (ws(j) < thresh) {
        ws(j) = 0.0;
        ++dropped;
      }
    return dropped;
  };
  if (const int dropped = decompose(); dropped > 0) {
    bool scaled = false;
    for (int j = 1; j <= ma; ++j) {
      double cmax = 0.0;
      for (int i = 1; i <= n; ++i) cmax = std::max(cmax, std::fabs(design(i, j)));
      int ej = 0;
      if (cmax > 0.0 && std::isfinite(cmax)) std::frexp(cmax, &ej);
      cs(j) = std::ldexp(1.0, -std::clamp(ej, -1000, 1000));
      scaled = scaled || cs(j) != cs(1);
    }
    // A design that stays as degenerate when scaled (x and 3x, or a
    // constant x beside the constant 1) has many solutions; the scaled
    // decomposition picked another one than the shortest, which the
    // unscaled one gives, with the errors to match. Keep the scaled one
    // only when it keeps more singular values.
    if (scaled) {
      const Array2<double> u0 = u, v0 = v;
      const Array<double> ws0 = ws;
      for (int j = 1; j <= ma; ++j)
        for (int i = 1; i <= n; ++i) u(i, j) = design(i, j) * cs(j);
      if (decompose() >= dropped) {
        u = u0, v = v0, ws = ws0;
        scaled = false;
      }
    }
    if (!scaled)
      for (int j = 1; j <= ma; ++j) cs(j) = 1.0;
  }
  svdbs(u, ws, v, n, ma, n, ma, b, a);
  for (int j = 1; j <= ma; ++j) a(j) = std::ldexp(a(j) * cs(j), ey);
  chisq = 0.0;
  for (int i = 1; i <= n; ++i) {
    double s = y(i);
    for (int j = 1; j <= ma; ++j) s -= a(j) * xij(i, j);
    chisq += (s * w(i)) * (s * w(i));
  }
  prob = 1.0;
  if (n > ma) prob = gammq(static_cast<double>(static_cast<float>(n - ma) / 2.0f), chisq / 2.0);
  for (int j = 1; j <= ma; ++j)
    if (ws(j) != 0.0) ws(j) = 1.0 / ws(j);
  for (int k = 1; k <= ma; ++k) {
    double s = 0.0;
    for (int l = 1; l <= ma; ++l) s += (v(k, l) * ws(l)) * (v(k, l) * ws(l));
    da(k) = std::sqrt(s) * c * cs(k);
  }
  if (!weighted && ma >= 1 && n > ma) {
    double f = std::sqrt(chisq / (n - ma));
    // Residuals beyond about 1e154 or below 1e-154 overflow or underflow
    // when squared: the scatter then came out infinite or 0 although the
    // errors of the coefficients are finite and not 0. Take it from the
    // residuals scaled by the largest one.
    if (!std::isfinite(chisq) || chisq < 1.0e-280) {
      double rmax = 0.0;
      for (int i = 1; i <= n; ++i) {
        double r = y(i);
        for (int j = 1; j <= ma; ++j) r -= a(j) * xij(i, j);
        rmax = std::max(rmax, std::fabs(r));
      }
      if (rmax > 0.0 && std::isfinite(rmax)) {
        double q = 0.0;
        for (int i = 1; i <= n; ++i) {
          double r = y(i);
          for (int j = 1; j <= ma; ++j) r -= a(j) * xij(i, j);
          q += (r / rmax) * (r / rmax);
        }
        f = rmax * std::sqrt(q / (n - ma));
      }
    }
    for (int k = 1; k <= ma; ++k) da(k) *= f;
  }
}

}  // namespace quarn
