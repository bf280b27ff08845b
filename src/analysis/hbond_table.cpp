#include "analysis/hbond_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "restraints/covalent_bounds.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

bool in_force(const double (&range)[2]) { return range[0] > -1e10 || range[1] < 1e10; }
bool within(const double (&range)[2], double v) { return range[0] <= v && v <= range[1]; }

// The criteria in force for hydrogen h (donor d), acceptor a (antecedent
// b, 0 for none) in slot s, stopping at the first that fails.
bool forms_bond(const HbondCriteria& c, int h, int d, int a, int b, int s) {
  const long na = q::na;
  auto def = [&](int atom) { return atom > 0 && q::atom_defined(na * s + atom); };
  if (in_force(c.dist_ha) && !(def(h) && def(a) && within(c.dist_ha, cdist(h, a, s)))) return false;
  if (in_force(c.dist_da) && !(def(d) && def(a) && within(c.dist_da, cdist(d, a, s)))) return false;
  if (in_force(c.angle_hda) &&
      !(def(h) && def(d) && def(a) && within(c.angle_hda, bang(h, d, a, s) * kDegree)))
    return false;
  if (in_force(c.angle_dha) &&
      !(def(d) && def(h) && def(a) && within(c.angle_dha, bang(d, h, a, s) * kDegree)))
    return false;
  if (in_force(c.angle_dab) &&
      !(def(d) && def(a) && def(b) && within(c.angle_dab, bang(d, a, b, s) * kDegree)))
    return false;
  if (in_force(c.energy)) {
    if (!(def(h) && def(d) && def(a) && def(b))) return false;
    const double e = widen(27.888f) * (1.0 / cdist(a, d, s) + 1.0 / cdist(b, h, s) - 1.0 / cdist(a, h, s) -
                                       1.0 / cdist(b, d, s));
    if (!within(c.energy, e)) return false;
  }
  return true;
}

// The text of a row besides its marks: the two atoms and the count.
constexpr int kRowText = 36;

}  // namespace

int marked_structures(int other, bool warn) {
  const int room = 1000 - other;
  if (q::nsstr <= room) return q::nsstr;
  if (warn)
    wrnmsg("Structures beyond position " + intp(room) + " of the selection are counted but not marked.");
  return room;
}

std::string structure_ruler(std::string_view lead, int n) {
  std::string ruler(lead);
  ruler += "#" + fmt_i(1, 2);
  if (n >= 5) ruler += fmt_i(5, 4);
  for (int k = 10; k <= n; k += 5) ruler += fmt_i(k, 5);
  return ruler;
}

void htable(const Array<bool>& hydrogens, const Array<bool>& acceptors, int nmin,
            const HbondCriteria& criteria, Array<bool>& unsatisfied) {
  if (q::nsstr == 0) {
    errmsg("No structures selected.");
    return;
  }
  putlin(2, "@/Hydrogen bonds in " + intp(nmin) + " or more structures:");
  const int marked = marked_structures(kRowText);
  putlin(2, strp(structure_ruler(std::string(34, ' '), marked)));
  marked_structures(kRowText, true);

  // A donor or acceptor that some selected structure does not place cannot
  // be judged there: it is left out of the unsatisfied ones (a bundle read
  // without its protons would otherwise give every donor as unsatisfied).
  const std::vector<bool> placed = q::placed_in_selected_structures();
  std::vector<int> hlist, alist;
  for (int a = 1; a <= q::na; ++a) {
    if (hydrogens(a) && q::ihbond(a) == 1) {
      hlist.push_back(a);
    } else if (acceptors(a) && q::ihbond(a) == -1) {
      alist.push_back(a);
    } else {
      unsatisfied(a) = false;
    }
    if (!placed[static_cast<std::size_t>(a)]) unsatisfied(a) = false;
  }
  Array<bool> left(1, std::max<int>(q::na, 1));
  for (int a = 1; a <= q::na; ++a) left(a) = unsatisfied(a);

  int listed = 0;
  std::string marks;
  for (const int h : hlist) {
    const int d = q::nbond(h) >= 1 ? q::ibond(1, h) : 0;
    for (const int a : alist) {
      if (!vardis(a, h)) continue;
      const int b = q::nbond(a) == 1 ? q::ibond(1, a) : 0;
      // Every structure that fits the line gets its column, beyond 100 as
      // well.
      marks.assign(static_cast<std::size_t>(marked), ' ');
      int count = 0;
      for (int k = 1; k <= q::nsstr; ++k) {
        if (forms_bond(criteria, h, d, a, b, q::isstr(k))) {
          ++count;
          if (k <= marked) marks[static_cast<std::size_t>(k - 1)] = '+';
        }
      }
      if (count < nmin) continue;
      left(h) = false;
      left(a) = false;
      ++listed;
      putlin(2, strp(adescr(h)) + " - " + strp(adescr(a)) + intn(count, 4) + " " + strp(marks));
    }
  }
  putlin(2, plural(listed, "hydrogen bond") + ".");

  int f = 0, g = 0;
  for (int a = 1; a <= q::na; ++a) {
    if (unsatisfied(a)) ++f;
    if (left(a)) ++g;
  }
  if (f < 1) return;
  putlin(2, "@/" + intp(g) + " (" + realf(100.0 * g / f, 0, 1) + "%% out of " + intp(f) +
                ") unsatisfied H-bond donors/acceptors:");
  for (int a = 1; a <= q::na; ++a)
    if (left(a)) putlin(2, strp(adescr(a)));
}

}  // namespace quarn
