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
  Array<double> ws(1, std::max(ma, 1));
  Array2<double> v(std::max(ma, 1), std::max(ma, 1));
  svd(u, n, ma, n, ma, ws, v);
  double wmax = 0.0;
  for (int j = 1; j <= ma; ++j) wmax = std::max(wmax, ws(j));
  const double thresh = wmax * widen(1.0e-5f);
  for (int j = 1; j <= ma; ++j)
    if (ws(j) < thresh) ws(j) = 0.0;
  svdbs(u, ws, v, n, ma, n, ma, b, a);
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
    da(k) = std::sqrt(s) * c;
  }
  if (!weighted && ma >= 1 && n > ma) {
    const double f = std::sqrt(chisq / (n - ma));
    for (int k = 1; k <= ma; ++k) da(k) *= f;
  }
}

}  // namespace quarn
