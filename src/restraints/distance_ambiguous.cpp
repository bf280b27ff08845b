/*
 * Rates the assignments of ambiguous distance restraints over the selected structures, orders them
 * by their share of the r^-6 sum and rewrites the restraint store with those that pass two
 * cutoffs. The action parses the options and passes the selection to dcoamb, which gets one
 * distance per assignment and structure from assignment_distances. The store in quarndata is both
 * input and output: restraints are read from the front, a reordered one is assembled behind the
 * old last entry, and the result goes back over entries already read.
 */
#include "restraints/distance_ambiguous.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "calc/descriptors.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/sorting.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

bool assignment_distances(const std::vector<std::pair<int, int>>& assignments, Array2<double>& d,
                          const std::vector<bool>& placed) {
  const int n = static_cast<int>(assignments.size());
  // At least one row and one column, so an empty list or an empty structure selection still gives
  // a valid array; both return true unless an assignment is rejected.
  d = Array2<double>(std::max(n, 1), std::max(q::nsstr, 1));
  Array2<int> pairs;
  int m = 0;
  for (int j = 1; j <= n; ++j) {
    const auto [a, b] = assignments[static_cast<std::size_t>(j - 1)];
    if (a < 1 || b < 1 || a > q::na || b > q::na || a == b) return false;
    if (!distab_placed(a, b, placed)) return false;
    expand(a, b, pairs, m);
    for (int k = 1; k <= q::nsstr; ++k) {
      // An expansion without pairs counts as distance 0 and fails the next test, whose negated
      // comparison also rejects NaN.
      const double r = m > 0 ? dr6sum(pairs, m, q::isstr(k), true) : 0.0;
      if (!(r > 0.0) || !std::isfinite(r)) return false;
      d(j, k) = r;
    }
  }
  return true;
}

std::vector<int> expanded_pairs(int first, int last) {
  std::vector<int> all;
  Array2<int> pairs;
  int m = 0;
  for (int e = first; e <= last; ++e) {
    expand(q::idcoa(1, e), q::idcoa(2, e), pairs, m);
    for (int p = 1; p <= m; ++p) {
      if (pairs(1, p) < 1 || pairs(2, p) < 1) continue;
      all.push_back(pairs(1, p));
      all.push_back(pairs(2, p));
    }
  }
  return all;
}

namespace {

// "(" lo ".." hi suffix ")" with 2 decimals and no blanks.
std::string range_text(double lo, double hi, std::string_view suffix) {
  std::string t = "(" + fmt_f(lo, 12, 2) + ".." + fmt_f(hi, 12, 2) + std::string(suffix) + ")";
  squeze(t, 0);
  return std::string(trimr(t));
}

}  // namespace

