/*
 * Rewrites the distance restraints in place so that they hold whichever way the two atoms of a
 * stereo pair are assigned. Entries 1..ndco are shared through quarndata, and a negative bound
 * marks a lower limit, so the smaller signed value is the tighter one for both kinds. The run
 * merges duplicates, drops limits that restrict nothing, replaces each stereo group by a common
 * bound, a pseudo atom bound or both, and merges again. Entries are only marked by status until
 * the end, when the survivors are moved together. The order matters: grouping needs one entry per
 * pair and the steric limits found before it.
 */
#include "restraints/distance_modify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "restraints/covalent_bounds.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// What becomes of an entry: only kKept ones survive the final compaction, and the other values
// record why an entry is dropped, which the closing list prints for all but kReplaced.
enum Status { kKept = 0, kDuplicate = 1, kFixed = 2, kReplaced = 4, kFree = 5 };

// Gives 0 for no partner and for atom numbers below 1, so callers can test the result directly.
// The sign of iap is dropped, so a pair counts as partners whichever sign it carries.
int partner(int a) { return a >= 1 ? std::abs(q::iap(a)) : 0; }

// Sort key of an atom pair with the kind of its bound.
std::int64_t pair_key(int a1, int a2, double bound) {
  // Ordering the atoms makes (i, j) and (j, i) equal. Since hi is at most na, the factor na + 1
  // keeps pairs distinct, and the last bit separates upper from lower limits: with na = 100, pair
  // (3, 7) gives 620 as upper and 621 as lower limit.
  const std::int64_t lo = std::min(a1, a2), hi = std::max(a1, a2);
  return (hi + (static_cast<std::int64_t>(q::na) + 1) * lo) * 2 + (bound < 0.0 ? 1 : 0);
}

