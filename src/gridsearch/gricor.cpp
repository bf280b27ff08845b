// Dihedral-angle correlation and the diastereotopic swap of the grid
// fragment (the actions correlate and swap of grid).
#include <string>
#include <vector>

#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "gridsearch/grid.h"
#include "gridsearch/griddata.h"
#include "gridsearch/grifra.h"
#include "interpreter/messages.h"

namespace quarn {

namespace qd = quarndata;
using namespace griddata;

// A positive idd is the master of an angle; otherwise idd counts the angles that depend on it,
// downwards from 0. With one angle chosen only its function is set. With two, the master must
// already have a function and not depend on another angle; the first chosen wins if both qualify.
void gricor(const Array<bool>& selection, std::string_view function) {
  std::vector<int> chosen;
  for (int k = 1; k <= nfd; ++k) {
    if (!selection(ifd(k))) continue;
    if (chosen.size() == 2) {
      errmsg("More than two dihedral angles selected.");
      return;
    }
    chosen.push_back(k);
  }
  if (chosen.empty()) {
    wrnmsg("No angle correlated.");
    return;
  }
  if (chosen.size() == 1) {
    cdf(chosen[0]) = function;
  } else {
    const int f = chosen[0], s = chosen[1];
    int master = 0, dependent = 0;
    if (!cdf(f).str().empty() && idd(f) <= 0) {
      master = f;
      dependent = s;
    } else if (!cdf(s).str().empty() && idd(s) <= 0) {
      master = s;
      dependent = f;
    } else {
      errmsg("Illegal dihedral angle correlation.");
      return;
    }
    // The former master gives up one dependent first, so -2 becomes -1. If it is also the new
    // master, the decrement below restores its count.
    if (idd(dependent) > 0) ++idd(idd(dependent));
    --idd(master);
    idd(dependent) = master;
    cdf(dependent) = function;
  }
  putlin(2, "Dihedral angle correlated.");
}

void griswa(const Array<bool>& selection) {
  Array<int> frag(0, qd::na);
  frag.fill(0);
  for (int f = 1; f <= nfa; ++f) frag(ifa(f)) = f;
  Array<bool> mark(1, std::max(1, qd::na));
  mark.fill(false);
  for (int a = 1; a <= qd::na; ++a) mark(a) = selection(a) && frag(a) > 0 && qd::iap(a) != 0;
  // Both atoms of a pair have to be marked, or the exchange would be one-sided: with partners 5
  // and 6, marking only 5 would turn the pairs 5-9 and 6-9 into 6-9 twice.
  for (int a = 1; a <= qd::na; ++a)
    if (mark(a)) mark(std::abs(qd::iap(a))) = true;
  // A partner outside the fragment has no fragment number: such a pair
  // stays as it is.
  for (int a = 1; a <= qd::na; ++a) {
    if (!mark(a)) continue;
    const int b = std::abs(qd::iap(a));
    if (frag(a) == 0 || frag(b) == 0) {
      mark(a) = false;
      mark(b) = false;
    }
  }
  for (int p = 1; p <= pnlol; ++p) {
    const int a1 = ifa(pia1(p)), a2 = ifa(pia2(p));
    if (mark(a1)) pia1(p) = frag(std::abs(qd::iap(a1)));
    if (mark(a2)) pia2(p) = frag(std::abs(qd::iap(a2)));
  }
  frapairs();
  for (int j = 1; j <= qd::ncco; ++j) {
    // The flag is toggled, not set, so swapping the same atoms a second time undoes it.
    if (mark(qd::iccoa(1, j))) swcco(1, j) = !swcco(1, j);
    if (mark(qd::iccoa(2, j))) swcco(2, j) = !swcco(2, j);
  }
  int n = 0;
  for (int a = 1; a <= qd::na; ++a)
    if (mark(a) && frag(a) > 0) ++n;
  putlin(2, plural(n / 2, "diastereotopic pair") + " swapped.");
}

}  // namespace quarn
