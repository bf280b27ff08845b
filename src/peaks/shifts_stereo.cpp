// The atom-partner table (see shifts_stereo.h).
#include "peaks/shifts_stereo.h"

#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "molecule/atomproperties.h"

namespace quarn {

namespace q = quarndata;

void stereo(Array<int>& partner) {
  const int na = q::na;
  if (!partner.allocated() || partner.lbound() != 1 || partner.ubound() < na) partner.allocate(1, na);
  for (int a = 1; a <= na; ++a) partner(a) = q::iap(a);

  // Ring protons that share a pseudo atom with exactly one later atom of
  // their residue, that atom being a proton.
  for (int a = 1; a <= na; ++a) {
    if (partner(a) >= 1 || q::iael(a) != 1) continue;
    const int pq = q::iaq(a);
    if (pq < 1 || !atomproperties::aaro(atomproperties::iagc(a))) continue;
    const int last = q::ifira(q::iar(a) + 1) - 1;
    int count = 0, first = 0;
    for (int k = a + 1; k <= last; ++k) {
      if (q::iaq(k) != pq) continue;
      ++count;
      if (first == 0 && q::iael(k) == 1) first = k;
    }
    if (count == 1 && first > 0) {
      partner(a) = first;
      partner(first) = a;
    }
  }

  // The heavy atoms of paired atoms become partners (all values taken
  // before any is stored; atoms without a heavy atom are skipped).
  std::vector<std::pair<int, int>> stores;
  for (int j = 1; j <= na; ++j) {
    const int p = partner(j);
    if (p < 1) continue;
    const int hj = q::iah(j), hp = q::iah(p);
    if (hj >= 1 && hp >= 1) stores.emplace_back(hj, hp);
  }
  for (const auto& [h, hp] : stores) partner(h) = hp;

  for (int a = 1; a <= na; ++a)
    if (partner(a) == a) partner(a) = 0;
}

}  // namespace quarn
