// Covalent distance bounds: how far the distance of two atoms can change
// when only the dihedral angles of the torsion-angle tree turn. 0 stands
// for no lower bound and 1000 A for no upper bound. Coordinates are those
// of the current structure (slot 0). None of the routines changes data.
#pragma once

namespace quarn {

// No upper bound.
inline constexpr double no_distance_bound = 1000.0;
// nddist answer for more than two torsion angles.
inline constexpr int many_torsions = 100000;

// True when the distance of atoms i and j can change with the angles.
bool vardis(int i, int j);

// Number of torsion angles between the atoms: 0, 1, 2 or 100000.
int nddist(int i, int j);

// Lower and upper bound of the distance of real atoms i and j.
void drange(int i, int j, double& dmin, double& dmax);

// The same for atoms that may be pseudo atoms, over all pairs they stand
// for and both stereospecific assignments.
void prange(int i, int j, double& dmin, double& dmax);

}  // namespace quarn
