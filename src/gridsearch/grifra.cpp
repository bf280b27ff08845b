// The grid fragment (see grifra.h).
#include "gridsearch/grifra.h"

#include <algorithm>
#include <cmath>

#include "calc/descriptors.h"
#include "calc/target_lists.h"
#include "calc/tree.h"
#include "calc/vdw_atoms.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "gridsearch/griddata.h"
#include "interpreter/messages.h"
#include "restraints/covalent_bounds.h"
#include "support/allocation.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;
using namespace griddata;

namespace {

// Room for n entries in the arrays of the active pair list, with extra
// entries to spare when they are reallocated.
void grow_pairs(int n, int extra = 500) {
  ialo(qd::ia1, n, extra);
  ialo(qd::ia2, n, extra);
  ialo(qd::inbd, n, extra);
  ralo(qd::bound, n, extra);
  ralo(qd::bound2, n, extra);
  ralo(qd::weight, n, extra);
}

// Appends one pair to the active list. The list grows by at least 500
// entries and by its own length, so that the hundreds of thousands of van
// der Waals pairs of a long fragment are not copied over and over.
void append_pair(int f, int g, double b, double w) {
  const int n = ++qd::nvdw;
  grow_pairs(n, std::max(500, n));
  qd::ia1(n) = f;
  qd::ia2(n) = g;
  qd::bound(n) = b;
  qd::weight(n) = w;
  qd::inbd(n) = 1;
}

// The distance limits of one sign whose atoms are in the fragment.
void limit_pairs(const Array<int>& frag, bool lower) {
  for (int r = 1; r <= qd::ndco; ++r) {
    if ((qd::dco(r) < 0.0) != lower || qd::indco(r) != 1) continue;
    int a = qd::idcoa(1, r), b = qd::idcoa(2, r);
    if (frag(a) == 0 || frag(b) == 0 || !vardis(a, b)) continue;
    sorta(a, b);
    double d = std::fabs(qd::dco(r));
    if (qd::iexpnd == 1) {
      // The limits hold for the r^-6 sum over the protons of the pseudo
      // atoms, which lie within pacorr of their centres. An upper limit
      // can hold while the centres are up to both corrections farther
      // apart; a lower limit, while the farthest of the n proton pairs,
      // at most both corrections beyond the centres' distance, is at
      // least n^(1/6) times the limit.
      if (lower) {
        const float protons = static_cast<float>(qd::numpro(a) * qd::numpro(b));
        d *= widen(std::pow(protons, 0.16666667f));
        d = std::max(0.0, d - qd::pacorr(a) - qd::pacorr(b));
      } else {
        d += qd::pacorr(a) + qd::pacorr(b);
      }
    }
    append_pair(frag(a), frag(b), d, qd::weidco(r));
  }
}

}  // namespace

