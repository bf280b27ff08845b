// Attaching atoms with the standard library geometry.
#include "molecule/attach.h"

#include <string>
#include <vector>

#include "analysis/structure_copy.h"
#include "calc/superpose.h"
#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "restraints/covalent_bounds.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The standard geometry: every atom as the dihedral angles of the current
// structure place it with the library geometry. The current structure is
// left as it was.
Array2<double> reference_geometry() {
  const int styp = q::i0styp;
  stswap();
  q::i0styp = 1;
  gener();
  Array2<double> b(3, std::max(q::na, 1));
  for (int k = 1; k <= q::na; ++k)
    for (int i = 1; i <= 3; ++i) b(i, k) = q::coo(i, k);
  stswap();
  q::i0styp = styp;
  return b;
}

std::string atom_of_residue(int a) {
  const int r = q::iar(a);
  return strp(q::anam(a).str()) + " of " + strp(q::rnam(r).str()) + " " + strp(q::rnum(r).str());
}

// Point 4 of a fit: p1 + (p2 - p1) x (p3 - p1), in column 4 of x.
void handedness_point(Array2<double>& x) {
  Vec3 u{}, v{}, w{};
  for (int i = 0; i < 3; ++i) {
    u[i] = x(i + 1, 2) - x(i + 1, 1);
    v[i] = x(i + 1, 3) - x(i + 1, 1);
  }
  crossp(u, v, w);
  for (int i = 0; i < 3; ++i) x(i + 1, 4) = x(i + 1, 1) + w[i];
}

// Places atom a in the structure whose block starts at column e + 1;
// true when it was placed. r returns the RMSD of the fit, w the three
// reference atoms.
bool place(int a, long e, const Array2<double>& b, double& r, int w[3]) {
  auto defined = [&](int k) { return q::atom_defined(e + k); };
  Array<double> d2(1, std::max(q::na, 1));
  Array<int> cand(1, std::max(q::na, 1));
  int n = 0;
  const int res = q::iar(a);
  const int first = q::ifira(std::max(res - 1, 1));
  const int last = q::ifira(std::min(res + 1, q::nr) + 1) - 1;
  for (int k = first; k <= last; ++k) {
    if (k == a || q::iael(k) <= 0 || !defined(k) || vardis(k, a)) continue;
    ++n;
    cand(n) = k;
    d2(n) = 0.0;
    for (int i = 1; i <= 3; ++i) d2(n) += (b(i, a) - b(i, k)) * (b(i, a) - b(i, k));
  }
  if (n < 3 && n >= 1 && q::nbond(a) == 1) {
    bool added = false;
    for (int m = 1; m <= n && !added; ++m) {
      const int k = cand(m);
      for (int j = 1; j <= q::nbond(k) && !added; ++j) {
        const int h = q::ibond(j, k);
        if (h < 1 || !defined(h) || !vardis(h, a)) continue;
        ++n;
        cand(n) = h;
        d2(n) = 1000.0;
        added = true;
        wrnmsg("Position of atom " + atom_of_residue(a) + " is not unique.");
      }
    }
  }
  if (n < 3) {
    wrnmsg("Cannot attach atom " + atom_of_residue(a) + ".");
    return false;
  }
  rsort(d2, cand, n, 1);
  for (int m = 0; m < 3; ++m) w[m] = cand(m + 1);

  Array2<double> x(3, 4);
  Array2<double> y(3, 4);
  Array2<double> z(3, 5);
  for (int m = 1; m <= 3; ++m)
    for (int i = 1; i <= 3; ++i) {
      x(i, m) = b(i, w[m - 1]);
      y(i, m) = q::coo(i, e + w[m - 1]);
    }
  handedness_point(x);
  handedness_point(y);
  for (int m = 1; m <= 4; ++m)
    for (int i = 1; i <= 3; ++i) z(i, m) = x(i, m);
  for (int i = 1; i <= 3; ++i) z(i, 5) = b(i, a);
  r = rmsd(x, y, 4, 1, z, 5);
  for (int i = 1; i <= 3; ++i) q::coo(i, e + a) = y(i, 1) + (z(i, 5) - z(i, 1));
  if (r > widen(0.05f))
    wrnmsg("Large deviation from standard geometry for " + atom_of_residue(a) +
           " (rmsd = " + realf(r, 0, 2) + " A).");
  return true;
}

// A pseudo atom stands at the mean of its protons, as the coordinate readers
// put it: one left undefined, or whose protons were just placed, follows
// them in structure block e once they all have coordinates. Pseudo atoms
// the pass placed itself stay where it put them.
void follow_pseudo_atoms(long e, const std::vector<char>& placed) {
  for (int i = 1; i <= q::na; ++i) {
    if (q::nqa1(i) < 1 || placed[static_cast<std::size_t>(i)]) continue;
    bool moved = !q::atom_defined(e + i);
    for (int k = 1; k <= q::nqa1(i) && !moved; ++k) moved = placed[static_cast<std::size_t>(q::iqa(k, i))] != 0;
    double mean[3];
    if (!moved || !q::pseudo_atom_mean(i, e, mean)) continue;
    for (int c = 0; c < 3; ++c) q::coo(c + 1, e + i) = mean[c];
  }
}

}  // namespace

void attach(const Array<bool>& selection, bool overwrite, bool all, int& count) {
  count = 0;
  if (q::na < 1) return;
  const Array2<double> b = reference_geometry();
  putlin(4, "Attached atom    RMSD  Overlap atoms");
  const int structures = all ? q::nsstr : 0;
  for (int s = 0; s <= structures; ++s) {
    const long e = s == 0 ? 0 : static_cast<long>(q::na) * q::isstr(s);
    std::vector<char> placed(static_cast<std::size_t>(q::na) + 1, 0);
    for (int a = 1; a <= q::na; ++a) {
      if (!selection(a) || (!overwrite && q::atom_defined(e + a))) continue;
      double r = 0.0;
      int w[3] = {0, 0, 0};
      if (!place(a, e, b, r, w)) continue;
      placed[static_cast<std::size_t>(a)] = 1;
      if (s != 0) continue;
      ++count;
      putlin(4, strp(adescr(a)) + realf(r, 7, 2) + "  " + strn(q::anam(w[0]).str(), -5) +
                    strn(q::anam(w[1]).str(), -5) + strn(q::anam(w[2]).str(), -5));
    }
    follow_pseudo_atoms(e, placed);
  }
}

}  // namespace quarn
