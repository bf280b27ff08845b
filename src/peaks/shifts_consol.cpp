// Shift consolidation (see shifts_consol.h): candidate collection, stereo
// handling, clustering (shifts_cluster), comparison with the reference
// shifts, strength classification, writing and the report.
#include "peaks/shifts_consol.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "peaks/shifts_cluster.h"
#include "peaks/shifts_command.h"
#include "peaks/shifts_stereo.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Stands for "no reference" and "no deviation". Code tests it with < 1e10 instead of equality, and
// as a deviation it fails every tolerance test.
constexpr double kNoRef = widen(1.0e20f);

bool fully_assigned(int k) {
  if (q::ipkl(k) < 1) return false;
  for (int d = 1; d <= q::ndim(q::ipkl(k)); ++d)
    if (q::ipa(d, k) <= 0) return false;
  return true;
}

// Working data of one consolidation; atom-indexed vectors have na + 1
// entries (entry 0 unused).
struct Work {
  // Number of atoms, and also the offset that separates the two kinds of candidate tags: 1..na is
  // an atom's own value, na + 1..2 na a lone value of a stereo pair.
  int na = 0;
  std::vector<double> tol;
  // The other member of a stereo pair that may be sorted by position, 0 for none.
  Array<int> partner;
  // link joins a proton and its heavy atom when both belong to matching stereo pairs, in both
  // directions. ip is the first positive entry number found for the atom, reused when its shift is
  // written.
  std::vector<int> link, ip;
  std::vector<std::vector<double>> own_v, own_w, lone_v, lone_w;  // candidates by tag
  std::vector<std::vector<double>> val, wt;                        // grouped, ascending
  std::vector<ShiftClusters> res;
  // Starts as the atom itself and is exchanged together with res, so that a result can still be
  // traced to the val and wt it was clustered from.
  std::vector<int> holder;  // whose candidates an atom's results come from
  std::vector<double> ref, inref;
  // Reference minus shift for each accepted shift, in the order of res. It goes stale when ref or
  // res changes, and deviations() must then be called again.
  std::vector<std::vector<double>> dev;
  std::vector<char> used, strong;
  // perm[s] is the atom whose result is written and reported for atom s: s itself, or its stereo
  // partner after an exchange with the option swap.
  std::vector<int> perm;

  int count(int a) const { return static_cast<int>(res[a].shift.size()); }
  double dev1(int a) const { return count(a) > 0 ? dev[a][0] : kNoRef; }
  void deviations(int a) {
    dev[a].assign(static_cast<std::size_t>(count(a)), kNoRef);
    if (ref[a] < 1e10)
      for (int k = 0; k < count(a); ++k) dev[a][k] = ref[a] - res[a].shift[k];
  }
};

void add_candidate(Work& w, int tag, double value, double weight, long& total) {
  if (tag <= w.na) {
    w.own_v[tag].push_back(value);
    w.own_w[tag].push_back(weight);
  } else {
    w.lone_v[tag - w.na].push_back(value);
    w.lone_w[tag - w.na].push_back(weight);
  }
  ++total;
}

// Whether v is the mark of a missing shift or position (no_shift). Other
// values far outside any spectrum (a mistyped position) stay values, so
// that the action refuses them.
bool unknown(double v) { return v == q::no_shift; }