void grifra(const Array<bool>& flags) {
  nfd = 0;
  nfa = 0;
  pnupl = pnlol = pnvdw = 0;
  release(swcco);
  swcco.allocate(1, 2, 1, std::max(0, qd::ncco));
  swcco.fill(false);
  for (auto* a : {&ifd, &ifa, &lfda, &ndcod, &ifdord, &idd}) release(*a);
  release(ifda);
  release(idcod);
  release(cdf);

  int n = 0;
  for (int j = 1; j <= qd::ndfree; ++j)
    if (flags(j)) ++n;
  if (n == 0) {
    errmsg("No angles in fragment.");
    return;
  }
  ifd.allocate(1, n);
  ifda.allocate(1, 4, 1, n);
  lfda.allocate(1, n);
  ifdord.allocate(1, n);
  idd.allocate(1, n);
  cdf.allocate(1, n);
  int k = 0;
  for (int j = 1; j <= qd::ndfree; ++j)
    if (flags(j)) ifd(++k) = j;

  // The selected angles must form one subtree hanging from the root's parent.
  const int root = ifd(1);
  const int base = qd::iprev(root);
  for (int i = 2; i <= n; ++i) {
    int c = ifd(i);
    while (c >= root && c >= 1 && flags(c)) c = qd::iprev(c);
    if (c != base) {
      errmsg("Fragment is not connected.");
      return;
    }
  }

  // Fragment atoms: the body the root hangs on, the axis atoms of the
  // root's parent, and every atom moved by a fragment angle.
  Array<bool> moving(0, qd::ndfree);
  moving.fill(false);
  for (int i = 1; i <= n; ++i) moving(ifd(i)) = true;
  Array<int> frag(0, qd::na + 1);
  frag.fill(0);
  int m = 0;
  for (int a = 1; a <= qd::na; ++a) {
    const int u = qd::iaunit(a);
    if (u == base || a == qd::ida(2, base) || a == qd::ida(3, base) ||
        (u >= 1 && u <= qd::ndfree && moving(u)))
      frag(a) = ++m;
  }
  nfa = m;
  ifa.allocate(1, std::max(1, m));
  for (int a = 1; a <= qd::na; ++a)
    if (frag(a) > 0) ifa(frag(a)) = a;

  for (int i = 1; i <= n; ++i) {
    const int d = ifd(i);
    idd(i) = 0;
    cdf(i) = "";
    lfda(i) = 0;
    for (int f = 1; f <= nfa; ++f)
      if (ifa(f) <= qd::lda(d)) lfda(i) = f;
    for (int j = 1; j <= 4; ++j) {
      const int a = qd::ida(j, d);
      ifda(j, i) = a >= 1 && a <= qd::na ? frag(a) : 0;
    }
  }

  // The pair list in fragment numbering.
  qd::nvdw = 0;
  limit_pairs(frag, false);
  qd::nupl = qd::nvdw;
  limit_pairs(frag, true);
  qd::nlol = qd::nvdw;
  for (int f = 1; f <= nfa; ++f) {
    for (int g = f + 1; g <= nfa; ++g) {
      const int a = ifa(f), b = ifa(g);
      const double v = vdwlim(a, b);
      if (v <= 0.0) continue;
      double dmin = 0.0, dmax = 0.0;
      drange(a, b, dmin, dmax);
      if (v <= dmin) continue;
      if (qd::iaunit(b) < qd::iaunit(a))
        append_pair(g, f, v, 0.0);
      else
        append_pair(f, g, v, 0.0);
    }
  }
  qd::nvdws = qd::nvdw;
  qd::lists_stale = true;
  pnupl = qd::nupl;
  pnlol = qd::nlol;
  pnvdw = qd::nvdw;
  pia1.allocate(1, std::max(1, pnvdw));
  pia2.allocate(1, std::max(1, pnvdw));
  pbound.allocate(1, std::max(1, pnvdw));
  pweight.allocate(1, std::max(1, pnvdw));
  for (int p = 1; p <= pnvdw; ++p) {
    pia1(p) = qd::ia1(p);
    pia2(p) = qd::ia2(p);
    pbound(p) = qd::bound(p);
    pweight(p) = qd::weight(p);
  }

  // The fragment angles that change the distance of each pair.
  const int np = qd::nvdw;
  ndcod.allocate(1, std::max(1, np));
  idcod.allocate(1, n, 1, std::max(1, np));
  for (int p = 1; p <= np; ++p) {
    ndcod(p) = 0;
    const int x1 = qd::ia1(p), x2 = qd::ia2(p);
    for (int l = 1; l <= n; ++l) {
      const auto moved = [&](int x) { return ifda(3, l) < x && x <= lfda(l); };
      const auto axis = [&](int x) { return x == ifda(2, l) || x == ifda(3, l); };
      if ((moved(x1) && !moved(x2) && !axis(x2)) || (moved(x2) && !moved(x1) && !axis(x1)))
        idcod(++ndcod(p), p) = l;
    }
  }

  nfd = n;
  putlin(2, "Fragment with " + plural(nfd, "angle") + " defined.");
}

void frapairs() {
  const int n = pnvdw;
  grow_pairs(n);
  for (int p = 1; p <= n; ++p) {
    qd::ia1(p) = pia1(p);
    qd::ia2(p) = pia2(p);
    qd::bound(p) = pbound(p);
    qd::weight(p) = pweight(p);
    qd::inbd(p) = 1;
  }
  qd::nupl = pnupl;
  qd::nlol = pnlol;
  qd::nvdw = pnvdw;
  qd::nvdws = pnvdw;
  qd::lists_stale = true;
}

}  // namespace quarn
