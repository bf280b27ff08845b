// Stereospecific swapping of diastereotopic groups (methylene protons, the
// two methyl groups of valine and leucine, ...). With the variable "swap"
// on, every group that occurs in the restraints is tried both ways and the
// better assignment is kept. A swap changes the stereo permutation ias of
// the current structure (entry i: the atom whose coordinates stand for atom
// i), never the coordinates; the violation routine reads restraint atoms
// through it.
//
// A swap test evaluates the target function with jaswap set to the group:
// no coordinate regeneration, only the restraints listed for the group in
// iacsw, no van der Waals or torsion-angle terms. inifcn runs the swapping
// at every start of a calculation.
#pragma once

#include "data/quarndata_swap.h"
#include "support/offset_array.h"

namespace quarn {

// One swap run on the current structure: at most |n| sweeps over the
// groups; n > 1 rebuilds the group lists first, |n| > 1 starts from the
// identity permutation. Does nothing while "swap" is off. The evaluation
// counter nfcn and the target-function value tf are left as they were.
void setswa(int n);

// Rebuilds the swappable groups (naswap, iaswap, tfdiff) and per group the
// heads of the active restraints that involve it (niacsw, iacsw).
void iniswa();

// Extends the atom flags to whole diastereotopic groups; atoms outside
// groups end up unflagged.
void seliap(Array<bool>& flags);

// Exchanges the flagged groups (extended by seliap) for good in chemical
// shifts, restraints and peak assignments, and saves the extended
// selection as the atom selection "SWAPPED". flags is not changed.
void swacon(const Array<bool>& flags);

}  // namespace quarn