void collect_lists(Work& w, const Array<bool>& sel, long& total) {
  for (int a = 1; a <= w.na; ++a) {
    if (!sel(a)) continue;
    const int b = w.partner(a);
    for (int l = 1; l <= q::npkl; ++l) {
      // The number is taken even from an entry whose shift is unknown, and the first list that has
      // one wins.
      if (w.ip[a] == 0 && q::iprot(a, l) > 0) w.ip[a] = q::iprot(a, l);
      // An entry without a shift (999.0, as shifts initialize leaves it or
      // a list gives it) is no value.
      const bool pa = q::iprot(a, l) > 0 && !unknown(q::shift(a, l));
      const bool pb = b > 0 && q::iprot(b, l) > 0 && !unknown(q::shift(b, l));
      if (b == 0) {
        if (pa) add_candidate(w, a, q::shift(a, l), 1.0, total);
      } else if (a < b) {
        // With both shifts known, the lower-numbered member collects the smaller value and the
        // other the larger, whatever the list calls them: 3.1 for a and 2.9 for b gives 2.9 to a
        // and 3.1 to b. A value without its counterpart is filed once, as a lone value under the
        // lower-numbered member, and so is skipped if that member is not selected.
        if (pa && pb) add_candidate(w, a, std::min(q::shift(a, l), q::shift(b, l)), 1.0, total);
        else if (pa) add_candidate(w, a + w.na, q::shift(a, l), 1.0, total);
        else if (pb) add_candidate(w, a + w.na, q::shift(b, l), 1.0, total);
      } else if (pa && pb) {
        add_candidate(w, a, std::max(q::shift(a, l), q::shift(b, l)), 1.0, total);
      }
    }
  }
}

void collect_peaks(Work& w, const Array<bool>& sel, long& total) {
  for (int k = 1; k <= q::npeaks; ++k) {
    // Peaks with the same atom in dimensions 1 and 2 are left out, as diagonal peaks.
    if (!q::psel(k) || !fully_assigned(k) || q::ipa(1, k) == q::ipa(2, k)) continue;
    const int nd = q::ndim(q::ipkl(k));
    for (int d = 1; d <= nd; ++d) {
      const int a = shifts_peak_atom(d, k);
      // A position that is not known (999.0) is no value.
      if (a <= 0 || !sel(a) || unknown(q::ppm(d, k))) continue;
      const int b = w.partner(a);
      int chosen = k;
      bool paired = false;
      if (b > 0) {
        // The proton dimension at the other end of the peak: 1 and 2 point to each other, 3 to 1
        // and 4 to 2, because dimension 3 goes with the proton of dimension 2 and dimension 4 with
        // that of dimension 1.
        const int o = d <= 2 ? 3 - d : d - 2;
        const int ao = q::ipa(o, k);
        const int aop = ao > 0 ? w.partner(ao) : 0;
        // Looks in the same list for the peak of the stereo partner that has the same atom, or
        // that atom's own partner, at the other end. If several peaks qualify, the last one
        // decides the position.
        for (int k2 = 1; k2 <= q::npeaks; ++k2) {
          if (q::ipkl(k2) != q::ipkl(k) || !fully_assigned(k2) || shifts_peak_atom(d, k2) != b ||
              unknown(q::ppm(d, k2)))
            continue;
          if (q::ipa(o, k2) != ao && q::ipa(o, k2) != aop) continue;
          paired = true;
          // The lower-numbered member takes the smaller of the two positions and the other the
          // larger, the same convention as in collect_lists.
          if (a < b) chosen = q::ppm(d, k2) < q::ppm(d, k) ? k2 : k;
          else chosen = q::ppm(d, k2) >= q::ppm(d, k) ? k2 : k;
        }
      }
      // The weight is that of peak k even when the position comes from the partner's peak. Without
      // a partner peak the value is lone, filed under the atom itself.
      add_candidate(w, paired || b == 0 ? a : a + w.na, q::ppm(d, chosen), q::qf(k), total);
      if (w.ip[a] == 0 && q::iprot(a, q::ipkl(k)) > 0) w.ip[a] = q::iprot(a, q::ipkl(k));
    }
  }
}

