// The active pair list of a calculation and the start of a target-function
// calculation.
#include "calc/target_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "calc/restraint_violations.h"
#include "calc/swapping.h"
#include "calc/vdw_atoms.h"
#include "calc/vdw_lists.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "data/pointers.h"
#include "support/allocation.h"
#include "support/random.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Growth of the pair arrays while the list is built: at least 5000
// entries, else half the entries present (the arrays are cut to the length
// of the list at the end).
int growth(int n) { return growth_room(n, 5000); }

inline bool valid_atom(int a) { return a >= 1 && a <= qd::na; }

// While inifcn(2) makes the lists of a bundle: the atoms (1..na) placed in
// every selected structure. A pair with an atom missing in one of them
// enters no list, as in the long-range van der Waals list (alllvw): its
// distance there would be taken from the undefined position.
std::vector<bool> bundle_placed;

// While inifcn(2) makes the lists of a bundle: a selected structure is
// rigid.
bool bundle_rigid = false;

// The lists are made for a rigid structure: the current one, or one of the
// bundle's.
bool rigid_in_lists() { return qd::i0styp == 2 || bundle_rigid; }

// Atom a takes part in the lists: placed in the current structure, and in
// every selected one while the lists of a bundle are made.
bool placed(int a) {
  if (!qd::atom_defined(a)) return false;
  return bundle_placed.empty() || bundle_placed[static_cast<std::size_t>(a)];
}

// Room for entry n in every pair array.
void room_for(int n, bool restraint) {
  const int extra = growth(n);
  ialo(qd::ia1, n, extra);
  ialo(qd::ia2, n, extra);
  ralo(qd::bound, n, extra);
  ralo(qd::weight, n, extra);
  if (restraint) {
    ialo(qd::inbd, n, extra);
    ialo(qd::idco, n, extra);
  }
}

// Restraints of the last setdco left out for want of coordinates.
int unplaced_restraints = 0;

// Whether the restraint starting at row i may enter the list at the level:
// 1 when every stored pair may, 0 when one may not, -1 when every pair
// would but an atom has no coordinates.
int restraint_qualifies(int i, int lev, const Array<bool>& mask) {
  bool unplaced = false;
  for (int j = i; j < i + qd::indco(i); ++j) {
    const int a = qd::idcoa(1, j), b = qd::idcoa(2, j);
    if (!valid_atom(a) || !valid_atom(b)) return 0;
    const int ra = qd::iar(a), rb = qd::iar(b);
    if (!mask(ra) || !mask(rb)) return 0;
    if (std::abs(qd::irlev(ra) - qd::irlev(rb)) > lev) return 0;
    if (!placed(a) || !placed(b)) unplaced = true;
  }
  return unplaced ? -1 : 1;
}

// Appends the entries of the restraint starting at row i; returns their
// number.
int append_restraint(int i, Array2<int>& pairs) {
  const int first = qd::nvdws + 1;
  int added = 0;
  for (int j = i; j < i + qd::indco(i); ++j) {
    int np = 0;
    expand(qd::idcoa(1, j), qd::idcoa(2, j), pairs, np);
    for (int k = 1; k <= np; ++k) {
      const int p = pairs(1, k), q = pairs(2, k);
      if (!valid_atom(p) || !valid_atom(q) || !placed(p) || !placed(q)) continue;
      const int e = ++qd::nvdws;
      room_for(e, true);
      qd::ia1(e) = p;
      qd::ia2(e) = q;
      qd::bound(e) = k == 1 ? std::fabs(qd::dco(j)) : 0.0;
      qd::weight(e) = qd::weidco(j);
      qd::idco(e) = j;
      qd::inbd(e) = first - e;
      ++qd::inbd(first);
      ++added;
    }
  }
  return added;
}

}  // namespace

int unplaced_distance_restraints() { return unplaced_restraints; }

