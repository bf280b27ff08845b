// Small routines of the automated NOE assignment (see noe_assign_aux.h).
#include "restraints/noe_assign_aux.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/specfun.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Tolerance table of pagree: 1/sqrt(tA^2 + tB^2) per (dimension a, list A,
// dimension b, list B), dimensions 1..4.
std::vector<double> tolerance_table;
// Stride of tolerance_slot for tolerance_table, so the two change only together, in build_table.
// Changed tolerances with an unchanged number of lists take effect only after a rebuild (pagree
// with a = 0).
int table_lists = 0;

// The value of a list can only widen the tolerance of a dimension, never bring it below tolppm.
double tol(int d, int l) { return std::max(q::tolppm(d), q::tolpkl(d, l)); }

double& table(int a, int la, int b, int lb) {
  return tolerance_table[tolerance_slot(a, la, b, lb, table_lists)];
}

void build_table() {
  table_lists = std::max(q::npkl, 0);
  // 4 x 4 dimension pairs for each ordered pair of lists: 3 lists take 16 * 9 = 144 slots.
  tolerance_table.assign(static_cast<std::size_t>(16 * table_lists * table_lists), 0.0);
  for (int lb = 1; lb <= table_lists; ++lb)
    for (int b = 1; b <= 4; ++b)
      for (int la = 1; la <= table_lists; ++la)
        for (int a = 1; a <= 4; ++a) {
          const double ta = tol(a, la), tb = tol(b, lb);
          const double s = std::sqrt(ta * ta + tb * tb);
          // Tolerances 0.03 and 0.04 give 1 / 0.05 = 20, so a difference of 0.05 scales to the
          // limit 1. Where both tolerances are 0 the scale is 0, and that pair of dimensions
          // excludes nothing.
          table(a, la, b, lb) = s > 0.0 ? 1.0 / s : 0.0;
        }
}

// Q(1.5, x), the chi-square tail probability of three degrees of freedom at
// 2x, in closed form: erfc(sqrt(x)) + 2 sqrt(x / pi) exp(-x). gammq(1.5, x)
// gives the same within its series tolerance (3e-7) at several times the
// cost; pagree is the inner step of the network search.
double gammq15(double x) {
  if (x < 0.0) fatmsg("Illegal argument to incomplete gamma function.");
  const double r = std::sqrt(x);
  return std::erfc(r) + 1.1283791670955126 * r * std::exp(-x);  // 2 / sqrt(pi)
}

double list_offset(int atom, int la, int lb) {
  return atom > 0 ? q::shift(atom, la) - q::shift(atom, lb) : 0.0;
}

}  // namespace

double pagree(int a, int b, int da, int db, int atom, double f) {
  if (a == 0) {
    build_table();
    return 0.0;
  }
  if (std::min(da, db) < 1 || std::max(da, db) > 4) fatmsg("Illegal dimension in PAGREE.");
  const int la = q::ipkl(a), lb = q::ipkl(b);
  if (la > table_lists || lb > table_lists) build_table();
  return pagree_at(la, &q::ppm(1, a), lb, &q::ppm(1, b), da, db, atom, f);
}

double pagree_at(int la, const double* pa, int lb, const double* pb, int da, int db, int atom, double f) {
  double x = 0.0, value = 0.0;
  return pagree_arg(la, pa, lb, pb, da, db, atom, f, x, value) ? gammq15(x) : value;
}

bool pagree_arg(int la, const double* pa, int lb, const double* pb, int da, int db, int atom, double f, double& x,
                double& value) {
  value = 0.0;
  double u = std::abs(pa[da - 1] - pb[db - 1] - list_offset(atom, la, lb)) * table(da, la, db, lb);
  if (u > 1.0) return false;
  double sum = u * u;
  // The partner dimension: 1 goes with 4 and 2 with 3. In a three-dimensional list only dimensions
  // 2 and 3 have a partner, since dimension 1 would need a fourth.
  const int ea = 5 - da, eb = 5 - db;
  if (q::ndim(la) >= ea && q::ndim(lb) >= eb) {
    const int h = atom > 0 ? q::iah(atom) : 0;
    const double v = std::abs(pa[ea - 1] - pb[eb - 1] - (h > 0 ? list_offset(h, la, lb) : 0.0)) *
                     table(ea, la, eb, lb);
    if (v > 1.0) return false;
    sum += v * v;
  }
  double w = f;
  // The weight enters squared in the divisor, so a smaller one makes the agreement stricter: with
  // f = 1 and sum 0.5, x rises from 0.25 to 0.5 * 0.5 / 0.5625 = 0.44.
  if (da == db && la == lb) w *= 0.75;
  return agreement_from_sum(sum, w, w * w, x, value);
}

