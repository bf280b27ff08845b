// The stereospecific-assignment report.
#include "molecule/stavex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Smallest positive upper bound of every atom pair, built once per report.
class BoundIndex {
 public:
  BoundIndex() {
    for (int k = 1; k <= q::ndco; ++k) {
      const double d = q::dco(k);
      // Written as a negated comparison so that a NaN bound is dropped along with zero and
      // negative ones.
      if (!(d > 0.0)) continue;
      const auto key = pair_key(q::idcoa(1, k), q::idcoa(2, k));
      auto it = bounds_.find(key);
      if (it == bounds_.end())
        bounds_.emplace(key, d);
      else
        it->second = std::min(it->second, d);
    }
  }
  // The bound of i and j, or the missing marker.
  double get(int i, int j) const {
    auto it = bounds_.find(pair_key(i, j));
    return it == bounds_.end() ? kMissing : it->second;
  }
  // Doubles as an infinite bound: any ordinary distance minus this value is negative, so a missing
  // restraint adds no violation in stavex.
  static constexpr double kMissing = widen(1e20f);

 private:
  // Orders the two numbers first, so (7, 3) and (3, 7) share one key with 3 in the upper and 7 in
  // the lower 32 bits.
  static std::uint64_t pair_key(int i, int j) {
    const auto lo = static_cast<std::uint32_t>(std::min(i, j));
    const auto hi = static_cast<std::uint32_t>(std::max(i, j));
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
  }
  std::unordered_map<std::uint64_t, double> bounds_;
};

// Both branches give six characters for bounds that fit the format, which keeps the report columns
// aligned.
std::string bound_text(double d) { return d < BoundIndex::kMissing ? fmt_f(d, 6, 2) : "     -"; }

}  // namespace

void stavex(double cutoff, double threshold, double fraction, bool single,
            const Array<bool>& selection) {
  if (q::nsstr == 0) {
    errmsg("No structure selected.");
    return;
  }
  putlin(2, "Atoms   residue    restraints     as input    reversed distances   assign");
  putlin(2, "                                 sum   min   sum   min  num mean   assign");
  const BoundIndex index;
  const double missing = BoundIndex::kMissing;
  for (int i = 1; i <= q::na; ++i) {
    const int c = q::iap(i);
    // Requiring c > i drops atoms without a partner and visits each pair once, from its
    // lower-numbered member.
    if (c <= i || !selection(i) || !selection(c)) continue;
    bool pair_shown = false;
    for (int j = 1; j <= q::na; ++j) {
      // Atoms that have a partner themselves, including i, are not used as the reference atom.
      if (q::iap(j) > 0) continue;
      const double h = index.get(i, j);
      const double m = index.get(c, j);
      const bool both = h < missing && m < missing;
      const bool one = (h < missing) != (m < missing);
      // With both bounds known their difference must reach cutoff; with just one known, the row
      // depends on single alone.
      if (!((both && std::abs(h - m) >= cutoff) || (one && single))) continue;
      // A structure that does not place i, c or j (read without them) has
      // no distances for them and is left out; j is not judged when no
      // structure places the three.
      auto over = [](double x, double bound) { return std::max(x - bound, 0.0); };
      double sum_in = 0.0, min_in = 0.0, sum_rev = 0.0, min_rev = 0.0, diff = 0.0;
      int v = 0, ns = 0;
      for (int s = 1; s <= q::nsstr; ++s) {
        const int slot = q::isstr(s);
        // Coordinates lie in blocks of na atoms per slot, so base + i addresses atom i in that
        // structure.
        const long base = static_cast<long>(q::na) * slot;
        if (!q::atom_defined(base + i) || !q::atom_defined(base + c) || !q::atom_defined(base + j)) continue;
        ++ns;
        const double a = cdist(i, j, slot);
        const double b = cdist(c, j, slot);
        // With h = 3, m = 5, a = 5.5 and b = 3.2 the input assignment is violated by 2.5 and 0,
        // the exchanged one by 0.5 and 0.2. So in = 2.5 and rev = 0.5, while the sums grow by 2.5
        // and 0.7. The reported min is the smallest such per-structure maximum.
        const double in = std::max(over(a, h), over(b, m));
        const double rev = std::max(over(a, m), over(b, h));
        sum_in += over(a, h) + over(b, m);
        sum_rev += over(a, m) + over(b, h);
        min_in = ns == 1 ? in : std::min(min_in, in);
        min_rev = ns == 1 ? rev : std::min(min_rev, rev);
        diff += a - b;
        if (a > b) ++v;
      }
      // Must precede both the pair line and the division by ns.
      if (ns == 0) continue;
      // The pair line is delayed until a first row is certain, so pairs without rows leave no
      // trace in the report.
      if (!pair_shown) {
        pair_shown = true;
        std::string w = pad(q::anam(i).str() + "/" + q::anam(c).str(), 8);
        const int r = q::iar(i);
        putlin(2, strn(w.substr(0, 7), -7) + " " + strn(q::rnam(r).str(), -5) + strn(q::rnum(r).str(), 5));
      }
      const double mean = diff / ns;
      // Turns the count of a > b into a signed majority: of 10 structures, 7 stays 7, 3 becomes -7
      // and a tie of 5 becomes -5. The magnitude is then the number of structures that agree.
      if (ns >= 2 * v) v -= ns;
      std::string verdict = "       ?";
      // Both the mean and the majority must be large enough; with fraction 0.8 and 10 structures,
      // a v of 7 leaves "?". The input assignment holds when the member with the smaller bound is
      // also the nearer one on average.
      if (std::abs(mean) >= threshold && std::abs(v) >= std::lround(fraction * ns))
        verdict = (mean < 0.0) == (m > h) ? "as input" : "reversed";
      const int r = q::iar(j);
      putlin(2, "  " + strn(q::anam(j).str(), -5) + " " + strn(q::rnam(r).str(), -5) +
                    strn(q::rnum(r).str(), 5) + strp(bound_text(h) + bound_text(m)) +
                    realf(sum_in, 6, 2) + realf(min_in, 6, 2) + realf(sum_rev, 6, 2) +
                    realf(min_rev, 6, 2) + intn(v, 4) + realf(mean, 6, 2) + " " + strp(verdict));
    }
  }
}

}  // namespace quarn
