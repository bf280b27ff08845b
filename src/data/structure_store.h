// Storage routine of the structure store (quarndata_structures.h).
#pragma once

namespace quarn {

// Makes the store hold slots 0..m (m = n + e when e >= 0, else n), keeping
// slots 0..min(old n, n), the current structure and its overall position
// and orientation. New slots get the target value -1.0 and the type 1.
// alostr(0, 0) on an existing store leaves only slot 0 (-1.0, type 1) and no
// selected structures. Reads na and nd.
void alostr(int n, int e);

// Number of stored structures (0 when the store does not exist). The arrays
// may hold room for more: a store grown slot by slot gets room for twice
// its count, and one shrunk to no less than a quarter of its room keeps it.
int nstored();

}  // namespace quarn