double pagree_tail(double x) { return gammq15(x); }

// Copies the tolerance table and the shifts as they are now; an object made before a rebuild or a
// change of shifts keeps the old values.
AtomAgreement::AtomAgreement(double f) : lists_(table_lists) {
  const double same = f * 0.75;
  pairs_.assign(static_cast<std::size_t>(16 * lists_ * lists_), Pair{});
  for (int la = 1; la <= lists_; ++la)
    for (int lb = 1; lb <= lists_; ++lb)
      for (int da = 1; da <= 4; ++da)
        for (int db = 1; db <= 4; ++db) {
          Pair& pr = pairs_[tolerance_slot(da, la, db, lb, lists_)];
          pr.scale = tolerance_table[tolerance_slot(da, la, db, lb, lists_)];
          const int ea = 5 - da, eb = 5 - db;
          pr.heavy = q::ndim(la) >= ea && q::ndim(lb) >= eb;
          pr.heavy_scale = tolerance_table[tolerance_slot(ea, la, eb, lb, lists_)];
          const bool is_same = da == db && la == lb;
          pr.w = is_same ? same : f;
          pr.w2 = is_same ? same * same : f * f;
        }
  // Each atom has a row of 2 * lists_ values, and row 0 stays unused so that atom numbers index
  // directly. A missing heavy atom leaves zeros, whose difference is the offset 0 that pagree_arg
  // takes in that case.
  const auto per = static_cast<std::size_t>(2 * lists_);
  shift_.assign(per * (static_cast<std::size_t>(std::max(q::na, 0)) + 1), 0.0);
  for (int a = 1; a <= q::na; ++a) {
    double* sh = &shift_[per * static_cast<std::size_t>(a)];
    const int h = q::iah(a);
    for (int l = 1; l <= lists_; ++l) {
      sh[l - 1] = q::shift(a, l);
      if (h > 0) sh[lists_ + l - 1] = q::shift(h, l);
    }
  }
}

// The entry at kLast is needed below the end too: for x just under 40 the lower bound reads at_[i
// + 1] with i = kLast - 1.
TailBounds::TailBounds() : at_(kLast + 1) {
  for (int i = 0; i <= kLast; ++i) at_[static_cast<std::size_t>(i)] = gammq15(i / kStep);
}

int dupkey(int l) {
  // Lists of up to four dimensions with codes below 100: the positional
  // key; other lists: minus the first list with the same codes, so that
  // only lists with equal codes share a key.
  const int nd = q::ndim(l);
  bool small = nd <= 4;
  for (int k = 1; k <= nd; ++k) small = small && q::ipel(k, l) >= 0 && q::ipel(k, l) < 100;
  // Two decimal digits per dimension: codes 1, 2, 3 give 1 + 200 + 30000 = 30201. Four codes reach
  // at most 99999999, which fits an int.
  if (small) {
    int key = 0, m = 1;
    for (int k = 1; k <= nd; ++k, m *= 100) key += q::ipel(k, l) * m;
    return key;
  }
  // Negative keys cannot meet the positional ones, which are 0 or more. At j = l the list is
  // compared with itself, so a match is found there at the latest.
  for (int j = 1; j <= l; ++j) {
    if (q::ndim(j) != nd) continue;
    bool same = true;
    for (int k = 1; k <= nd && same; ++k) same = q::ipel(k, j) == q::ipel(k, l);
    if (same) return -j;
  }
  return -l;
}

int eclazz(Array<int>& group, int s, int t, const Array<int>& o, const Array<int>& first,
           double f) {
  pagree(0, 0, 0, 0, 0, f);
  const double limit = widen(1e-4f);
  int pairs = 0;
  // Pairs whose first positions are too far apart for pagree to be above 0
  // (its first test) are passed over without calling it.
  std::vector<double> x1(static_cast<std::size_t>(t - s + 1));
  std::vector<int> lists(x1.size());
  for (int i = s; i <= t; ++i) {
    x1[static_cast<std::size_t>(i - s)] = q::ppm(1, first(o(i)));
    lists[static_cast<std::size_t>(i - s)] = q::ipkl(first(o(i)));
  }
  // The quick test below reads the table directly, without the list check that pagree makes, so it
  // is used only if every list of the run is inside the table.
  const bool tabled = std::all_of(lists.begin(), lists.end(), [](int l) { return l <= table_lists; });
  group(o(s)) = o(s);
  for (int i = s + 1; i <= t; ++i) {
    const int oi = o(i);
    group(oi) = oi;
    const double xi = x1[static_cast<std::size_t>(i - s)];
    const int li = lists[static_cast<std::size_t>(i - s)];
    for (int j = s; j < i; ++j) {
      const int oj = o(j);
      group(oj) = group(group(oj));
      if (tabled && std::abs(xi - x1[static_cast<std::size_t>(j - s)]) * table(1, li, 1, lists[static_cast<std::size_t>(j - s)]) > 1.0)
        continue;
      if (pagree(first(oi), first(oj), 1, 1, 0, f) * pagree(first(oi), first(oj), 2, 2, 0, f) > limit) {
        // Hangs the class of oj under the newest peak oi. If peaks 1 and 2 agree, group(1) = 2; if
        // 3 then agrees with 1, group(2) = 3, and the closing sweep takes peak 1 on to 3.
        group(group(group(oj))) = oi;
        ++pairs;
      }
    }
  }
  for (int j = s; j <= t; ++j) group(o(j)) = group(group(o(j)));
  return pairs;
}