// Entries sorted by key, equal keys in entry order.
std::vector<std::pair<std::int64_t, int>> sorted_keys(const std::vector<int>& entries,
                                                      std::int64_t (*key)(int)) {
  std::vector<std::pair<std::int64_t, int>> k;
  k.reserve(entries.size());
  for (int e : entries) k.emplace_back(key(e), e);
  // Stability keeps equal keys in entry order, which decides which entry of a duplicate run
  // survives.
  std::stable_sort(k.begin(), k.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  return k;
}

std::int64_t entry_key(int e) { return pair_key(q::idcoa(1, e), q::idcoa(2, e), q::dco(e)); }

// The representative of a stereo group: the higher atom of the pair.
int representative(int a) { return std::max(a, partner(a)); }

// Replacing each atom by its representative gives the up to four combinations of two stereo pairs
// the same key, so they end up adjacent after sorting, still apart by kind of bound.
std::int64_t group_key(int e) {
  return pair_key(representative(q::idcoa(1, e)), representative(q::idcoa(2, e)), q::dco(e));
}

// Role of an atom in its stereo group: 1 the lower, 2 the higher atom.
int role(int a) {
  const int p = partner(a);
  return p != 0 && p < a ? 2 : 1;
}

// Name of the stereo group of atom a (HB2/3), or the atom's name.
std::string group_name(int a) {
  const int p = partner(a);
  const int first = p != 0 && p < a ? p : a;
  std::string name(trimr(q::anam(first).str()));
  if (p != 0) {
    // Only the last character of the higher atom's name is added, so HB2 and HB3 read HB2/3.
    const std::string other(trimr(q::anam(p == first ? a : p).str()));
    name += "/" + (other.empty() ? std::string() : other.substr(other.size() - 1));
  }
  return pad(name, 7);
}

// Holds the working state of one run. The vectors status_, saved_ and limit_ are indexed by entry
// number from 1, slot 0 being unused, while half_ is indexed by atom.
class Modifier {
 public:
  explicit Modifier(bool all) : all_(all) {}

  void run();

 private:
  void duplicates_first();
  void steric();
  void group(const std::vector<int>& members);
  int append(int a1, int a2, double bound, int source);
  void list_group(int f1, int f2, const std::vector<int>& members, double common, double pseudo);
  void duplicates_second();
  void list_meaningless();

  bool all_;
  int n0_ = 0;
  // Grown by append in step with ndco, so that an appended entry's number is also its index here.
  std::vector<int> status_;
  // saved_ keeps the bounds after the first merge, for the listings. limit_ is the signed bound
  // beyond which an entry says nothing, and half_ is half the distance between an atom and its
  // stereo partner.
  std::vector<double> saved_, limit_, half_;
  bool appended_ = false;
  bool group_heading_ = false;
};

void Modifier::duplicates_first() {
  std::vector<int> all;
  for (int e = 1; e <= n0_; ++e) all.push_back(e);
  const auto k = sorted_keys(all, entry_key);
  for (std::size_t i = 0; i < k.size();) {
    std::size_t j = i + 1;
    const int s = k[i].second;
    for (; j < k.size() && k[j].first == k[i].first; ++j) {
      const int x = k[j].second;
      // The first entry of a run is the slot that survives, so a tighter duplicate is copied into
      // it. With equal bounds the larger weight wins. For lower limits -3.0 beats -2.0, as 3.0 is
      // the stricter demand.
      if (q::dco(x) < q::dco(s) || (q::dco(x) == q::dco(s) && q::weidco(x) > q::weidco(s))) copdco(x, s);
      status_[static_cast<std::size_t>(x)] = kDuplicate;
    }
    i = j;
  }
  // Taken after merging, so a surviving slot that received a tighter duplicate does not count as
  // changed later.
  for (int e = 1; e <= n0_; ++e) saved_[static_cast<std::size_t>(e)] = q::dco(e);
}

void Modifier::steric() {
  bool heading = false;
  for (int e = 1; e <= n0_; ++e) {
    auto& st = status_[static_cast<std::size_t>(e)];
    const int a1 = q::idcoa(1, e), a2 = q::idcoa(2, e);
    if (st == kKept && !vardis(a1, a2)) st = kFixed;
    if (st != kKept) continue;
    // The range covers every combination of the stereo partners, with
    // expand as without: it is the bound that a combination without
    // restraint takes in its group. prange alone leaves out the partners of
    // a pair marked assigned, which modify floats all the same, and the
    // result depended on which partner the input named (an ARG with
    // HH21/HH22 assigned: an upper limit HD3-HH22 gave QD-QH2 4.09, the
    // same limit on HD2-HH21 4.61).
    const auto range = [](int x, int y, double& lo, double& hi) {
      if (q::iexpnd != 0) {
        prange(x, y, lo, hi);
      } else {
        drange(x, y, lo, hi);
      }
    };
    double dmin = 0.0, dmax = 0.0;
    range(a1, a2, dmin, dmax);
    const int p1 = partner(a1), p2 = partner(a2);
    const std::pair<int, int> others[] = {{p1, a2}, {a1, p2}, {p1, p2}};
    for (const auto& [x, y] : others) {
      if (x == 0 || y == 0) continue;
      double lo = 0.0, hi = 0.0;
      range(x, y, lo, hi);
      dmin = std::min(dmin, lo);
      dmax = std::max(dmax, hi);
    }
    const double b = q::dco(e);
    // Signed like the bound, so one comparison serves both kinds. With a range of 2.5 to 5.0, an
    // upper limit of 6.0 is free since 6.0 >= 5.0, and a lower limit of 2.0 is free since -2.0 >=
    // -2.5.
    const double lim = b > 0.0 ? dmax : -dmin;
    limit_[static_cast<std::size_t>(e)] = lim;
    if (b >= lim) {
      // A limit outside the reachable range on the strict side is only reported below. It stays
      // kKept and still takes part in the grouping.
      st = kFree;
    } else if ((b > 0.0 && b < dmin) || (b < 0.0 && -b > dmax)) {
      if (!heading) {
        putlin(3, "@/Too restrictive distance restraints:");
        putlin(3, strn("limit   dmin   dmax", 61));
        heading = true;
      }
      putlin(3, std::string(b > 0.0 ? "Upper" : "Lower") + " " + adescr(a1) + "  -  " + adescr(a2) + " " +
                    realf(std::fabs(b), 7, 2) + realf(dmin, 7, 2) + realf(dmax, 7, 2));
    }
  }
}

// Adds an entry that inherits its peak and list data from source and returns its number. The
// weight is not set here, so callers assign it afterwards. Storage must be extended before the
// fields of the new entry are written.
int Modifier::append(int a1, int a2, double bound, int source) {
  const int k = ++q::ndco;
  alodco(k, 1000);
  inidco(k);
  q::idcoa(1, k) = a1;
  q::idcoa(2, k) = a2;
  q::dco(k) = bound;
  q::idcpk(k) = q::idcpk(source);
  q::idcpkl(k) = q::idcpkl(source);
  q::idcl(k) = q::idcl(source);  // stays in the restraint list of its group
  status_.push_back(kKept);
  saved_.push_back(bound);
  limit_.push_back(0.0);
  appended_ = true;
  return k;
}

// Treats the restraints of one kind between two stereo groups, or between a stereo group and a
// single atom. Missing combinations start at the steric limit, all bounds are tightened through
// the partner distances, and the result becomes a bound on the pseudo atoms, a common bound on all
// combinations, or both.
void Modifier::group(const std::vector<int>& members) {
  const int first = members.front();
  const int f1 = q::idcoa(1, first), f2 = q::idcoa(2, first);
  int a = f1, b = f2;
  // From here on A is a stereo pair. This needs at least one atom with a partner, which run
  // ensures by selecting only such entries.
  if (partner(a) == 0) std::swap(a, b);
  const int a1 = std::min(a, partner(a)), a2 = std::max(a, partner(a));
  const bool two = partner(b) != 0;
  const int b1 = two ? std::min(b, partner(b)) : b, b2 = two ? std::max(b, partner(b)) : 0;
  const double z = limit_[static_cast<std::size_t>(first)];
  // rep becomes the tightest member, with the larger weight on a tie, and is the source of
  // appended entries. New or equalised entries get the smallest weight in the group.
  int rep = first;
  double wmin = q::weidco(first);
  for (int e : members) {
    if (q::dco(e) < q::dco(rep) || (q::dco(e) == q::dco(rep) && q::weidco(e) > q::weidco(rep))) rep = e;
    wmin = std::min(wmin, q::weidco(e));
  }
  const double ha = half_[static_cast<std::size_t>(a1)], hb = two ? half_[static_cast<std::size_t>(b1)] : 0.0;
  const double da = 2.0 * ha, db = 2.0 * hb;
  // d[i][j]: the bound between Ai and Bj (j = 0 for a single atom B).
  double d[2][2] = {{z, z}, {z, z}};
  int have[2][2] = {{0, 0}, {0, 0}};
  for (int e : members) {
    int x = q::idcoa(1, e), y = q::idcoa(2, e);
    // A member may name its atoms in either order, so they are turned to match A and B before the
    // matrix is filled.
    if (x != a1 && x != a2) std::swap(x, y);
    const int i = x == a1 ? 0 : 1, j = y == b1 ? 0 : 1;
    d[i][j] = q::dco(e);
    have[i][j] = e;
  }
  const double sign = q::dco(first) < 0.0 ? -1.0 : 1.0;
  const double sixth = widen(-1.0f / 6.0f);
  double g = 0.0, mx = 0.0, mn = 0.0;
  int qa = q::iaq(a1), qb = two ? q::iaq(b1) : b;
  if (two) {
    // Triangle inequality: exchanging an atom for its partner changes the distance by at most da
    // or db. With da = 1.8, an upper limit of 4.0 on A1 implies 5.8 on A2, and a lower limit of
    // 5.0, stored as -5.0, implies -3.2. Repeats until no bound moves by more than 0.001.
    for (bool changed = true; changed;) {
      const double old[4] = {d[0][0], d[0][1], d[1][0], d[1][1]};
      d[0][0] = std::min({d[0][0], db + d[0][1], da + d[1][0], da + db + d[1][1]});
      d[0][1] = std::min({d[0][1], da + d[1][1], da + db + d[1][0], db + d[0][0]});
      d[1][0] = std::min({d[1][0], db + d[1][1], da + d[0][0], da + db + d[0][1]});
      d[1][1] = std::min({d[1][1], db + d[1][0], da + d[0][1], da + db + d[0][0]});
      const double now[4] = {d[0][0], d[0][1], d[1][0], d[1][1]};
      changed = false;
      for (int k = 0; k < 4; ++k) changed = changed || std::fabs(now[k] - old[k]) > 0.001;
    }
    const double v[4] = {d[0][0], d[0][1], d[1][0], d[1][1]};
    if (q::iexpnd != 0) {
      double s = 0.0;
      // The even power removes the sign of lower limits, which is put back through sign. Four
      // bounds of 5.0 give about 3.97, shorter than each of them, because the contributions add
      // up.
      for (double x : v) s += std::pow(x, -6.0);
      g = std::pow(s, sixth);
    } else {
      // Distance between the midpoints of the pairs, from the mean square of the four distances
      // less the squared half widths. It can come out negative, and is then left unrooted so that
      // the test below rejects it.
      g = (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]) / 4.0 - ha * ha - hb * hb;
      if (g >= 0.0) g = std::sqrt(g);
    }
    mx = *std::max_element(v, v + 4);
    mn = *std::min_element(v, v + 4);
  } else {
    for (bool changed = true; changed;) {
      const double o1 = d[0][0], o2 = d[1][0];
      d[0][0] = std::min(d[0][0], da + d[1][0]);
      d[1][0] = std::min(d[1][0], da + d[0][0]);
      changed = std::fabs(d[0][0] - o1) > 0.001 || std::fabs(d[1][0] - o2) > 0.001;
    }
    if (q::iexpnd != 0) {
      g = std::pow(std::pow(d[0][0], -6.0) + std::pow(d[1][0], -6.0), sixth);
    } else {
      // The same for one pair and a single atom: bounds 4.0 and 5.0 with a half width of 0.9 give
      // 20.5 - 0.81 = 19.69, hence 4.44.
      g = (d[0][0] * d[0][0] + d[1][0] * d[1][0]) / 2.0 - ha * ha;
      if (g >= 0.0) g = std::sqrt(g);
    }
    mx = std::max(d[0][0], d[1][0]);
    mn = std::min(d[0][0], d[1][0]);
  }
  bool common = false;
  double pseudo = 0.0;
  if (g <= 0.0 || mx - mn <= 0.1001) {
    // With nearly equal bounds the loosest one, mx, serves all combinations and no pseudo atom
    // bound is made. If mx is still at the steric limit z, some combination is unrestricted and
    // there is no common bound.
    common = mx < z && all_;
  } else {
    const double gs = sign * std::fabs(g);
    if (qa >= 1 && qb >= 1) {
      double dmin = 0.0, dmax = 0.0;
      drange(qa, qb, dmin, dmax);
      // The pseudo atom bound is appended only if it cuts into the range of that distance by more
      // than 0.001. For lower limits, -2.5 passes against a dmin of 2.0 because it is below
      // -2.001.
      if ((gs > 0.0 && gs < dmax - 0.001) || (gs < 0.0 && gs < -dmin - 0.001)) {
        const int k = append(qa, qb, gs, rep);
        q::weidco(k) = wmin;
        pseudo = std::fabs(gs);
      }
    }
    // The pseudo atom bound already implies ha + hb + gs for each combination, so a common bound
    // is kept only if tighter. In the example of 4.0 and 5.0 that is 4.44 + 0.9 = 5.34, so 5.0
    // still adds information when z is larger.
    common = mx < std::min(ha + hb + gs - 0.001, z) && all_;
  }
  bool changed = pseudo > 0.0;
  if (common) {
    for (int e : members) {
      if (q::dco(e) != mx) changed = true;
      q::dco(e) = mx;
      q::weidco(e) = wmin;
    }
    const int as[2] = {a1, a2};
    const int bs[2] = {b1, b2};
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < (two ? 2 : 1); ++j) {
        // Combinations the input did not restrain need their own entry, otherwise the common bound
        // would depend on the assignment.
        if (have[i][j] != 0) continue;
        const int k = append(as[i], bs[j], mx, rep);
        q::weidco(k) = wmin;
        changed = true;
      }
    }
  } else {
    // Without a common bound the individual restraints cannot stay, as they hold for one
    // assignment only.
    for (int e : members) status_[static_cast<std::size_t>(e)] = kReplaced;
    changed = true;
  }
  if (changed && inflev() >= 4) list_group(f1, f2, members, common ? std::fabs(mx) : -1.0, pseudo);
}

