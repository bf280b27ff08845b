// Calibration of peaks (see peak_calibrate.h).
#include "peaks/peak_calibrate.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/descriptors.h"
#include "data/pointers.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "restraints/calibrate.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The exponent -1/6 of both distance formulas, in single precision.
double minus_sixth() { return widen(-0.16666667f); }

// Calibration factor of atom a in list l; reports the missing one.
bool factor(int a, int l, double& f) {
  f = q::acal(a, l);
  if (f > 0.0) return true;
  errmsg("No calibration constant for " + strn(adescr(a), -14) + ".");
  return false;
}

// The smallest allowed upper limit above d, or the largest one.
double snap(double d) {
  const double* u = q::uplval.data();
  const int j = static_cast<int>(std::upper_bound(u, u + q::nuv, d) - u);
  return q::uplval(std::min(j + 1, q::nuv));
}

double clamp_upl(double d) { return std::max(q::uplval(1), std::min(q::uplval(q::nuv), d)); }

}  // namespace

double hundredth(double x) {
  const std::string field = fmt_f(x, 10, 2);
  if (field.find('*') != std::string::npos) return x;
  return read_f(field).value_or(x);
}

double pdist(int i) {
  const int a = q::ipa(1, i), b = q::ipa(2, i), l = q::ipkl(i);
  if (a < 1 || b < 1 || a == b || q::vol(i) < 0.0) return -1.0;
  double fa = 0.0, fb = 0.0;
  if (!factor(a, l, fa) || !factor(b, l, fb)) return -1.0;
  if (q::vol(i) == 0.0) return 100.0;
  return std::pow(q::vol(i) * q::volcon(i) / std::sqrt(fa * fb), minus_sixth());
}

double pdists(int i) {
  if (q::inpk(i) <= 0) return -1.0;
  double s = 0.0;
  for (int k = i; k < i + q::inpk(i); ++k) {
    const int a = q::ipa(1, k), b = q::ipa(2, k), l = q::ipkl(k);
    if (a == b || a < 1 || b < 1 || q::vol(k) < 0.0) return -1.0;
    double fa = 0.0, fb = 0.0;
    if (!factor(a, l, fa) || !factor(b, l, fb)) return -1.0;
    if (q::vol(k) == 0.0) {
      s += 1.0e-12;  // a distance of 100 A
      continue;
    }
    const double u = std::pow(q::vol(k) * pikcon(k) / std::sqrt(fa * fb), minus_sixth());
    if (u <= 0.0) return -1.0;
    s += 1.0 / std::pow(u, 6);
  }
  double d = std::pow(s, minus_sixth());
  if (q::nuv > 2) d = snap(d);
  if (q::nuv >= 1) d = clamp_upl(d);
  return d;
}

void pikcal(double weight, bool append, bool simple, const Array<bool>& flags) {
  if (!upl_values_usable(q::nuv)) return;  // at least one value
  // The new restraints are built after the existing ones and moved to the
  // front only when every peak could be calibrated.
  const int old = q::ndco;
  int c = old, n = 0, lower = 0, upper = 0;
  double sum = 0.0;
  for (int i = 1; i <= q::npeaks; ++i) {
    if (!flags(i) || q::inpk(i) <= 0) continue;
    const double e = simple ? q::pupl(i) : pdists(i);
    if (haverr()) {
      alodco(old, 0);
      return;
    }
    if (e <= 0.0) continue;
    const int first = c + 1;
    for (int k = i; k < i + q::inpk(i); ++k) {
      int a = q::ipa(1, k), b = q::ipa(2, k);
      if (a < 1 || b < 1 || a == b) continue;
      ++c;
      alodco(c, 1000);
      inidco(c);
      sorta(a, b);
      q::idcoa(1, c) = a;
      q::idcoa(2, c) = b;
      q::dco(c) = c == first ? e : 0.0;
      q::weidco(c) = weight;
      q::qfdco(c) = q::qf(i);
      q::supdco(c) = q::suppik(k);
      q::idcpk(c) = q::npk(k);
      q::idcpkl(c) = q::ipkl(k);
    }
    if (c < first) continue;
    ++n;
    if (e == q::uplval(1)) ++lower;
    if (e == q::uplval(q::nuv)) ++upper;
    q::indco(first) = c - first + 1;
    for (int k = first + 1; k <= c; ++k) q::indco(k) = first - k;
    sum += e;
  }
  for (int k = old + 1; k <= c; ++k) {
    if (q::indco(k) <= 0) continue;
    q::dco(k) = hundredth(q::dco(k));
    q::weidco(k) = hundredth(q::weidco(k));
  }
  if (!append) {
    for (int k = old + 1; k <= c; ++k) copdco(k, k - old);
    c -= old;
  }
  alodco(c, 0);
  putlin(2, plural(n, "upper limit") + " added, " + intp(lower) + "/" + intp(upper) +
                " at lower/upper bound, average " + realf(sum / std::max(n, 1), 0, 2) + " A.");
  q::ndco = c;
}

