// Reference frames and Cartesian coordinates from dihedral angles.
//
// gencor builds the reference geometry: every rotatable angle at zero,
// every fixed angle at its value, stored per body as a local frame relative
// to the parent body (r0) and the atoms' coordinates in the frame of their
// body (coo0). gener is the forward kinematics: from the current angles,
// overall position dval(-4), dval(-5), dval(-6) and orientation quaternion
// (w, x, y, z) = dval(0), dval(-1), dval(-2), dval(-3) it computes every
// body's global frame (g1, g2, g3) and the coordinates of slot 0 of coo.
//
// A positive increment of angle k turns the atoms of body k (and of the
// bodies below it) right-handedly about the axis from its second atom to
// its third.
#pragma once

#include "support/offset_array.h"

namespace quarn::quarndata {

// (1..12, 0..ndfree) per body its frame in the frame of its parent: 1:3 the
// bond axis e1, 4:6 the normal n, 7:9 m = e1 x n, 10:12 the origin (the
// angle's second atom); body 0 the identity.
inline Array2<double> r0;

// The geometry that "angles set rigid" took from the coordinates, held as
// the reference geometry until the tree is rebuilt: (1..3, 0..na) the
// atoms and (1..nd) the angle values they had then; not allocated while
// the reference geometry comes from the library.
inline Array2<double> coorig;
inline Array<double> dvalrig;

}  // namespace quarn::quarndata

namespace quarn {

// Reference geometry: mode 1 from the residue library (library geometry with
// the fixed angles at their values), mode 0 from the current coordinates of
// slot 0. The geometry of mode 0 is held: every later call of either mode
// takes it again, with the fixed angles turned to their values now, until
// drop_rigid_geometry (the tree rebuilt, a new molecule).
// dval(1..ndfree) is unchanged by the call.
void gencor(int mode);
void drop_rigid_geometry();

// Coordinates of the current structure from its dihedral angles; does
// nothing for a rigid structure (i0styp >= 2). Renormalises the quaternion.
void gener();

// One generation per target-function evaluation: the van der Waals list
// refresh, which generates the coordinates before it searches, marks them
// current, and the evaluation that follows asks coordinates_current()
// instead of generating them again. It answers true when the angles are
// the same as at the mark and gener would change nothing (its quaternion
// renormalisation has the factor 1 exactly), so that skipping gener gives
// the same coordinates bit for bit; every question clears the mark, and
// so does gencor.
void mark_coordinates_current();
bool coordinates_current();

// Scales the orientation quaternion dval(-3..0) to unit length, with the
// warning "Large quaternion renormalization ..." naming the step when the
// factor differs from 1 by more than 0.1.
void renorm(int step);

}  // namespace quarn
