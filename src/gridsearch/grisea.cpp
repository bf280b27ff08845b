// The systematic grid search (see grisea.h).
#include "gridsearch/grisea.h"

#include <cmath>
#include <cstdint>

#include "calc/coordinates.h"
#include "calc/fragment_terms.h"
#include "calc/geometry.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "gridsearch/grid.h"
#include "gridsearch/griddata.h"
#include "gridsearch/grifra.h"
#include "gridsearch/grisrt.h"
#include "gridsearch/intervals.h"
#include "interpreter/listexpr.h"
#include "interpreter/messages.h"
#include "support/clocks.h"
#include "support/constants.h"
#include "support/interrupt.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;
using namespace griddata;

namespace {

// Stored in or added to a level value, it marks the value as forbidden; the comparisons with the
// cut-off then drop it.
const double kRejected = widen(1.0e20f);

// Offset of coordinate slot s, which holds x, y, z of all nfa fragment atoms; slots run from 0 to
// nfd. With nfa = 40, slot 2 starts behind element 240.
long slot_base(int s) { return 3L * nfa * s; }

// Copies the reference coordinates of the fragment atoms into slot s.
void load_reference(const Array2<double>& cref, Array<double>& slots, int s) {
  const long b = slot_base(s);
  for (int f = 1; f <= nfa; ++f)
    for (int c = 1; c <= 3; ++c) slots(b + 3L * (f - 1) + c) = cref(c, ifa(f));
}

// Position of atom a (1..na) in cref.
Vec3 point(const Array2<double>& cref, int a) { return {cref(1, a), cref(2, a), cref(3, a)}; }

// Circular distance of v from bound b.
double circular(double v, double b) {
  const double d = std::fabs(v - b);
  return d > kPi ? kTwoPi - d : d;
}

// Terms of the angle restraints and scalar couplings of fragment angle k
// for the values whose level value is still within the cut-off.
void angle_terms(int k, double tfcut, const Array2<double>& cref, const GridTables& t,
                 Array<double>& level) {
  const bool soft_mode = tfcut <= 0.0;
  const int d = ifd(k);
  const Array<double>& v = t.values[static_cast<std::size_t>(k)];
  if (qd::nactyp >= 1) {
    for (int r = 1; r <= qd::naco; ++r) {
      if (qd::iactyp(r) != 1 || qd::iacod(r) != d) continue;
      // An alternative of an OR group may be left unfulfilled when another
      // one holds; on its own it forbids nothing.
      if (qd::inaco(r) > 1 || qd::inaco(r) < 0) continue;
      double lo = qd::aco(1, r), hi = qd::aco(2, r);
      // Widened by the soft width on both sides, a restraint whose gap is
      // no wider than twice that width allows the whole circle; reduced,
      // its bounds would meet or cross and leave only a sliver allowed.
      if (soft_mode && angdis(lo, hi) + 2.0 * soft(4) / kDegree >= kTwoPi) continue;
      if (soft_mode) {
        lo -= soft(4) / kDegree;
        hi += soft(4) / kDegree;
      }
      lo = dihmod(lo);
      hi = dihmod(hi);
      // Width of the forbidden gap from hi round to lo: 60 + 360 - 180 = 240 degrees for the range
      // 60 to 180, and 300 - 60 = 240 for the range 300 to 60 through 0.
      const double w = lo < hi ? lo + kTwoPi - hi : lo - hi;
      for (int i = 1; i <= ngstep; ++i) {
        if (level(i) > tfcut) continue;
        const double x = v(i);
        // The three comparisons also cover ranges through 0. For lo = 300 and hi = 60 degrees, x =
        // 100 gives (true != true) != true, which is outside, and x = 320 gives (false != true) !=
        // true, which is inside.
        const bool outside = ((x < lo) != (hi < lo)) != (hi < x);
        if (!outside) continue;
        if (soft_mode) {
          level(i) += kRejected;
        } else {
          // delta is at most half the gap, so q runs from 0 at a bound to 1 in the middle of the
          // gap, where the penalty is largest and its slope zero.
          const double delta = std::min(circular(x, lo), circular(x, hi));
          const double q = 2.0 * delta / w;
          level(i) += qd::waco * qd::weiaco(r) * delta * delta * (1.0 - 0.5 * q * q);
        }
      }
    }
  }
  for (int r = 1; r <= qd::ncco; ++r) {
    int a = qd::ias(qd::iccoa(1, r)), b = qd::ias(qd::iccoa(2, r));
    if (swcco(1, r)) a = std::abs(qd::iap(a));
    if (swcco(2, r)) b = std::abs(qd::iap(b));
    // A coupling is counted with the angle whose unit holds its second atom, so it enters the sum
    // once.
    if (a < 1 || b < 1 || qd::iaunit(b) != d) continue;
    // The torsion is measured once in the reference conformation, where the free angles are 0;
    // turning the angle by v(i) just adds v(i) to it.
    const double theta0 = tor(point(cref, a), point(cref, qd::ida(2, d)),
                              point(cref, qd::ida(3, d)), point(cref, b));
    const double tol = qd::tolcco(r) + (soft_mode ? soft(5) : 0.0);
    for (int i = 1; i <= ngstep; ++i) {
      if (level(i) > tfcut) continue;
      const double c = std::cos(theta0 + v(i));
      const double dev = std::fabs(qd::ckar(1, r) + qd::ckar(2, r) * c + qd::ckar(3, r) * c * c - qd::cco(r));
      if (dev <= tol) continue;
      level(i) += soft_mode ? kRejected : qd::wcco * qd::weicco(r) * (dev - tol) * (dev - tol);
    }
  }
}

}  // namespace


