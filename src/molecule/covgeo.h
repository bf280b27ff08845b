// The covalent-geometry report of the current structure (bond lengths,
// bond angles, torsion angles fixed by the tree, planarity of atoms with
// three bonds) and the test whether a bond is a link.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Prints the four sections at information level 2 for the atoms selected
// in selection(1..na) that have coordinates in the current structure.
void covgeo(const Array<bool>& selection);

// True when atoms i and j share a value in one of their exclusion slots:
// for two bonded atoms, the bond is a link (special link or ring closure).
bool scbond(int i, int j);

}  // namespace quarn