void dcoamb(const Array<bool>& sel, double violation, double contribution) {
  // The means below divide by the number of structures and the ranges start from structure 1, so
  // one structure is the minimum.
  if (q::nsstr < 1) {
    errmsg("No structures selected.");
    return;
  }
  const int nd = q::ndco;
  const int ns = q::nsstr;
  int mx = 0;
  for (int e = 1; e <= nd; ++e)
    if (sel(e)) mx = std::max(mx, q::indco(e));
  // Scratch space behind entry nd for the largest selected restraint; its entries cannot be
  // reordered in place without overwriting some that are still to be read.
  if (mx >= 1) alodco(nd + mx, 0);
  const bool listing = inflev() >= 4;
  if (listing)
    putlin(4, strn("limit", 44) + strp(" distance  restraint violation     volume contribution"
                                       "         peak"));

  Array<double> negc(1, std::max(mx, 1));
  Array<int> order(1, std::max(mx, 1));
  int w = 0, kept_restraints = 0, kept_entries = 0, undefined = 0;
  const std::vector<bool> placed = q::placed_where_incomplete();
  for (int e0 = 1; e0 <= nd; ++e0) {
    const int n = q::indco(e0);
    if (n < 1) continue;
    // Moves a restraint down unchanged. Each restraint writes at most as many entries as it had,
    // so w never passes the entry being read and no unread entry is lost.
    const auto copy_as_is = [&] {
      for (int i = 0; i < n; ++i) copdco(e0 + i, ++w);
    };
    if (!sel(e0)) {
      copy_as_is();
      continue;
    }
    std::vector<std::pair<int, int>> assignments;
    for (int e = e0; e < e0 + n; ++e) assignments.emplace_back(q::idcoa(1, e), q::idcoa(2, e));
    Array2<double> d;
    if (!assignment_distances(assignments, d, placed)) {
      // An assignment without a distance has no defined share.
      ++undefined;
      copy_as_is();
      continue;
    }
    // Held in a local because the rewrite below may overwrite entry e0 before the bound is stored
    // again.
    const double b = q::dco(e0);
    // Mean r^-6 distance of the whole restraint.
    const std::vector<int> all = expanded_pairs(e0, e0 + n - 1);
    const int total = static_cast<int>(all.size() / 2);
    double dm = 0.0;
    for (int k = 1; k <= ns; ++k) dm += dr6sum(all.data(), total, q::isstr(k), true);
    dm /= ns;
    // A negative bound is a lower limit: b = -3 with distance 2.5 gives a violation of 0.5. This
    // must come before the next loop, which replaces the distances in d.
    Array2<double> v(n, ns);
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= ns; ++k)
        v(j, k) = b > 0.0 ? std::max(d(j, k) - b, 0.0) : std::max(-d(j, k) - b, 0.0);
    // From here d holds volume shares that add up to 1 in each structure: distances 3 and 6 A
    // become 64/65 and 1/65.
    for (int k = 1; k <= ns; ++k) {
      double sum = 0.0;
      for (int j = 1; j <= n; ++j) sum += (d(j, k) = std::pow(d(j, k), -6.0));
      for (int j = 1; j <= n; ++j) d(j, k) /= sum;
    }
    for (int j = 1; j <= n; ++j) {
      double c = 0.0;
      for (int k = 1; k <= ns; ++k) c += d(j, k);
      // Negated so that the ascending sort puts the largest mean share first.
      negc(j) = -c / ns;
    }
    Array<double> sorted(1, n);
    // The sort works on a copy, because negc is still read by assignment number afterwards.
    for (int j = 1; j <= n; ++j) sorted(j) = negc(j);
    rsort(sorted.data(), order.data(), n, 0);
    int kept = 0;
    for (int p = 1; p <= n; ++p) {
      const int j = order(p);
      const int e = e0 + j - 1;
      double vm = 0.0, vlo = v(j, 1), vhi = v(j, 1), wlo = d(j, 1), whi = d(j, 1);
      for (int k = 1; k <= ns; ++k) {
        vm += v(j, k);
        vlo = std::min(vlo, v(j, k));
        vhi = std::max(vhi, v(j, k));
        wlo = std::min(wlo, d(j, k));
        whi = std::max(whi, d(j, k));
      }
      vm /= ns;
      const double c = -negc(j);
      const bool keep = vm <= violation && c >= contribution;
      if (keep) copdco(e, nd + ++kept);
      if (!listing) continue;
      std::string head(5, ' '), limit(14, ' '), peak;
      if (p == 1) {
        head = b > 0.0 ? "Upper" : "Lower";
        limit = fmt_col(std::fabs(b), 7, 2) + fmt_col(dm, 7, 2);
        if (q::idcpk(e0) > 0) peak = fmt_i(q::idcpk(e0), 8);
      }
      putlin(4, strn(head, -5) + " " + strp(adescr(q::idcoa(1, e))) + " " + strp(keep ? "+" : "-") +
                    " " + strp(adescr(q::idcoa(2, e))) + strn(limit, std::max<int>(14, static_cast<int>(limit.size()))) + realf(vm, 9, 2) + " " +
                    strn(range_text(vlo, vhi, ""), -16) + realf(100.0 * c, 7, 2) + strn("%", -2) +
                    strn(range_text(100.0 * wlo, 100.0 * whi, "%"), -17) +
                  (peak.empty() ? std::string() : strp(peak)));
    }
    if (listing) putlin(4, " ");
    // The first entry carries the count and the bound, the others their offset back to it and
    // bound 0: three kept entries get indco 3, -1, -2. With nothing kept the restraint disappears
    // from the store.
    for (int i = 1; i <= kept; ++i) {
      copdco(nd + i, ++w);
      q::indco(w) = i == 1 ? kept : 1 - i;
      q::dco(w) = i == 1 ? b : 0.0;
    }
    if (kept > 0) {
      ++kept_restraints;
      kept_entries += kept;
    }
  }
  q::ndco = w;
  alodco(w, 0);
  putlin(2, plural(kept_restraints, "upper limit") + " with " + plural(kept_entries, "assignment") +
                " sorted by volume contribution.");
  if (undefined > 0)
    putlin(2, plural(undefined, "distance restraint") +
                  " with an assignment of undefined distance left unchanged.");
}

}  // namespace quarn

namespace quarn {

void distance_ambiguous_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  // The default cutoffs are so wide that they normally remove nothing, and the command then just
  // reorders the assignments.
  if (!parse_selection(params, nparam, "selection=*= violation=@r=1.0E10 contribution=@r=0.0", 4,
                       quarndata::ndco, flags))
    return;
  dcoamb(flags, rparam("violation"), rparam("contribution"));
}

}  // namespace quarn
