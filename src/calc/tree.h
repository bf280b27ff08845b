// The torsion-angle tree: the molecule as rigid bodies joined by its
// rotatable dihedral angles.
//
// Rotatable angles are numbered first (1..ndfree), fixed angles after them;
// rotatable angle k is the axis of body k, the atoms that move when angle k
// turns. Body 0 is the base body, placed by the overall position and
// orientation. Every body's parent has a lower number.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::quarndata {

// Tree arrays, freed and created by tree().
inline Array<int> iprev;       // (-1 .. ndfree) parent body; iprev(0) = -1, iprev(-1) = -2
inline Array<int> iarb;        // (1 .. na) van der Waals block of each atom
inline Array<int> idgen;       // (1 .. ndfree) bodies in generation order
inline Array<int> ndgen;       // (1 .. max(1, ndfree)) last idgen position of each generation
inline std::int32_t ngen = 0;  // number of generations
// Rows 1, 2, 3 of each body's global 3 x 4 transform (rotation row and
// translation component), (1..4, -1..ndfree); body -1 copies body 0.
inline Array2<double> g1;
inline Array2<double> g2;
inline Array2<double> g3;
inline Array2<double> tinert;  // (0..6, 0..ndfree) mass and inertia per body
inline Array2<double> com;     // (1..3, 0..ndfree) centre-of-mass data per body

}  // namespace quarn::quarndata

namespace quarn {

// Builds the tree from the rotatable flags of the residue-ordered angle
// positions free(1..nd): renumbers the angles (rotatable first, each group
// in residue order), permutes every per-angle array and the angles of every
// stored structure, renumbers what names angles by number (angle and
// identity restraints, equivalent angles, saved angle selections), finds
// the body of each atom, the parent of each body and the generation order,
// and rebuilds the reference geometry (gencor(1)). Without any rotatable
// angle it reports "No rotatable dihedral angles." as an error and changes
// nothing.
void tree(const Array<bool>& free);

// Frees the tree arrays (the full data reset), the angle statistics and,
// through tree_deleted, the data of later parts that follow the angle
// numbering.
void deltree();

// Run by deltree when set: the program installs the grid search's griini
// (its fragment, allowed map and memories follow the angle numbering).
inline void (*tree_deleted)() = nullptr;

}  // namespace quarn
