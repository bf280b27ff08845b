/*
 * Derives in closed form how near and how far two atoms can come when dihedral angles turn. prange
 * expands pseudo atoms into pairs and widens its result over what drange gives for each. drange
 * lets nddist count the torsion angles between two atoms, then takes the fixed distance, the
 * one-angle or the two-angle formula. Where coordinates are missing or more angles lie between,
 * its bounds stay at 0 and no_distance_bound.
 */
#include "restraints/covalent_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "calc/geometry.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "calc/descriptors.h"
#include "data/pointers.h"

namespace quarn {

namespace {

using namespace quarndata;

bool axis_atom(int x, int u) { return x == ida(2, u) || x == ida(3, u); }

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 diff(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The current structure is the model of the covalent geometry: where it
// does not place an atom the bounds need (a structure read without its
// protons), they stay unknown, not those of undefined positions.
bool placed(std::initializer_list<int> atoms) {
  for (int x : atoms)
    if (x >= 1 && x <= na && !atom_defined(x)) return false;
  return true;
}

// Bounds for one torsion angle: b turns about the axis of unit ub.
void one_torsion(int a, int b, int ub, double& dmin, double& dmax) {
  if (!placed({a, b, ida(2, ub), ida(3, ub)})) return;
  const Vec3 xh = acoor(ida(2, ub), 0);
  const Vec3 p = diff(acoor(a, 0), xh);
  const Vec3 q = diff(acoor(b, 0), xh);
  const Vec3 w = diff(acoor(ida(3, ub), 0), xh);
  const double ww = dot(w, w);
  const double s = dot(p, w) * dot(q, w) / ww;
  const double t = dot(cross(p, q), w);
  // The squared distance is qq plus a cosine term of amplitude r, where s is the product of the
  // components along the axis. With w = (0, 0, 1), p = (1, 0, 0) and q = (2, 0, 4), qq = 21 and r
  // = 4, so the distance runs from sqrt(17) to 5.
  const double r = 2.0 * std::sqrt((s - dot(p, q)) * (s - dot(p, q)) + t * t / ww);
  const double qq = dot(p, p) + dot(q, q) - 2.0 * s;
  dmin = std::max(dmin, std::sqrt(std::max(qq - r, 0.0)));
  dmax = std::min(dmax, std::sqrt(qq + r));
}

// Bounds for two torsion angles: the first T1, the second the rotation of
// unit ub about its pivot P = ida(2, ub), which must lie on the axis of T1.
void two_torsions(int a, int b, int ua, int ub, double& dmin, double& dmax) {
  // For two units on the same predecessor the first angle is that of ua itself; otherwise it is
  // that of the unit before ub.
  const int t1 = iprev(ub) == iprev(ua) ? ua : iprev(ub);
  const int pivot = ida(2, ub);
  int f;
  if (ida(3, t1) == pivot) {
    f = ida(2, t1);
  } else if (ida(2, t1) == pivot) {
    f = ida(3, t1);
  } else {
    return;
  }
  if (!placed({a, b, pivot, f, ida(3, ub)})) return;
  const Vec3 xp = acoor(pivot, 0);
  const Vec3 u = diff(acoor(a, 0), xp);
  const Vec3 v = diff(acoor(b, 0), xp);
  const Vec3 e1 = unit(diff(acoor(f, 0), xp));
  const Vec3 e2 = unit(diff(acoor(ida(3, ub), 0), xp));
  const Vec3 n = cross(e1, e2);
  const Vec3 m = cross(u, v);
  const double c = dot(e1, e2);
  const double a1 = dot(u, e1), a2 = dot(u, e2), b1 = dot(v, e1), b2 = dot(v, e2);
  const double g = dot(u, v), pu = dot(n, u), pv = dot(n, v), m1 = dot(e1, m), m2 = dot(e2, m);
  const double d = a1 * b2 * c;
  // h and l are the amplitudes with which the first and the second angle alone change the squared
  // distance; s below is its constant part.
  const double e = 2.0 * (d - b2 * a2), gg = 2.0 * b2 * pu, h = std::sqrt(e * e + gg * gg);
  const double j = 2.0 * (d - b1 * a1), k = 2.0 * a1 * pv, l = std::sqrt(j * j + k * k);
  if (h * l == 0.0) return;
  const double fp = pu * b2 + m1, ap = pv * a1 + m2, bp = b2 * a2 + b1 * a1 - g - d,
               ip = b1 * a2 - c * g;
  const double x = 2.0 * (-fp * k * e - ap * j * gg - bp * k * gg + ip * e * j) / (h * l);
  const double y = std::sqrt((h - l) * (h - l) + 4.0 * x * x);
  const double z = 2.0 * (-fp * j * gg - ap * k * e + bp * e * j - ip * k * gg) / (h * l);
  const double s = dot(u, u) + dot(v, v) - 2.0 * d;
  // s - h - l + z is a minimum only if the second-derivative matrix with diagonal h - z, l - z and
  // off-diagonal x has two positive eigenvalues, which the comparison with y tests. Otherwise the
  // bound stays as it was. The next line does the same for the maximum.
  if (h + l - 2.0 * z > y) dmin = std::max(dmin, std::sqrt(std::max(s - h - l + z, 0.0)));
  if (h + l + 2.0 * z > y) dmax = std::min(dmax, std::sqrt(std::max(s + h + l + z, 0.0)));
}

}  // namespace

bool vardis(int i, int j) {
  const int ui = iaunit(i), uj = iaunit(j);
  if (ui == uj) return false;
  // An atom on the axis of the other atom's unit stays in place when that unit turns, so the
  // distance is fixed.
  if (axis_atom(i, uj) || axis_atom(j, ui)) return false;
  return true;
}

int nddist(int i, int j) {
  int a = i, b = j;
  sorta(a, b);
  if (!vardis(a, b)) return 0;
  const int ua = iaunit(a), ub = iaunit(b);
  // The search walks back from the unit of b. With units 5, 6 and 7 in a chain and b in 7, an atom
  // of unit 6 is one angle away and an atom of unit 5 two.
  const int p = iprev(ub);
  if (ua == p || axis_atom(a, p)) return 1;
  if (iprev(ua) == p) return 2;
  if (p < 1) return many_torsions;
  const int g = iprev(p);
  if (ua == g || axis_atom(a, g)) return 2;
  return many_torsions;
}

void drange(int i, int j, double& dmin, double& dmax) {
  dmin = 0.0;
  dmax = no_distance_bound;
  int a = i, b = j;
  sorta(a, b);
  switch (nddist(a, b)) {
    case 0:
      if (placed({a, b})) dmin = dmax = cdist(a, b, 0);
      break;
    case 1:
      one_torsion(a, b, iaunit(b), dmin, dmax);
      break;
    case 2:
      two_torsions(a, b, iaunit(a), iaunit(b), dmin, dmax);
      break;
    default:
      break;
  }
}

void prange(int i, int j, double& dmin, double& dmax) {
  if (i == j) {
    dmin = dmax = 0.0;
    return;
  }
  if (std::abs(iar(i) - iar(j)) >= 2) {
    dmin = 0.0;
    dmax = no_distance_bound;
    return;
  }
  // The start values are inverted so that the first pair replaces them; they come back as they are
  // when expand finds no pair.
  dmin = no_distance_bound;
  dmax = 0.0;
  Array2<int> pairs;
  int n = 0;
  expand(i, j, pairs, n);
  if (n < 1) return;
  const auto envelope = [&](bool swap1, bool swap2) {
    for (int k = 1; k <= n; ++k) {
      const int p = swap1 ? iapg(pairs(1, k)) : pairs(1, k);
      const int q = swap2 ? iapg(pairs(2, k)) : pairs(2, k);
      double lo = 0.0, hi = 0.0;
      drange(p, q, lo, hi);
      dmin = std::min(dmin, lo);
      dmax = std::max(dmax, hi);
    }
  };
  envelope(false, false);
  // The first pair decides for all pairs whether a partner exists. The result spans every
  // assignment tried: ranges of 2.1 to 4.0 and 2.5 to 5.2 give 2.1 to 5.2.
  const bool partner1 = iapg(pairs(1, 1)) >= 1;
  const bool partner2 = iapg(pairs(2, 1)) >= 1;
  if (partner1) envelope(true, false);
  if (partner2) envelope(false, true);
  if (partner1 && partner2) envelope(true, true);
}

}  // namespace quarn
