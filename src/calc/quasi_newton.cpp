/*
 * Minimises a function of n variables from a routine that returns its value and gradient. congrd
 * drives the loop: it hands a downhill direction to linsea, which evaluates trial steps and
 * returns the best point, then renews the diagonal scaling with upscal and builds the next
 * direction by applying bfgs. Between iterations d holds the inverse-Hessian estimate times the
 * gradient, which points uphill, and the top of the loop negates it. fungrd fits the molecule's
 * dihedral angles into this scheme.
 */
#include "calc/quasi_newton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/conjugate_gradient.h"
#include "calc/gradient.h"
#include "calc/target_function.h"
#include "calc/vdw_lists.h"
#include "data/quarndata.h"
#include "support/single_precision.h"

namespace quarn {

namespace {

// Function accuracy floor and relative step precision of the searches.
constexpr double kEpsMin = 7.428949001185403e-15;
constexpr double kEta = 2.759458171040495e-13;
// Smallest scale of the cubic interpolation.
constexpr double kTinyScale = 1.7320508075688772e-154;

double dot(const Array<double>& a, const Array<double>& b, int n) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += a(i) * b(i);
  return s;
}

double norm(const Array<double>& a, int n) { return std::sqrt(dot(a, a, n)); }

// Offset of the minimiser of the cubic through (0, f0, s0) and (w, fw, sw),
// relative to 0; NaN when the cubic has no minimiser.
double cubic_step(double f0, double s0, double w, double fw, double sw) {
  // Worked case: f = x*x - 2x between 0 and w = 3 has f0 = 0, s0 = -2, fw = 3, sw = 4. Then theta
  // = -1, s = 4, disc = 0.5625, gamma = 3, p = 4, q = 12, and 4/12*3 = 1 is the minimum.
  const double theta = 3.0 * (f0 - fw) / w + s0 + sw;
  // Scaling by the largest magnitude keeps the squares from overflowing; kTinyScale prevents a
  // division by zero when the three values vanish.
  const double s = std::max({std::fabs(theta), std::fabs(s0), std::fabs(sw), kTinyScale});
  const double disc = (theta / s) * (theta / s) - (s0 / s) * (sw / s);
  if (disc < 0.0) return std::numeric_limits<double>::quiet_NaN();
  double gamma = s * std::sqrt(disc);
  if (w < 0.0) gamma = -gamma;
  const double p = (gamma - s0) + theta;
  const double q = ((gamma - s0) + gamma) + sw;
  if (q == 0.0) return std::numeric_limits<double>::quiet_NaN();
  return p / q * w;
}

}  // namespace

// Divides by sy, so callers must check that s.y is positive. One-variable check with b = H = 1, s
// = 1, y = 2, g = 4: c1 = (4/2 + 1)*4/2 - 8/2 = 2, c2 = -2, out = 4 + 2 - 4 = 2, which is g*s/y.
void bfgs(int n, double b, const Array<double>& s, const Array<double>& hg, const Array<double>& hy,
          double sy, double yhy, double sg, double yhg, Array<double>& out) {
  const double c1 = (b * yhy / sy + 1.0) * sg / sy - b * yhg / sy;
  const double c2 = -b * sg / sy;
  for (int i = 1; i <= n; ++i) out(i) = b * hg(i) + c1 * s(i) + c2 * hy(i);
}

void upscal(int n, Array<double>& dnew, const Array<double>& dold, double alpha, const Array<double>& d,
            const Array<double>& y, const Array<double>& g_old) {
  const double u = dot(y, d, n) * alpha;
  const double v = dot(g_old, d, n);
  if (!(u > 0.0) || !(v < 0.0)) {
    // No curvature information along the step: keep the scaling.
    for (int i = 1; i <= n; ++i) dnew(i) = dold(i);
    return;
  }
  double dmax = 0.0, dmin = std::numeric_limits<double>::max();
  for (int i = 1; i <= n; ++i) {
    // v is negative here, so the first term lowers the old entry and the last one raises it. The
    // old entry stays if the sum turns negative.
    double e = g_old(i) * g_old(i) / v + dold(i) + y(i) * y(i) / u;
    if (e < 0.0) e = dold(i);
    dnew(i) = e;
    dmax = std::max(dmax, e);
    dmin = std::min(dmin, e);
  }
  const double small = widen(2.0e-16f);
  const double a = widen(0.01f) / (std::sqrt(static_cast<double>(n)) * small);
  dmin = std::min(dmin, a);
  for (int i = 1; i <= n; ++i)
    if (dnew(i) < small * dmax) dnew(i) = small * dmax;
  if (dmin <= 0.0) {
    for (int i = 1; i <= n; ++i) dnew(i) = 1.0;
  } else if (dmax / dmin > a) {
    // The power squeezes the spread down to the bound a. For n = 2500, a is about 1e12; a spread
    // of 1e15 gives p = 12/15 = 0.8, and (1e15)^0.8 = 1e12.
    const double p = std::log(a) / std::log(dmax / dmin);
    for (int i = 1; i <= n; ++i) dnew(i) = std::pow(dnew(i), p);
  }
}

