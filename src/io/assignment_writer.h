// Writer of XEASY assignment files (write assign): for every selected peak
// of one peak list the shift-list entry numbers of its assigned atoms.
#pragma once

#include <ostream>

namespace quarn {

// Writes the assignments of the selected peaks, which must all belong to
// one peak list (else an error, nothing written). Returns the number of
// peaks and of assignment lines written.
void putass(std::ostream& out, int& npeaks, int& nassign);

}  // namespace quarn
