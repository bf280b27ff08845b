// Lower distance limits above the upper limit of the same atom pairs: a
// calculation with both cannot satisfy them, so the readers of distance
// restraints and the command that makes them warn of such pairs.
#pragma once

namespace quarn {

// Warns of the lower limits that lie above an upper limit of the same atom
// pairs (a restraint's set of pairs, in any order and orientation) where the
// lower limit or that upper limit starts at entry first or later (the
// restraints just read or made): one warning naming the first such pair and
// its two bounds, with the count when there are more. Returns the count.
int check_limits(int first);

}  // namespace quarn
