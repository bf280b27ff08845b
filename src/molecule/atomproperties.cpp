/*
 * Classifies single atoms by reading element codes, bond lists and dihedral-angle records from
 * quarndata. The aromatic test builds on the two trigonal-carbon helpers, while the backbone tests
 * walk the angles of the atom's residue through ifird and idord. agroup and aaro check the atom
 * number themselves and so accept the 0 that iagc can return.
 */
#include "molecule/atomproperties.h"

#include <cmath>

#include "data/quarndata.h"

namespace quarn::atomproperties {

namespace q = quarndata;

namespace {

bool trigonal_carbon(int a) { return q::iael(a) == 6 && q::nbond(a) == 3; }

int trigonal_partners(int a) {
  int n = 0;
  for (int k = 1; k <= q::nbond(a); ++k)
    if (trigonal_carbon(q::ibond(k, a))) ++n;
  return n;
}

}  // namespace

bool aheavy(int a) { return q::iael(a) >= 2 && q::iael(a) <= 199; }

bool areal(int a) { return q::iael(a) >= 1 && q::iael(a) <= 199; }

bool adummy(int a) { return q::iael(a) >= 200; }

bool alabil(int a) {
  const int b = q::iael(a) == 0 ? q::iqa(1, a) : a;
  return q::ihbond(b) == 1;
}

bool amain(int a) {
  const int r = q::iar(a);
  for (int i = q::ifird(r); i <= q::ifird(r + 1) - 1; ++i) {
    const int j = q::idord(i);
    // An lda beyond na marks an open-ended angle; its second and third atoms form the axis.
    if (q::lda(j) > q::na && (q::ida(2, j) == a || q::ida(3, j) == a)) return true;
  }
  return false;
}

bool abb(int a) {
  const int r = q::iar(a);
  for (int i = q::ifird(r); i <= q::ifird(r + 1) - 1; ++i) {
    const int j = q::idord(i);
    if (q::ida(3, j) < a && a <= q::lda(j) && q::lda(j) <= q::na) return false;
  }
  return true;
}

bool agroup(int a, int el, int el2, int n) {
  if (a < 1 || a > q::na) return false;
  if (el != -1 && q::iael(a) != el) return false;
  int m = q::nbond(a);
  if (el2 >= 0) {
    m = 0;
    for (int k = 1; k <= q::nbond(a); ++k)
      if (q::iael(q::ibond(k, a)) == el2) ++m;
  }
  if (n >= 0) return m == n;
  if (n == -1) return el2 < 0 || m >= 1;
  return true;
}

bool aaro(int a) {
  if (a < 1 || a > q::na) return false;
  if (q::iael(a) == 6) {
    if (q::nbond(a) != 3) return false;
    int qualifying = 0;
    for (int k = 1; k <= q::nbond(a); ++k) {
      const int p = q::ibond(k, a);
      // The histidine carbon between two nitrogens has no trigonal carbon partner, but both
      // nitrogens have two, so it counts 2 and passes.
      if (trigonal_carbon(p) || trigonal_partners(p) > 1) ++qualifying;
    }
    return qualifying > 1;
  }
  return (q::nbond(a) == 2 || q::nbond(a) == 3) && trigonal_partners(a) > 1;
}

bool acoo(int a, int mode) {
  if (!q::atom_defined(a)) return false;
  if (mode == 1) {
    for (int i = 1; i <= q::nsstr; ++i)
      if (!q::atom_defined(a + static_cast<long>(q::na) * q::isstr(i))) return false;
  }
  return true;
}

bool aqq(int a) {
  if (q::iael(a) != 0 || q::nqa(a) < 1) return false;
  for (int k = 1; k <= q::nqa(a); ++k)
    if (q::iaq(q::iqa(k, a)) != a) return true;
  return false;
}

std::int32_t iagc(int a) {
  const int h = q::iah(a);
  // A proton bound to nothing (a library entry without its bond) has no
  // heavy atom and so no group: 0.
  if (h < 1 || h > q::na) return 0;
  // A methyl proton gives its carbon; a carbonyl oxygen has one bond and gives the carbon too.
  return q::nbond(h) == 1 ? q::ibond(1, h) : h;
}

}  // namespace quarn::atomproperties
