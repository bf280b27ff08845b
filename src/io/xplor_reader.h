// Restraint files in X-PLOR "assign" notation (read xplor): distance,
// dihedral-angle, dipolar-coupling and CSA restraints.
#pragma once

#include <istream>
#include <string>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Branch of the read command: option append, getxpl and one summary line
// per kind read.
void read_xplor(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& kind,
                const std::string& file, int mode);

// Reads the X-PLOR restraint file open on in. Kinds with entries in the
// file replace their stores (or are appended with append); the others are
// left alone. mode: names not in the molecule are 0 errors, 1 warnings
// (statement ignored), 2 ignored silently. Returns the numbers of distance
// entries, angle restraints, couplings and CSA restraints read. After an
// error (error flag set) every store is as it was before the call.
void getxpl(std::istream& in, bool append, int mode, int& ndist, int& nangle, int& nrdc, int& ncsa);

}  // namespace quarn
