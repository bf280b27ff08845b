// Violations of the restraints other than distance limits.
#include "calc/restraint_violations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calc/geometry.h"
#include "calc/molecule_setup_hooks.h"
#include "calc/shape_restraints.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "support/constants.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Makes a(1..n) available, keeping an array that is large enough.
template <class T>
void room(Array<T>& a, int n) {
  // Only a missing, too short or differently based array is re-created, so an array may be longer
  // than n. Loops must therefore run to the restraint or list count and not to ubound.
  if (!a.allocated() || a.lbound() != 1 || a.ubound() < n) a.allocate(1, std::max(n, 0));
}

// Angle brought into 0..2pi.
double one_turn(double x) {
  double r = std::fmod(x, kTwoPi);
  // fmod keeps the sign of x, so -0.5 stays -0.5 and needs one added turn to give about 5.783.
  if (r < 0.0) r += kTwoPi;
  return r;
}

inline bool angle_defined(int k) { return k >= 1 && k <= qd::nd; }

void angle_violations() {
  qd::jaco = 0;
  // Written as a negated comparison so that a NaN weight also switches the kind off. The count is
  // already 0 at this point, which leaves an empty list on this early return.
  if (!(qd::waco > 0.0) || qd::naco <= 0) return;
  const int naco = qd::naco;
  room(qd::idviol, naco);
  room(qd::faco, naco);
  room(qd::dviol, naco);
  room(qd::dviopr, naco);
  room(qd::gaco, naco);
  int count = 0, open = 0;
  for (int i = 1; i <= naco; ++i) {
    if (!angle_restraint_takes_part(i)) continue;
    const double x = one_turn(qd::dval(qd::iacod(i)));
    const double lo = qd::aco(1, i), hi = qd::aco(2, i);
    // With lo > hi the interval runs through 0: for lo = 5.5 and hi = 0.5, x = 6.0 and x = 0.2 are
    // inside, and x = 3.0 is outside.
    const bool satisfied = lo <= hi ? (lo <= x && x <= hi) : (x >= lo || x <= hi);
    if (!satisfied) {
      // A positive inaco marks the first member and gives the group size. A violated first member
      // enters its group provisionally; a later satisfied member can still withdraw it.
      if (qd::inaco(i) > 0) {
        ++count;
        qd::idviol(count) = i;
        open = i;
      }
      const double v = angle_violation(x, lo, hi);
      // Written for violated restraints only. Satisfied ones keep an old value here, so dviol may
      // be read only for members of groups listed in idviol.
      qd::dviol(i) = v;
      qd::dviopr(i) = (qd::acowid(i) * v) * (qd::acowid(i) * v);
    } else if (open != 0 && i + qd::inaco(i) == open) {
      --count;
      open = 0;
    }
  }
  qd::jaco = count;
  // Group values over the members that take part; a member left out by its
  // type holds no violation of this structure.
  for (int j = 1; j <= count; ++j) {
    const int f = qd::idviol(j);
    // A group of size 3 starting at f = 5 ends at 7; the end is clipped to naco so that no
    // subscript leaves the arrays.
    const int last = std::min(naco, f + std::max(qd::inaco(f), 1) - 1);
    double product = 1.0;
    int n = 0;
    for (int m = f; m <= last; ++m) {
      if (!angle_restraint_takes_part(m)) continue;
      const double v = qd::dviol(m);
      qd::gaco(m) = (1.0 - qd::dviopr(m) / 2.0) * qd::weiaco(m) * v * v;
      product *= qd::gaco(m);
      ++n;
    }
    // n is at least 1, because the first member passed the same test when the group was entered.
    // The exponent 1/n is rounded to single precision before the power is taken in double, which
    // changes the last digits for sizes such as 3.
    qd::faco(j) = std::pow(product, widen(1.0f / static_cast<float>(n)));
  }
}

