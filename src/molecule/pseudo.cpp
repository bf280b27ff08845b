#include "molecule/pseudo.h"

#include <algorithm>
#include <string>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "support/allocation.h"

namespace quarn {

namespace {

using namespace quarndata;

// Adds atom i to the members of pseudo atom p; mx is the largest member
// count so far, the first extent of iqa.
void add_member(int p, int i, int& mx) {
  pacorr(p) = std::max(pacorr(p), cdist(i, p, 0));
  ++nqa(p);
  if (nqa(p) > mx) {
    mx = nqa(p);
    ialo2(iqa, mx, na, 0, 0);
  }
  iqa(nqa(p), p) = i;
}

}  // namespace

void pseudo() {
  for (int a = 1; a <= na; ++a) {
    pacorr(a) = 0.0;
    nqa(a) = 0;
    nqa1(a) = 0;
    iap(a) = 0;
  }

  // Every pseudo atom must stand for an atom of its own residue.
  for (int a = 1; a <= na; ++a) {
    if (iael(a) != 0) continue;
    const int r = iar(a);
    bool used = false;
    for (int b = ifira(r); b < ifira(r + 1) && !used; ++b) used = iaq(b) == a;
    if (!used) {
      errmsg("@_Pseudo atom " + strp(adescr(a)) + " does not represent other atoms.");
      return;
    }
  }

  // Members, also of second-level pseudo atoms.
  int mx = 0;
  for (int i = 1; i <= na; ++i) {
    const int p = iaq(i);
    if (p <= 0 || iael(i) == 0) continue;
    add_member(p, i, mx);
    const int q = iaq(p);
    if (q > 0) add_member(q, i, mx);
  }

  for (int p = 1; p <= na; ++p) {
    if (nqa(p) > 0) {
      // Members with a positive element code first, each group in order.
      std::stable_partition(&iqa(1, p), &iqa(1, p) + nqa(p), [](int x) { return iael(x) > 0; });
      int n1 = 0;
      while (n1 < nqa(p) && iael(iqa(n1 + 1, p)) > 0) ++n1;
      nqa1(p) = n1;
    }
    if (iael(p) == 1) {
      numpro(p) = 1;
    } else if (iael(p) <= 0) {
      numpro(p) = nqa(p);
    } else {
      int h = 0;
      for (int k = 1; k <= nbond(p); ++k) h += iael(ibond(k, p)) == 1 ? 1 : 0;
      numpro(p) = nqa(p) + h;
    }
  }

  // Heavy atoms.
  for (int a = 1; a <= na; ++a) {
    if (iael(a) == 1) {
      iah(a) = ibond(1, a);
    } else if (iael(a) == 0 && nqa(a) > 0) {
      iah(a) = ibond(1, iqa(1, a));
    } else {
      iah(a) = a;
    }
    if (iah(a) < 1) {
      putraw(adescr(a) + " iah <= 0\n");
      iah(a) = 0;
    }
  }

  // Stereo partners: the only other atom of the residue with the same
  // pseudo atom, when both are protons on one heavy atom (not a rotating
  // end group) or both are methyl groups.
  for (int a = 1; a <= na; ++a) {
    const int p = iaq(a);
    if (p <= 0) continue;
    const int r = iar(a);
    int b = 0, n = 0;
    for (int x = ifira(r); x < ifira(r + 1); ++x) {
      if (x != a && iaq(x) == p) {
        b = x;
        ++n;
      }
    }
    if (n != 1) continue;
    bool pair = false;
    if (iael(a) == 1) {
      const int h = iah(a);
      if (iael(b) == 1 && h >= 1 && iah(b) == h) {
        pair = !(nbond(h) == 3 && ida(3, iaunit(a)) == h);
      }
    } else {
      const int ha = iah(a), hb = iah(b);
      pair = ha >= 1 && hb >= 1 && iael(ha) == 6 && iael(hb) == 6 && numpro(a) == 3 &&
             numpro(b) == 3;
    }
    if (pair) {
      iap(a) = b;
      iap(b) = a;
    }
  }

  const bool perm = ias.allocated() && ias.ubound() >= na;
  for (int a = 1; a <= na; ++a) {
    iapg(a) = iap(a);
    if (perm) ias(a) = a;
    iap1(a) = iap(a) == 0 ? -a : std::min(a, iap(a));
  }

  // Protons of two partner methyl groups are paired one to one.
  for (int a = 1; a <= na; ++a) {
    const int p = iap(a);
    if (p == 0 || numpro(a) != 3 || a >= p) continue;
    if (nqa(a) < 3 || nqa(p) < 3) continue;
    for (int k = 1; k <= 3; ++k) {
      const int x = iqa(k, a), y = iqa(k, p);
      iapg(x) = y;
      iapg(y) = x;
      iap1(x) = a;
      iap1(y) = a;
    }
  }
}

}  // namespace quarn