void Modifier::list_group(int f1, int f2, const std::vector<int>& members, double common, double pseudo) {
  if (!group_heading_) {
    putlin(4, "@/Modifications for floating stereospecific assignments:");
    putlin(4, "      Atom(s) A         Atom(s) B       Input restraint(s)      modified to");
    putlin(4, std::string(40, ' ') + "A1-B1 A1-B2 A2-B1 A2-B2 Ai-Bj QA-QB");
    group_heading_ = true;
  }
  std::string fields[6];
  for (int e : members) {
    // Column in the order of the heading: a higher first atom and a lower second atom give 1 * 2 +
    // 1 - 1 = 2, the A2-B1 column. saved_ is printed because dco may already hold the common
    // bound.
    const int c = (role(q::idcoa(1, e)) - 1) * 2 + role(q::idcoa(2, e)) - 1;
    fields[c] = fmt_f(std::fabs(saved_[static_cast<std::size_t>(e)]), 6, 2);
  }
  if (common >= 0.0) fields[4] = fmt_f(common, 6, 2);
  if (pseudo > 0.0) fields[5] = fmt_f(pseudo, 6, 2);
  std::string line = std::string(q::dco(members.front()) < 0.0 ? "Lower" : "Upper") + " " + group_name(f1) +
                     rdescr(q::iar(f1)) + " - " + group_name(f2) + rdescr(q::iar(f2));
  for (const std::string& f : fields) line += f.empty() ? std::string(6, ' ') : f;
  putlin(4, line);
}

