// Kinematics of torsion-angle dynamics: the velocity of every rigid body
// of the torsion-angle tree from the velocities of the generalised
// coordinates, the kinetic energy, the total momentum and the centre of
// mass, random initial velocities, removal of the overall momentum and
// scaling of the body velocities.
//
// Generalised velocities are arrays indexed -6..ndfree aligned with dval:
// -6..-4 the rates of the base translation (the velocity of the base
// body's reference point), -3..0 the rates of the orientation quaternion
// (z, y, x, w), 1..ndfree the torsion-angle rates.
//
// The reference point of body k >= 1 is atom ida(2,k) on the axis of angle
// k; that of the base body is the origin of its frame, the point that
// dval(-4..-6) places. Mass mode 2 (masmod) treats each body as a point
// mass tinert(0,k) at its reference point with the isotropic moment
// tinert(1,k); mass mode 1 gives each body its full inertia tensor
// tinert(1..6,k) and first moment com(.,k) in its own frame.
#pragma once

#include "support/offset_array.h"

namespace quarn::mddata {

// Filled by veloc for the current coordinates; all allocated together for
// bodies 0..ndfree (torsions 1..ndfree).
inline Array2<double> v;   // (1..6, 0..ndfree) angular velocity, reference-point velocity
inline Array2<double> e;   // (1..3, 1..ndfree) unit axis of each torsion
inline Array2<double> dr;  // (1..3, 1..ndfree) reference point minus the parent's
// (1..21, 0..ndfree) packed symmetric 6 x 6 matrix per body: 1..6 R11, R22,
// R33, R12, R13, R23; 7..15 C11, C22, C33, C12, C13, C23, C21, C31, C32;
// 16..21 M11, M22, M33, M12, M13, M23. Mass mode 1: the rotational inertia
// in the current orientation (elements 1..6).
inline Array2<double> p;
inline Array2<double> cm;  // (1..3, 0..ndfree) mass mode 1: first moment, current orientation
inline Array2<double> pw;  // (1..3, 0..ndfree) mass mode 1: R_k times the angular velocity

}  // namespace quarn::mddata

namespace quarn {

// Body velocities (and in mass mode 1 the rotated inertia data) for the
// velocities vel(-6..ndfree) at the current coordinates of slot 0.
void veloc(const Array<double>& vel);

// Mass mode 1: rotational inertia p(1..6,.) and first moments cm of every
// body in its current orientation (called by veloc).
void inert();

// Kinetic energy of the body velocities of the last veloc (and scavel).
double ekin();

// Total angular momentum about the origin, L(1..3), and linear momentum,
// L(4..6), of the body velocities of the last veloc.
void moment(Array<double>& l);

// Centre of mass of the molecule, x(1..3).
void comass(Array<double>& x);

// Removes the overall linear and angular momentum by changing the base
// rates vel(-6..0) only; regenerates the coordinates (marked current for
// the next evaluation, calc/coordinates.h) and leaves the body velocities
// of the changed vel.
void nomom(Array<double>& vel);

// Random torsion rates (normal deviates times 0.01), zero base rates; the
// generator restarts from the variable "seed", which receives the
// advanced seed.
void inivel(Array<double>& vel);

// Multiplies the body velocities (and in mass mode 1 the angular momentum
// terms) by x.
void scavel(double x);

}  // namespace quarn
