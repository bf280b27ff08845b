/*
 * Finds lower limits that exceed the smallest upper limit on an identical set of atom pairs. The
 * sign of dco separates the kinds: positive values are upper limits, negative ones lower limits,
 * and zero is ignored. One pass collects the upper limits in a map keyed by the normalised pairs,
 * and a second looks up the lower limits, so their order in the restraint list does not matter.
 */
#include "restraints/limit_check.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn {

namespace q = quarndata;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// The atom pairs of the restraint that starts at entry f, each pair with its
// smaller atom first, sorted.
Pairs pairs_of(int f) {
  Pairs p;
  for (int e = f; e < f + q::indco(f) && e <= q::ndco; ++e) {
    const int a = q::idcoa(1, e), b = q::idcoa(2, e);
    p.emplace_back(std::min(a, b), std::max(a, b));
  }
  std::sort(p.begin(), p.end());
  // Repeated pairs are dropped so that they cannot make equal sets compare as different keys.
  p.erase(std::unique(p.begin(), p.end()), p.end());
  return p;
}

}  // namespace

int check_limits(int first) {
  // The smallest upper limit of every set of pairs.
  std::map<Pairs, int> upper;
  for (int f = 1; f <= q::ndco; ++f) {
    if (q::indco(f) < 1 || q::dco(f) <= 0.0) continue;
    auto [it, fresh] = upper.emplace(pairs_of(f), f);
    if (!fresh && q::dco(f) < q::dco(it->second)) it->second = f;
  }
  if (upper.empty()) return 0;
  int n = 0, lower = 0, above = 0;
  for (int f = 1; f <= q::ndco; ++f) {
    if (q::indco(f) < 1 || q::dco(f) >= 0.0) continue;
    const auto it = upper.find(pairs_of(f));
    // A stored -5.0 against an upper limit of 4.0 counts; equal bounds do not.
    if (it == upper.end() || -q::dco(f) <= q::dco(it->second) || std::max(f, it->second) < first) continue;
    if (++n == 1) {
      lower = f;
      above = it->second;
    }
  }
  if (n == 0) return 0;
  const std::string pair = strq(adesc(q::idcoa(1, lower))) + " - " + strq(adesc(q::idcoa(2, lower))) +
                           (q::indco(lower) > 1 ? " (and further pairs)" : "");
  const std::string bounds = realf(-q::dco(lower), 0, 2) + " A above the upper limit " +
                             realf(q::dco(above), 0, 2) + " A of " + pair;
  if (n == 1) {
    wrnmsg("Lower limit " + bounds + ".");
  } else {
    wrnmsg(plural(n, "lower limit") + " above the upper limit of their atom pairs, the first " + bounds + ".");
  }
  return n;
}

}  // namespace quarn