// Turns fragment atoms by v for the angle at search position p, reading slot p and writing slot p
// - 1. Called with p from nfd down to 1, it carries the reference in slot nfd to the full
// conformation in slot 0. Slot p stays intact, so another value of position p can be tried without
// redoing the turns of higher positions.
void rotat(int p, Array<double>& slots, double v) {
  const long from = slot_base(p), to = slot_base(p - 1);
  const auto copy = [&](int f1, int f2) {
    for (long j = 3L * (f1 - 1) + 1; j <= 3L * f2; ++j) slots(to + j) = slots(from + j);
  };
  if (p > nfd) {
    copy(1, nfa);
    return;
  }
  const int k = ifdord(p);
  const int a2 = ifda(2, k), a3 = ifda(3, k), l = lfda(k);
  if (a2 < 1 || a3 < 1 || a3 >= l) {
    copy(1, nfa);
    return;
  }
  const auto x = [&](int f, int c) { return slots(from + 3L * (f - 1) + c); };
  // The axis is taken from slot p, where the turns of higher positions may already have moved it.
  // a2 and a3 must not coincide, since the vector is divided by its length.
  double u[3], o[3];
  for (int c = 0; c < 3; ++c) {
    o[c] = x(a3, c + 1);
    u[c] = o[c] - x(a2, c + 1);
  }
  const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double& c : u) c /= n;
  const double cs = std::cos(v), sn = std::sin(v), t = 1.0 - cs;
  // R = cos v I + sin v [u]x + (1 - cos v) u u^T
  const double r[3][3] = {
      {cs + t * u[0] * u[0], t * u[0] * u[1] - sn * u[2], t * u[0] * u[2] + sn * u[1]},
      {t * u[1] * u[0] + sn * u[2], cs + t * u[1] * u[1], t * u[1] * u[2] - sn * u[0]},
      {t * u[2] * u[0] - sn * u[1], t * u[2] * u[1] + sn * u[0], cs + t * u[2] * u[2]}};
  // Only atoms a3 + 1 to l turn, so the atoms moved by one angle have to be numbered consecutively
  // behind its axis; the others are copied.
  copy(1, a3);
  for (int f = a3 + 1; f <= l; ++f) {
    const double d[3] = {x(f, 1) - o[0], x(f, 2) - o[1], x(f, 3) - o[2]};
    for (int c = 0; c < 3; ++c)
      slots(to + 3L * (f - 1) + c + 1) = r[c][0] * d[0] + r[c][1] * d[1] + r[c][2] * d[2] + o[c];
  }
  if (l < nfa) copy(l + 1, nfa);
}