void coupling_violations() {
  qd::jcco = 0;
  if (!(qd::wcco > 0.0) || qd::ncco <= 0) return;
  const int ncco = qd::ncco;
  room(qd::icviol, ncco);
  room(qd::cviol, ncco);
  room(qd::coscco, ncco);
  room(qd::sincco, ncco);
  double sum = 0.0;
  // Runs downwards because members with negative incco come before their first member in this
  // direction: their values gather in sum until the first member closes the group.
  for (int i = ncco; i >= 1; --i) {
    const int a1 = qd::ias(qd::iccoa(1, i)), a2 = qd::ias(qd::iccoa(2, i));
    // Atoms 0 and 1 lie on no body; their angle is taken about the base.
    const int u = std::max(qd::iaunit(a2), 0);
    const double t =
        tor(acoor(a1, 0), acoor(qd::ida(2, u), 0), acoor(qd::ida(3, u), 0), acoor(a2, 0));
    const double c = std::cos(t);
    qd::coscco(i) = c;
    qd::sincco(i) = std::sin(t);
    // An atom without coordinates leaves the angle undefined: the group has
    // no value and is not judged.
    const bool placed = qd::atom_defined(a1) && qd::atom_defined(qd::ida(2, u)) &&
                        qd::atom_defined(qd::ida(3, u)) && qd::atom_defined(a2);
    // The Karplus curve as a quadratic in cos t, with ckar(1, i) as its constant part. One NaN
    // makes the whole group sum NaN.
    sum += placed ? qd::ckar(1, i) + c * (qd::ckar(2, i) + c * qd::ckar(3, i)) : std::nan("");
    if (qd::incco(i) >= 0) {
      // An incco of 0 stands for a single coupling, hence the divisor of at least 1.
      const double mean = sum / std::max(qd::incco(i), 1);
      const double diff = mean - qd::cco(i);
      // For a mean of 2, an observed 5 and a tolerance of 1, diff is -3 and v is 2, stored as -2.
      // A NaN passes through std::max as its first argument and then fails v > 0, so an undefined
      // group makes no entry.
      const double v = std::max(std::fabs(diff) - qd::tolcco(i), 0.0);
      if (v > 0.0) {
        ++qd::jcco;
        qd::icviol(qd::jcco) = i;
        qd::cviol(qd::jcco) = diff < 0.0 ? -v : v;
      }
      sum = 0.0;
    }
  }
}

void rdc_violations() {
  qd::jrdc = 0;
  if (qd::nrdc <= 0 || !(qd::wrdc > 0.0)) return;
  qd::useten = qd::irsvd == 0;
  // Without an installed back-calculation the list stays empty, since jrdc was set to 0 above.
  if (!target_hooks::rdcval) return;
  const int nrdc = qd::nrdc;
  room(qd::irviol, nrdc);
  room(qd::rviol, nrdc);
  Array<double> value(1, nrdc);
  target_hooks::rdcval(value);
  if (haverr()) return;
  for (int i = 1; i <= nrdc; ++i) {
    // A restraint outside the tensor fit has no value and is not judged.
    if (qd::inrdc(i) < 0 || std::isnan(value(i))) continue;
    const double diff = value(i) - qd::rdc(i);
    const double v = std::max(std::fabs(diff) - qd::tolrdc(i), 0.0);
    if (v > 0.0) {
      ++qd::jrdc;
      qd::irviol(qd::jrdc) = i;
      qd::rviol(qd::jrdc) = diff < 0.0 ? -v : v;
    }
  }
}

void pcs_violations() {
  qd::jpcs = 0;
  if (qd::npcs <= 0 || !(qd::wpcs > 0.0) || !target_hooks::pcsval) return;
  const int npcs = qd::npcs;
  room(qd::ipviol, npcs);
  room(qd::pviol, npcs);
  Array<double> value(1, npcs);
  target_hooks::pcsval(value);
  // On failure the values are not looked at and jpcs stays 0, so pcs_term adds nothing.
  if (haverr()) {
    errmsg("Cannot calculate pseudocontact shifts.");
    return;
  }
  for (int i = npcs; i >= 1; --i) {
    if (qd::inpcs(i) < 0 || std::isnan(value(i))) continue;
    const double diff = value(i) - qd::pcs(i);
    const double v = std::max(std::fabs(diff) - qd::tolpcs(i), 0.0);
    if (v > 0.0) {
      ++qd::jpcs;
      qd::ipviol(qd::jpcs) = i;
      qd::pviol(qd::jpcs) = diff < 0.0 ? -v : v;
    }
  }
}

void csa_violations() {
  qd::jcsa = 0;
  // The hook fills the list and its count itself; if it is not called, jcsa remains 0.
  if (qd::ncsa > 0 && qd::wcsa > 0.0 && target_hooks::violcsa) target_hooks::violcsa();
}

