/*
 * Answers the command language's queries about restraints: counts, stored fields, back-calculated
 * values and angle violations. The entry point picks a helper by the number of arguments, and the
 * helper compares the name with its own list and writes the result through the call object. A
 * helper returns false for a name it doesn't handle and true for one it does, even when it
 * declines the call over a bad index or a missing value. Most answers are plain reads of the
 * shared program data, but the back-calculated values and the fragment values may first start a
 * calculation.
 */
#include "app/restraint_functions.h"

#include "app/function_call.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_fragments.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "restraints/distpot.h"
#include "restraints/fragment.h"
#include "calc/restraint_violations.h"
#include "calc/target_lists.h"
#include "interpreter/messages.h"
#include "support/constants.h"

namespace quarn {

namespace qd = quarndata;

namespace {

using Call = FunctionCall;

// Guards reads of arrays that may be unallocated or shorter than the count that goes with them.
// The allocation test comes first, so the bounds are asked only of an allocated array.
template <class A>
bool has(const A& a, long i) {
  return a.allocated() && i >= a.lbound() && i <= a.ubound();
}

// Residue separation of entry e.
int separation(int e) { return std::abs(qd::iar(qd::idcoa(1, e)) - qd::iar(qd::idcoa(2, e))); }

bool no_argument(std::string_view n, Call& c) {
  if (n == "ndco") {
    c.integer(qd::ndco);
  } else if (n == "nupl" || n == "nlol") {
    // The sign of dco tells the two kinds apart: positive entries count for nupl, negative ones
    // for nlol, and an entry of exactly 0 for neither.
    int k = 0;
    for (int e = 1; e <= qd::ndco; ++e)
      if (n == "nupl" ? qd::dco(e) > 0.0 : qd::dco(e) < 0.0) ++k;
    c.integer(k);
  } else if (n == "nseldis" || n == "seldis") {
    int k = 0;
    double s = 0.0;
    for (int e = 1; e <= qd::ndco; ++e) {
      if (!qd::dcosel(e)) continue;
      ++k;
      s += std::fabs(qd::dco(e));
    }
    if (n == "nseldis") {
      c.integer(k);
    } else {
      // Mean of the absolute distances, since entries can be negative: selected entries 4.0 and
      // -2.0 give 3.0. With nothing selected the divisor becomes 1 and the result is 0 instead of
      // a division by zero.
      c.real(s / std::max(k, 1));
    }
  } else if (n == "naco") {
    c.integer(qd::naco);
  } else if (n == "ncco") {
    c.integer(qd::ncco);
  } else if (n == "nrdc") {
    c.integer(qd::nrdc);
  } else if (n == "orientations") {
    c.integer(qd::nrten);
  } else if (n == "npcs") {
    c.integer(qd::npcs);
  } else if (n == "npten") {
    c.integer(qd::npten);
  } else if (n == "ncsa") {
    c.integer(qd::ncsa);
  } else if (n == "nfra") {
    c.integer(qd::nfra);
  } else if (n == "nfraGroup") {
    c.integer(qd::nfragroup);
  } else if (n == "nfrasel") {
    int k = 0;
    // A fragment without an entry in frasel counts as not selected, so the result is 0 while that
    // array is unallocated.
    for (int f = 1; f <= qd::nfra; ++f)
      if (has(qd::frasel, f) && qd::frasel(f)) ++k;
    c.integer(k);
  } else if (n == "ndpotpairs") {
    c.integer(qd::ndpotpairs);
  } else if (n == "weight_fra") {
    c.real(qd::wfra);
  } else if (n == "weight_hbond") {
    c.real(qd::whbond);
  } else {
    return false;
  }
  return true;
}

// Reads a real or integer field of item i of a store with count n.
template <class T>
void item(Call& c, const Array<T>& a, int n) {
  // The index must lie in 1..n and also within the array itself, because the count and the
  // allocation are separate data.
  int i = 0;
  if (!c.index(1, 1, n, i) || !has(a, i)) {
    c.decline();
  } else if constexpr (std::is_same_v<T, double>) {
    c.real(a(i));
  } else {
    c.integer(static_cast<int>(a(i)));
  }
}

// Back-calculated coupling (rdc) or shift of restraint i, the first of
// its group, after the target-function set-up; declined when the
// restraint has no value.
void back_calculated(Call& c, bool rdc) {
  const int count = rdc ? qd::nrdc : qd::npcs;
  const auto hook = rdc ? target_hooks::rdcval : target_hooks::pcsval;
  int i = 0;
  // The order matters: inrdc or inpcs is read only after the index has been accepted. A negative
  // entry there declines before any set-up is done.
  if (!hook || !c.index(1, 1, count, i) || (rdc ? qd::inrdc(i) : qd::inpcs(i)) < 0) {
    c.decline();
    return;
  }
  inifcn(1);
  if (rdc) qd::useten = qd::irsvd == 0;
  Array<double> values(1, count);
  // NaN marks every value as not computed, so an entry that the hook leaves untouched is
  // recognised below and declined, not returned as a number.
  for (int k = 1; k <= count; ++k) values(k) = std::nan("");
  // An error already reported, for instance by the set-up, skips the evaluation, and the test
  // after it then declines the call.
  if (!haverr()) hook(values);
  if (haverr() || std::isnan(values(i))) {
    c.decline();
    return;
  }
  c.real(values(i));
}

bool one_argument(std::string_view n, Call& c) {
  if (n == "dco") {
    item(c, qd::dco, qd::ndco);
  } else if (n == "weidco") {
    item(c, qd::weidco, qd::ndco);
  } else if (n == "indco") {
    item(c, qd::indco, qd::ndco);
  } else if (n == "idcpk") {
    item(c, qd::idcpk, qd::ndco);
  } else if (n == "dcosel") {
    item(c, qd::dcosel, qd::ndco);
  } else if (n == "iacod") {
    item(c, qd::iacod, qd::naco);
  } else if (n == "cco") {
    item(c, qd::cco, qd::ncco);
  } else if (n == "tolcco") {
    item(c, qd::tolcco, qd::ncco);
  } else if (n == "rdc") {
    item(c, qd::rdc, qd::nrdc);
  } else if (n == "tolrdc") {
    item(c, qd::tolrdc, qd::nrdc);
  } else if (n == "weirdc") {
    item(c, qd::weirdc, qd::nrdc);
  } else if (n == "rdcsca") {
    item(c, qd::rdcsca, qd::nrdc);
  } else if (n == "irdct") {
    item(c, qd::irdct, qd::nrdc);
  } else if (n == "inrdc") {
    item(c, qd::inrdc, qd::nrdc);
  } else if (n == "pcs") {
    item(c, qd::pcs, qd::npcs);
  } else if (n == "tolpcs") {
    item(c, qd::tolpcs, qd::npcs);
  } else if (n == "weipcs") {
    item(c, qd::weipcs, qd::npcs);
  } else if (n == "ipcst") {
    item(c, qd::ipcst, qd::npcs);
  } else if (n == "inpcs") {
    item(c, qd::inpcs, qd::npcs);
  } else if (n == "irten") {
    item(c, qd::irten, qd::nrten);
  } else if (n == "magnitude") {
    item(c, qd::rdcmag, qd::nrten);
  } else if (n == "rhombicity") {
    item(c, qd::rdcrho, qd::nrten);
  } else if (n == "ipgrp") {
    item(c, qd::ipgrp, qd::npten);
  } else if (n == "magnitude_pcs") {
    item(c, qd::pcsmag, qd::npten);
  } else if (n == "rhombicity_pcs") {
    item(c, qd::pcsrho, qd::npten);
  } else if (n == "fradiff" || n == "fragroupsum") {
    // The values of the last evaluation, made first when there are none
    // of this fragment set (also while weight_fra is 0).
    const bool diff = n == "fradiff";
    int i = 0;
    if (!c.index(1, 1, diff ? qd::nfra : qd::nfragroup, i)) {
      c.decline();
    } else {
      if (diff ? !has(qd::vfra, i) || !has(qd::nfradihednum, i) : !has(qd::vfragroup, i))
        fragment_module::fragment_values();
      if (diff && qd::nfradihednum(i) < 1) {
        c.decline();  // no angle of the fragment was used
      } else if (diff) {
        // Average per angle used: a fragment sum of 30 over 3 angles gives 10. The test above
        // keeps the divisor at 1 or more.
        c.real(qd::vfra(i) / qd::nfradihednum(i));
      } else {
        c.real(fragment_module::group_soft_minimum(i));
      }
    }
  } else if (n == "dpotMax") {
    int i = 0;
    if (!c.index(1, 1, qd::ndpotpairs, i)) {
      c.decline();
    } else {
      c.real(distpotential_module::getcurvemax(i));
    }
  } else if (n == "rdcval" || n == "pcsval") {
    back_calculated(c, n == "rdcval");
  } else if (n == "nlevel" || n == "ndcdis") {
    // The separation is not range-checked.
    int s = 0;
    if (!c.index(1, -2147483647L, 2147483647L, s)) {
      c.decline();
      return true;
    }
    int k = 0;
    for (int e = 1; e <= qd::ndco; ++e) {
      if (n == "nlevel") {
        if (separation(e) <= s) ++k;
      } else if (s < qd::leveli) {
        // Below leveli only an exact match counts; from leveli on, s merely selects the entries
        // between different chains. With leveli 5, an argument of 3 counts separation 3, while 5
        // and 9 both give the same inter-chain count.
        if (separation(e) == s) ++k;
      } else if (qd::ichain(qd::iar(qd::idcoa(1, e))) != qd::ichain(qd::iar(qd::idcoa(2, e)))) {
        ++k;
      }
    }
    c.integer(k);
  } else {
    return false;
  }
  return true;
}

// Member k of the pair or coefficient field a(k, i) of item i.
template <class T>
void member(Call& c, const Array2<T>& a, int kmax, int n) {
  // The first argument picks the component and the second the item, so karplus(2, 7) reads ckar(2,
  // 7).
  int k = 0;
  int i = 0;
  if (!c.index(1, 1, kmax, k) || !c.index(2, 1, n, i) || !a.allocated() || i > a.ubound(2)) {
    c.decline();
  } else if constexpr (std::is_same_v<T, double>) {
    c.real(a(k, i));
  } else {
    c.integer(a(k, i));
  }
}

bool two_arguments(std::string_view n, Call& c) {
  if (n == "idcoa") {
    member(c, qd::idcoa, 2, qd::ndco);
  } else if (n == "iccoa") {
    member(c, qd::iccoa, 2, qd::ncco);
  } else if (n == "karplus") {
    member(c, qd::ckar, 3, qd::ncco);
  } else if (n == "irdca") {
    member(c, qd::irdca, 2, qd::nrdc);
  } else if (n == "irtena") {
    member(c, qd::irtena, 4, qd::nrten);
  } else if (n == "ndcres") {
    int r = 0;
    int s = 0;
    constexpr long lo = -2147483647L;
    constexpr long hi = 2147483647L;
    if (!c.index(1, lo, hi, r) || !c.index(2, lo, hi, s)) {
      c.decline();
      return true;
    }
    int k = 0;
    for (int e = 1; e <= qd::ndco; ++e) {
      if (separation(e) > s) continue;
      // An entry with both atoms in residue r is counted once.
      if (qd::iar(qd::idcoa(1, e)) == r || qd::iar(qd::idcoa(2, e)) == r) ++k;
    }
    c.integer(k);
  } else if (n == "acoviol") {
    int a = 0;
    const int x = c.args(2);
    // The angle is read from the real table, so an argument of another type code than 2 declines.
    if (!c.index(1, 1, qd::nd, a) || c.ttab(x) != 2) {
      c.decline();
      return true;
    }
    c.real(acoviol(a, c.rtab(x)));
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Largest violation, in degrees, of angle a at the value x (degrees) over its restraints. The
// result is 0 when all of them are met and -1 when the angle has none.
double acoviol(int a, double x) {
  // Brings x into one turn in radians. fmod keeps the sign of x, so -30 degrees stays -30 and
  // needs the added turn to become 330.
  double v = std::fmod(x / kDegree, kTwoPi);
  if (v < 0.0) v += kTwoPi;
  double y = -1.0 / kDegree;
  // Shorter way round the circle: 350 and 20 degrees differ by 330, which becomes 30.
  const auto circular = [v](double b) {
    double d = std::fabs(b - v);
    if (d > kPi) d = kTwoPi - d;
    return d;
  };
  for (int r = 1; r <= qd::naco; ++r) {
    // Restraints whose type number exceeds nactyp are left out, so an angle with no others still
    // gives -1.
    if (qd::iactyp(r) > qd::nactyp || qd::iacod(r) != a) continue;
    y = std::max(y, 0.0);
    const double l = qd::aco(1, r);
    const double u = qd::aco(2, r);
    // True when v lies outside the allowed range, including one that runs through 0 (u < l). For l
    // = 350, u = 10 and v = 20 degrees both inner comparisons are false, as is u >= l, so v is
    // outside; the nearer limit is 10 away. At v = 355 only v >= l holds, and nothing is added.
    if ((u >= l) == ((v >= l) != (u >= v))) y = std::max(y, std::min(circular(l), circular(u)));
  }
  return y * kDegree;
}

// False means that no function of this name takes this number of arguments; the tables are then
// left as they were. Complex values play no part here, so that table is ignored.
bool resfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& /*ctab*/, Array<Str<1000>>& stab,
            Array<int>& ttab) {
  const std::string_view n = trimr(name);
  Call c{args, itab, rtab, stab, ttab};
  if (nargs == 0) return no_argument(n, c);
  if (nargs == 1) return one_argument(n, c);
  if (nargs == 2) return two_arguments(n, c);
  return false;
}

}  // namespace quarn
