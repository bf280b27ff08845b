// The probability iterations of the assign command and the choice of the
// assignments (see noe_assign.h): the network factor of each entry from its
// paths, shared by the members of the team, and the entries each peak
// keeps. Included by the units of the command only.
#pragma once

#include "restraints/noe_assign.h"
#include "restraints/noe_assign_network.h"
#include "restraints/noe_assign_setup.h"

namespace quarn::noe_assign {

// The probabilities of the entries iterated with their network factors (at
// most 15 times; the last with the support texts).
void iterate(const Setup& s, AssignWork& w, Network& net);

// The entries each selected peak keeps, by probability and quality.
void choose(const Setup& s, AssignWork& w);

}  // namespace quarn::noe_assign