// Lone values of a stereo pair go to the member whose range they fit; then
// every atom's values are sorted ascending.
void group_candidates(Work& w) {
  const int na = w.na;
  for (int t = 1; t <= na; ++t) {
    w.val[t] = w.own_v[t];
    w.wt[t] = w.own_w[t];
  }
  for (int t = 1; t <= na; ++t) {
    const int u = w.partner(t);
    for (std::size_t i = 0; i < w.lone_v[t].size(); ++i) {
      const double y = w.lone_v[t][i];
      int to = t;
      // A lone value can move only if both members have own values, and those alone set the
      // ranges, so the order in which lone values are placed does not matter. It moves to u if it
      // lies at or above both limits and nearer to u's smallest value than to t's largest: with t
      // up to 3.0 and u from 3.4, 3.5 goes to u while 3.3 stays with t.
      if (u != 0 && !w.own_v[t].empty() && !w.own_v[u].empty()) {
        const double mx = *std::max_element(w.own_v[t].begin(), w.own_v[t].end());
        const double mn = *std::min_element(w.own_v[u].begin(), w.own_v[u].end());
        if (!(y < mx || y < mn) && std::fabs(y - mx) > std::fabs(y - mn)) to = u;
      }
      w.val[to].push_back(y);
      w.wt[to].push_back(w.lone_w[t][i]);
    }
  }
  for (int t = 1; t <= na; ++t) {
    // Sorting value and weight as pairs keeps them together. shifts_cluster and the spread check
    // in consol take front() and back() as the range, so the order is a precondition for both.
    std::vector<std::pair<double, double>> vw;
    for (std::size_t i = 0; i < w.val[t].size(); ++i) vw.emplace_back(w.val[t][i], w.wt[t][i]);
    std::sort(vw.begin(), vw.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = 0; i < vw.size(); ++i) {
      w.val[t][i] = vw[i].first;
      w.wt[t][i] = vw[i].second;
    }
  }
}

// Exchanges the consensus results of stereo pairs whose heavy-atom pair
// fits the list shifts better exchanged (assign mode excluded by caller).
void stereo_consistency(Work& w) {
  for (int a = 1; a <= w.na; ++a) {
    const int h = w.link[a], b = w.partner(a);
    if (h == 0 || b <= 0) continue;
    const int hb = w.partner(h);
    // Four linked atoms are handled once, starting from the one with the lowest number; a second
    // visit could undo the exchange.
    if (hb <= 0 || a > b || a > h || a > hb) continue;
    if (w.count(a) < 1 || w.count(b) < 1 || w.count(h) < 1 || w.count(hb) < 1 || q::npkl <= 0) continue;
    const double sa = w.res[a].shift[0], sb = w.res[b].shift[0];
    const double sh = w.res[h].shift[0], shb = w.res[hb].shift[0];
    const double ta = 2.0 * w.tol[a] * w.tol[a], th = 2.0 * w.tol[h] * w.tol[h];
    double same = 0.0, cross = 0.0;
    for (int l = 1; l <= q::npkl; ++l) {
      if (q::iprot(a, l) <= 0 || q::iprot(b, l) <= 0 || q::iprot(h, l) <= 0 || q::iprot(hb, l) <= 0) continue;
      const double xa = q::shift(a, l), xb = q::shift(b, l), xh = q::shift(h, l), xhb = q::shift(hb, l);
      // ps and hs measure the misfit of the proton and heavy pairs as named in the list, px and hx
      // with the two names exchanged.
      const double ps = ((sa - xa) * (sa - xa) + (sb - xb) * (sb - xb)) / ta;
      const double px = ((sb - xa) * (sb - xa) + (sa - xb) * (sa - xb)) / ta;
      const double hs = ((sh - xh) * (sh - xh) + (shb - xhb) * (shb - xhb)) / th;
      const double hx = ((shb - xh) * (shb - xh) + (sh - xhb) * (sh - xhb)) / th;
      // A list with both pairs named the other way round still joins the same proton to the same
      // heavy atom, so it supports the present pairing. Only one pair exchanged without the other
      // speaks for the crossed one.
      same += std::exp(-(ps + hs)) + std::exp(-(px + hx));
      cross += std::exp(-(ps + hx)) + std::exp(-(px + hs));
    }
    // Exchanging one of the two pairs is enough to turn the crossed pairing into the straight one,
    // so the heavy atoms keep their results.
    if (same < cross) {
      std::swap(w.res[a], w.res[b]);
      std::swap(w.holder[a], w.holder[b]);
    }
  }
}