// Duplicates can arise again when an appended pseudo atom pair was also restrained in the input.
// Both entries get the tighter bound, or the larger weight if the bounds agree, and the later
// entry is dropped.
void Modifier::duplicates_second() {
  std::vector<int> live;
  for (int e = 1; e <= q::ndco; ++e)
    if (status_[static_cast<std::size_t>(e)] == kKept) live.push_back(e);
  const auto k = sorted_keys(live, entry_key);
  for (std::size_t i = 1; i < k.size(); ++i) {
    if (k[i].first != k[i - 1].first) continue;
    const int p = k[i - 1].second, r = k[i].second;
    if (q::dco(p) != q::dco(r)) {
      q::dco(p) = q::dco(r) = std::min(q::dco(p), q::dco(r));
    } else {
      q::weidco(p) = q::weidco(r) = std::max(q::weidco(p), q::weidco(r));
    }
    status_[static_cast<std::size_t>(r)] = kDuplicate;
  }
}

// Must run before the compaction, since status_ and saved_ refer to the old entry numbers. Prints
// nothing if the run changed nothing; otherwise upper limits come first, then lower ones, each by
// atom pair.
void Modifier::list_meaningless() {
  bool changes = appended_;
  for (int e = 1; e <= n0_ && !changes; ++e)
    changes = status_[static_cast<std::size_t>(e)] != kKept || q::dco(e) != saved_[static_cast<std::size_t>(e)];
  if (!changes) return;
  std::vector<std::pair<std::pair<int, std::int64_t>, int>> list;
  for (int e = 1; e <= q::ndco; ++e) {
    const int s = status_[static_cast<std::size_t>(e)];
    if (s != kDuplicate && s != kFixed && s != kFree) continue;
    const std::int64_t lo = std::min(q::idcoa(1, e), q::idcoa(2, e)), hi = std::max(q::idcoa(1, e), q::idcoa(2, e));
    list.push_back({{q::dco(e) < 0.0 ? 1 : 0, lo * (static_cast<std::int64_t>(q::na) + 1) + hi}, e});
  }
  if (list.empty()) return;
  std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  putlin(4, "@/Meaningless distance restraints:");
  putlin(4, std::string(39, ' ') + "limit  diagnosis");
  for (const auto& item : list) {
    const int e = item.second;
    const int lo = std::min(q::idcoa(1, e), q::idcoa(2, e)), hi = std::max(q::idcoa(1, e), q::idcoa(2, e));
    const int s = status_[static_cast<std::size_t>(e)];
    putlin(4, std::string(q::dco(e) < 0.0 ? "Lower" : "Upper") + " " + adescr(lo) + " - " + adescr(hi) +
                  realf(std::fabs(q::dco(e)), 7, 2) + "  " +
                  (s == kDuplicate ? "duplicate restraint" : s == kFixed ? "fixed distance" : "no restriction"));
  }
}

