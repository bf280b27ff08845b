// Branches of the read command for torsion-angle (aco), scalar-coupling (cco),
// residual dipolar coupling (rdc) and pseudocontact-shift (pcs) restraint files.
#pragma once

#include <istream>
#include <string>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void read_restraints(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& kind,
                     const std::string& file, int mode);

}  // namespace quarn
