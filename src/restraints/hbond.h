// Hydrogen-bond restraints from the selected structures.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Appends restraints for the hydrogen bonds of the donor hydrogens among
// donors(1..na) found in at least minstruct selected structures: per donor
// hydrogen h with heavy atom N and acceptors a1..aj (those in acceptors),
// h-{a} <= 2.0, N-{a} <= 3.0, and h-a >= 1.8, N-a >= 2.7 for each a. A
// donor with more than maxacc acceptors (selected or not) gets none.
void makehb(const Array<bool>& donors, const Array<bool>& acceptors, double distance,
            double angledonor, double angleacceptor, int minstruct, int maxacc, double weight);

}  // namespace quarn
