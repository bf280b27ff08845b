/*
 * Merges restraints that share a source peak and peak list into one ambiguous restraint, provided
 * the group is large enough. dco_consol appends the merged restraints behind the old entries, then
 * moves them to the front, so old restraints whose group was too small vanish.
 */
#include "restraints/distance_consolidate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"

namespace quarn {

namespace q = quarndata;

void dco_consol(double cutoff, int type) {
  const int h = q::ndco;
  int nl = 0;
  for (int e = 1; e <= h; ++e) nl = std::max(nl, q::idcl(e));
  // The largest list number in the store serves as the number of lists: 20 lists with cutoff 0.6
  // require 12 restraints, and halves round up.
  const int nmin = static_cast<int>(std::lround(nl * cutoff));
  std::vector<char> done(static_cast<std::size_t>(h) + 1, 0);
  for (int e = 1; e <= h; ++e) done[static_cast<std::size_t>(e)] = q::indco(e) < 1;
  int end = h;
  for (int m = 1; m <= h; ++m) {
    if (done[static_cast<std::size_t>(m)]) continue;
    // Restraints of one source peak of one peak list; a restraint without
    // a source peak stays alone.
    std::vector<int> group{m};
    done[static_cast<std::size_t>(m)] = 1;
    if (q::idcpk(m) != 0)
      for (int k = m + 1; k <= h; ++k)
        if (!done[static_cast<std::size_t>(k)] && q::idcpk(k) == q::idcpk(m) && q::idcpkl(k) == q::idcpkl(m)) {
          group.push_back(k);
          done[static_cast<std::size_t>(k)] = 1;
        }
    if (static_cast<int>(group.size()) < nmin) continue;
    const int f = end + 1;
    std::vector<double> bounds;
    double weight = 0.0;
    for (int g : group) {
      bounds.push_back(q::dco(g));
      weight = std::max(weight, q::weidco(g));
      for (int e = g; e < g + q::indco(g); ++e) {
        const int a = q::idcoa(1, e), b = q::idcoa(2, e);
        bool present = false;
        // An atom pair counts as present in either order, so each assignment enters the merged
        // restraint once.
        for (int r = f; r <= end && !present; ++r)
          present = (q::idcoa(1, r) == a && q::idcoa(2, r) == b) || (q::idcoa(1, r) == b && q::idcoa(2, r) == a);
        if (present) continue;
        alodco(end + 1, 1000);
        copdco(e, ++end);
        // Offset back to the first entry; the first one gets 0 here and its count after the loop.
        q::indco(end) = f - end;
      }
    }
    q::indco(f) = end - f + 1;
    std::sort(bounds.begin(), bounds.end());
    // For an even number the upper of the two middle bounds is taken: 3, 4, 5, 6 gives 5.
    const double bound = type == 1 ? bounds.back() : bounds[bounds.size() / 2];
    for (int r = f; r <= end; ++r) {
      q::dco(r) = r == f ? bound : 0.0;
      q::dcosel(r) = true;
      q::weidco(r) = weight;
      q::supdco(r) = 0.0;
      q::qfdco(r) = 1.0;
      q::idcl(r) = 1;
    }
  }
  int w = 0, restraints = 0;
  for (int r = h + 1; r <= end; ++r) {
    copdco(r, ++w);
    if (q::indco(w) > 0) ++restraints;
  }
  q::ndco = w;
  alodco(w, 0);
  putlin(2, plural(restraints, "consolidated restraint") + " with " + plural(w, "assignment") + ".");
}

void distance_consolidate_action(Array<Str<1000>>& params, int& nparam) {
  // The qualified name is needed because the parameter hides the function params.
  quarn::params(params, nparam, "nlist=@i=20 cutoff=@r=0.6 dcotype=max|median=max");
  if (haverr()) return;
  dco_consol(rparam("cutoff"), iparam("dcotype"));
}

}  // namespace quarn
