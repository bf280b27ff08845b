// Lower distance limits above the upper limit of the same atom pairs: a
// calculation with both cannot satisfy them, so the readers of distance
// restraints and the command that makes them warn of such pairs.
#pragma once

namespace quarn {

// Warns of every lower limit that lies above an upper limit of the same
// atom pairs (a restraint's set of pairs, in any order and orientation): one
// warning naming the first pair and its two bounds, with the count when
// there are more. Returns the count.
int check_limits();

}  // namespace quarn
