/*
 * Ranks the selected upper limits by a support key, deletes those below the support range, leaves
 * those above it alone and merges the ones between into new restraints with more assignments.
 * combin builds the ranking with combine_key and has append_combination add each merged restraint
 * behind the old entries. The flags array arrives as the selection and turns into the removal
 * mark, which the last pass uses to compact the store. The sources must therefore stay in place
 * until all combinations have been appended.
 */
#include "restraints/distance_combine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Ranking key of the restraint with first entry e0.
double combine_key(int e0, int sortmode, const std::vector<double>& table) {
  const int n = q::indco(e0);
  if (sortmode == 2) return q::supdco(e0);
  // Sums the support collected for the residue pair of each assignment; the table has nr + 1 rows
  // and columns, so residue numbers index it directly.
  if (sortmode == 3) {
    double key = 0.0;
    for (int e = e0; e < e0 + n; ++e) {
      const std::size_t r1 = static_cast<std::size_t>(q::iar(q::idcoa(1, e)));
      const std::size_t r2 = static_cast<std::size_t>(q::iar(q::idcoa(2, e)));
      key += table[r1 * static_cast<std::size_t>(q::nr + 1) + r2];
    }
    return key;
  }
  int sep = 1 << 30, sum = 0;
  for (int e = e0; e < e0 + n; ++e) {
    const int r1 = q::iar(q::idcoa(1, e)), r2 = q::iar(q::idcoa(2, e));
    sep = std::min(sep, std::abs(r1 - r2));
    sum += r1 + r2;
  }
  // Separations above 8 fall into classes of four, 11 becoming 8 and 13 becoming 12, so that
  // nearby long ranges rank alike.
  if (sep > 8) sep = sep / 4 * 4;
  // The smallest separation decides, and the mean residue number over nr breaks ties. Residues 10
  // and 21 of 100 in a single assignment give 100000 - 8 + 31/200 = 99992.155.
  return 100000.0 - sep + widen(static_cast<float>(sum) / static_cast<float>(2 * q::nr * n));
}

// Appends the combination of the restraints x and y (first entries).
void append_combination(int x, int y, int distmode, double weightkeep) {
  const int nx = q::indco(x), ny = q::indco(y);
  const int start = q::ndco + 1;
  alodco(q::ndco + nx + ny, 1000);
  for (int e = x; e < x + nx; ++e) copdco(e, ++q::ndco);
  for (int e = y; e < y + ny; ++e) copdco(e, ++q::ndco);
  const double bx = q::dco(x), by = q::dco(y);
  double bound = std::max(bx, by);
  // Bounds 4 and 6 give about 3.94 here, 4.43 with the averaged sum of mode 2, and 6 with the
  // plain maximum.
  if (distmode == 1) bound = std::pow(std::pow(bx, -6.0) + std::pow(by, -6.0), -1.0 / 6.0);
  if (distmode == 2) bound = std::pow((std::pow(bx, -6.0) + std::pow(by, -6.0)) / 2.0, -1.0 / 6.0);
  double weight = 0.0;
  for (int e = start; e <= q::ndco; ++e) weight = std::max(weight, q::weidco(e));
  // Undoes the factor that combin has already applied to the sources: weight 1 with weightkeep 0.5
  // was copied as 0.5 and returns to 1. The next line removes rounding noise around 1.
  if (weightkeep > 0.0) weight /= weightkeep;
  if (std::fabs(weight - 1.0) < 0.001) weight = 1.0;
  for (int e = start; e <= q::ndco; ++e) {
    q::dco(e) = e == start ? bound : 0.0;
    q::idcpk(e) = q::idcpk(y);
    q::idcpkl(e) = q::idcpkl(y);
    q::weidco(e) = weight;
  }
}

}  // namespace