void Modifier::run() {
  n0_ = q::ndco;
  if (n0_ <= 0) return;
  for (int e = 1; e <= n0_; ++e) {
    if (q::indco(e) != 1) {
      errmsg("Command not defined for ambiguous restraints.");
      return;
    }
  }
  // The stereo groups are rewritten with the partner distances of the
  // current structure: refused where it does not place a stereo atom of a
  // restraint (a structure read without its protons), before any change.
  for (int e = 1; e <= n0_; ++e) {
    for (int k = 1; k <= 2; ++k) {
      const int a = q::idcoa(k, e), p = partner(a);
      if (p == 0) continue;
      // The partner is checked too, even if no restraint names it, because the half width is
      // computed from both positions.
      for (int x : {a, p}) {
        if (x >= 1 && x <= q::na && !q::atom_defined(x)) {
          errmsg("Coordinates of " + strp(adescr(x)) + " missing in the current structure.");
          return;
        }
      }
    }
  }
  status_.assign(static_cast<std::size_t>(n0_) + 1, kKept);
  saved_.assign(static_cast<std::size_t>(n0_) + 1, 0.0);
  limit_.assign(static_cast<std::size_t>(n0_) + 1, 0.0);
  duplicates_first();
  steric();
  half_.assign(static_cast<std::size_t>(q::na) + 1, 0.0);
  for (int a = 1; a <= q::na; ++a) {
    const int p = partner(a);
    // Each pair is measured once, from its lower atom, and stored for both. This has to precede
    // the calls of group.
    if (p > a) half_[static_cast<std::size_t>(a)] = half_[static_cast<std::size_t>(p)] = cdist(a, p, 0) / 2.0;
  }
  std::vector<int> stereo;
  // Entries without a stereo atom skip the grouping and keep their bounds.
  for (int e = 1; e <= n0_; ++e)
    if (status_[static_cast<std::size_t>(e)] == kKept && (partner(q::idcoa(1, e)) != 0 || partner(q::idcoa(2, e)) != 0))
      stereo.push_back(e);
  const auto k = sorted_keys(stereo, group_key);
  for (std::size_t i = 0; i < k.size();) {
    std::size_t j = i;
    std::vector<int> members;
    for (; j < k.size() && k[j].first == k[i].first; ++j) members.push_back(k[j].second);
    group(members);
    i = j;
  }
  duplicates_second();
  list_meaningless();
  int kept = 0;
  for (int e = 1; e <= q::ndco; ++e) {
    if (status_[static_cast<std::size_t>(e)] != kKept) continue;
    ++kept;
    // As kept never exceeds e, copying downwards cannot overwrite an entry that is still to be
    // read.
    if (e != kept) copdco(e, kept);
    sorta(q::idcoa(1, kept), q::idcoa(2, kept));
    // Bounds are rounded to four decimals, so 4.43734 becomes 4.4373.
    q::dco(kept) = std::round(q::dco(kept) * 1.0e4) / 1.0e4;
    q::indco(kept) = 1;
  }
  q::ndco = kept;
  alodco(kept, 0);
  putlin(2, "Number of modified restraints: " + intp(kept));
}

}  // namespace

void moddco(bool all) { Modifier(all).run(); }

void distance_modify_action(Array<Str<1000>>& params, int& nparam) {
  // The option pseudoonly turns off the common bounds, so stereo groups then leave at most a
  // pseudo atom restraint.
  quarn::params(params, nparam, "pseudoonly");
  if (haverr()) return;
  moddco(!option("pseudoonly"));
}

}  // namespace quarn
