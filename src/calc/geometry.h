// Geometric measures on atoms, points and angles: distances in one
// structure or over the selected structures, r^-6 sums of ambiguous pairs,
// bond angles, dihedral angles, circular statistics of angle values,
// inverse axis lengths and small 3-vector routines.
//
// Angles are in radians, distances in angstrom. Atom a of structure slot s
// stands at column na*s + a of quarndata::coo (slot 0 the current
// structure). All routines keep no state between calls.
#pragma once

#include <array>
#include <vector>

#include "support/offset_array.h"

namespace quarn {

using Vec3 = std::array<double, 3>;

// inv[k] = 1 / sqrt(sq[k]) where that length is positive, else
// fallback[k], for k = 0 .. n - 1: the inverse lengths of the torsion axes
// from their squared lengths, each square root and division rounded once
// (four at a time with AVX2, the same values).
void inverse_lengths(const double* sq, const double* fallback, double* inv, int n);

// The inverse lengths of the axes of the torsions 1 .. nf (atoms ida(2, k)
// and ida(3, k)) in the coordinates x (three per atom, atom 0 first), into
// inv[k - 1] (grown as needed); the library's inverse bond length dinvbl
// where an axis has no length. veloc and the gradient normalise the axes
// with them: dinvbl comes from the library entry, which can differ in the
// last digits from the bond that joins two residues.
void axis_inverse_lengths(const double* x, int nf, std::vector<double>& inv);

// Distance and squared distance of atoms i and j in slot s (a negative
// squared distance, possible only by rounding, counts as 0).
double cdist(int i, int j, int s);
double cdist2(int i, int j, int s);

// Mean, standard deviation, minimum and maximum of the distance of atoms i
// and j over the selected structures isstr(1..nsstr). Without a selected
// structure: 0, 0, widen(1e20f), 0.
void mdist(int i, int j, double& mean, double& sd, double& dmin, double& dmax);

// r^-6 summed distance of the n atom pairs in slot s: (sum d^-6)^(-1/6),
// the exponent taken in single precision. pairs holds the pairs side by
// side (pairs[0], pairs[1] the first pair). With perm set, the atoms are
// read through the stereo permutation ias of the slot. n = 0, or a pair
// naming one atom twice, gives 0.
double dr6sum(const int* pairs, int n, int s, bool perm);
// The same for pairs(1..2, 1..n).
double dr6sum(const Array2<int>& pairs, int n, int s, bool perm);
// Mean distance of the pairs(1..2, 1..n) in slot s (perm as for dr6sum);
// n = 0, or a pair naming one atom twice, gives 0.
double daverage(const Array2<int>& pairs, int n, int s, bool perm);

// r^-6 summed distance of the atom pair i, j (pseudo atoms expanded, stereo
// partners as the variable expand says) in every selected structure:
// values(m) for m = 1..nsstr and their mean, standard deviation, minimum and
// maximum. With i = j or no selected structure all four are 0 and values
// is left alone.
void distab(int i, int j, Array<double>& values, double& mean, double& sd, double& dmin, double& dmax);
// The same with the mean pair distance (daverage) as each structure's value.
void distabave(int i, int j, Array<double>& values, double& mean, double& sd, double& dmin, double& dmax);
// The pair i, j has a distance in the bundle: i differs from j and every
// atom of its expanded pairs is placed (placed from
// quarndata::placed_in_selected_structures(), or empty where every atom is
// placed, from quarndata::placed_where_incomplete()). A bundle read without its
// protons, or without a stretch of the chain, measures no pair with an atom
// it lacks (distab would give 0 for two such atoms and 1e10 for one).
bool distab_placed(int i, int j, const std::vector<bool>& placed);

// Bond angle at atom j between atoms i and k in slot s.
double bang(int i, int j, int k, int s);
// Angle at b between a and c; 1e10 when an arm has zero length.
double bangle(const Vec3& a, const Vec3& b, const Vec3& c);

// Dihedral angle i computed from the coordinates of slot s, with the
// substitute atoms of the terminal angles (ida1, ida4) and their offsets
// (dcorr1, dcorr4); 1e10 when one of the four atoms is undefined
// (quarndata::atom_defined: a coordinate of magnitude 1e8 or more).
double calang(int i, int s);

// Dihedral angle p1-p2-p3-p4 in [-pi, pi]; it increases when p4 turns
// right-handedly about the axis from p2 to p3.
double tor(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4);

// Circular mean and deviation of x(1..n) and a split into two clusters
// (mean1, mean2, their deviation sd12 and the cluster of each value in
// icl(1..n): 1, 2, or 0 when no split was found; 999 for the cluster
// outputs then). With axial set, values closer to the reference when
// turned by pi are turned, x receives the wrapped values and the analysis
// runs again. n <= 0 writes nothing.
void angave(Array<double>& x, int n, double& mean, double& sd, double& mean1, double& mean2,
            double& sd12, Array<int>& icl, bool axial);

// Shortest arc [start, end] that contains all values x(1..n) (end may
// exceed pi). n < 2 writes nothing.
void angrange(const Array<double>& x, int n, double& start, double& end);

// x reduced to [-pi, pi).
double angmod(double x);

// a x b.
Vec3 cross(const Vec3& a, const Vec3& b);
void crossp(const Vec3& a, const Vec3& b, Vec3& c);
// v / |v| (a zero vector is not tested).
Vec3 unit(const Vec3& v);
// Right-handed rotation by phi about the unit axis u, stored by columns
// (R11, R21, R31, R12, ...).
std::array<double, 9> rotmat(const Vec3& u, double phi);

// Coordinates of atom a in slot s (column na*s + a of coo).
Vec3 acoor(int a, int s);

}  // namespace quarn
