// Covalent links outside the torsion-angle tree (special links of the
// sequence and ring-closing bonds) and the exclusion slots through which the
// van der Waals check treats linked atoms as bonded.
#pragma once

namespace quarn {

// Gathers the ring-closing bonds after the special links (nlink grows),
// enters the special links into the bond lists, builds the exclusion slots
// (malik, nalik, isbond, icntct) and marks the free sulfurs. Needs the
// torsion-angle tree. A bond list that would exceed 4 partners is an error
// ("Too many connectivities for ..."), and so is a link of an atom with
// itself, which is left out; the pass goes on without them.
void links();

// True when the distance of atoms i and j can change with the torsion
// angles. links() asks this hook; its default tests the rigid units of the
// tree (iaunit) and the axis atoms of the units' dihedral angles.
using VardisFn = bool (*)(int i, int j);
inline VardisFn links_vardis = nullptr;

// The default test behind links_vardis.
bool tree_vardis(int i, int j);

// True when the exclusion slots make atoms i and j count as bonded.
bool excluded_pair(int i, int j);

}  // namespace quarn