void simcal(double dref, double constant, double exponent, const Array<bool>& flags) {
  if (!upl_values_usable(q::nuv)) return;  // at least one value
  q::calcon = 0.0;
  // Diagonal tolerance: the global one and that of the last list.
  double t = std::max(q::tolppm(1), q::tolppm(2));
  for (int d = 1; d <= 2 && q::npkl >= 1; ++d)
    if (q::tolpkl(d, q::npkl) < 100.0) t = std::max(t, q::tolpkl(d, q::npkl));
  Array<double> cal(1, std::max(q::npkl, 1));
  Array<bool> found(1, std::max(q::npkl, 1));
  cal.fill(0.0);
  found.fill(false);
  Array<double> v(1, std::max(q::npeaks, 1));
  Array<int> perm(1, std::max(q::npeaks, 1));
  for (int l = 1; l <= q::npkl; ++l) {
    int k = 0;
    for (int i = 1; i <= q::npeaks; ++i) {
      if (!flags(i) || q::inpk(i) <= 0 || q::ipkl(i) != l) continue;
      if (constant > 0.0 || std::fabs(q::ppm(1, i) - q::ppm(2, i)) > t) v(++k) = q::vol(i);
    }
    if (k == 0) continue;
    if (constant > 0.0) {
      cal(l) = constant;
    } else {
      rsort(v, perm, k, 0);
      cal(l) = std::pow(dref, exponent) * v(k / 2 + k % 2);
    }
    found(l) = true;
    // A median volume of 0 or below gives no constant: the list's atoms
    // keep their factors, and its peaks get the largest limit, as a peak
    // of volume 0 does.
    if (!(cal(l) > 0.0)) {
      wrnmsg("No calibration constant for peak list " + intp(l) + ": its median volume is not positive.");
      continue;
    }
    for (int a = 1; a <= q::na; ++a) q::acal(a, l) = cal(l);
    if (q::calcon == 0.0) q::calcon = cal(l);
    putlin(2, "Calibration constant for peak list " + intp(l) + ": " + reale(cal(l), 0, 2));
  }
  // Peaks of a list without a constant keep their upper limits.
  int m = 0;
  for (int i = 1; i <= q::npeaks; ++i) {
    if (!flags(i) || q::inpk(i) <= 0) continue;
    if (!found(q::ipkl(i))) continue;
    const double c = cal(q::ipkl(i));
    ++m;
    const double upl =
        c > 0.0 && q::vol(i) > 0.0 ? clamp_upl(std::pow(c / q::vol(i), 1.0 / exponent)) : q::uplval(q::nuv);
    for (int k = i; k < i + q::inpk(i); ++k) q::pupl(k) = upl;
  }
  putlin(2, "Upper limit set for " + plural(m, "peak") + ".");
}

}  // namespace quarn
