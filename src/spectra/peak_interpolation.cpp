// Peak-position interpolation.
//
// An intensity difference counts as none only when it is exactly 0, so
// that positions do not depend on the magnitude of the data. When no
// sample falls inside the searched interval the grid point itself is kept.
#include "spectra/peak_interpolation.h"

#include <cmath>
#include <vector>

#include "interpreter/messages.h"

#include "spectra/global_cut.h"

namespace quarn::pikpeak {

double prep_interpolate(const SwapFrame& f, const Point4& p, int k, double D, double M, double U, bool half_pixel_cal) {
  const auto j = static_cast<std::size_t>(k - 1);
  auto read = [&](int by) {
    Point4 q = p;
    q[j] += by;
    return static_cast<double>(f.get_swap_int(q));
  };
  const double c = half_pixel_cal ? 1.0 : 0.5;
  const double E = read(-1), G = read(1);
  const int pk = p[j];
  auto ppm = [&](double x) { return f.pmin[j] + f.step[j] * (f.npts[j] + c - x); };
  auto shortcut = [&](double half) {
    return f.pmin[j] + f.step[j] * (static_cast<double>(static_cast<float>(f.npts[j] + c - pk)) + half);
  };
  if (D - E == 0.0) return shortcut(0.5);
  if (D - G == 0.0) return shortcut(-0.5);
  const double dE = std::fabs(D - E), dG = std::fabs(D - G);
  double xs[4], ys[4], y2[4];
  int m = 3;
  if (dE > dG && dE - dG > M) {
    m = 4;
    for (int t = 0; t < 4; ++t) xs[t] = pk - 1 + t;
    ys[0] = E, ys[1] = D, ys[2] = G, ys[3] = read(2);
  } else if (dG > dE && dG - dE > M) {
    m = 4;
    for (int t = 0; t < 4; ++t) xs[t] = pk - 2 + t;
    ys[0] = read(-2), ys[1] = E, ys[2] = D, ys[3] = G;
  } else {
    for (int t = 0; t < 3; ++t) xs[t] = pk - 1 + t;
    ys[0] = E, ys[1] = D, ys[2] = G;
  }
  spline(xs, ys, m, 1.0e30f, 1.0e30f, y2);
  const double low = dE > dG ? pk : pk - 1, high = dE > dG ? pk + 1 : pk;
  const long samples = static_cast<long>(m * U);
  const double dt = 1.0 / U;
  double x = pk, best = -1.0, t = xs[0];
  for (long i = 1; i <= samples; ++i) {
    t += dt;
    if (t <= low || t >= high) continue;
    const double value = std::fabs(splint(xs, ys, y2, m, t));
    if (value >= best) {
      best = value;
      x = t;
    }
  }
  return ppm(x);
}

bool polynomial_interpol(std::span<const double> xa, std::span<const double> ya, int x, double& y, double& dy) {
  const std::size_t n = std::min(xa.size(), ya.size());
  dy = 0.0;
  if (n == 0) {
    y = 0.0;
    errmsg("Failure in subroutine polynomial_interpol");
    return false;
  }
  std::size_t ns = 0;
  double dif = std::fabs(x - xa[0]);
  std::vector<double> c(ya.begin(), ya.begin() + static_cast<std::ptrdiff_t>(n)), d = c;
  for (std::size_t i = 1; i < n; ++i) {
    const double dift = std::fabs(x - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
  }
  y = ya[ns];
  // ns counts from 1 below, as the position of the last value taken.
  std::size_t pos = ns;  // 0-based: the next correction from the lower path is d[pos - 1]
  for (std::size_t m = 1; m < n; ++m) {
    for (std::size_t i = 0; i + m < n; ++i) {
      const double ho = xa[i] - x, hp = xa[i + m] - x;
      const double den = ho - hp;
      if (den == 0.0) {
        y = ya[ns];
        dy = 0.0;
        errmsg("Failure in subroutine polynomial_interpol");
        return false;
      }
      const double w = (c[i + 1] - d[i]) / den;
      d[i] = hp * w;
      c[i] = ho * w;
    }
    // Stay centred on x: the upper path while it is not past the middle.
    if (2 * pos < n - m) {
      dy = c[pos];
    } else {
      dy = d[pos - 1];
      --pos;
    }
    y += dy;
  }
  return true;
}

}  // namespace quarn::pikpeak
