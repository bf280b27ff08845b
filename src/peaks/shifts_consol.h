// Shift consolidation: one consensus set of chemical shifts for the
// selected atoms, from the shift lists of all peak lists (mode 0, action
// consolidate) or from the positions of assigned peaks (mode 1, action
// assign), compared with the reference shifts of list 1 and written into
// list 1 and the shift-entry list (quarndata::cu, dcu, iacu, ncu).
#pragma once

#include "support/offset_array.h"

namespace quarn {

// sel: one flag per atom. extent is in-out: a negative (relative) value is
// replaced by the absolute cutoff in use. apply writes strong first shifts
// into list 1 and unassigns every other atom there, selected or not,
// unless add is given; applyall writes every first consensus shift.
void consol(const Array<bool>& sel, int mode, double& extent, double concentration, int ambiguity, int group,
            int neighbors, int near, bool apply, bool applyall, bool add, bool heavy, bool swap);

}  // namespace quarn
