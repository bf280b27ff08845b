/*
 * Turns each selected ambiguous upper limit into separate unambiguous ones, one per assignment
 * whose share exceeds a threshold. The action parses the options and calls dsplit, which gets
 * shares from the selected structures, loosens the old bound for each kept assignment, marks the
 * rest, and finally compacts the store.
 */
#include "restraints/distance_split.h"

#include <algorithm>
#include <cmath>

#include "analysis/bundle_swapping.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"
#include "restraints/distance_ambiguous.h"

namespace quarn {

namespace q = quarndata;

bool split_shares(const std::vector<std::pair<int, int>>& assignments, std::vector<double>& shares,
                  const std::vector<bool>& placed) {
  Array2<double> d;
  if (!assignment_distances(assignments, d, placed)) return false;
  const int n = static_cast<int>(assignments.size());
  shares.assign(static_cast<std::size_t>(n), 0.0);
  for (int k = 1; k <= q::nsstr; ++k) {
    // Normalising within each structure gives every structure equal weight in the mean, however
    // short its distances. Distances 3 and 6 give 1/729 and 1/46656, so shares of about 0.985 and
    // 0.015.
    double sum = 0.0;
    for (int m = 1; m <= n; ++m) sum += (d(m, k) = 1.0 / std::pow(d(m, k), 6.0));
    for (int m = 1; m <= n; ++m) shares[static_cast<std::size_t>(m - 1)] += d(m, k) / sum;
  }
  for (double& f : shares) f /= q::nsstr;
  return true;
}

// With share 0.25, exponent 6 and extension 1 the factor is 0.25^(-1/6) = 1.26, so 4.0 becomes
// 5.04 before clamping; extension 0 keeps u0.
double split_limit(double u0, double share, double p, double extension) {
  const double u = (1.0 + extension * (std::pow(share, p) - 1.0)) * u0;
  return std::max(q::uplval(1), std::min(q::uplval(q::nuv), u));
}

bool split_ready(double exponent) {
  if (q::nsstr < 1) {
    errmsg("No structures selected.");
    return false;
  }
  if (exponent == 0.0) {
    errmsg("Exponent 0 is not allowed.");
    return false;
  }
  swapup();
  return true;
}

void split_summary(int items, std::string_view noun, int kept, int undefined) {
  putlin(2, plural(items, noun) + " replaced by " + plural(kept, "unambiguous one") + ".");
  if (undefined > 0)
    putlin(2, plural(undefined, noun) + " with an assignment of undefined distance left unchanged.");
}

void dsplit(const Array<bool>& sel, double keep, double exponent, double extension) {
  if (!split_ready(exponent)) return;
  const double p = -1.0 / exponent;
  int items = 0, kept = 0, undefined = 0;
  std::vector<double> f;
  const std::vector<bool> placed = q::placed_where_incomplete();
  for (int e0 = 1; e0 <= q::ndco; ++e0) {
    const int n = q::indco(e0);
    // Further pairs carry a non-positive indco, so only first entries of ambiguous restraints
    // pass; lower limits are skipped too.
    if (n < 2 || !sel(e0) || !(q::dco(e0) > 0.0)) continue;
    std::vector<std::pair<int, int>> assignments;
    for (int e = e0; e < e0 + n; ++e) assignments.emplace_back(q::idcoa(1, e), q::idcoa(2, e));
    if (!split_shares(assignments, f, placed)) {
      ++undefined;
      continue;
    }
    ++items;
    // Read before the loop, which may overwrite the first entry's bound.
    const double u0 = q::dco(e0);
    for (int m = 0; m < n; ++m) {
      const int e = e0 + m;
      if (f[static_cast<std::size_t>(m)] > keep) {
        ++kept;
        q::dco(e) = split_limit(u0, f[static_cast<std::size_t>(m)], p, extension);
      } else {
        // Marks the entry for the compaction below; indco stays intact, so the outer loop still
        // recognises the group's further pairs.
        q::idcoa(1, e) = -1;
      }
    }
  }
  // Copying in place works because w never overtakes e. The pointers are rebuilt only once ndco
  // holds the new count, as each kept entry now has its own bound.
  int w = 0;
  for (int e = 1; e <= q::ndco; ++e)
    if (q::idcoa(1, e) != -1) copdco(e, ++w);
  q::ndco = w;
  dcopoi();
  alodco(w, 0);
  split_summary(items, "ambiguous distance restraint", kept, undefined);
}

void distance_split_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= keep=@r=0.25 exponent=@r=6.0 extension=@r=1.0", 4,
                       q::ndco, flags))
    return;
  dsplit(flags, rparam("keep"), rparam("exponent"), rparam("extension"));
}

}  // namespace quarn
