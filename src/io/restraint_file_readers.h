// Branches of the read command for torsion-angle (aco), scalar-coupling
// (cco), residual dipolar coupling (rdc), chemical shift anisotropy (csa)
// and pseudocontact-shift (pcs) restraint files: each parses the options
// of its kind, reads from in (mode: what to do with unknown names) and
// reports the file.
#pragma once

#include <istream>
#include <string>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void read_angle_restraints(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file,
                           int mode);
void read_couplings(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode);
void read_rdc(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode);
void read_csa(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode);
void read_pcs(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode);

}  // namespace quarn
