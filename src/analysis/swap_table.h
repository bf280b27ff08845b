// Stereo-swap consistency table of the selected structures (action swap of
// the structures command).
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Runs the stereospecific swapping over the selected structures and lists
// every flagged swappable pair that is swapped, or left as input, in at
// least nmin of them (nmin is reduced to the number of selected
// structures) and whose target-function difference is at least gap in
// magnitude, with one mark per structure ("*" swapped, "-" as input).
// With apply, pairs swapped in at least nmin structures are swapped for
// good in restraints, peaks and shifts, and every listed pair is marked as
// stereospecifically assigned (negative iap and iapg). An error when no
// structure is selected or swapping is off (swap = 0).
void stable(const Array<bool>& flags, int& nmin, double gap, bool apply);

}  // namespace quarn
