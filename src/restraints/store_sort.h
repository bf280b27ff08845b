// Sorting of the distance-restraint store and of the peak store in place.
// A restraint or peak always stays one run of consecutive entries and its
// pointers (indco, inpk) are valid afterwards. Both routines sort through a
// scratch half behind the store (grown to twice its count, trimmed back).
#pragma once

namespace quarn {

// Sorts the restraint store. mode 1: the atom pairs within each restraint
// (each pair first put into canonical order by sorta), then the restraints
// by their pairs; 2: the restraints only; 3: the pairs only; other values
// change nothing. The sorts are not stable.
void dcosrt(int mode);

// Sorts the peak store. mode as for dcosrt with assignments in place of
// pairs and peaks in place of restraints; key 1 atoms, 2 shifts (positions
// to the nearest 0.001 ppm), 3 volumes, 4 absolute volumes (the volume keys
// sort the peaks whatever the mode); order: the column order as a decimal
// number whose digits are a permutation of 1..n (0: natural order). An
// illegal order is reported as an error and nothing changes.
void piksrt(int mode, int key, int order);

}  // namespace quarn
