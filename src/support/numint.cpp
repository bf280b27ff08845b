/*
 * Minimises functions by a downhill simplex, integrates by extrapolated quadrature, evaluates
 * elliptic integrals and prepares cubic splines. amoeba moves its worst vertex through amotry, and
 * the two share the vertices, their values and the coordinate sums. qromo calls a stage routine
 * such as midpnt with rising stage numbers and hands the last five results to polint, which
 * extrapolates them to zero step. ellf reduces its integral to rf, while the spline routine stands
 * by itself.
 */
#include "support/numint.h"

#include <vector>

#include <algorithm>
#include <cmath>
#include <utility>

#include "support/report.h"
#include "support/single_precision.h"

namespace quarn {

double amotry(Array2<double>& p, Array<double>& y, Array<double>& psum, std::int32_t /*mp*/,
              std::int32_t /*np*/, std::int32_t ndim, const SimplexFunction& funk,
              std::int32_t ihi, double fac) {
  Array<double> ptry(ndim);
  // The trial point is (1 - fac) times the centroid of the other vertices plus fac times the worst
  // one. As psum includes the worst vertex, fac2 takes it out again: for ndim = 2 and fac = -1 the
  // factors are 1 and 2, giving psum - 2p, the mirror image.
  double fac1 = (1.0 - fac) / ndim;
  double fac2 = fac1 - fac;
  for (std::int32_t j = 1; j <= ndim; ++j) ptry(j) = psum(j) * fac1 - p(ihi, j) * fac2;
  double ytry = funk(ptry);
  if (ytry < y(ihi)) {
    y(ihi) = ytry;
    for (std::int32_t j = 1; j <= ndim; ++j) {
      // The sums follow the replaced vertex, so amoeba need not add up all vertices after each
      // move.
      psum(j) += ptry(j) - p(ihi, j);
      p(ihi, j) = ptry(j);
    }
  }
  return ytry;
}

void amoeba(Array2<double>& p, Array<double>& y, std::int32_t mp, std::int32_t np,
            std::int32_t ndim, double ftol, const SimplexFunction& funk, std::int32_t& iter) {
  // Reaching this limit is not an error: the best vertex so far is returned, and the caller can
  // tell from iter.
  constexpr std::int32_t itmax = 10000;
  const std::int32_t mpts = ndim + 1;
  Array<double> psum(ndim), pt(ndim);
  auto sums = [&] {
    for (std::int32_t j = 1; j <= ndim; ++j) {
      double s = 0.0;
      for (std::int32_t i = 1; i <= mpts; ++i) s += p(i, j);
      psum(j) = s;
    }
  };
  iter = 0;
  sums();
  for (;;) {
    // ilo, ihi and inhi are the best, worst and second worst vertices. The start compares two
    // vertices, so ndim must be at least 1.
    std::int32_t ilo = 1, ihi, inhi;
    if (y(1) > y(2)) {
      ihi = 1;
      inhi = 2;
    } else {
      ihi = 2;
      inhi = 1;
    }
    for (std::int32_t i = 1; i <= mpts; ++i) {
      if (y(i) <= y(ilo)) ilo = i;
      if (y(i) > y(ihi)) {
        inhi = ihi;
        ihi = i;
      } else if (y(i) > y(inhi) && i != ihi) {
        inhi = i;
      }
    }
    double rtol = 2.0 * std::fabs(y(ihi) - y(ilo)) / (std::fabs(y(ihi)) + std::fabs(y(ilo)));
    if (rtol < ftol || iter >= itmax) {
      // The best vertex ends up first, in both y and p.
      std::swap(y(1), y(ilo));
      for (std::int32_t j = 1; j <= ndim; ++j) std::swap(p(1, j), p(ilo, j));
      return;
    }
    iter += 2;
    double ytry = amotry(p, y, psum, mp, np, ndim, funk, ihi, -1.0);
    // A new best point earns a further step of factor 2 the same way. A point still no better than
    // the second worst leads to a contraction by half; amotry may already have replaced the worst
    // vertex, so ysave is taken after the reflection.
    if (ytry <= y(ilo)) {
      amotry(p, y, psum, mp, np, ndim, funk, ihi, 2.0);
    } else if (ytry >= y(inhi)) {
      double ysave = y(ihi);
      ytry = amotry(p, y, psum, mp, np, ndim, funk, ihi, 0.5);
      if (ytry >= ysave) {
        // Shrink every vertex halfway toward the best one.
        for (std::int32_t i = 1; i <= mpts; ++i) {
          if (i == ilo) continue;
          for (std::int32_t j = 1; j <= ndim; ++j) {
            p(i, j) = 0.5 * (p(i, j) + p(ilo, j));
            pt(j) = p(i, j);
          }
          y(i) = funk(pt);
        }
        iter += ndim;
        sums();
      }
    } else {
      // Two evaluations were charged in advance, but a plain accepted reflection used one.
      --iter;
    }
  }
}

// Stages must be called as n = 1, 2, 3 and so on with s kept between calls, since each refines the
// previous value. The end points are never evaluated.
void midpnt(const RealFunction& func, double a, double b, double& s, std::int32_t n) {
  if (n == 1) {
    s = (b - a) * func(0.5 * (a + b));
    return;
  }
  // Stage n adds 2 * 3^(n-2) points to the 3^(n-2) of the stage before.
  std::int64_t it = 1;
  for (std::int32_t k = 2; k < n; ++k) it *= 3;
  double tnm = static_cast<double>(it);
  double del = (b - a) / (3.0 * tnm);
  double ddel = del + del;
  double x = a + 0.5 * del;
  double sum = 0.0;
  for (std::int64_t j = 1; j <= it; ++j) {
    // Steps alternate between 2 and 1 spacings to pass over the old points. On 0 to 9 at stage 3
    // the new points are 0.5, 2.5, 3.5, 5.5, 6.5 and 8.5; 1.5, 4.5 and 7.5 are already in s.
    sum += func(x);
    x += ddel;
    sum += func(x);
    x += del;
  }
  s = (s + (b - a) * sum / tnm) / 3.0;
}

void polint(const Array<double>& xa, const Array<double>& ya, std::int32_t n, double x,
            double& y, double& dy) {
  Array<double> c(n), d(n);
  std::int32_t ns = 1;
  double dif = std::fabs(x - xa(1));
  for (std::int32_t i = 1; i <= n; ++i) {
    double dift = std::fabs(x - xa(i));
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c(i) = ya(i);
    d(i) = ya(i);
  }
  // Starts from the nearest tabulated value; the corrections from c and d then raise the order by
  // one each round.
  y = ya(ns--);
  dy = 0.0;
  for (std::int32_t m = 1; m < n; ++m) {
    for (std::int32_t i = 1; i <= n - m; ++i) {
      double ho = xa(i) - x;
      double hp = xa(i + m) - x;
      double w = c(i + 1) - d(i);
      double den = ho - hp;
      // ho - hp is the difference of two abscissas, so a repeated one is fatal.
      if (den == 0.0) report_fatal("Failure in polint.");
      den = w / den;
      d(i) = hp * den;
      c(i) = ho * den;
    }
    // Picks the correction that keeps the path centred in the table; the last one added stays in
    // dy as the error estimate.
    if (2 * ns < n - m) {
      dy = c(ns + 1);
    } else {
      dy = d(ns--);
    }
    y += dy;
  }
}

void qromo(const RealFunction& func, double a, double b, double& ss, QuadratureStage choose) {
  constexpr std::int32_t jmax = 14, k = 5;
  const double eps = widen(1.0e-7f);
  Array<double> s(jmax + 1), h(jmax + 1), hk(k), sk(k);
  h(1) = 1.0;
  for (std::int32_t j = 1; j <= jmax; ++j) {
    choose(func, a, b, s(j), j);
    if (j >= k) {
      for (std::int32_t i = 1; i <= k; ++i) {
        hk(i) = h(j - k + i);
        sk(i) = s(j - k + i);
      }
      double dss;
      polint(hk, sk, k, 0.0, ss, dss);
      if (std::fabs(dss) <= eps * std::fabs(ss)) return;
    }
    // The next stage refines s in place, so it needs this value as its start.
    s(j + 1) = s(j);
    // h stands for the squared step: a stage cuts the step by 3 and the error runs in even powers,
    // hence 9. A choose that refines by another factor would not fit.
    h(j + 1) = h(j) / 9.0;
  }
  report_fatal("Too many steps in qromo.");
}

double rf(double x, double y, double z) {
  const double errtol = widen(0.08f), tiny = widen(1.5e-38f), big = widen(3.0e37f);
  constexpr double third = 1.0 / 3.0, c1 = 1.0 / 24.0, c2 = 0.1, c3 = 3.0 / 44.0,
                   c4 = 1.0 / 14.0;
  if (std::min({x, y, z}) < 0.0 || std::min({x + y, x + z, y + z}) < tiny ||
      std::max({x, y, z}) > big)
    report_fatal("Invalid arguments in rf.");
  double xt = x, yt = y, zt = z;
  double ave, delx, dely, delz;
  do {
    // Carlson's duplication: the integral is unchanged while differences between the arguments
    // shrink by four each pass, until a short series about their mean suffices.
    double sqrtx = std::sqrt(xt), sqrty = std::sqrt(yt), sqrtz = std::sqrt(zt);
    double alamb = sqrtx * (sqrty + sqrtz) + sqrty * sqrtz;
    xt = 0.25 * (xt + alamb);
    yt = 0.25 * (yt + alamb);
    zt = 0.25 * (zt + alamb);
    ave = third * (xt + yt + zt);
    delx = (ave - xt) / ave;
    dely = (ave - yt) / ave;
    delz = (ave - zt) / ave;
  } while (std::max({std::fabs(delx), std::fabs(dely), std::fabs(delz)}) > errtol);
  double e2 = delx * dely - delz * delz;
  double e3 = delx * dely * delz;
  return (1.0 + (c1 * e2 - c2 - c3 * e3) * e2 + c4 * e3) / std::sqrt(ave);
}

// Legendre's integral of the first kind with modulus ak, valid for phi within a quarter turn
// either side of zero.
double ellf(double phi, double ak) {
  double s = std::sin(phi);
  double c = std::cos(phi);
  return s * rf(c * c, (1.0 - s * ak) * (1.0 + s * ak), 1.0);
}

// Solves the tridiagonal system for the second derivatives in one sweep each way. It needs n of at
// least 2 and distinct neighbouring x; a free end has zero second derivative, otherwise yp1 or ypn
// fixes the slope.
void spline_second_derivatives(const double* x, const double* y, int n, bool free_start, double yp1,
                               bool free_end, double ypn, double* y2) {
  std::vector<double> u(static_cast<std::size_t>(n));
  if (free_start) {
    y2[0] = 0.0;
    u[0] = 0.0;
  } else {
    y2[0] = -0.5;
    u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
  }
  for (int i = 1; i < n - 1; ++i) {
    const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = sig * y2[i - 1] + 2.0;
    // Until the back sweep, y2 holds elimination factors: with even spacing and a free start, sig
    // = 0.5 and p = 2 give -0.25.
    y2[i] = (sig - 1.0) / p;
    u[static_cast<std::size_t>(i)] =
        (6.0 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
             (x[i + 1] - x[i - 1]) -
         sig * u[static_cast<std::size_t>(i - 1)]) /
        p;
  }
  double qn = 0.0, un = 0.0;
  if (!free_end) {
    qn = 0.5;
    un = (3.0 / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
  }
  y2[n - 1] = (un - qn * u[static_cast<std::size_t>(n - 2)]) / (qn * y2[n - 2] + 1.0);
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[static_cast<std::size_t>(k)];
}

}  // namespace quarn
