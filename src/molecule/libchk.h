// Consistency check of the residue library.
#pragma once

namespace quarn {

// Checks every library entry. mode 1: names, angle order, connectivity and
// pseudo atoms; mode 2: also the geometry, with a header per entry;
// mode 3: as mode 2 and the geometry is repaired. Library coordinates are
// rounded to 4 decimals in every mode. Errors set the global error flag.
// Returns true when an entry has an error that makes building with it
// unsafe (duplicate atom or angle names, atom numbers out of range,
// inconsistent connectivities, wrong pseudo-atom pointers).
bool libchk(int& mode);

}  // namespace quarn
