// Actions unusual, check, collapse and stereosort of the shifts command:
// list 1 tested against the library statistics or the assigned peak
// positions, degenerate member shifts collapsed, stereo pairs ordered.
#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/shifts_actions.h"
#include "peaks/shifts_command.h"

namespace quarn {

namespace q = quarndata;

// Read-only test of list 1: an atom is reported when its shift lies more than the option deviation
// away from the library mean, counted in library standard deviations.
void shifts_unusual(const Array<bool>& sel) {
  const double limit = rparam("deviation");
  putlin(2, "Atom              Shift     Dev    Mean     +/- Minimum Maximum");
  int n = 0;
  for (int a = 1; a <= q::na; ++a) {
    // An entry that holds the unassigned marker has no shift to test.
    if (!sel(a) || !q::has_shift(a, 1) || q::ncstat(a) <= 0) continue;
    // With shift 9.50, mean 8.30 and standard deviation 0.60, dev is 2.0. The ncstat test above
    // must come first, since atoms without statistics have nothing to divide by.
    const double dev = std::fabs(q::shift(a, 1) - q::cstat(1, a)) / q::cstat(2, a);
    if (!(dev > limit)) continue;
    ++n;
    putlin(2, strn(adescr(a), -14) + realf(q::shift(a, 1), 9, 3) + realf(dev, 8, 2) +
                  realf(q::cstat(1, a), 8, 2) + realf(q::cstat(2, a), 8, 2) + realf(q::cstat(3, a), 8, 2) +
                  realf(q::cstat(4, a), 8, 2));
  }
  putlin(2, plural(n, "shift") + " outside expected range.");
}

// Compares each selected shift with the positions of the peaks assigned to the atom and changes
// nothing. All peaks are scanned again for each atom, so the time grows with atoms times peaks.
void shifts_check(const Array<bool>& sel) {
  putlin(3, "Atom  Residue      Shift    Median Deviation Peaks");
  int n = 0, none = 0;
  std::vector<double> values;  // grows with the positions of one atom
  for (int a = 1; a <= q::na; ++a) {
    // Tests iprot alone rather than has_shift, so that entries holding the marker get through to
    // the "none" branch below.
    if (!sel(a) || q::iprot(a, 1) <= 0) continue;
    values.clear();
    double tol = 0.0;
    for (int t = 1; t <= q::npeaks; ++t) {
      // Peaks without a list get dimension 0, which keeps ndim from being indexed below 1.
      const int d = q::ipkl(t) >= 1 ? q::ndim(q::ipkl(t)) : 0;
      for (int k = 1; k <= std::min(d, 4); ++k) {
        if (shifts_peak_atom(k, t) != a) continue;
        values.push_back(q::ppm(k, t));
        // The widest tolerance among the dimensions in which the atom occurs applies to all its
        // positions.
        tol = std::max(tol, q::tolppm(k));
      }
    }
    if (values.empty()) continue;
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size();
    const double median = m % 2 == 1 ? values[m / 2] : 0.5 * (values[m / 2 - 1] + values[m / 2]);
    const double s = q::shift(a, 1);
    // An entry that holds the unassigned marker has no shift to measure the
    // positions against; the atom is listed because its peaks need one.
    if (!q::shift_given(s)) {
      ++none;
      putlin(3, strp(adescr(a)) + strn("none", 10) + realf(median, 10, 3) + strn("", 10) +
                    intn(static_cast<int>(m), 6));
      continue;
    }
    // The values are sorted, so the farthest one is at either end: 8.10 to 8.40 around a shift of
    // 8.15 gives 0.25.
    const double spread = std::max(std::fabs(values.front() - s), std::fabs(values.back() - s));
    if (!(spread > tol)) continue;
    ++n;
    putlin(3, strp(adescr(a)) + realf(s, 10, 3) + realf(median, 10, 3) + realf(spread, 10, 3) +
                  intn(static_cast<int>(m), 6));
  }
  putlin(2, plural(n, "shift") + " with spread larger than tolerance.");
  if (none > 0) putlin(2, plural(none, "atom") + " with assigned peaks but no shift.");
}

// Moves the shifts of an atom's members onto the atom itself when all of them have one and agree.
// Only the atom needs to be selected, not its members.
void shifts_collapse(const Array<bool>& sel) {
  const double tolerance = rparam("tolerance");
  int n = 0;
  for (int a = 1; a <= q::na; ++a) {
    const int m = q::nqa(a);
    if (!sel(a) || m <= 0) continue;
    bool all = true;
    double sum = 0.0;
    for (int k = 1; k <= m; ++k) {
      const int b = q::iqa(k, a);
      if (!q::has_shift(b, 1)) all = false;
      else sum += q::shift(b, 1);
    }
    if (!all) continue;
    const double mean = sum / m;
    bool close = true;
    double hi = -1e30, lo = 1e30;
    for (int k = 1; k <= m; ++k) {
      const int b = q::iqa(k, a);
      // Measured from the mean, so two members may differ by up to twice the tolerance.
      if (std::fabs(q::shift(b, 1) - mean) > tolerance) close = false;
      hi = std::max(hi, q::shift(b, 1) + q::dshift(b, 1));
      lo = std::min(lo, q::shift(b, 1) - q::dshift(b, 1));
    }
    if (!close) continue;
    q::iprot(a, 1) = q::iprot(q::iqa(1, a), 1);
    q::shift(a, 1) = mean;
    // The new deviation covers the error ranges of the members: 1.20 +/- 0.01 and 1.26 +/- 0.02
    // give mean 1.23, range 1.19 to 1.28 and deviation 0.05.
    q::dshift(a, 1) = std::max(hi - mean, mean - lo);
    for (int k = 1; k <= m; ++k) {
      const int b = q::iqa(k, a);
      // The first member's entry was copied above, before this overwrites it. Being negative, the
      // new value fails tests for iprot > 0.
      q::iprot(b, 1) = -999999;
      q::shift(b, 1) = q::no_shift;
      q::dshift(b, 1) = 0.0;
    }
    ++n;
  }
  putlin(2, plural(n, "degenerate shift") + " collapsed.");
}

void shifts_stereosort(const Array<bool>& sel) {
  const bool up = iparam("mode") == 1;
  const bool keepsingle = option("keepsingle");
  int n = 0;
  for (int a = 1; a <= q::na; ++a) {
    const int p = q::iap(a);
    // Both partners must be selected. If iap linked the two atoms to each other, the second visit
    // would undo an exchange by order.
    if (!sel(a) || p <= 0 || !sel(p)) continue;
    // An entry that holds the unassigned marker sorts as one without a shift.
    const bool ea = q::has_shift(a, 1), ep = q::has_shift(p, 1);
    bool exchange;
    // A lone shift on p moves to a unless keepsingle is set; a lone shift on a moves to p
    // regardless.
    if (!ea) exchange = !ep || !keepsingle;
    else if (!ep) exchange = true;
    else exchange = up ? q::shift(a, 1) > q::shift(p, 1) : q::shift(a, 1) < q::shift(p, 1);
    if (!exchange) continue;
    std::swap(q::shift(a, 1), q::shift(p, 1));
    std::swap(q::iprot(a, 1), q::iprot(p, 1));
    ++n;
  }
  putlin(2, "Chemical shifts of " + plural(n, "stereospecific pair") + " swapped.");
}

}  // namespace quarn