// Builds for each level the list of grid values that pass on their own, with their target function
// contribution. levels(1, L) to levels(2, L) are the search positions of the angles that step
// together in level L, so one index i serves all of them.
void dihgrd(double dstep, double tfcut, const Array2<double>& cref, Array<double>& slots,
            const Array2<int>& levels, GridTables& t) {
  const int n = ngstep;
  t.values.assign(static_cast<std::size_t>(nfd) + 1, Array<double>());
  t.full.assign(static_cast<std::size_t>(nfd) + 1, Array<double>());
  t.count.allocate(1, nfd);
  t.tflev.allocate(1, n, 1, nfl);
  t.orig.allocate(1, n, 1, nfl);

  // Grid values, with the functions of dependent angles and of masters.
  for (int k = 1; k <= nfd; ++k) {
    Array<double>& v = t.values[static_cast<std::size_t>(k)];
    v.allocate(1, n);
    for (int i = 1; i <= n; ++i) v(i) = (i - 1) * dstep;
    t.count(k) = n;
    if (idd(k) > 0 || (idd(k) < 0 && !cdf(k).str().empty())) {
      bool err = false;
      funcr(cdf(k).str(), "p", v, n, err);
      if (err) {
        errmsg("Illegal angle dependence.");
        return;
      }
      for (int i = 1; i <= n; ++i) {
        double& x = v(i);
        // Brings function results into one turn: 7.0 becomes 7.0 - 6.283 = 0.717, and -0.5 becomes
        // 5.783 since trunc(1.08) = 1.
        if (x > kTwoPi) x -= std::trunc(x / kTwoPi) * kTwoPi;
        if (x < 0.0) x += std::trunc(1.0 - x / kTwoPi) * kTwoPi;
      }
    }
    // full has to keep all ngstep values, because v is compacted below and orig refers to
    // positions in full.
    t.full[static_cast<std::size_t>(k)] = v;
  }

  Array<int> list;
  std::vector<int> ub, lb, vb;
  Array<bool> map(1, kBins), flags(1, n);
  for (int L = 1; L <= nfl; ++L) {
    Array<double> level(1, n);
    level.fill(0.0);
    // The allowed map of every angle of the level.
    for (int p = levels(1, L); p <= levels(2, L); ++p) {
      const int k = ifdord(p);
      for (int b = 1; b <= kBins; ++b) map(b) = allow(b, ifd(k));
      grtogr(bin_angles(), map, kBins, 0.0, 0.0, 2, t.values[static_cast<std::size_t>(k)], flags, n);
      // A value forbidden for one angle of the level is forbidden for the whole level.
      for (int i = 1; i <= n; ++i)
        if (!flags(i)) level(i) = kRejected;
    }
    for (int p = levels(1, L); p <= levels(2, L); ++p) angle_terms(ifdord(p), tfcut, cref, t, level);

    // Pairs within the level.
    sortid(L, ub, lb, vb, list, levels);
    if (ub[0] > ub[1] || lb[0] > lb[1] || vb[0] > vb[1]) {
      for (int i = 1; i <= n; ++i) {
        if (level(i) > tfcut) continue;
        load_reference(cref, slots, levels(2, L));
        for (int p = levels(2, L); p >= levels(1, L); --p)
          rotat(p, slots, t.values[static_cast<std::size_t>(ifdord(p))](i));
        double acc = level(i);
        tfadd(1, slots, levels(1, L), ub, lb, vb, list, tfcut, acc);
        level(i) = acc;
      }
    }

    // Compaction of the surviving values.
    int m = 0;
    // Compaction in place works because m never exceeds i. If values 1, 4 and 5 survive, they move
    // to places 1 to 3 and orig holds 1, 4, 5.
    for (int i = 1; i <= n; ++i) {
      if (level(i) > tfcut) continue;
      ++m;
      for (int p = levels(1, L); p <= levels(2, L); ++p) {
        Array<double>& v = t.values[static_cast<std::size_t>(ifdord(p))];
        v(m) = v(i);
      }
      t.tflev(m, L) = level(i);
      t.orig(m, L) = i;
    }
    for (int i = m + 1; i <= n; ++i) {
      t.tflev(i, L) = -1.0;
      t.orig(i, L) = 0;
    }
    for (int p = levels(1, L); p <= levels(2, L); ++p) t.count(ifdord(p)) = m;
  }
}