void identity_violations() {
  qd::jide = 0;
  if (qd::nide <= 0 || !(qd::wide > 0.0)) return;
  room(qd::diviol, qd::nide);
  for (int i = 1; i <= qd::nide; ++i) {
    // An angle without a value in this structure leaves the pair unjudged.
    if (!angle_placed(qd::ided(1, i)) || !angle_placed(qd::ided(2, i))) {
      qd::diviol(i) = 0.0;
      continue;
    }
    const double a = one_turn(qd::dval(qd::ided(1, i)));
    const double b = one_turn(qd::dval(qd::ided(2, i)));
    double w = a - b;
    // Both angles lie within one turn, so a single correction is enough: a = 0.1 and b = 6.2 give
    // -6.1, which becomes about 0.183.
    if (std::fabs(w) > kPi) w = w < 0.0 ? w + kTwoPi : w - kTwoPi;
    qd::diviol(i) = w;
  }
  // There is no tolerance and no list of indices: entry i belongs to restraint i, and unjudged
  // pairs count as 0 in the sum.
  qd::jide = qd::nide;
}

void symmetry_violations() {
  qd::jsyd = 0;
  if (qd::nsyd <= 0 || !(qd::wsyd > 0.0)) return;
  if (!qd::dsyd.allocated() || qd::dsyd.ubound(2) < qd::nsyd) qd::dsyd.allocate(1, 2, 1, qd::nsyd);
  room(qd::syviol, qd::nsyd);
  for (int i = 1; i <= qd::nsyd; ++i) {
    // An atom without coordinates in this structure leaves the restraint
    // unjudged (distances 0: the gradient takes no pair).
    bool placed = true;
    // All four atoms are needed, because the violation compares the distances of two pairs.
    for (int k = 1; k <= 4; ++k) placed = placed && qd::atom_defined(qd::isyda(k, i));
    if (!placed) {
      qd::dsyd(1, i) = qd::dsyd(2, i) = 0.0;
      qd::syviol(i) = 0.0;
      continue;
    }
    const double d1 = cdist(qd::isyda(1, i), qd::isyda(2, i), 0);
    const double d2 = cdist(qd::isyda(3, i), qd::isyda(4, i), 0);
    qd::dsyd(1, i) = d1;
    qd::dsyd(2, i) = d2;
    qd::syviol(i) = d1 - d2;
  }
  qd::jsyd = qd::nsyd;
}

// Sum of w(r) v^2 over the entries 1..n of a list of restraints r and
// violations v.
double weighted_squares(int n, const Array<int>& r, const Array<double>& v, const Array<double>& w) {
  double s = 0.0;
  // v is indexed by list position but w by restraint number, so r(i) has to translate between
  // them.
  for (int i = 1; i <= n; ++i) s += w(r(i)) * v(i) * v(i);
  return s;
}

double squares(int n, const Array<double>& v) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += v(i) * v(i);
  return s;
}

// A new molecule has no multimer definition, so the identity and symmetry
// restraints of the last one (atom and angle numbers of that molecule)
// go with it.
void drop_multimer_restraints() {
  qd::nide = qd::jide = 0;
  qd::nsyd = qd::jsyd = 0;
}

// The initialiser of this constant runs at program start and registers the function; the value
// itself carries no information.
const bool hooks_installed = [] {
  molecule_setup_hooks.multimer_restraints = &drop_multimer_restraints;
  return true;
}();

}  // namespace

bool angle_restraint_takes_part(int i) {
  // The order matters: angle_defined confirms that the index lies in 1..nd before angle_placed
  // uses it as a subscript of ida.
  return qd::iactyp(i) <= qd::nactyp && angle_defined(qd::iacod(i)) && angle_placed(qd::iacod(i));
}

bool angle_placed(int k) {
  // The atoms as calang takes them: substitutes for a missing first atom of
  // angle 1 and a fourth atom beyond the molecule.
  for (int n = 1; n <= 4; ++n) {
    int a = qd::ida(n, k);
    if (n == 1 && a == 0) a = qd::ida1;
    if (n == 4 && a > qd::na) a = qd::ida4;
    if (!qd::atom_defined(a)) return false;
  }
  return true;
}

double angle_violation(double x, double lo, double hi) {
  // Repeats the reduction to one turn so that callers may pass an angle of any turn; the distances
  // below rely on x lying in the same range as lo and hi.
  x = one_turn(x);
  const bool satisfied = lo <= hi ? (lo <= x && x <= hi) : (x >= lo || x <= hi);
  if (satisfied) return 0.0;
  double dlo = std::fabs(lo - x);
  if (dlo > kPi) dlo = kTwoPi - dlo;
  double dhi = std::fabs(hi - x);
  if (dhi > kPi) dhi = kTwoPi - dhi;
  // For lo = 1, hi = 2 and x = 6, the distances 5 and 4 go round the circle as about 1.283 and
  // 2.283, so the result is about -1.283. A tie goes to the lower bound.
  return dhi >= dlo ? -dlo : dhi;
}

