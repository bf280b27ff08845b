// Reader of distance-restraint files (upper and lower distance limits).
#pragma once

#include <istream>

namespace quarn {

// Reads the restraints of an open upper-limit (kind +1) or lower-limit
// (kind -1) file and appends them to the distance-restraint store, with the
// mode for unknown names (0 error, 1 warning, 2 silent). ordered keeps the
// two atoms in the order written; add drops new restraints that repeat a
// stored restraint of the same kind. Sets the error flag on a bad line;
// entries read before it are then not counted.
void getdco(std::istream& in, int kind, int mode, bool ordered, bool add);

}  // namespace quarn