void setdco(int level_upl, int level_lol, int level_vdw, const Array<bool>& mask) {
  unplaced_restraints = 0;
  qd::nvdws = 0;
  qd::mupl = 0;
  int nheads = 0;
  std::vector<int> count;  // entries of each head
  Array2<int> pairs;

  for (int pass = 1; pass <= 2; ++pass) {
    const bool upper = pass == 1;
    const int lev = upper ? level_upl : level_lol;
    const double w = upper ? qd::wupl : qd::wlol;
    const int h0 = nheads;
    int single = 0;
    if (lev >= 0 && w > 0.0) {
      for (int i = 1; i <= qd::ndco; ++i) {
        if (qd::indco(i) <= 0) continue;
        if (upper ? !(qd::dco(i) > 0.0) : !(qd::dco(i) <= 0.0)) continue;
        if (!qd::dcosel(i)) continue;
        const int qualifies = restraint_qualifies(i, lev, mask);
        if (qualifies < 0) ++unplaced_restraints;
        if (qualifies < 1) continue;
        const int first = qd::nvdws + 1;
        const int n = append_restraint(i, pairs);
        // A restraint whose expanded pairs all lack coordinates adds no
        // entry and gets no head.
        if (n == 0) {
          ++unplaced_restraints;
          continue;
        }
        ++nheads;
        ialo(qd::iac, nheads, growth(nheads));
        qd::iac(nheads) = first;
        count.push_back(n);
        if (n == 1) ++single;
      }
    }
    // Heads of the pass by ascending number of entries.
    const int nh = nheads - h0;
    if (nh > 0) isort(count.data() + h0, &qd::iac(h0 + 1), nh, 1);
    if (upper) {
      qd::nupl = qd::nvdws;
      qd::mupl = nheads;
      qd::mupl1 = single;
    } else {
      qd::nlol = qd::nvdws;
      qd::mlol = nheads;
      qd::mlol1 = qd::mupl + single;
    }
  }
  ialo(qd::inbd, qd::nlol, 0);
  ialo(qd::idco, qd::nlol, 0);
  ialo(qd::iac, qd::mlol, 0);

  // Short-range van der Waals pairs.
  if (level_vdw >= 0 && qd::wvdw > 0.0) {
    const auto take = [&](int a, int c, double limit) {
      if (!mask(qd::iar(a)) || !mask(qd::iar(c)) || !placed(a) || !placed(c)) return;
      const int e = ++qd::nvdws;
      room_for(e, false);
      qd::ia1(e) = a;
      qd::ia2(e) = c;
      qd::bound(e) = limit;
      qd::weight(e) = 1.0;
    };
    const int n = level_vdw == 0 ? qd::nsvw0 : qd::nsvw;
    for (int i = 1; i <= n; ++i) take(qd::isvwa(1, i), qd::isvwa(2, i), qd::svw(i));
    if (rigid_in_lists()) {
      // The short-range list leaves out the pairs that the covalent
      // geometry it was built in keeps apart; a rigid structure's own bond
      // lengths and angles may bring them closer, so it takes every near
      // pair with a limit.
      std::vector<std::pair<int, int>> listed;
      listed.reserve(static_cast<std::size_t>(n));
      for (int i = 1; i <= n; ++i) listed.emplace_back(qd::isvwa(1, i), qd::isvwa(2, i));
      std::sort(listed.begin(), listed.end());
      int within = 0;
      const std::vector<NearPair> near = near_pairs_with_limit(within);
      const std::size_t m = level_vdw == 0 ? static_cast<std::size_t>(within) : near.size();
      for (std::size_t i = 0; i < m; ++i)
        if (!std::binary_search(listed.begin(), listed.end(), std::make_pair(near[i].a, near[i].c)))
          take(near[i].a, near[i].c, near[i].limit);
    }
  }

  const int n = qd::nvdws;
  ialo(qd::ia1, n, 0);
  ialo(qd::ia2, n, 0);
  ralo(qd::bound, n, 0);
  ralo(qd::weight, n, 0);
  ralo(qd::bound2, n, 0);
  for (int e = 1; e <= n; ++e) {
    sorta(qd::ia1(e), qd::ia2(e));
    qd::bound2(e) = qd::bound(e) * qd::bound(e);
  }
  qd::nvdw = n;
}

void setlev() {
  Array<bool> all(1, qd::nr);
  all.fill(true);
  setdco(qd::level, qd::level, qd::level, all);
  qd::irvdw = std::min(qd::lrvdw, qd::level);
}

void inifcn(int mode) {
  qd::lists_stale = false;
  qd::nfcn = 0;
  qd::nswa = 0;
  qd::nlvw = 0;
  if (mode == 2) {
    bundle_placed = qd::placed_in_selected_structures();
    for (int s = 1; s <= qd::nsstr; ++s)
      if (qd::istyp.allocated() && qd::isstr(s) <= qd::istyp.ubound() && qd::istyp(qd::isstr(s)) == 2)
        bundle_rigid = true;
  }
  setlev();
  bundle_placed.clear();
  bundle_rigid = false;
  if (mode == 1) {
    if (qd::nlol < qd::nvdw) {
      int check = 0;
      updvdw(check);
    }
  } else if (mode == 2) {
    alllvw();
  }
  if (qd::iswap == 0 && qd::ias.allocated())
    for (int i = 1; i <= std::min<long>(qd::na, qd::ias.ubound()); ++i) qd::ias(i) = i;

  // Coupling restraints without a Karplus curve.
  const double tiny = widen(1.0e-4f);
  int nokar = 0;
  for (int i = 1; i <= qd::ncco; ++i)
    if (std::fabs(qd::ckar(1, i)) < tiny && std::fabs(qd::ckar(2, i)) < tiny &&
        std::fabs(qd::ckar(3, i)) < tiny)
      ++nokar;
  if (nokar > 0) wrnmsg("No Karplus curve defined for " + plural(nokar, "coupling") + ".");
  violation_work_arrays();

  setswa(mode > 0 ? 5 : -5);
}

void ransel(Array<int>& mask, int n, int k) {
  // The draws use a seed of their own, started once from the system seed.
  static std::int32_t seed = 0;
  static bool started = false;
  if (!started) {
    seed = std::max<std::int32_t>(1, qd::iseed);
    started = true;
  }
  if (n <= 0) return;
  Array<double> r(1, n);
  Array<int> perm(1, n);
  for (int i = 1; i <= n; ++i) r(i) = ran1(seed);
  rsort(r, perm, n, 0);
  for (int i = 1; i <= n; ++i) mask(i) = perm(i) <= k ? 1 : 0;
}

}  // namespace quarn
