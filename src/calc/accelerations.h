// Equations of motion of torsion-angle dynamics for one instant: the
// accelerations of all generalised coordinates (the seven base-body
// coordinates and the torsion angles) from the gradient of the target
// function and the current velocities, by the recursive articulated-body
// method over the torsion-angle tree (linear in the number of bodies).
//
// The potential acts on the torsion angles only (generalised force -g(k));
// the base body receives no external force, so the total momentum of the
// molecule is conserved. The base body's own equations are solved by a
// Cholesky factorisation. The body matrices live in work storage of this
// unit; the tests hold it to the plain formulation of the method
// (tests/calc/plain_accelerations.h).
#pragma once

#include "support/offset_array.h"

namespace quarn {

// acc(-6..ndfree) for the gradient g(1..ndfree) and the velocities
// vel(-6..ndfree). veloc(vel) must have been called last, at the current
// coordinates (mddata is read, not changed: the articulated inertia lives
// in work storage of accel). A torsion whose subtree has no inertia about
// its axis does not accelerate. Where the processor has AVX2 the rows of
// the 6 x 6 matrices are handled four and two elements at a time, with
// the same accelerations bit for bit.
void accel(const Array<double>& g, const Array<double>& vel, Array<double>& acc);

}  // namespace quarn
