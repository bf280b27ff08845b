#include "calc/vdw_atoms.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "calc/vdw_lists.h"
#include "molecule/links.h"
#include "restraints/covalent_bounds.h"
#include "support/allocation.h"

namespace quarn {

namespace {

using namespace quarndata;

// True when atom y is in the bond list of atom x (x a real atom).
bool bonded(int x, int y) {
  if (x < 1 || x > na) return false;
  for (int k = 1; k <= nbond(x); ++k)
    if (ibond(k, x) == y) return true;
  return false;
}

// The 1-4 relation of vdwlim: the axis atoms of j's body are bonded to i
// and j respectively.
bool one_four(int i, int j) {
  const int u = iaunit(j);
  return bonded(ida(2, u), i) && bonded(ida(3, u), j);
}

bool corr14_applies(int i, int j) { return corr14 > 0.0 && iar(j) <= iar(i) + 1 && one_four(i, j); }

bool covers(const Array<int>& a, long lo, long hi) {
  return a.allocated() && a.lbound() <= lo && a.ubound() >= hi;
}

// True when the molecule, its tree and its link tables are complete (a
// sequence may exist while its atoms are being rebuilt).
bool molecule_complete() {
  if (nr < 1 || na < 1) return false;
  if (!covers(iar, 1, na) || !covers(ihbond, 1, na) || !covers(iavgrp, 1, na) ||
      !covers(nbond, 1, na) || !covers(nalik, 1, na) || !covers(iaunit, 0, na) ||
      !covers(lda, -1, nd) || !covers(ifira, 1, nr + 1))
    return false;
  if (!arad.allocated() || arad.lbound() > 1 || arad.ubound() < na) return false;
  return ida.allocated() && ida.ubound(2) >= nd && ibond.allocated() && ibond.ubound(2) >= na;
}

}  // namespace

double vdwlim(int i, int j) {
  if (std::min({i, j, iavgrp(i), iavgrp(j)}) < 1) return 0.0;
  if (i == j || iavgrp(i) != iavgrp(j) || !vardis(i, j)) return 0.0;
  if (excluded_pair(i, j)) return 0.0;
  double d = ihbond(i) + ihbond(j) == 0 ? hbond_vdw_limit : arad(i) + arad(j);
  if (corr14_applies(i, j)) d -= 2.0 * corr14;
  return d;
}

void vdwatm() {
  if (!molecule_complete()) {
    navdw = 0;
    nsvw = 0;
    nsvw0 = 0;
    vdwcut = -1.0;
    lrvdw = 0;
    modlvw = 1;
    return;
  }
  // Block numbers.
  if (!iarb.allocated() || iarb.size() != na) ialo(iarb, na, 0);
  for (int a = 1; a <= na; ++a) {
    iarb(a) = iar(a);
    if (modvdw == 2 && lda(iaunit(a)) <= na) iarb(a) = nr + 2 * iar(a);
  }

  // Atom list, ordered by residue, then body.
  std::vector<int> atoms;
  double rmax = -1.0;
  for (int a = 1; a <= na; ++a) {
    if (arad(a) > 0.0 && iavgrp(a) > 0) {
      atoms.push_back(a);
      rmax = std::max(rmax, arad(a));
    }
  }
  vdwcut = 1.0 + 2.0 * rmax;
  std::stable_sort(atoms.begin(), atoms.end(), [](int a, int b) {
    if (iar(a) != iar(b)) return iar(a) < iar(b);
    return iaunit(a) < iaunit(b);
  });
  navdw = static_cast<int>(atoms.size());
  ialo(iavdw, navdw, -1);
  for (int v = 1; v <= navdw; ++v) iavdw(v) = atoms[static_cast<std::size_t>(v - 1)];

  // First van der Waals atom of each residue.
  ialo(ifirav, nr + 1, -1);
  int v = 1;
  for (int r = 1; r <= nr; ++r) {
    ifirav(r) = v;
    while (v <= navdw && iar(iavdw(v)) <= r) ++v;
  }
  ifirav(nr + 1) = navdw + 1;

  setsvw();

  // Classification of the far pairs.
  lrvdw = 0;
  ialo(iavtyp, na, -1);
  iavtyp.fill(0);
  int count[7] = {0, 0, 0, 0, 0, 0, 0};
  const int last = nr >= 1 ? ifirav(nr) - 1 : 0;
  for (int p = 1; p <= last; ++p) {
    const int a = iavdw(p);
    for (int q = ifirav(iar(a) + 1); q <= navdw; ++q) {
      const int b = iavdw(q);
      if (std::abs(iarb(a) - iarb(b)) <= 1) continue;
      int cls;
      if (iavgrp(a) != iavgrp(b)) {
        cls = 2;
      } else if (!vardis(a, b)) {
        cls = 3;
      } else if (excluded_pair(a, b)) {
        cls = 4;
      } else if (ihbond(a) + ihbond(b) == 0) {
        cls = 5;
      } else if (corr14_applies(a, b)) {
        cls = 6;
      } else {
        cls = 1;
      }
      ++count[cls];
      if (cls == 1 || cls == 5 || cls == 6) lrvdw = std::max(lrvdw, std::abs(iar(a) - iar(b)));
      if (cls != 1) iavtyp(a) = iavtyp(b) = 1;
    }
  }
  if (count[2] + count[3] + count[4] + count[5] + count[6] == 0) {
    modlvw = 1;
  } else if (count[2] + count[3] + count[4] + count[6] == 0) {
    modlvw = 2;
  } else if (count[2] + count[3] + count[6] == 0) {
    modlvw = 3;
  } else {
    modlvw = 0;
  }

  novgrp = true;
  for (int a = 1; a <= na; ++a)
    if (iavgrp(a) != 1) novgrp = false;
}

}  // namespace quarn
