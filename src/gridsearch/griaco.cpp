// Angle restraints from the allowed maps (the action aco of grid).
#include <algorithm>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/restraint_store.h"
#include "gridsearch/grid.h"
#include "gridsearch/griddata.h"
#include "gridsearch/intervals.h"
#include "interpreter/messages.h"
#include "support/constants.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;
using namespace griddata;

namespace {

// Writes restraint k on angle c allowing the arc from lower to upper.
void write_restraint(int k, int c, double lower, double upper) {
  qd::iacod(k) = c;
  qd::aco(1, k) = lower;
  qd::aco(2, k) = upper;
  qd::inaco(k) = 1;
  qd::acowid(k) = upper > lower ? 2.0 / (kTwoPi - upper + lower) : 2.0 / (lower - upper);
  qd::weiaco(k) = 1.0;
  qd::iactyp(k) = 1;
}

}  // namespace

void griaco(bool merge, bool multiple) {
  const int n_old = qd::naco;
  int a = n_old;
  // New restraints get identifiers after the highest one in use; after the
  // readers (identifier = slot) that is the slot number.
  int next_id = 0;
  for (int k = 1; k <= n_old; ++k) next_id = std::max(next_id, qd::iacoid(k));
  Array<bool> map(1, kBins), marks(1, kBins);
  Array2<double> iv(2, kBins);
  Array2<double> one(2, 1);
  for (int c = 1; c <= qd::ndfree && allow.allocated() && c <= allow.ubound(2); ++c) {
    int allowed = 0;
    for (int b = 1; b <= kBins; ++b) {
      map(b) = allow(b, c);
      if (map(b)) ++allowed;
    }
    if (allowed < 1 || allowed > kBins - 1) continue;
    std::vector<int> reuse;
    if (merge) {
      for (int k = 1; k <= n_old; ++k) {
        // A restraint of an OR group is one alternative among others: it
        // does not confine the angle by itself, and taking over its slot
        // would leave the rest of the group pointing at a stranger.
        if (qd::iacod(k) != c || qd::inaco(k) > 1 || qd::inaco(k) < 0) continue;
        one(1, 1) = qd::aco(1, k);
        one(2, 1) = qd::aco(2, k);
        // intogr shrinks the arc by its margin at both ends. An arc narrower
        // than the two margins would turn inside out into nearly the whole
        // circle and the merge would open the restraint up to the map, so
        // such a restraint stands for a short arc around its middle.
        const double margin = widen(0.001f), width = angdis(one(1, 1), one(2, 1));
        if (width < 3.0 * margin) {
          const double mid = dihmod(one(1, 1) + width / 2.0);
          one(1, 1) = dihmod(mid - 1.5 * margin);
          one(2, 1) = dihmod(mid + 1.5 * margin);
        }
        intogr(one, 1, 2, bin_angles(), marks, kBins);
        for (int b = 1; b <= kBins; ++b) {
          map(b) = map(b) && marks(b);
          allow(b, c) = map(b);
        }
        reuse.push_back(k);
      }
    }
    int p = 0;
    grtoin(bin_angles(), map, kBins, 0.0, 0.0, iv, p);
    if (p < 0) p = 0;  // a merge cannot open the whole circle
    if (!multiple && p >= 1) {
      double lo = 0.0, hi = 0.0;
      oneint(iv, p, lo, hi);
      iv(1, 1) = lo;
      iv(2, 1) = hi;
      p = 1;
    }
    for (int k = 1; k <= p; ++k) {
      int slot = 0;
      if (static_cast<std::size_t>(k) <= reuse.size()) {
        slot = reuse[static_cast<std::size_t>(k) - 1];
      } else {
        slot = ++a;
        aloaco(a, 1000);
        qd::iacoid(slot) = ++next_id;
      }
      write_restraint(slot, c, iv(1, k), iv(2, k > 1 ? k - 1 : p));
    }
    for (std::size_t k = static_cast<std::size_t>(p); k < reuse.size(); ++k) qd::iacod(reuse[k]) = 0;
  }
  int n_new = 0;
  for (int k = 1; k <= a; ++k)
    if (qd::iacod(k) > 0) copaco(k, ++n_new);
  putlin(2, plural(n_new - n_old, "angle restraint") + " added.");
  qd::naco = n_new;
  aloaco(n_new, 0);
}

}  // namespace quarn
