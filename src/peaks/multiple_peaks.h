// Peak entries at identical positions: the "peaks multiple" action.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Groups the peak entries of all lists whose positions agree to within
// single-precision 1.0E-9 ppm in all 8 dimensions. Of each group only the
// first entry stays, and the whole group goes when its size lies outside
// low..high; with color the first entry's colour code becomes the group
// size. All lists must have the same spectrum type (else an error and no
// change). Rebuilds the peak pointers.
void peakmul(int low, int high, bool color);

// On values(1..n): sets the first element of the last run of elements equal
// to old to new; nothing when no element equals old.
void push(Array<int>& values, int n, int newval, int old);

}  // namespace quarn
