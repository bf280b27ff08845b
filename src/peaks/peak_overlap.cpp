// Overlap probabilities from shift statistics.
#include "peaks/peak_overlap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn::overlap {

namespace q = quarndata;

namespace {

// An entry without a shift (999.0, as shifts initialize leaves it) is not
// measured: its atom overlaps by the statistics like one without an entry.
bool measured(int a) {
  return q::iprot.allocated() && q::iprot.ubound(2) >= 1 && q::has_shift(a, 1);
}

// Tolerance of atom a: hydrogen (or pseudo atom) or heavy atom.
double tolerance(int a, double tolh, double tolx) { return q::iael(a) < 2 ? tolh : tolx; }

// Label of an atom: name, residue name and number in 5-character fields.
std::string label(int a) {
  if (a < 1) return "-";
  const int r = q::iar(a);
  return pad(q::anam(a).str(), 5) + pad(q::rnam(r).str(), 5) + pad(q::rnum(r).str(), 5).substr(0, 5);
}

}  // namespace

double pdeg(int a, int b, double tol) {
  if (measured(a) || measured(b)) return 1.0;
  const double sa = q::cstat(2, a), sb = q::cstat(2, b);
  const double s = std::hypot(sa, sb, tol);
  const double u = (q::cstat(1, a) - q::cstat(1, b)) / s;
  return tol / s * std::exp(-0.5 * u * u);
}

// A dimension unassigned in either peak is left out of the product. Two
// peaks that have no assigned dimension in common have no statistics to
// compare: they give 0, not the empty product 1, which would make one
// unassigned peak overlap every other peak of its list with certainty.
double pdeg2(const int* pa, const int* pb, int n, double tolh, double tolx) {
  if (n <= 0) return 1.0;
  double f = 1.0;
  bool compared = false;
  for (int k = 0; k < n; ++k) {
    if (pa[k] < 1 || pb[k] < 1) continue;
    bool repeated = false;
    for (int k2 = 0; k2 < k && !repeated; ++k2) repeated = pb[k2] == pb[k];
    if (repeated) continue;
    f *= pdeg(pa[k], pb[k], tolerance(pa[k], tolh, tolx));
    compared = true;
  }
  return compared ? f : 0.0;
}

double pdegn(int i, int n, double tolh, double tolx) {
  if (q::npeaks < 1) return 0.0;
  int pa[8], pb[8];
  n = std::min(n, 8);
  for (int k = 1; k <= n; ++k) pa[k - 1] = q::ipa(k, i);
  double none = 1.0;
  for (int j = 1; j <= q::npeaks; ++j) {
    if (j == i || q::ipkl(j) != q::ipkl(i) || !q::psel(j)) continue;
    for (int k = 1; k <= n; ++k) pb[k - 1] = q::ipa(k, j);
    none *= 1.0 - pdeg2(pa, pb, n, tolh, tolx);
    // Once no peer is left out for certain (a factor 0, or a product that
    // has fallen below the smallest number), the further factors cannot
    // change it: 0 times a finite factor stays 0. Long lists reach it
    // after a few hundred peers, so the search ends there instead of
    // going through every other peak of the list.
    if (none == 0.0) break;
  }
  return 1.0 - none;
}

void ovrlap(std::string_view action, double dhydro, double dheavy) {
  if (trimr(action) != "pdeg") return;
  // A negative tolerance gives negative factors and probabilities outside
  // 0..1, which no histogram class holds.
  if (!(dhydro >= 0.0) || !(dheavy >= 0.0) || !std::isfinite(dhydro) || !std::isfinite(dheavy)) {
    errmsg("Tolerances must be finite and not negative.");
    return;
  }
  // A zero tolerance with a zero spread and no measured shift has no width.
  for (int t = 1; t <= q::npeaks; ++t) {
    if (!q::psel(t)) continue;
    for (int k = 1; k <= std::min(q::ndim(q::ipkl(t)), 8); ++k) {
      const int a = q::ipa(k, t);
      if (a < 1 || measured(a)) continue;
      if (!(tolerance(a, dhydro, dheavy) > 0.0) && !(q::cstat(2, a) > 0.0)) {
        errmsg("Tolerance 0 and no shift spread for atom " + strp(trim(adescr(a))) + ".");
        return;
      }
    }
  }
  int counts[10] = {};
  int nsel = 0;
  double sum = 0.0;
  for (int t = 1; t <= q::npeaks; ++t) {
    if (!q::psel(t)) continue;
    const int d = q::ndim(q::ipkl(t));
    const double p = pdegn(t, d, dhydro, dheavy);
    ++nsel;
    sum += p;
    counts[std::clamp(static_cast<int>(std::floor(10.0 * p)) + 1, 1, 10) - 1]++;
    std::string text = fmt_i(q::npk(t), 6);
    for (int h = 1; h <= d; ++h) {
      int a = 0;
      if (d <= 2) {
        a = q::ipa(h, t);
      } else {
        const int k = std::max(1, std::min(h, 5 - h));
        a = q::ipa(k, t) >= 1 ? q::iah(q::ipa(k, t)) : 0;
      }
      text = std::string(trimr(text)) + " " + label(a);
    }
    putlin(2, strp(trimr(text)) + " pdeg=" + realf(p, 0, 4));
  }
  if (nsel > 0) {
    const double avg = sum / nsel;
    putlin(3, "Average overlap probability " + realf(avg, 0, 3) + " (" +
                  intp(static_cast<int>(std::lround(nsel * avg))) + " out of " +
                  plural(nsel, "peak") + ").");
  }
  putlin(3, "@/Histogram of overlap probabilities:");
  putlin(3, "  Probability p      # of peaks");
  const double step = widen(0.1f);
  for (int c = 1; c <= 10; ++c)
    putlin(3, realf((c - 1) * step, 6, 2) + " < p <=" + realf(c * step, 5, 2) + intn(counts[c - 1], 11));
}

void overlap_action(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "action=pdeg|sim dhydro=@r=0.03 dheavy=@r=0.3 ");
  if (haverr()) return;
  ovrlap(trim(getpar("action")), rparam("dhydro"), rparam("dheavy"));
}

}  // namespace quarn::overlap
