// Mass model of the torsion-angle tree: mass, first moment and inertia
// tensor of every rigid body, and the total mass of the molecule.
#pragma once

namespace quarn {

// Fills tinert(0..6, k) and com(1..3, k) of every body k = 0..ndfree and
// totmas. Mass mode 1 (masmod): atom masses, first moments and inertia
// tensors from the reference coordinates coo0 in each body's own frame
// (atoms ahead of the base body's axis, body -1, move with the base frame
// and count to body 0). Any other mode: standard cluster masses, the
// number of atoms of the body (at least 1; atoms without a body count to
// body 0) with the moment of inertia 10 times the mass.
void inerta();

}  // namespace quarn
