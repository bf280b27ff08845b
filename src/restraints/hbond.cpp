// Hydrogen-bond restraints (see hbond.h).
#include "restraints/hbond.h"

#include <cmath>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "data/pointers.h"
#include "restraints/covalent_bounds.h"
#include "support/constants.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Dot product of x(a) - x(b) and x(c) - x(b) in slot s, and the product of
// their lengths.
void angle_terms(int a, int b, int c, int s, double& dot, double& len) {
  const long base = static_cast<long>(q::na) * s;
  double ab = 0.0, cb = 0.0;
  dot = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const double u = q::coo(k, base + a) - q::coo(k, base + b);
    const double v = q::coo(k, base + c) - q::coo(k, base + b);
    dot += u * v;
    ab += u * u;
    cb += v * v;
  }
  len = std::sqrt(ab * cb);
}

// Appends a copy of entry e with the atoms (i, j) and the bound.
void append_copy(int e, int i, int j, double bound, int& c) {
  ++c;
  alodco(c, 1000);
  copdco(e, c);
  q::idcoa(1, c) = i;
  q::idcoa(2, c) = j;
  q::dco(c) = bound;
}

}  // namespace

void makehb(const Array<bool>& donors, const Array<bool>& acceptors, double distance,
            double angledonor, double angleacceptor, int minstruct, int maxacc, double weight) {
  if (q::nsstr < minstruct) {
    wrnmsg("Not enough structures selected, no hydrogen bond contraints created.");
    return;
  }
  std::vector<int> hydrogens, accepting;
  for (int a = 1; a <= q::na; ++a) {
    if (donors(a) && q::ihbond(a) == 1) hydrogens.push_back(a);
    if (q::ihbond(a) == -1) accepting.push_back(a);
  }
  const double cd = std::cos(angledonor / kDegree), ca = std::cos(angleacceptor / kDegree);
  const double d2max = distance * distance;
  const int start = q::ndco;
  int c = q::ndco;
  for (const int h : hydrogens) {
    const int n = q::ibond(1, h);
    const int s0 = c;
    int k = 0;
    for (const int a : accepting) {
      double lo = 0.0, hi = 0.0;
      drange(h, a, lo, hi);
      if (hi <= 900.0) continue;
      int found = 0;
      for (int t = 1; t <= q::nsstr && found < minstruct; ++t) {
        if (found + (q::nsstr - t + 1) < minstruct) break;
        const int s = q::isstr(t);
        if (cdist2(h, a, s) > d2max) continue;
        // A structure that does not place the hydrogen, its heavy atom, the
        // acceptor or an atom bonded to it does not hold the bond (two
        // unplaced atoms would otherwise lie at no distance at all).
        const long base = static_cast<long>(q::na) * s;
        if (!q::atom_defined(base + h) || !q::atom_defined(base + a) || !q::atom_defined(base + n)) continue;
        double dot = 0.0, len = 0.0;
        angle_terms(n, h, a, s, dot, len);
        if (dot > len * cd) continue;
        bool ok = true;
        for (int b = 1; b <= q::nbond(a) && ok; ++b) {
          if (!q::atom_defined(base + q::ibond(b, a))) {
            ok = false;
            break;
          }
          // Angle b-a...h: (x(a) - x(b)).(x(a) - x(h)) = (x(b) - x(a)).(x(h) - x(a)).
          angle_terms(q::ibond(b, a), a, h, s, dot, len);
          ok = dot <= len * ca;
        }
        if (ok) ++found;
      }
      if (found < minstruct) continue;
      ++k;
      if (!acceptors(a)) continue;
      ++c;
      alodco(c, 1000);
      inidco(c);
      q::idcoa(1, c) = h;
      q::idcoa(2, c) = a;
      q::weidco(c) = weight;
      q::dco(c) = c == s0 + 1 ? 2.0 : 0.0;
    }
    if (k > maxacc) {
      c = s0;
      continue;
    }
    const int e1 = s0 + 1, ej = c;
    for (int e = e1; e <= ej; ++e) append_copy(e, n, q::idcoa(2, e), e == e1 ? 3.0 : 0.0, c);
    for (int e = e1; e <= ej; ++e) append_copy(e, h, q::idcoa(2, e), -widen(1.8f), c);
    for (int e = e1; e <= ej; ++e) append_copy(e, n, q::idcoa(2, e), -widen(2.7f), c);
  }
  for (int e = start + 1; e <= c; ++e) {
    int i = q::idcoa(1, e), j = q::idcoa(2, e);
    sorta(i, j);
    q::idcoa(1, e) = i;
    q::idcoa(2, e) = j;
  }
  q::ndco = c;
  alodco(c, 0);
  dcopoi();
}

}  // namespace quarn