void linsea(const QnFunction& fn, int n, double stepmax, double stepmax_tolerance, double ftol_factor,
            double dnorm, double xnorm, const Array<double>& d, double& alpha, double& f, double slope,
            Array<double>& g, Array<double>& x, int& stop, int& nfev, Array<double>& gtrial,
            const Array<double>& x0) {
  const double c1 = widen(1.0e-4f);
  const double c2 = widen(0.9f);
  const double f0 = f;
  const double tolx = (xnorm + 1.0) * kEta;
  const double ftol = (std::fabs(f0) + 1.0) * ftol_factor;
  // t is the step tolerance in units of alpha: a step of t moves x by about tolx. amin below is
  // the step at which some coordinate first changes by the relative precision kEta, if that is
  // smaller than t.
  double t = stepmax * dnorm > tolx ? tolx / dnorm : stepmax_tolerance;
  double m = 0.0;
  for (int i = 1; i <= n; ++i) m = std::max(m, std::fabs(d(i)) / ((std::fabs(x0(i)) + 1.0) * kEta));
  const double amin = m * t > 1.0 ? 1.0 / m : t;
  // Below af the demanded decrease c1*|slope|*a is less than twice the noise ftol, so decrease_ok
  // then only asks that f has not risen by more than ftol.
  const double af = std::min(stepmax, 2.0 * ftol / (c1 * std::fabs(slope)));

  for (int i = 1; i <= n; ++i) x(i) = x0(i);
  if (stepmax < amin || slope >= 0.0) {
    alpha = 0.0;
    stop = 7;
    return;
  }

  auto decrease_ok = [&](double a, double fa) {
    return a > af ? fa - f0 - c1 * slope * a <= ftol : fa - f0 <= ftol;
  };

  // Best point (absolute step ab) and the interval of uncertainty [lo, hi]
  // relative to it.
  double ab = 0.0, fb = f0, sb = slope;
  const double margin0 = stepmax * kEta;
  // hi lies slightly beyond stepmax so that a trial at stepmax itself is still inside the
  // interval.
  double lo = 0.0, hi = stepmax + margin0 + t;
  bool bracketed = false, lower = false, reached_max = false;
  double factor = 5.0;
  double frej = f0;   // value at the latest rejected trial
  double w = 0.0;     // offset of the latest trial from the best point
  double fw = f0, sw = slope;
  double trial = std::clamp(alpha, std::min(amin, stepmax), stepmax);
  if (!(trial > 0.0)) trial = std::min(1.0, stepmax);
  int ntrial = 0;
  bool converged = false;

  for (;;) {
    const double u = trial - ab;
    for (int i = 1; i <= n; ++i) x(i) = x0(i) + trial * d(i);
    int mode = 2;
    double ft = 0.0;
    fn(mode, n, x, ft, gtrial);
    ++nfev;
    ++ntrial;
    // On a stop request x, f, g and alpha are left at this trial, not at the best point found so
    // far.
    if (mode < 0) {
      stop = mode;
      alpha = trial;
      f = ft;
      for (int i = 1; i <= n; ++i) g(i) = gtrial(i);
      return;
    }
    if (trial >= stepmax) reached_max = true;
    const double st = dot(gtrial, d, n);
    // A trial replaces the best point if it is lower by at least ftol, or equal within ftol but
    // with a flatter slope.
    const bool best = decrease_ok(trial, ft) &&
                      (ft - fb <= -ftol || (std::fabs(ft - fb) <= ftol && std::fabs(st) <= std::fabs(sb)));
    if (best) {
      // The interval is relative to the best point, so it shifts when that point moves. With lo =
      // 0, hi = 10 and u = 2 it becomes [-2, 8]; a positive slope then cuts it to [-2, 0],
      // otherwise it is [0, 8].
      lo -= u;
      hi -= u;
      if (st > 0.0) {
        hi = 0.0;
        bracketed = true;
      } else {
        lo = 0.0;
      }
      w = -u;
      fw = fb;
      sw = sb;
      ab = trial;
      fb = ft;
      sb = st;
      for (int i = 1; i <= n; ++i) g(i) = gtrial(i);
      lower = true;
    } else {
      if (u > 0.0) {
        hi = u;
      } else {
        lo = u;
      }
      bracketed = true;
      w = u;
      fw = ft;
      sw = st;
      frej = ft;
    }

    const double tc = ab * kEta + t;
    converged = hi - lo <= 2.0 * tc || (lower && decrease_ok(ab, fb) && std::fabs(sb) <= c2 * std::fabs(slope));
    // Tested after converged is set, so a fifteenth evaluation that meets the conditions still
    // counts as success below.
    if (ntrial > 14) break;
    if (converged) {
      if (lower) break;
      if (std::fabs(frej - f0) <= ftol || t <= amin) break;
      // The interval closed without a lower point although f still differs noticeably: a tenfold
      // finer tolerance lets the search go on closer to x0.
      t /= 10.0;
    }

    // Next trial offset from the best point.
    double off;
    const double z = w != 0.0 ? cubic_step(fb, sb, w, fw, sw) : std::numeric_limits<double>::quiet_NaN();
    if (!bracketed) {
      // No upper end is known yet, so the step grows by 5, 25, 125 times the last offset. The
      // cubic may shorten it, but must still go more than 1.1 times that offset ahead.
      const double ahead = std::fabs(w) > 0.0 ? std::fabs(w) : std::max(tc, ab);
      off = factor * ahead;
      if (std::isfinite(z) && z > 1.1 * ahead && z < off) off = z;
      if (ab + off < stepmax) factor *= 5.0;
    } else {
      const double mid = (lo + hi) / 2.0;
      off = mid;
      if (std::isfinite(z) && z > lo && z < hi) off = z;
    }
    // Placement.
    const double margin = stepmax * kEta + t;
    // The first trial that comes near stepmax is put exactly on it; reached_max keeps this from
    // happening twice.
    if (!reached_max && ab + off >= stepmax - margin) {
      off = stepmax - ab;
    } else {
      const double mid = (lo + hi) / 2.0;
      // Trials closer than tc to an end or to the best point would tell nothing new, so they move
      // to tc on the wider side.
      if (off - lo <= tc || hi - off <= tc || std::fabs(off) <= tc) off = mid >= 0.0 ? tc : -tc;
      if (off > hi) off = hi;
      if (off < lo) off = lo;
    }
    if (off == 0.0) break;
    trial = ab + off;
    if (trial > stepmax) trial = stepmax;
    if (trial <= 0.0) break;
  }

  alpha = ab;
  f = fb;
  // The last trial may have been rejected, so x is rebuilt from the best step; g already belongs
  // to it. fn is not called again, so any state it keeps can still be that of the last trial.
  for (int i = 1; i <= n; ++i) x(i) = x0(i) + ab * d(i);
  if (lower) {
    if (converged || ntrial <= 14)
      stop = ab >= stepmax ? 2 : 1;
    else
      stop = 3;
  } else {
    stop = stepmax <= t ? 4 : 6;
  }
}

