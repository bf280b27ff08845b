#include "calc/links.h"

#include <algorithm>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "support/allocation.h"

namespace quarn {

namespace {

using namespace quarndata;

// Grows the exclusion slots to s rows; the new rows get the filler.
void add_slots(int s) {
  const int old = malik;
  malik = s;
  ialo2(isbond, malik, na, 0, 0);
  ialo2(icntct, malik, na, 0, 0);
  for (int k = old + 1; k <= malik; ++k) {
    for (int a = 1; a <= na; ++a) {
      isbond(k, a) = exclusion_filler + a;
      icntct(k, a) = exclusion_filler + a;
    }
  }
}

// Enters partner b into the sorted bond list of atom a.
void enter_bond(int a, int b) {
  int p = 1;
  while (p <= nbond(a) && ibond(p, a) < b) ++p;
  if (p <= nbond(a) && ibond(p, a) == b) return;
  if (nbond(a) >= 4) {
    errmsg("Too many connectivities for " + strp(anam(a)));
    return;
  }
  for (int q = nbond(a); q >= p; --q) ibond(q + 1, a) = ibond(q, a);
  ibond(p, a) = b;
  ++nbond(a);
}

}  // namespace

bool tree_vardis(int i, int j) {
  const int ui = iaunit(i), uj = iaunit(j);
  if (ui == uj) return false;
  if (i == ida(2, uj) || i == ida(3, uj)) return false;
  if (j == ida(2, ui) || j == ida(3, ui)) return false;
  return true;
}

void links() {
  using namespace quarndata;
  const VardisFn vardis = links_vardis ? links_vardis : tree_vardis;

  // Ring-closing bonds: bonds of the library connectivity whose length the
  // tree does not fix.
  for (int i = 1; i <= na; ++i) {
    for (int k = 1; k <= nbond(i); ++k) {
      const int j = ibond(k, i);
      if (i < j && vardis(i, j)) {
        ++nlink;
        ialo2(ialink, 2, nlink, 0, 0);
        ialink(1, nlink) = i;
        ialink(2, nlink) = j;
      }
    }
  }

  // Exclusion slots: each link goes into the lowest slot above every slot
  // that its atoms and their neighbours already use.
  malik = 0;
  for (int l = 1; l <= nlink; ++l) {
    const int a = std::min(ialink(1, l), ialink(2, l));
    const int b = std::max(ialink(1, l), ialink(2, l));
    // An atom linked with itself would become its own bond partner (a bond
    // of length 0 and undefined bond angles for every routine that walks
    // the bond lists).
    if (a == b) {
      errmsg("Illegal link of atom " + strp(anam(a)) + " " + strp(rnum(iar(a))) + " with itself.");
      continue;
    }
    int s = std::max(nalik(a), nalik(b));
    for (int k = 1; k <= nbond(a); ++k) s = std::max(s, nalik(ibond(k, a)));
    for (int k = 1; k <= nbond(b); ++k) s = std::max(s, nalik(ibond(k, b)));
    ++s;
    nalik(a) = s;
    nalik(b) = s;
    if (s > malik) add_slots(s);
    isbond(s, a) = l;
    isbond(s, b) = l;
    icntct(s, a) = l;
    icntct(s, b) = l;
    for (int k = 1; k <= nbond(a); ++k) {
      const int x = ibond(k, a);
      if (x == b) continue;
      icntct(s, x) = -l;
      nalik(x) = s;
    }
    for (int k = 1; k <= nbond(b); ++k) {
      const int x = ibond(k, b);
      if (x == a) continue;
      icntct(s, x) = -l;
      nalik(x) = s;
    }
    enter_bond(a, b);
    enter_bond(b, a);
  }

  // Free sulfurs (one bond, no link) act as ends of one common link with
  // each other. They share slot 1 unless an atom bonded to one of them
  // already holds an entry there; then they take a new slot above all
  // others, so that no exclusion given above is overwritten or hidden.
  const int mark = nlink + 1;
  int s = 1;
  bool any = false;
  for (int j = 1; j <= na; ++j) {
    if (iael(j) != 16 || nbond(j) != 1 || nalik(j) != 0) continue;
    any = true;
    const int x = ibond(1, j);
    if (malik >= 1 && (isbond(1, x) != exclusion_filler + x || icntct(1, x) != exclusion_filler + x))
      s = malik + 1;
  }
  if (!any) return;
  if (malik < s) add_slots(s);
  for (int j = 1; j <= na; ++j) {
    if (iael(j) != 16 || nbond(j) != 1 || nalik(j) != 0) continue;
    nalik(j) = s;
    isbond(s, j) = mark;
    icntct(s, j) = mark;
    const int x = ibond(1, j);
    icntct(s, x) = -mark;
    nalik(x) = std::max(nalik(x), s);
  }
}

bool excluded_pair(int i, int j) {
  using namespace quarndata;
  const int m = std::min(nalik(i), nalik(j));
  for (int k = 1; k <= m; ++k) {
    if (isbond(k, i) == isbond(k, j) || icntct(k, i) + icntct(k, j) == 0) return true;
  }
  return false;
}

}  // namespace quarn
