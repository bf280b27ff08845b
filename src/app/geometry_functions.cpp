/*
 * Answers the command language's measuring functions from the data the program already holds.
 * geofun wraps the argument slots in a Call and offers it to four families in turn. A family
 * returns false when the name and argument count are not its own, so the next one is tried, and
 * true once it has answered, even by declining. Slot 1 is both the first argument and the result,
 * so arguments are read before anything is written. Angles stay in radians until the final
 * multiplication by kDegree.
 */
#include "app/geometry_functions.h"

#include "app/function_call.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/angles_command.h"
#include "calc/geometry.h"
#include "app/program_functions.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "gridsearch/griddata.h"
#include "gridsearch/grid.h"
#include "gridsearch/intervals.h"
#include "support/constants.h"

namespace quarn {

namespace qd = quarndata;

namespace {

struct Call : FunctionCall {
  // Atom argument k: a number or an atom text.
  bool atom(int k, int& v) const {
    const int s = args(k);
    // For a text slot, itab holds the text's length. The clamp and the padding keep substr within
    // the 1000 characters.
    if (ttab(s) == 4) {
      const int len = std::clamp(itab(s), 0, 1000);
      std::string text = stab(s).padded().substr(0, static_cast<std::size_t>(len));
      v = iatm(text);
      return v >= 1 && v <= qd::na;
    }
    return index(k, 1, qd::na, v);
  }
};

// The values of free angle d over the selected structures that have it
// (a structure read without one of its atoms has none), their number in m.
Array<double> values(int d, int& m) {
  // Only entries 1..m are filled, so callers must not read beyond m. The values lie in blocks of
  // nd per structure: with nd = 50, angle 3 of structure 2 is dval(103).
  Array<double> x(1, std::max(1, qd::nsstr));
  m = 0;
  for (int s = 1; s <= qd::nsstr; ++s)
    if (angle_defined(d, qd::isstr(s))) x(++m) = qd::dval(d + qd::nd * qd::isstr(s));
  return x;
}

// Only dist takes atoms as text; bondangle and tor go through index and decline anything but atom
// numbers.
bool geometry(std::string_view n, Call& c, int nargs) {
  if (n == "dist" && nargs == 2) {
    int i = 0, j = 0;
    if (!c.atom(1, i) || !c.atom(2, j)) {
      c.decline();
      return true;
    }
    double s = 0.0;
    for (int l = 1; l <= 3; ++l) s += (qd::coo(l, i) - qd::coo(l, j)) * (qd::coo(l, i) - qd::coo(l, j));
    c.real(std::sqrt(s));
    return true;
  }
  if (n == "bondangle" && nargs == 3) {
    int a[3];
    for (int k = 0; k < 3; ++k) {
      if (!c.index(k + 1, 1, qd::na, a[k])) {
        c.decline();
        return true;
      }
    }
    const double v = bang(a[0], a[1], a[2], 0);
    // Written as a negation so that a NaN is declined too, not just a value above a full turn.
    if (!(v <= kTwoPi)) {
      c.decline();
    } else {
      c.real(v * kDegree);
    }
    return true;
  }
  if (n == "tor" && nargs == 4) {
    int a[4];
    for (int k = 0; k < 4; ++k) {
      if (!c.index(k + 1, 1, qd::na, a[k])) {
        c.decline();
        return true;
      }
    }
    c.real(tor(acoor(a[0], 0), acoor(a[1], 0), acoor(a[2], 0), acoor(a[3], 0)) * kDegree);
    return true;
  }
  return false;
}

bool statistics(std::string_view n, Call& c, int nargs) {
  const bool one = nargs == 1 && (n == "dmean" || n == "dstddev");
  const bool two = nargs == 2 && (n == "dmean" || n == "dstddev" || n == "dclustersize" || n == "angrange");
  if (!one && !two) return false;
  int d = 0, k = 0;
  if (qd::nsstr < 1 || !c.index(1, 1, qd::ndfree, d) || (two && !c.index(2, 1, 2, k))) {
    c.decline();
    return true;
  }
  int m = 0;
  Array<double> x = values(d, m);
  // Structures may be selected and yet none of them have this angle.
  if (m < 1) {
    c.decline();
    return true;
  }
  if (one) {
    // The mean is the direction of the summed unit vectors, since angles wrap: 170 and -170
    // degrees give 180, where a plain average would give 0.
    double ss = 0.0, cs = 0.0;
    for (int s = 1; s <= m; ++s) {
      ss += std::sin(x(s));
      cs += std::cos(x(s));
    }
    const double mean = std::atan2(ss, cs);
    if (n == "dmean") {
      c.real(mean * kDegree);
      return true;
    }
    double sum = 0.0;
    for (int s = 1; s <= m; ++s) {
      const double ds = std::fabs(x(s) - mean);
      // Takes the shorter way round the circle: a value of -170 against a mean of 180 differs by
      // 350, which counts as 10. The sum is divided by m, so a single structure is accepted.
      const double e = std::min(ds, kTwoPi - ds);
      sum += e * e;
    }
    c.real(std::sqrt(sum / m) * kDegree);
    return true;
  }
  if (n == "angrange") {
    // The covering arc needs at least two values.
    if (m < 2) {
      c.decline();
      return true;
    }
    double lo = 0.0, hi = 0.0;
    angrange(x, m, lo, hi);
    c.real((k == 1 ? lo : hi) * kDegree);
    return true;
  }
  double mean = 0, sd = 0, mean1 = 0, mean2 = 0, sd12 = 0;
  Array<int> icl(1, m);
  angave(x, m, mean, sd, mean1, mean2, sd12, icl, false);
  if (n == "dmean") {
    c.real((k == 1 ? mean1 : mean2) * kDegree);
  } else if (n == "dstddev") {
    c.real((k == 1 ? sd : sd12) * kDegree);
  } else {
    int count = 0;
    // Structures without the angle are not in x, so the count can't exceed m, which may be below
    // nsstr.
    for (int s = 1; s <= m; ++s) count += icl(s) == k ? 1 : 0;
    c.integer(count);
  }
  return true;
}

bool displacements(std::string_view n, Call& c, int nargs) {
  if (nargs != 1 || (n != "displacement" && n != "dispmax")) return false;
  int a = 0;
  const Array<double>& v = n == "displacement" ? qd::adisp : qd::admax;
  // The array exists only once displacements have been stored, and ubound is asked only after that
  // test.
  if (qd::nsstr < 1 || !c.index(1, 1, qd::na, a) || !v.allocated() || a > v.ubound()) {
    c.decline();
    return true;
  }
  c.real(v(a));
  return true;
}

// Allowed intervals of the grid search's map and its diastereotopic atoms.
bool grid_results(std::string_view n, Call& c, int nargs) {
  if ((n == "intervals" && nargs == 1) || (n == "interval" && nargs == 3)) {
    int d = 0, k = 1, i = 1;
    // The map must be allocated before its bound is read; d has to fit both the free angles and
    // the map's columns.
    if (!griddata::allow.allocated() || !c.index(1, 1, std::min<long>(qd::ndfree, griddata::allow.ubound(2)), d) ||
        (nargs == 3 && (!c.index(2, 1, 2, k) || !c.index(3, 1, griddata::kBins, i)))) {
      c.decline();
      return true;
    }
    Array<bool> flags(1, griddata::kBins);
    for (int b = 1; b <= griddata::kBins; ++b) flags(b) = griddata::allow(b, d);
    Array2<double> iv;
    int count = 0;
    grtoin(bin_angles(), flags, griddata::kBins, 0.0, 0.0, iv, count);
    if (nargs == 1) {
      // An interval number above this count is declined, so a loop over interval should run up to
      // it.
      c.integer(count);
    } else if (i > count) {
      c.decline();
    } else {
      c.real(iv(k, i) * kDegree);
    }
    return true;
  }
  if (n == "diastereotopic" && nargs == 1) {
    int i = 0;
    if (griddata::nfd < 1 || !c.index(1, 1, 2147483647L, i)) {
      c.decline();
      return true;
    }
    Array<int> list(1, std::max(1, griddata::nfa));
    int m = 0;
    spairs(list, m);
    // An index past the end of the list gives 0 instead of a decline, so a caller can step i until
    // 0 appears.
    c.integer(i <= m ? list(i) : 0);
    return true;
  }
  return false;
}

}  // namespace

bool geofun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& /*ctab*/, Array<Str<1000>>& stab,
            Array<int>& ttab) {
  // Without arguments there is no slot args(1) to hold a result or a decline.
  if (nargs < 1) return false;
  const std::string_view n = trimr(name);
  Call c{{args, itab, rtab, stab, ttab}};
  // The || stops at the first family that answers, so only one of them writes the result slot.
  return geometry(n, c, nargs) || statistics(n, c, nargs) || displacements(n, c, nargs) ||
         grid_results(n, c, nargs);
}

}  // namespace quarn