void congrd(int n, const QnFunction& fn, double eps, int maxit, int& iter, double& f, Array<double>& g,
            Array<double>& x, int& stop) {
  iter = 0;
  int mode = 2;
  fn(mode, n, x, f, g);
  if (mode < 0) {
    stop = mode;
    return;
  }
  if (n < 1 || dot(g, g, n) < (std::fabs(f) + 1.0) * kEpsMin) {
    stop = 8;
    return;
  }
  eps = std::max(eps, kEpsMin);
  const double sqeps = std::sqrt(eps);
  const double eps3 = std::pow(eps, widen(1.0f / 3.0f));

  Array<double> diag(1, n), diag_old(1, n), sr(1, n), yr(1, n), d(1, n), g_old(1, n), x0(1, n);
  Array<double> s(1, n), y(1, n), hg(1, n), hy(1, n), hyr(1, n), hg2(1, n), hy2(1, n), gtrial(1, n);
  diag.fill(1.0);
  sr.fill(0.0);
  yr.fill(0.0);
  for (int i = 1; i <= n; ++i) d(i) = g(i);
  double slope = -dot(g, g, n);
  // Starting at n - 1 sends the first iteration into the restart branch, where sr and yr get their
  // first pair.
  int k = n - 1;
  bool restarted = true;
  double alpha = 1.0, prev_decrease = 0.0, w = widen(0.05f), f_restart = f;
  int nfev = 1;
  if (maxit < 1) {
    stop = 3;
    return;
  }

  // H = D^-1 applied to v.
  auto hmul = [&](const Array<double>& v, Array<double>& out) {
    for (int i = 1; i <= n; ++i) out(i) = v(i) / diag(i);
  };

  for (;;) {
    if (restarted) f_restart = f;
    for (int i = 1; i <= n; ++i) {
      d(i) = -d(i);
      g_old(i) = g(i);
      x0(i) = x(i);
    }
    const double f_old = f;
    const double xnorm = norm(x, n), dnorm = norm(d, n);
    // Bounds the length of a move in x, whatever the length of d. alpha carries over, so the last
    // accepted step is the next first trial.
    const double stepmax = widen(9.9999e9f) / dnorm;
    linsea(fn, n, stepmax, stepmax, kEpsMin, dnorm, xnorm, d, alpha, f, slope, g, x, stop, nfev, gtrial, x0);
    ++iter;
    // Codes 1 to 3 brought a usable point and are cleared, so a later 3 can only mean the
    // iteration limit.
    if (stop > 3 || stop < 0) return;
    stop = 0;
    const double c = std::fabs(f) + 1.0;
    const double gnorm = norm(g, n);
    if (gnorm < c * kEpsMin) return;
    // Function, step and gradient must all be small. With eps = 1e-6 and f = 99, c is 100: the
    // decrease must be below 1e-4 and the gradient norm at most 1.
    if (f_old - f < c * eps && dnorm * alpha < (xnorm + 1.0) * sqeps && gnorm <= c * eps3) return;

    const double decrease = f_old - f;
    if (k == 1) {
      // w sets how readily the method restarts: a decrease of 10 after one of 4 doubles it from
      // 0.05 to 0.1.
      if (decrease > 2.0 * prev_decrease) w *= 2.0;
      if (decrease < prev_decrease / 2.0) w /= 2.0;
      prev_decrease = decrease;
    }

    for (int i = 1; i <= n; ++i) {
      y(i) = g(i) - g_old(i);
      s(i) = alpha * d(i);
      diag_old(i) = diag(i);
    }
    upscal(n, diag, diag_old, alpha, d, y, g_old);

    const double sy = dot(s, y, n), sg = dot(s, g, n), ry = dot(sr, yr, n);
    // Restarts also when a step gains too little: with f_restart = 10, f = 6 and w = 0.05, a
    // decrease below 0.2 is enough. The tests on ry and sy protect the divisions in bfgs.
    if (k == n - 1 || decrease < w * (f_restart - f) || ry <= 0.0 || sy <= 0.0) {
      hmul(g, hg);
      hmul(y, hy);
      if (sy > 0.0) {
        bfgs(n, 1.0, s, hg, hy, sy, dot(y, hy, n), sg, dot(y, hg, n), d);
      } else {
        for (int i = 1; i <= n; ++i) d(i) = hg(i);
      }
      for (int i = 1; i <= n; ++i) {
        sr(i) = s(i);
        yr(i) = y(i);
      }
      k = 1;
      restarted = true;
    } else {
      hmul(yr, hyr);
      const double yrhyr = dot(yr, hyr, n);
      hmul(g, hg2);
      // Two nested updates: the restart pair corrects the diagonal, giving hg and hy, and the
      // latest pair then corrects that result. sr and yr are extended only afterwards, since they
      // must not yet contain s and y here.
      bfgs(n, 1.0, sr, hg2, hyr, ry, yrhyr, dot(sr, g, n), dot(yr, hg2, n), hg);
      hmul(y, hy2);
      bfgs(n, 1.0, sr, hy2, hyr, ry, yrhyr, dot(sr, y, n), dot(yr, hy2, n), hy);
      bfgs(n, 1.0, s, hg, hy, sy, dot(y, hy, n), sg, dot(y, hg, n), d);
      for (int i = 1; i <= n; ++i) {
        sr(i) += s(i);
        yr(i) += y(i);
      }
      ++k;
      restarted = false;
    }
    slope = -dot(d, g, n);
    if (iter >= maxit) {
      stop = 3;
      return;
    }
  }
}

// The angles must be set before the list update and fcn, which work on the current structure. mode
// is never changed, so this routine does not stop the minimiser.
void fungrd(int& /*mode*/, int /*n*/, Array<double>& x, double& f, Array<double>& g) {
  setdva(x);
  int check = 1;
  updvdw(check);
  fcn(f);
  grad(g);
}

}  // namespace quarn
