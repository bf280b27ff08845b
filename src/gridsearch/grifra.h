// The fragment of the grid search: the free dihedral angles that a search
// varies, the atoms whose positions matter, and the pairs whose distances
// can change while those angles vary.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Defines the fragment from one flag per dihedral angle (only the free
// angles 1..ndfree are read) and rewrites the central active pair list in
// fragment atom numbering: upper limits 1..nupl, lower limits up to nlol,
// van der Waals pairs up to nvdw. Marks the target-function lists stale.
// Errors "No angles in fragment." and "Fragment is not connected." leave
// no fragment (nfd = 0).
void grifra(const Array<bool>& flags);

// Loads the fragment's pair list into the central active pair list and
// marks the target-function lists stale.
void frapairs();

}  // namespace quarn