// Reference shift of every atom (its own, its pseudo atom's or that pseudo
// atom's), exchange of references within stereo pairs, share of the weight
// near the reference.
void compare_references(Work& w, const Array<bool>& sel, bool swap) {
  const int na = w.na;
  const bool refs = q::iprotr.allocated() && q::iprotr.ubound(2) >= 1 && q::iprotr.ubound(1) >= na;
  const auto any_close = [&](int t) {
    for (const double d : w.dev[t])
      if (d < 990.0) return true;
    return false;
  };
  for (int t = 1; t <= na; ++t) {
    w.ref[t] = kNoRef;
    if (refs) {
      const int pq = q::iaq(t);
      const int pq2 = pq >= 1 ? q::iaq(pq) : 0;
      // The atom's own reference comes first, then that of its pseudo atom, then that of the next
      // pseudo atom up; the first one present is used.
      if (q::iprotr(t, 1) > 0) {
        w.ref[t] = q::shiftr(t, 1);
        w.deviations(t);
        if (any_close(t)) w.used[t] = 1;
      } else if (pq >= 1 && q::iprotr(pq, 1) > 0) {
        w.ref[t] = q::shiftr(pq, 1);
        w.deviations(t);
        w.used[pq] = 1;
      } else if (pq >= 1 && pq2 >= 1 && q::iprotr(pq2, 1) > 0) {
        w.ref[t] = q::shiftr(pq2, 1);
        w.deviations(t);
        if (any_close(t)) w.used[pq2] = 1;
      }
    }
    // Atoms without a reference still need dev sized to their number of shifts, since report
    // indexes it for every shift.
    if (w.ref[t] >= 1e10) w.deviations(t);
  }
  for (int s = 1; s <= na; ++s) w.perm[s] = s;
  for (int a = 1; a <= na; ++a) {
    const int b = w.partner(a);
    // Takes each pair once and also skips atoms without a partner, whose b is 0.
    if (b <= a) continue;
    const double m = std::min(std::fabs(w.dev1(a)), std::fabs(w.dev1(b)));
    if (m >= 990.0) continue;
    const double tol = w.tol[a];
    // ns counts the first shifts that lie within the tolerance of their own reference, nx those
    // that do so with the references exchanged.
    const int ns = (std::fabs(w.dev1(a)) < tol) + (std::fabs(w.dev1(b)) < tol);
    const double xa = w.count(a) > 0 ? std::fabs(w.ref[b] - w.res[a].shift[0]) : kNoRef;
    const double xb = w.count(b) > 0 ? std::fabs(w.ref[a] - w.res[b].shift[0]) : kNoRef;
    const int nx = (xa < tol) + (xb < tol);
    // An exchange needs more matches, or equally many and a smaller best deviation. With tol 0.03,
    // deviations of 0.20 and 0.20 as named against 0.01 and 0.01 crossed give ns = 0 and nx = 2,
    // so the pair is exchanged.
    if (!(nx > ns || (nx == ns && std::min(xa, xb) < m))) continue;
    if (swap) {
      w.perm[a] = b;
      w.perm[b] = a;
    }
    // The references change places with or without swap. Without it, each atom keeps its shift and
    // is compared with its partner's reference; with it, perm hands each atom its partner's
    // result, which now carries the atom's own reference.
    std::swap(w.ref[a], w.ref[b]);
    w.deviations(a);
    w.deviations(b);
  }
  for (int t = 1; t <= na; ++t) {
    if (!sel(t) || w.count(t) < 1 || !(w.ref[t] < 1e10) || !(w.res[t].weight > 0.0)) continue;
    // The weight in res belongs to the holder's candidates, so the share must be summed over the
    // holder's values, not over those of t.
    const int h = w.holder[t];
    double near = 0.0;
    for (std::size_t i = 0; i < w.val[h].size(); ++i)
      if (std::fabs(w.val[h][i] - w.ref[t]) < w.tol[t]) near += w.wt[h][i];
    w.inref[t] = near / w.res[t].weight;
  }
}

