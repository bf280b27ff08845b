// Branches of the write command for torsion-angle (aco), scalar-coupling
// (cco), residual dipolar coupling (rdc), chemical shift anisotropy (csa)
// and pseudocontact-shift (pcs) restraint files.
#pragma once

#include <ostream>
#include <string>

namespace quarn {

// Each writes the restraints of its kind to out (options already parsed)
// and returns the level-2 report naming file, or sets the error flag.
std::string write_angle_restraints(std::ostream& out, const std::string& file);
std::string write_coupling_restraints(std::ostream& out, const std::string& file);
std::string write_rdc_restraints(std::ostream& out, const std::string& file);
std::string write_csa_restraints(std::ostream& out, const std::string& file);
std::string write_pcs_restraints(std::ostream& out, const std::string& file);

}  // namespace quarn