namespace {

// The state of one search over all swap combinations.
struct Search {
  double tfcut = 0.0;
  double dstep = 0.0;
  Array2<int> levels;
  std::vector<int> swapped;  // atoms whose partner exchange is enumerated
  Array<double> slots;
  Array2<double> cref;
  GridTables t;
  std::vector<Array<bool>> occ;  // (1..nfd) occurrence flag per full value
  double expected_total = 0.0;
  double done_before = 0.0;
  double start = 0.0;
};

// Reference coordinates of combination c (from 1).
void combination(Search& s, std::int64_t c) {
  // Starts from the unswapped coordinates each time, so exchanges of an earlier combination do not
  // linger.
  for (int a = 1; a <= qd::na; ++a)
    for (int j = 1; j <= 3; ++j) s.cref(j, a) = qd::coo(j, a);
  for (std::size_t k = 0; k < s.swapped.size(); ++k) {
    // Bit k of c - 1 tells whether entry k of swapped is exchanged: with two atoms, c = 1, 2, 3, 4
    // means none, the first, the second, both.
    if (((c - 1) >> k & 1) == 0) continue;
    const int a = s.swapped[k], b = std::abs(qd::iap(a));
    for (int j = 1; j <= 3; ++j) std::swap(s.cref(j, a), s.cref(j, b));
  }
}

double expected_steps(const Search& s) {
  double e = 1.0;
  for (int L = 1; L <= nfl; ++L) e *= s.t.count(ifdord(s.levels(1, L)));
  return e;
}

// Enumerates one combination; false when the time limit or an interrupt
// stopped the search.
bool enumerate(Search& s) {
  const int nl = nfl;
  std::vector<int> cb(static_cast<std::size_t>(nl) + 1);
  for (int L = 1; L <= nl; ++L) cb[static_cast<std::size_t>(L)] = s.t.count(ifdord(s.levels(1, L)));
  Array<int> list;
  std::vector<int> ub, lb, vb;
  sortdi(ub, lb, vb, list, s.levels);
  Array2<bool> hit;
  hit.allocate(1, ngstep, 1, nl);
  hit.fill(false);
  std::vector<int> idx(static_cast<std::size_t>(nl) + 2, 0);
  std::vector<double> acc(static_cast<std::size_t>(nl) + 2, 0.0);
  // The counters work like an odometer with level 1 fastest. Starting the lower levels at their
  // last value and the top level at 0 makes the first pass advance the top level to 1 and reset
  // the others.
  for (int L = 1; L < nl; ++L) idx[static_cast<std::size_t>(L)] = cb[static_cast<std::size_t>(L)];
  idx[static_cast<std::size_t>(nl)] = 0;
  load_reference(s.cref, s.slots, nfd);
  // Interrupt and clock are looked at only when this level or a higher one advances, which keeps
  // the checks out of most steps of a deep search.
  const int check_level = std::min(nl, 4);
  bool stopped = false;
  while (true) {
    int q = 0;
    for (int L = 1; L <= nl && q == 0; ++L)
      if (idx[static_cast<std::size_t>(L)] < cb[static_cast<std::size_t>(L)]) q = L;
    if (q == 0) break;
    // Ctrl-C stops the search as its time limit does: nothing of it is
    // kept.
    if (q >= check_level && interrupt::pending()) {
      putlin(2, "Grid search interrupted; the allowed maps stay as they were.");
      stopped = true;
      break;
    }
    if (q >= check_level && gritim > 0.0) {
      const double e = timnow() - s.start;
      if (e > widen(0.05f) * gritim) {
        // Position of the odometer: counts of 10 and 8 at indices 10 and 3 give 10 + 2 * 10 = 30
        // of 80 steps. Skipped branches count as done.
        double done = idx[1], stride = cb[1];
        for (int L = 2; L <= nl; ++L) {
          done += (idx[static_cast<std::size_t>(L)] - 1) * stride;
          stride *= cb[static_cast<std::size_t>(L)];
        }
        const double f = (s.done_before + done) / s.expected_total;
        // The part done must be at least the square of the part of the time limit used: at half of
        // gritim, a quarter. A search that is too slow thus stops well before the limit.
        if (e > gritim * std::sqrt(f)) {
          wrnmsg("Grid search stopped: " + realf(e, 0, 1) + " s CPU time for " + realf(100.0 * f, 0, 1) +
                 "%%" + " of grid search.");
          stopped = true;
          break;
        }
      }
    }
    for (int m = q; m >= 1; --m) {
      const auto um = static_cast<std::size_t>(m);
      idx[um] = m == q ? idx[um] + 1 : 1;
      acc[um] = acc[um + 1] + s.t.tflev(idx[um], m);
      // On a break the levels below m still stand at their last value, so the next pass advances
      // level m or a higher one and the whole branch below is skipped. This is correct only while
      // the terms of lower levels cannot reduce the sum.
      if (acc[um] > s.tfcut) break;
      for (int p = s.levels(2, m); p >= s.levels(1, m); --p)
        rotat(p, s.slots, s.t.values[static_cast<std::size_t>(ifdord(p))](idx[um]));
      // The top level has no higher level to form pairs with; pairs within a level are already in
      // tflev.
      if (m < nl) {
        tfadd(m, s.slots, s.levels(1, m), ub, lb, vb, list, s.tfcut, acc[um]);
        if (acc[um] > s.tfcut) break;
      }
      if (m == 1) {
        ++nconf;
        ftfmin = std::min(ftfmin, acc[1]);
        ftfmax = std::max(ftfmax, acc[1]);
        for (int L = 1; L <= nl; ++L) hit(idx[static_cast<std::size_t>(L)], L) = true;
      }
    }
  }
  // Every value of an angle that occurred in an acceptable conformation.
  const double margin = widen(0.001f);
  for (int L = 1; L <= nl; ++L) {
    for (int i = 1; i <= cb[static_cast<std::size_t>(L)]; ++i) {
      if (!hit(i, L)) continue;
      const int o = s.t.orig(i, L);
      for (int p = s.levels(1, L); p <= s.levels(2, L); ++p) {
        const int k = ifdord(p);
        const Array<double>& full = s.t.full[static_cast<std::size_t>(k)];
        // Marking by value instead of by index matters for angles with a function, which can give
        // the same value at several grid steps.
        for (int j = 1; j <= ngstep; ++j)
          if (std::fabs(full(j) - full(o)) < margin) s.occ[static_cast<std::size_t>(k)](j) = true;
      }
    }
  }
  return !stopped;
}

}  // namespace

