// Coordinates for atoms that a structure lacks (typically hydrogens read
// from a file without them): each is placed with the standard library
// geometry relative to its three nearest neighbours at fixed distance.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Places the selected atoms (selection(1..na)) that are undefined
// (quarndata::atom_defined false: a coordinate of magnitude 1e8 or more)
// in the current structure, or all selected atoms with overwrite; with all
// also in every selected structure. count returns the number placed in the
// current structure. Problems are warnings; the atom concerned keeps its
// coordinates.
void attach(const Array<bool>& selection, bool overwrite, bool all, int& count);

}  // namespace quarn
