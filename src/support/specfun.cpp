#include "support/specfun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "support/report.h"
#include "support/single_precision.h"

namespace quarn {
namespace {

const double eps_single = widen(3e-7f);  // relative tolerance of gser and gcf
constexpr int itmax = 100;

// Terms of the series and the continued fraction: both need of the order
// of sqrt(a) of them where x is near a, so a large a gets more (a fit of
// many points); where 100 were enough the result is the same.
int gamma_terms(double a) { return itmax + static_cast<int>(std::min(1.0e7, 10.0 * std::sqrt(a))); }

}  // namespace

double erfcc(double x) {
  static const double c[10] = {widen(-1.26551223f), widen(1.00002368f), widen(0.37409196f),
                               widen(0.09678418f),  widen(-0.18628806f), widen(0.27886807f),
                               widen(-1.13520398f), widen(1.48851587f), widen(-0.82215223f),
                               widen(0.17087277f)};
  double z = std::fabs(x);
  double t = 1.0 / (1.0 + 0.5 * z);
  double poly = c[9];
  for (int i = 8; i >= 1; --i) poly = c[i] + t * poly;
  poly = c[0] + t * poly;
  double f = t * std::exp(-z * z + poly);
  return x >= 0.0 ? f : 2.0 - f;
}

double gammln(double xx) {
  // Lanczos' approximation, gamma = 5, six terms.
  static const double cof[6] = {76.18009173,     -86.50532033,    24.01409822,
                                -1.231739516,    0.120858003e-2,  -0.536382e-5};
  constexpr double stp = 2.50662827465;
  double x = xx - 1.0;
  double tmp = x + 5.5;
  tmp = (x + 0.5) * std::log(tmp) - tmp;
  double ser = 1.0;
  for (double c : cof) {
    x += 1.0;
    ser += c / x;
  }
  return tmp + std::log(stp * ser);
}

double gser(double a, double x) {
  if (x <= 0.0) {
    if (x < 0.0) report_fatal("Illegal argument to GSER.");
    return 0.0;
  }
  double ap = a;
  double sum = 1.0 / a;
  double del = sum;
  const int terms = gamma_terms(a);
  for (int n = 1; n <= terms; ++n) {
    ap += 1.0;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * eps_single)
      return sum * std::exp(-x + a * std::log(x) - gammln(a));
  }
  report_fatal("No convergence in GSER.");
}

double gcf(double a, double x) {
  double gold = 0.0, g = 0.0;
  double a0 = 1.0, a1 = x, b0 = 0.0, b1 = 1.0, fac = 1.0;
  bool done = false;
  const int terms = gamma_terms(a);
  for (int n = 1; n <= terms && !done; ++n) {
    double an = n;
    double ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    double anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    if (a1 != 0.0) {
      fac = 1.0 / a1;
      g = b1 * fac;
      if (std::fabs((g - gold) / g) < eps_single)
        done = true;
      else
        gold = g;
    }
  }
  if (!done) report_fatal("No convergence in GCF.");
  double e = -x + a * std::log(x) - gammln(a);
  return e < -50.0 ? 0.0 : std::exp(e) * g;
}

double gammq(double a, double x) {
  // A chi-square that is not a number (a fit of values that overflow)
  // has no probability; one that is infinite has none left.
  if (std::isnan(x) || std::isnan(a)) return std::numeric_limits<double>::quiet_NaN();
  if (x < 0.0 || a <= 0.0) report_fatal("Illegal argument to incomplete gamma function.");
  if (std::isinf(x)) return 0.0;
  if (x < a + 1.0) return 1.0 - gser(a, x);
  return gcf(a, x);
}