void dupass(const Array<int>& first, int n, Array<int>& group, double f) {
  int pairs = 0;
  if (n > 0) {
    if (!group.allocated() || group.ubound() < n) group.allocate(1, n);
    Array<int> key(1, n), o(1, n);
    for (int p = 1; p <= n; ++p) key(p) = dupkey(q::ipkl(first(p)));
    // Brings peaks of equal key together, with o holding their peak numbers. Peaks of different
    // keys are never compared, so they cannot share a group.
    isort(key, o, n, 0);
    int s = 1;
    while (s <= n) {
      int t = s;
      while (t < n && key(t + 1) == key(s)) ++t;
      pairs += eclazz(group, s, t, o, first, f);
      s = t + 1;
    }
  }
  putlin(4, "Duplicate peak pairs: " + intp(pairs));
}

void sortcu(Array<int>& ptr) {
  const int na = q::na, ncu = q::ncu;
  if (!ptr.allocated() || ptr.lbound() != 0 || ptr.ubound() < na) ptr.allocate(0, na);
  // Without entries, every atom gets the empty range 1..0.
  if (ncu <= 0) {
    for (int a = 0; a <= na; ++a) ptr(a) = 1;
    return;
  }
  // 0 marks an atom whose start is not found yet; ptr(na) is set one past the last entry, to close
  // the range of the last atom.
  for (int a = 0; a < na; ++a) ptr(a) = 0;
  ptr(na) = ncu + 1;
  Array<int> perm(1, ncu);
  isort(q::iacu.data(), perm.data(), ncu, 0);
  // The atom numbers are already sorted, but cu and dcu still have to follow by perm. They go
  // through copies because writing in place would overwrite values still to be read.
  std::vector<double> cu(static_cast<std::size_t>(ncu)), dcu(static_cast<std::size_t>(ncu));
  for (int i = 1; i <= ncu; ++i) {
    cu[static_cast<std::size_t>(i - 1)] = q::cu(perm(i));
    dcu[static_cast<std::size_t>(i - 1)] = q::dcu(perm(i));
  }
  for (int i = 1; i <= ncu; ++i) {
    q::cu(i) = cu[static_cast<std::size_t>(i - 1)];
    q::dcu(i) = dcu[static_cast<std::size_t>(i - 1)];
  }
  // Running downwards, the last write for an atom is its lowest entry, the start of its range.
  for (int i = ncu; i >= 1; --i) {
    const int a = q::iacu(i);
    if (a >= 1 && a <= na) ptr(a - 1) = i;
  }
  // An atom without entries takes the start of the next one, which must be final already, hence
  // the descending order. Entries of atoms 1, 1, 3 with na = 3 give ptr = 1, 3, 3, 4, so atom 2
  // has the empty range 3..2.
  for (int a = na; a >= 1; --a)
    if (ptr(a - 1) == 0) ptr(a - 1) = ptr(a);
}

// Union of trees: cls first holds parent links, and a root is its own parent. The root of a pair's
// first item goes under that of its second, so pairs (1,2) and (2,3) make 3 the representative of
// all three.
void eclass(Array<int>& cls, int n, const Array2<int>& pairs, int m) {
  if (!cls.allocated() || cls.ubound() < n) cls.allocate(1, std::max(n, 1));
  for (int i = 1; i <= n; ++i) cls(i) = i;
  auto root = [&](int x) {
    while (cls(x) != x) x = cls(x);
    return x;
  };
  for (int k = 1; k <= m; ++k) {
    const int rj = root(pairs(1, k)), rk = root(pairs(2, k));
    if (rj != rk) cls(rj) = rk;
  }
  // Replacing links by roots during the sweep is harmless, as roots keep pointing to themselves
  // and later walks only get shorter.
  for (int i = 1; i <= n; ++i) cls(i) = root(i);
}

}  // namespace quarn
