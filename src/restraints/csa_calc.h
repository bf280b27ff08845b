// Back-calculation of CSA restraints for the current structure, their
// violations, term and gradient with respect to the dihedral angles.
//
// A restraint's frame M (columns c1, c2, c3, divided by the Frobenius norm)
// comes from its CSA atom p and frame atoms q, r: c1 is the bond p->q turned
// by omega toward p->r in their plane, c2 is c1 turned a further 90 degrees,
// c3 = c1 x c2. With f(a, j) = (axis a of the tensor) . (column j of M):
//   calc = [(2d1 + d2)(3 f(3,1)^2 - 1 + 1.5 rho (f(1,1)^2 - f(2,1)^2))
//         + (d1 + 2d2)(3 f(3,2)^2 - 1 + 1.5 rho (f(1,2)^2 - f(2,2)^2))] mag / 3.
// When some tensor atom has no coordinates, the tensor is fitted from the
// dipolar couplings (one RDC tensor only) and its magnitude turned into a
// CSA magnitude by division by magnitude_factor.
#pragma once

#include <array>

#include "calc/geometry.h"
#include "support/offset_array.h"

namespace quarn::csa_module {

// Principal values of the CSA tensor (ppm) and the frame angle (rad).
inline constexpr std::array<double, 3> delta = {-74.7, -11.8, 86.5};
inline constexpr double omega = 0.6981317007977318;
// Turns a dipolar alignment magnitude into a CSA magnitude (division).
double magnitude_factor();

// Creates the evaluation arrays (iaviol, aviol, csae, csaf for ncsa
// restraints, tennormals for the given number of tensors) anew.
void work_arrays(int tensors);

// Frame matrix m (column-major: m[j] is column j) of atoms p, q, r.
void calculatedelta(int p, int q, int r, std::array<Vec3, 3>& m);

// Evaluates all restraints: violations appended after the jcsa present;
// values(i) receives the calculated value of restraint i when given. A
// restraint without tensor axes or with an atom that has no coordinates is
// not judged and its values(i) is left alone.
void violcsa(Array<double>* values = nullptr);

// Sum of weicsa(iaviol(k)) aviol(k)^2 over the listed violations.
double csa_term();

// Adds the derivative of wcsa * csa_term() to g(1..ndfree).
void gradcsa(Array<double>& g);

}  // namespace quarn::csa_module