double betacf(double a, double b, double x) {
  constexpr double fpmin = 1e-30, eps = 3e-7;
  double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0;
  double d = 1.0 - qab * x / qap;
  if (std::fabs(d) < fpmin) d = fpmin;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= itmax; ++m) {
    int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < fpmin) d = fpmin;
    c = 1.0 + aa / c;
    if (std::fabs(c) < fpmin) c = fpmin;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < fpmin) d = fpmin;
    c = 1.0 + aa / c;
    if (std::fabs(c) < fpmin) c = fpmin;
    d = 1.0 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < eps) return h;
  }
  report_fatal("No convergence in betacf.");
}

double betai(double a, double b, double x) {
  if (x < 0.0 || x > 1.0) report_fatal("Argument out of range in betai.");
  double f = 0.0;
  if (x != 0.0 && x != 1.0)
    f = std::exp(gammln(a + b) - gammln(a) - gammln(b) + a * std::log(x) +
                 b * std::log(1.0 - x));
  if (x < (a + 1.0) / (a + b + 2.0)) return f * betacf(a, b, x) / a;
  return 1.0 - f * betacf(b, a, 1.0 - x) / b;
}

void pearsn(const Array<double>& x, const Array<double>& y, std::int32_t n, double& r,
            double& prob, double& z) {
  constexpr double tiny = 1e-20;
  r = 0.0;
  prob = 1.0;
  z = 0.0;
  if (n < 1) return;
  // Sums of squared deviations; each series multiplied by 2^ex and 2^ey.
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  const auto sums = [&](int ex, int ey) {
    double ax = 0.0, ay = 0.0;
    for (std::int32_t j = 1; j <= n; ++j) {
      ax += std::ldexp(x(j), ex);
      ay += std::ldexp(y(j), ey);
    }
    ax /= n;
    ay /= n;
    sxx = syy = sxy = 0.0;
    for (std::int32_t j = 1; j <= n; ++j) {
      double xt = std::ldexp(x(j), ex) - ax, yt = std::ldexp(y(j), ey) - ay;
      sxx += xt * xt;
      syy += yt * yt;
      sxy += xt * yt;
    }
  };
  sums(0, 0);
  // Deviations below about 1e-154 square to nothing and values beyond
  // about 1e154 to infinity: a series of such values was taken for a
  // constant one (r = 0) or gave not-a-number and a fatal stop in the
  // significance. Such series are brought to a largest magnitude in
  // [1/2, 1) by a power of 2 of their own (exact; r does not depend on the
  // scale of either series) and summed again; other series as they stand.
  if (!(std::isnormal(sxx) && std::isnormal(syy) && std::isfinite(sxy))) {
    const auto unit = [&](const Array<double>& s) {
      double big = 0.0;
      for (std::int32_t j = 1; j <= n; ++j) big = std::max(big, std::fabs(s(j)));
      int ex = 0;
      if (std::isfinite(big) && big > 0.0) std::frexp(big, &ex);
      return -ex;
    };
    sums(unit(x), unit(y));
  }
  // A constant series has no correlation coefficient, nor has one with an
  // infinite value: report none.
  if (!(sxx > 0.0 && syy > 0.0 && std::isfinite(sxx) && std::isfinite(syy) && std::isfinite(sxy)))
    return;
  // The product of the sums of squares overflows for values beyond about
  // 1e77 and underflows below about 1e-77; the roots are then taken one by
  // one. Rounding can take an exact correlation just beyond 1.
  const double sxxyy = sxx * syy;
  const double norm = std::isnormal(sxxyy) ? std::sqrt(sxxyy) : std::sqrt(sxx) * std::sqrt(syy);
  r = std::clamp(sxy / norm, -1.0, 1.0);
  z = 0.5 * std::log((1.0 + r + tiny) / (1.0 - r + tiny));
  // Without degrees of freedom there is no significance.
  if (n < 3) return;
  double df = n - 2;
  double t = r * std::sqrt(df / ((1.0 - r + tiny) * (1.0 + r + tiny)));
  prob = betai(0.5 * df, 0.5, df / (df + t * t));
}

}  // namespace quarn
