// Reader of torsion-angle restraint files (read aco).
#pragma once

#include <istream>

namespace quarn {

// Reads the torsion-angle restraints of the file open on `in` and appends
// them to the angle-restraint store (naco). One restraint per line:
//   residue-number residue-name angle lower upper [weight] [type=n] [OR]
// limits in degrees; a trailing "OR" joins the next restraint into the
// group of alternatives. mode: names not in the molecule are 0 an error,
// 1 a warning (line skipped), 2 skipped silently. type: the restraint type
// of lines without "type=". After an error the error flag is set and naco
// keeps its value.
void getaco(std::istream& in, int mode, int type);

}  // namespace quarn
