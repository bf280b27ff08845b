// Branches of the write command for torsion-angle (aco), scalar-coupling
// (cco), residual dipolar coupling (rdc) and pseudocontact-shift (pcs)
// restraint files.
#pragma once

#include <ostream>
#include <string>

namespace quarn {

// Writes the restraints of kind action to out (options already parsed);
// returns the level-2 report, or sets the error flag.
std::string write_restraints(std::ostream& out, const std::string& action, const std::string& file);

}  // namespace quarn
