// The shifts command: tests, edits and derives the chemical shifts of
// shift list 1 of the current molecule (the atoms command's action shifts
// hands its left-over parameters here unchanged).
//
// Actions: initialize, missing, incomplete, d2o, renumber (here); unusual,
// check, collapse, stereosort (shifts_checks); adapt, offset, randomcoil
// (shifts_adjust); converge (shifts_converge); compare (shifts_compare);
// consolidate and assign (shifts_consol). All actions but initialize and
// renumber read and write list 1 only; offset also reads the list named by
// its option reference.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Handler of the command word "shifts".
void shifts(Array<Str<1000>>& params, int& nparam);

// Covered atoms: an atom is covered when it need not be reported as
// lacking a shift in list 1 (an atom with an entry that holds a shift, the
// members and the pseudo atoms of such an atom, and every atom of a group
// without any shift except its outermost pseudo atom). covered is
// (re)allocated to 1..na.
void shifts_covered(Array<bool>& covered);

// The atom that dimension d (1..4) of peak entry k stands for in the
// comparison of shifts with peak positions: the protons of dimensions 1
// and 2, then the heavy atoms bound to the protons of dimensions 2 and 1
// (whatever dimensions 3 and 4 are assigned to); when that dimension or
// dimension 2 holds a heavy atom, as in H N C, C N H or H N CA CB lists,
// dimension 3 or 4 stands for the atom assigned to it. 0 for an
// unassigned proton and for the dimensions beyond the fourth.
int shifts_peak_atom(int d, int k);

}  // namespace quarn