void grisea(double tfcut, bool test) {
  // The search turns dihedral angles; a rigid structure has none to turn.
  if (qd::i0styp >= 2) {
    errmsg("Cannot search angles in rigid structure.");
    nconf = -1;
    return;
  }
  Search s;
  s.tfcut = tfcut;
  s.dstep = kTwoPi / ngstep;
  s.start = timnow();

  // The reference conformation: every free angle 0.
  Array<double> saved(1, std::max(1, qd::ndfree));
  for (int j = 1; j <= qd::ndfree; ++j) {
    saved(j) = qd::dval(j);
    qd::dval(j) = 0.0;
  }
  gener();
  // Each return from here on has to go through restore, because the zeroed angles would otherwise
  // remain the current structure.
  const auto restore = [&] {
    for (int j = 1; j <= qd::ndfree; ++j) qd::dval(j) = saved(j);
    gener();
  };

  // The fragment's pairs and their squared limits, widened by the soft
  // widths in the soft mode.
  frapairs();
  const bool soft_mode = tfcut <= 0.0;
  for (int p = 1; p <= qd::nvdw; ++p) {
    // Upper limits come first, then lower limits, then van der Waals limits. The clamp at 0 comes
    // before squaring: 1.5 - 2.0 = -0.5 would otherwise turn into a squared limit of 0.25.
    double b = qd::bound(p);
    if (soft_mode) b = p <= qd::nupl ? std::max(b + soft(1), 0.0)
                     : p <= qd::nlol ? std::max(b - soft(2), 0.0)
                                     : std::max(b - soft(3), 0.0);
    qd::bound2(p) = b * b;
  }

  sortdd(s.levels);
  if (haverr()) {
    nconf = -1;
    return restore();
  }

  // A search that fails below did not run to its end, like one stopped by
  // its limits: nconf is -1 and the allowed maps stay as they were.
  const auto fail = [&] {
    nconf = -1;
    restore();
  };
  ftfmin = kRejected;
  ftfmax = 0.0;
  nconf = 0;
  s.occ.assign(static_cast<std::size_t>(nfd) + 1, Array<bool>());
  for (int k = 1; k <= nfd; ++k) {
    s.occ[static_cast<std::size_t>(k)].allocate(1, ngstep);
    s.occ[static_cast<std::size_t>(k)].fill(false);
  }

  Array<int> pairs(1, std::max(1, nfa));
  int np = 0;
  spairs(pairs, np);
  if (np > 30) {
    errmsg("Too many diastereotopic atoms in fragment: " + intp(np) + ".");
    nconf = -1;
    return restore();
  }
  for (int i = 1; i <= np; ++i) s.swapped.push_back(pairs(i));
  const std::int64_t combinations = std::int64_t{1} << np;
  s.cref.allocate(1, 3, 1, qd::na);
  s.slots.allocate(1, 3L * nfa * (nfd + 1));

  // The expected number of steps over all combinations.
  for (std::int64_t c = 1; c <= combinations; ++c) {
    // This pass only sums up the steps; the search below builds the tables again because each call
    // of dihgrd overwrites them.
    combination(s, c);
    dihgrd(s.dstep, tfcut, s.cref, s.slots, s.levels, s.t);
    if (haverr()) return fail();
    s.expected_total += expected_steps(s);
  }
  if (test || s.expected_total > gripts) {
    wrnmsg("Grid search not started, " + reale(s.expected_total, 0, 3) + " steps expected.");
    nconf = -1;
    return restore();
  }

  for (std::int64_t c = 1; c <= combinations; ++c) {
    combination(s, c);
    dihgrd(s.dstep, tfcut, s.cref, s.slots, s.levels, s.t);
    if (haverr()) return fail();
    bool empty = false;
    for (int k = 1; k <= nfd && !empty; ++k) {
      if (s.t.count(k) > 0) continue;
      const int d = ifd(k), r = qd::idr(d);
      putlin(3, "No allowed conformations for " + strp(qd::dnam(d).str()) + " of " + strp(qd::rnam(r).str()) +
                    " " + strp(qd::rnum(r).str()) + ".");
      empty = true;
    }
    // Other combinations may still have conformations, so only this one is skipped.
    if (empty) continue;
    if (!enumerate(s)) {
      nconf = -1;
      return restore();
    }
    s.done_before += expected_steps(s);
  }

  putlin(2, "Allowed conformations: " + intp(nconf));
  Array<bool> map(1, kBins);
  for (int k = 1; k <= nfd; ++k) {
    const int d = ifd(k);
    // The maps are written only here, after the whole enumeration, so a stopped or failed search
    // leaves them unchanged.
    if (nconf >= 1) {
      grtogr(s.t.full[static_cast<std::size_t>(k)], s.occ[static_cast<std::size_t>(k)], ngstep, kPi,
             s.dstep * 0.5, 1, bin_angles(), map, kBins);
      for (int b = 1; b <= kBins; ++b) allow(b, d) = map(b);
    } else {
      for (int b = 1; b <= kBins; ++b) allow(b, d) = false;
    }
  }
  if (nconf >= 1 && !soft_mode) putlin(2, "Minimal target function value: " + realf(ftfmin, 0, 4));
  restore();
}

}  // namespace quarn
