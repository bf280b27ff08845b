// The assignment possibilities of one peak (see noe_assign.h): the pairs
// of candidate atoms whose shifts agree with its position, with their shift
// and distance probabilities. Included by the units of the command only.
#pragma once

#include <vector>

#include "restraints/noe_assign_setup.h"

namespace quarn::noe_assign {

// One possibility of a peak.
struct Possibility {
  int a1, a2;
  double dmin, dmax, pdist, pshift;
  bool good;
  int h1 = 0, h2 = 0;  // heavy atoms that agreed in dimensions 4 and 3 (0 none)
};

// Builds the possibilities of the peak whose first entry is f (old store),
// adapting its upper limit to the bundle when one is used. Returns the
// possibilities with the good ones marked; diag receives the diagonal flag.
// A peak reduced to its safe short-range possibilities is counted in
// s.nsafe.
std::vector<Possibility> possibilities(Setup& s, int f, bool& diag);

}  // namespace quarn::noe_assign