// The atom near residue r (window growing up to `near` residues) whose
// reference explains the shift s within tol, as a note text; empty when
// there is none.
std::string note_for(const Work& w, int t, double s, int near) {
  const int r = q::iar(t);
  double best = 1e30;
  int found = 0;
  // The search ends with the first window that holds a match, so an atom of the same residue is
  // preferred to a closer one in a neighbouring residue. Within a window the smallest deviation
  // wins.
  for (int win = 0; win <= near && found == 0; ++win) {
    const int r1 = std::max(r - win, 1), r2 = std::min(r + win, q::nr);
    for (int x = q::ifira(r1); x <= q::ifira(r2 + 1) - 1; ++x) {
      if (!(w.ref[x] < 1e10)) continue;
      const double d = std::fabs(w.ref[x] - s);
      if (d <= w.tol[t] && d < best) {
        best = d;
        // After an exchange with swap, ref[x] is the reference that belongs to the partner, and
        // perm[x] names that atom.
        found = w.perm[x];
      }
    }
  }
  if (found == 0) return "";
  std::string note = "(" + std::string(trimr(q::anam(found).str()));
  if (q::iar(found) != r) note += " " + std::string(trimr(q::rnum(q::iar(found)).str()));
  note += ")";
  if (note.size() > 12) note.resize(12);
  return note;
}

std::string f83(double x) {
  // A tiny negative value such as -0.0002 would print as -0.000; the sign is dropped and the width
  // stays 8.
  std::string s = fmt_f(x, 8, 3);
  if (s == "  -0.000") s = "   0.000";
  return s;
}

// The per-atom table and the summary.
void report(const Work& w, const Array<bool>& sel, int ambiguity, int near) {
  enum { kAssigned, kIdentical, kDifferent, kNonNeighbour, kIncompatible, kAdditional, kRows };
  int strong[kRows] = {}, total[kRows] = {};
  int refonly = 0;
  putlin(3, "@/Atom  Residue      Ref   Shift     Dev  Extent " + strn(" inside", -7) + strn("   inref", -8));
  for (int j = 1; j <= w.na; ++j) {
    // j is the atom named in the table, t the one whose result, reference and flags are shown for
    // it.
    const int t = w.perm[j];
    const int n = w.count(t);
    const bool has_ref = w.ref[t] < 1e10;
    // Stays true only if every accepted shift misses the reference by more than the tolerance; one
    // alternative that fits is enough to clear it.
    bool unmatched = has_ref;
    for (int k = 0; k < n && unmatched; ++k)
      if (!(std::fabs(w.dev[t][k]) > w.tol[t])) unmatched = false;
    const bool refs = q::shiftr.allocated() && q::shiftr.ubound(2) >= 1;
    if (refs && q::shift_given(q::shiftr(j, 1)) && sel(t) && n == 0 && !w.used[t]) {
      putlin(3, strn(adescr(j), -14) + strn(fmt_f(q::shiftr(j, 1), 8, 3), -8));
      ++refonly;
    }
    // Only the first shift of an atom enters the statistics; further ones are printed as
    // continuation lines without name, reference or extent.
    for (int k = 0; k < n; ++k) {
      const double s = w.res[t].shift[k];
      std::string reftext(8, ' '), devtext(8, ' '), mark = " ", note;
      if (has_ref) {
        reftext = f83(w.ref[t]);
        devtext = f83(w.dev[t][k]);
        mark = std::fabs(w.dev[t][k]) > w.tol[t] ? "!" : "=";
        if (mark == "!") note = note_for(w, t, s, near);
      }
      std::string tail = k == 0 ? (w.strong[t] ? "  strong" : "  ") + mark : std::string(10, ' ') + mark + " ";
      if (!note.empty()) tail = std::string(trimr(tail)) + " " + note;
      if (k == 0) {
        putlin(3, strn(adescr(j), -14) + strn(reftext, -8) + realf(s, 8, 3) + strn(devtext, -8) +
                      realf(w.res[t].weight, 8, 1) + realf(w.res[t].density[0] * 100.0, 8, 1) +
                      realf(w.inref[t] * 100.0, 8, 1) + strn(tail, -static_cast<int>(tail.size())));
        int* c = w.strong[t] ? strong : total;
        int row = mark == "=" ? kIdentical : mark == "!" ? kDifferent : kAdditional;
        ++c[kAssigned];
        ++c[row];
        if (mark == "!" && note.empty()) ++c[kNonNeighbour];
        if (unmatched) ++c[kIncompatible];
      } else {
        putlin(3, strn("", -22) + realf(s, 8, 3) + strn(devtext, -8) + strn("", -8) +
                      realf(w.res[t].density[k] * 100.0, 8, 1) + strn(tail, -static_cast<int>(tail.size())));
      }
    }
  }
  // total holds the weak sources so far.
  for (int i = 0; i < kRows; ++i) total[i] += strong[i];
  putlin(2, "@/Shifts            Consolidated   Total");
  putlin(2, "@/Shifts            Strong   Total");
  const char* labels[kRows] = {"Assigned       :", "Identical      :", "Different      :", "Non-neighboring:",
                               "Incompatible   :", "Additional     :"};
  for (int i = 0; i < kRows; ++i) {
    // With at most one shift per atom, this row would merely repeat "Different".
    if (i == kIncompatible && ambiguity <= 1) continue;
    putlin(2, strn(labels[i], -16) + intn(strong[i], 8) + intn(total[i], 8));
  }
  putlin(2, "Reference only :" + intn(refonly, 16));
}