// The kinds evaluated in this file each reset their count before testing their weight, so the term
// functions give 0 for a kind that is switched off, whatever its arrays still hold.
void violat_other() {
  angle_violations();
  coupling_violations();
  rdc_violations();
  pcs_violations();
  csa_violations();
  identity_violations();
  symmetry_violations();
  violgyr();
  violacs();
}

double angle_term() {
  double s = 0.0;
  // No weight is applied here because faco already contains weiaco and the squared violation.
  for (int j = 1; j <= qd::jaco; ++j) s += qd::faco(j);
  return s;
}

double coupling_term() { return weighted_squares(qd::jcco, qd::icviol, qd::cviol, qd::weicco); }
double rdc_term() { return weighted_squares(qd::jrdc, qd::irviol, qd::rviol, qd::weirdc); }
double pcs_term() { return weighted_squares(qd::jpcs, qd::ipviol, qd::pviol, qd::weipcs); }
double identity_term() { return qd::nide > 0 ? squares(qd::jide, qd::diviol) : 0.0; }
double symmetry_term() { return qd::nsyd > 0 ? squares(qd::jsyd, qd::syviol) : 0.0; }
double gyration_term() { return squares(qd::jgyr, qd::gyviol); }
double accessibility_term() { return squares(qd::jacs, qd::acviol); }

void violation_work_arrays() {
  // Must come before nrten is read below, so that rtene is sized with the added tensor slots
  // included.
  complete_rdc_tensors();
  // Negative counts are taken as 0 and give empty arrays.
  const int naco = std::max(qd::naco, 0), ncco = std::max(qd::ncco, 0);
  const int nrdc = std::max(qd::nrdc, 0), nrten = std::max(qd::nrten, 0);
  const int ncsa = std::max(qd::ncsa, 0), ntensor = std::max(qd::ntensor, 0);
  const int npcs = std::max(qd::npcs, 0), npten = std::max(qd::npten, 0);
  qd::idviol.allocate(1, naco);
  qd::dviol.allocate(1, naco);
  qd::dviopr.allocate(1, naco);
  qd::faco.allocate(1, naco);
  qd::gaco.allocate(1, naco);
  qd::icviol.allocate(1, ncco);
  qd::cviol.allocate(1, ncco);
  qd::coscco.allocate(1, ncco);
  qd::sincco.allocate(1, ncco);
  qd::irviol.allocate(1, nrdc);
  qd::rviol.allocate(1, nrdc);
  qd::rdce.allocate(1, 3, 1, nrdc);
  qd::rdcf.allocate(1, 3, 1, nrdc);
  qd::rtene.allocate(3, 3, nrten);
  qd::iaviol.allocate(1, ncsa);
  qd::aviol.allocate(1, ncsa);
  qd::csae.allocate(3, 3, ncsa);
  qd::csaf.allocate(3, 3, ncsa);
  qd::tennormals.allocate(3, 3, ntensor);
  qd::ipviol.allocate(1, npcs);
  qd::pviol.allocate(1, npcs);
  qd::pcsd.allocate(1, npten, 1, npcs);
  qd::pcse.allocate(3, npcs, npten);
  qd::pcsf.allocate(3, npcs, npten);
  qd::ptene.allocate(3, 3, npten);
}

bool violation_work_arrays_current() {
  const long naco = std::max(qd::naco, 0), ncco = std::max(qd::ncco, 0);
  const long nrdc = std::max(qd::nrdc, 0), nrten = std::max(qd::nrten, 0);
  const long ncsa = std::max(qd::ncsa, 0), npcs = std::max(qd::npcs, 0);
  const long npten = std::max(qd::npten, 0);
  // One or two arrays stand for each kind, as violation_work_arrays sizes the others from the same
  // counts. The test is for equality, so arrays left too long by a larger earlier count are also
  // reported as not current.
  return qd::dviol.size() == naco && qd::cviol.size() == ncco && qd::rviol.size() == nrdc &&
         qd::rdce.size() == 3 * nrdc && qd::rtene.size() == 9 * nrten && qd::aviol.size() == ncsa &&
         qd::pviol.size() == npcs && qd::pcsd.size() == npten * npcs;
}

}  // namespace quarn
