// Reader of scalar-coupling restraint files (read cco) and the test for
// vicinal atom pairs.
#pragma once

#include <istream>

namespace quarn {

// True when atoms a and b form a vicinal pair across a rotatable bond:
// after ordering by rigid unit, a is bonded to the second and b to the
// third atom of the dihedral angle that moves b's unit. False when either
// number is not an atom.
bool coupld(int a, int b);

// Reads the scalar-coupling restraints of the file open on `in` and appends
// them to the store (ncco). Lines are
//   res name atom res name atom J [tolerance [weight [k1 k2 k3]]] [&]
// or, for an atom vicinal to the first one,
//   res name atom atom J ...
// A trailing "&" or "AND" joins the next line's restraint into a group.
// mode: names not in the molecule are 0 an error, 1 a warning (line
// skipped), 2 skipped silently. After an error the error flag is set and
// ncco keeps its value.
void getcco(std::istream& in, int mode);

}  // namespace quarn