// A shift written for an atom that no list had an entry for would be held
// as no shift at all: such an atom gets its own number as entry number,
// or one above the largest of list 1 when another atom holds that number.
void number_new_entries(const std::vector<int>& atoms) {
  if (atoms.empty()) return;
  // One object numbers the whole batch, after the caller has finished writing list 1.
  q::NewShiftEntries entries;
  for (const int s : atoms) q::iprot(s, 1) = entries.give(s);
}

}  // namespace

// Mode 0 takes the values from the shift lists, any other mode from the selected, fully assigned
// peaks. A negative extent is relative to the mean weight and is overwritten with the absolute
// cutoff, which the caller gets back. Errors and the lack of values return before any stored data
// are changed.
void consol(const Array<bool>& sel, int mode, double& extent, double concentration, int ambiguity, int group,
            int neighbors, int near, bool apply, bool applyall, bool add, bool heavy, bool swap) {
  if (ambiguity < 1) {
    errmsg("Ambiguity for shift consolidation too small.");
    return;
  }
  const int na = q::na;
  const auto sz = static_cast<std::size_t>(na) + 1;
  Work w;
  w.na = na;
  w.tol.assign(sz, 0.0);
  for (int a = 1; a <= na; ++a) w.tol[a] = q::iael(a) < 2 ? q::tolppm(1) : q::tolppm(3);

  stereo(w.partner);
  // A stereospecifically assigned pair (negative partner) is not sorted.
  for (int a = 1; a <= na; ++a)
    if (w.partner(a) < 0) w.partner(a) = 0;
  w.link.assign(sz, 0);
  for (int a = 1; a <= na; ++a) {
    const int pa = w.partner(a), h = q::iah(a);
    if (pa == 0 || h <= 0 || h == a || w.partner(h) == 0) continue;
    // The two protons must sit on two different heavy atoms that are themselves a stereo pair. Two
    // protons on the same heavy atom get no link.
    if (pa > 0 && w.partner(h) == q::iah(pa)) {
      w.link[a] = h;
      w.link[h] = a;
    }
  }

  w.ip.assign(sz, 0);
  w.own_v.resize(sz);
  w.own_w.resize(sz);
  w.lone_v.resize(sz);
  w.lone_w.resize(sz);
  long total = 0;
  if (mode == 0) collect_lists(w, sel, total);
  else collect_peaks(w, sel, total);
  putlin(2, "Total number of shift values: " + intp(static_cast<int>(total)));
  if (total == 0) {
    wrnmsg("No chemical shift values to consolidate.");
    return;
  }
  w.val.resize(sz);
  w.wt.resize(sz);
  group_candidates(w);

  // Values spread too wide for the grid (a mistyped position) are refused
  // before anything is changed.
  for (int a = 1; a <= na; ++a) {
    // Skips the atoms for which shifts_cluster returns no shift anyway; the test for empty must
    // precede front() and back().
    if (!sel(a) || w.val[a].empty() || !(w.tol[a] > 0.0)) continue;
    const double lo = w.val[a].front(), hi = w.val[a].back();
    if (!(shifts_grid_points(lo, hi, w.tol[a]) <= kMaxShiftGridPoints)) {
      errmsg("@_Chemical shift values of atom " + strp(trim(adescr(a))) + " lie too far apart (" +
             realp(lo, 6) + " to " + realp(hi, 6) + " ppm).");
      return;
    }
  }

  // Atoms outside the selection keep an empty result, so count() is 0 for them in everything that
  // follows.
  w.res.resize(sz);
  ShiftGrid grid;
  for (int a = 1; a <= na; ++a)
    if (sel(a)) w.res[a] = shifts_cluster(w.val[a], w.wt[a], w.tol[a], ambiguity, grid);
  w.holder.resize(sz);
  for (int a = 1; a <= na; ++a) w.holder[a] = a;
  // Has to run before compare_references, whose deviations are computed from the final results.
  // Peak mode skips it.
  if (mode == 0) stereo_consistency(w);

  w.ref.assign(sz, kNoRef);
  w.inref.assign(sz, 0.0);
  w.dev.resize(sz);
  w.used.assign(sz, 0);
  w.perm.assign(sz, 0);
  compare_references(w, sel, swap);

  // Strength.
  w.strong.assign(sz, 0);
  // A negative extent leaves density as the only criterion here; the weight is tested below, once
  // the cutoff is known.
  for (int a = 1; a <= na; ++a)
    w.strong[a] = sel(a) && w.count(a) >= 1 && w.res[a].density[0] >= concentration &&
                  (extent < 0.0 || w.res[a].weight >= extent);
  // The cutoff is the given fraction of the mean weight of the atoms that passed on density. With
  // extent -0.5 and weights 1, 8 and 9 the mean is 6 and the cutoff 3, so the first atom loses its
  // flag.
  if (extent < 0.0) {
    double sum = 0.0;
    int n = 0;
    for (int a = 1; a <= na; ++a)
      if (w.strong[a]) {
        sum += w.res[a].weight;
        ++n;
      }
    // With no atom passing the first test no atom is strong, cutoff 0.
    extent = n > 0 ? -extent * sum / n : 0.0;
    for (int a = 1; a <= na; ++a) w.strong[a] = w.strong[a] && w.res[a].weight >= extent;
  }
  putlin(2, "Cutoff for extent           : " + realf(extent, 0, 2));

  // Residue counts before heavy, group and neighbors change any flag.
  const auto rz = static_cast<std::size_t>(q::nr) + 2;
  // Indexed by residue from 0 to nr + 1, so that the neighbour before the first residue can be
  // read as an empty entry.
  std::vector<int> rsel(rz, 0), rstrong(rz, 0);
  for (int a = 1; a <= na; ++a) {
    if (sel(a)) ++rsel[q::iar(a)];
    if (w.strong[a]) ++rstrong[q::iar(a)];
  }

  if (heavy) {
    // A heavy atom with selected protons, none of them strong, becomes weak. One without any
    // selected proton keeps its flag.
    for (int x = 1; x <= na; ++x) {
      if (!w.strong[x] || q::iael(x) <= 1) continue;
      const int r = q::iar(x);
      bool bound = false, bound_strong = false;
      for (int y = q::ifira(r); y <= q::ifira(r + 1) - 1; ++y) {
        if (q::iael(y) > 1 || q::iah(y) != x) continue;
        if (sel(y)) bound = true;
        if (w.strong[y]) bound_strong = true;
      }
      if (bound && !bound_strong) w.strong[x] = 0;
    }
    // The second step lets strong protons follow their heavy atom, with the flags left by the
    // first. The new flags are gathered before any is stored, so the outcome does not depend on
    // atom order.
    std::vector<std::pair<int, char>> stores;
    for (int y = 1; y <= na; ++y)
      if (w.strong[y] && q::iael(y) < 2 && q::iah(y) > 0) stores.emplace_back(y, w.strong[q::iah(y)]);
    for (const auto& [y, v] : stores) w.strong[y] = v;
  }

  for (int a = 1; a <= na; ++a) {
    if (!w.strong[a]) continue;
    const int r = q::iar(a);
    const int adj_strong = rstrong[r - 1] + (r + 1 <= q::nr ? rstrong[r + 1] : 0);
    const int adj_sel = rsel[r - 1] + (r + 1 <= q::nr ? rsel[r + 1] : 0);
    // The required number is capped by the selected atoms available: with group 3, a residue with
    // two selected atoms needs both strong. The counts were taken earlier, so one atom losing its
    // flag here does not pull down others. A value of 0 switches the test off.
    if (rstrong[r] < std::min(rsel[r], group) || adj_strong < std::min(adj_sel, neighbors)) w.strong[a] = 0;
  }

  if (apply || applyall) {
    std::vector<int> unnumbered;  // positions written without an entry number from any list
    // Covers all atoms, not just the selected ones. Without add, any atom that receives no shift
    // here loses the one it had in list 1, and atoms outside the selection have no result of their
    // own.
    for (int s = 1; s <= na; ++s) {
      const int t = w.perm[s];
      const bool has = w.count(t) >= 1;
      if ((apply && w.strong[t]) || (applyall && has)) {
        q::shift(s, 1) = w.res[t].shift[0];
        q::iprot(s, 1) = w.ip[t];
        q::dshift(s, 1) = 0.0;
        if (!w.strong[t]) q::dshift(s, 1) = widen(0.01f);  // marks the weak shift where it is written
        // Numbering waits until the loop has gone through all of list 1, because a free number
        // depends on what the other atoms hold.
        if (w.ip[t] <= 0) unnumbered.push_back(s);
      } else if (!add) {
        q::shift(s, 1) = q::no_shift;
        q::iprot(s, 1) = -999999;
        q::dshift(s, 1) = 0.0;
      }
    }
    number_new_entries(unnumbered);
  }

  // The consensus shifts are stored in cu, dcu and iacu whether or not list 1 was written.
  std::vector<int> atoms;
  std::vector<double> values;
  for (int s = 1; s <= na; ++s) {
    const int t = w.perm[s];
    // A strong atom contributes its first shift only, a weak one all its alternatives, so an atom
    // can occur several times in iacu.
    const int n = w.strong[t] && w.count(t) >= 1 ? 1 : w.count(t);
    for (int k = 0; k < n; ++k) {
      atoms.push_back(s);
      values.push_back(w.res[t].shift[k]);
    }
  }
  q::ncu = static_cast<int>(atoms.size());
  ralo(q::cu, q::ncu, 0);
  ralo(q::dcu, q::ncu, 0);
  ialo(q::iacu, q::ncu, 0);
  for (int i = 1; i <= q::ncu; ++i) {
    q::iacu(i) = atoms[static_cast<std::size_t>(i - 1)];
    q::cu(i) = values[static_cast<std::size_t>(i - 1)];
    q::dcu(i) = 0.0;
  }

  report(w, sel, ambiguity, near);
}

}  // namespace quarn