void combin(Array<bool>& flags, int distmode, int combmode, int sortmode, bool equal, double suplo,
            double suphi, double weightkeep) {
  const int nold = q::ndco;
  std::vector<int> cand;
  for (int e = 1; e <= nold; ++e) {
    if (q::indco(e) <= 0 || !flags(e)) continue;
    // A lower limit is no NOE upper bound that two peaks could share: it
    // is kept as it is (combined, it became an upper limit below either).
    if (q::dco(e) < 0.0) {
      flags(e) = false;
      continue;
    }
    if (q::qfdco(e) <= 1.0) cand.push_back(e);
  }
  const int c = static_cast<int>(cand.size());
  std::vector<double> table;
  if (sortmode == 3) {
    const std::size_t w = static_cast<std::size_t>(q::nr + 1);
    table.assign(w * w, 0.0);
    for (int e0 : cand)
      for (int e = e0; e < e0 + std::min(q::indco(e0), 3); ++e) {
        const std::size_t r1 = static_cast<std::size_t>(q::iar(q::idcoa(1, e)));
        const std::size_t r2 = static_cast<std::size_t>(q::iar(q::idcoa(2, e)));
        table[r1 * w + r2] += q::supdco(e);
        // Both orders of a residue pair are filled so that combine_key can look up either; the
        // diagonal is added once.
        if (r1 != r2) table[r2 * w + r1] += q::supdco(e);
      }
  }
  Array<double> keys(1, std::max(c, 1));
  Array<int> order(1, std::max(c, 1));
  // Negated keys put the highest rank first; after the sort, keys(i) belongs to candidate
  // order(i).
  for (int i = 1; i <= c; ++i) keys(i) = -combine_key(cand[static_cast<std::size_t>(i - 1)], sortmode, table);
  rsort(keys, order, c, 0);
  std::vector<int> list;
  int unchanged = 0, removed = 0;
  for (int i = 1; i <= c; ++i) {
    const int e0 = cand[static_cast<std::size_t>(order(i) - 1)];
    const double key = -keys(i);
    // The range is compared with the key of the chosen sort mode, lower end included and upper end
    // excluded. A deleted restraint simply keeps its flag set.
    if (key < suplo) {
      ++removed;
    } else if (key < suphi) {
      list.push_back(e0);
    } else {
      flags(e0) = false;
      ++unchanged;
    }
  }
  // With a positive weightkeep the sources survive beside their combinations at reduced weight.
  // This has to precede the appending, which copies the weights.
  if (weightkeep > 0.0)
    for (int e0 : list) {
      flags(e0) = false;
      for (int e = e0; e < e0 + q::indco(e0); ++e) q::weidco(e) *= weightkeep;
    }
  const int g = combmode == 1 ? 4 : 2;
  // The best ranked restraints that do not fill a whole group are left uncombined: 10 restraints
  // in groups of four leave the first 2.
  const int rest = static_cast<int>(list.size()) % g;
  for (int i = 0; i < rest; ++i) flags(list[static_cast<std::size_t>(i)]) = false;
  unchanged += rest;
  std::vector<int> lp(list.begin() + rest, list.end());
  const int m = static_cast<int>(lp.size()), qn = m / g;
  const auto at = [&lp](int k) { return lp[static_cast<std::size_t>(k - 1)]; };
  for (int k = 1; k <= qn; ++k) {
    if (g == 2) {
      // Pairs the best with the worst: of six, 1 with 6, 2 with 5 and 3 with 4.
      append_combination(at(k), at(2 * qn + 1 - k), distmode, weightkeep);
      continue;
    }
    // One member from each quarter of the ranking, the last two quarters taken backwards: of
    // eight, the groups are 1, 3, 6, 8 and 2, 4, 5, 7.
    const int a = at(k), b = at(qn + k), cc = at(3 * qn + 1 - k), d = at(4 * qn + 1 - k);
    // Four sources give four combinations. By default a is used three times and d once; with equal
    // each source is used twice.
    const std::pair<int, int> combos[4] = {
        equal ? std::pair{b, d} : std::pair{a, b}, {a, cc}, {a, d}, {b, cc}};
    for (const auto& [x, y] : combos) append_combination(x, y, distmode, weightkeep);
  }
  // Appended entries still carry the indco values of their two sources, so this comes before the
  // pass that walks the store by indco.
  dcopoi();
  int w = 0;
  for (int e0 = 1; e0 <= q::ndco; ++e0) {
    const int n = q::indco(e0);
    // flags covers just the old entries, so the index test must come first.
    if (n < 1 || (e0 <= nold && flags(e0))) continue;
    for (int e = e0; e < e0 + n; ++e) copdco(e, ++w);
  }
  q::ndco = w;
  alodco(w, 0);
  dcopoi();
  putlin(2, plural(c, "restraint") + ": " + intp(unchanged) + " unchanged, " + intp(m) + " combined, " +
                intp(removed) + " deleted.");
}

void distance_combine_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam,
                       "selection=*= distance=dsum|dsumav|dmax=dsum support=@rr=0.0..1.0E10 "
                       "weightkeep=@r=-1.0 combination=fourfour|twoone=fourfour "
                       "sort=level|individual|residue=level equal",
                       4, q::ndco, flags))
    return;
  double lo = 0.0, hi = 0.0;
  rrange("support", lo, hi);
  combin(flags, iparam("distance"), iparam("combination"), iparam("sort"), option("equal"), lo, hi,
         rparam("weightkeep"));
}

}  // namespace quarn
