/*
 * Splits ambiguous peaks in two phases: shares, limits and volumes are worked out into a change
 * list, and the peak store is touched only once the new peak numbers are known to fit. Rejected
 * assignments are then marked by a negative first atom, and the surviving rows are copied down
 * over the gaps. Peak pointers are rebuilt last, since the copying leaves the row counts out of
 * date. The action parses selection and options and hands them on.
 */
#include "peaks/peak_split.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"
#include "restraints/distance_split.h"

namespace quarn {

namespace q = quarndata;

void psplit(const Array<bool>& sel, double keep, double exponent, double extension) {
  if (!split_ready(exponent)) return;
  const double p = -1.0 / exponent;
  int items = 0, kept = 0, undefined = 0;
  int next = 0;  // new peak numbers follow the largest one before the split
  // The maximum runs over all lists, so a new number is unused in every one of them.
  for (int r = 1; r <= q::npeaks; ++r) next = std::max(next, q::npk(r));
  std::vector<char> split(static_cast<std::size_t>(q::npeaks) + 1, 0);
  std::vector<double> f;
  const std::vector<bool> placed = q::placed_where_incomplete();
  // The changes are found first and made only when the new peak numbers
  // fit: a failed split leaves the peaks as they were.
  struct Change {
    int entry;
    bool keep;
    double upl, volume;
  };
  std::vector<Change> changes;
  long long numbers = 0;  // new peak numbers needed
  for (int r0 = 1; r0 <= q::npeaks; ++r0) {
    const int n = q::inpk(r0);
    // Only a peak's first row is examined for selection and volume; it decides for all n rows.
    if (n < 2 || !sel(r0) || !(q::vol(r0) > 0.0)) continue;
    std::vector<std::pair<int, int>> assignments;
    for (int r = r0; r < r0 + n; ++r) assignments.emplace_back(q::ipa(1, r), q::ipa(2, r));
    // Without usable shares the peak stays whole and is only counted.
    if (!split_shares(assignments, f, placed)) {
      ++undefined;
      continue;
    }
    ++items;
    split[static_cast<std::size_t>(r0)] = 1;
    const double u0 = q::pupl(r0);
    int kept_here = 0;
    for (int m = 0; m < n; ++m) {
      const int r = r0 + m;
      const double share = f[static_cast<std::size_t>(m)];
      // A share equal to keep is rejected. If none exceeds it, all rows are marked and the peak
      // disappears.
      if (share > keep) {
        ++kept_here;
        // Extension 1 gives the plain share of the volume, 0 the full volume; 0.5 with share 0.4
        // gives 0.7 of it.
        const double volume = (1.0 + extension * (share - 1.0)) * q::vol(r);
        // A peak without an upper limit gives none to its parts: the limit
        // would come from the largest of upl_values alone.
        const double upl = u0 >= q::no_upper_limit ? u0 : split_limit(u0, share, p, extension);
        changes.push_back({r, true, upl, volume});
      } else {
        changes.push_back({r, false, 0.0, 0.0});
      }
    }
    kept += kept_here;
    // The first part keeps the old number, so three kept parts need two new ones.
    numbers += std::max(kept_here - 1, 0);
  }
  if (numbers > static_cast<long long>(std::numeric_limits<int>::max()) - next) {
    errmsg("New peak numbers after " + intp(next) + " for " + plural(static_cast<int>(numbers), "peak") +
           " go beyond the largest peak number " + intp(std::numeric_limits<int>::max()) + ".");
    return;
  }
  for (const Change& c : changes) {
    if (c.keep) {
      q::pupl(c.entry) = c.upl;
      q::vol(c.entry) = c.volume;
    } else {
      q::ipa(1, c.entry) = -1;
    }
  }
  int w = 0;
  for (int r0 = 1; r0 <= q::npeaks; ++r0) {
    const int n = q::inpk(r0);
    if (n < 1) continue;
    bool first = true;
    for (int r = r0; r < r0 + n; ++r) {
      if (q::ipa(1, r) < 0) continue;
      // w never passes r, so a copy overwrites only rows already handled.
      coppik(r, ++w);
      if (split[static_cast<std::size_t>(r0)] && !first) q::npk(w) = ++next;
      first = false;
    }
  }
  q::npeaks = w;
  alopik(w, 0);
  pikpoi();
  split_summary(items, "ambiguously assigned peak", kept, undefined);
}

void peak_split_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= keep=@r=0.25 exponent=1.0<=@r<=20.0=6.0 extension=0.0<=@r<=1.0=1.0",
                       3, q::npeaks, flags))
    return;
  psplit(flags, rparam("keep"), rparam("exponent"), rparam("extension"));
}

}  // namespace quarn
