// Gradient of the target function in torsion-angle space.
//
// grad works on the violation lists that the last target-function
// evaluation left (calc/violations.h, calc/restraint_violations.h): call
// fcn at the same dihedral angles immediately before, in a full evaluation
// (not during a swap test).
//
// Terms that depend on the torsion angles directly (angle restraints,
// scalar couplings, angle identity, fragments) add to g(k) at once. Terms
// that depend on Cartesian positions turn each atom gradient G at position
// X into the 6-vector (G x X, G), summed per rigid body; the bodies' sums
// are added from the leaves to the root in descending body number and
// projected onto each torsion axis:
//   g(k) += (M.e + F.(e x x_c)) / |e|,  e = x_b - x_c,
// with b, c the second and third atom of angle k and (M, F) the sum over
// body k and all bodies below it.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Gradient dT/dtheta(k), k = 1..ndfree, of the target function at the
// angles of the last fcn call into g (allocated here as g(1..ndfree) when
// it has another shape). No gradient is formed for the overall position
// and orientation. Violated dipolar couplings whose tensors were fitted by
// singular value decomposition have no gradient: the error "No gradient
// calculation for SVD-fitted RDCs." is reported (error flag set, g zero),
// and the caller ends its command. tf_type outside 1..5 with violated
// distance entries is fatal.
void grad(Array<double>& g);

}  // namespace quarn
