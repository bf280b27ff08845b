// Search order, search levels and the division of the fragment's pairs
// between the per-level grid and the enumeration.
//
// A level is one independent fragment angle, or one master angle with its
// dependent angles; the level table levels(1..2, L) holds the first and the
// last search position of level L. A pair list (for sortid and sortdi) has
// room for nvdw pair indices in three segments: upper limits from position
// 1, lower limits from nupl+1, van der Waals pairs from nlol+1. The entries
// of level m of a segment are the positions after bound[m] up to
// bound[m-1] of that segment's bounds (counted from 0).
#pragma once

#include <vector>

#include "support/offset_array.h"

namespace quarn {

// Sets griddata::ifdord and nfl and the level table (resized to 2 x nfl):
// the independent angles first, then each master followed by its
// dependents. Error "No match in grouping of dependent torsions." when the
// dependence codes do not group.
void sortdd(Array2<int>& levels);

// The pairs whose changing angles all lie in level L; each bound pair
// (size 2) gives the level's range in its segment of list.
void sortid(int L, std::vector<int>& upper, std::vector<int>& lower, std::vector<int>& vdw,
            Array<int>& list, const Array2<int>& levels);

// The pairs whose changing angles lie in several levels, each assigned to
// the lowest of those levels; the bounds have nfl+1 entries (0..nfl).
void sortdi(std::vector<int>& upper, std::vector<int>& lower, std::vector<int>& vdw,
            Array<int>& list, const Array2<int>& levels);

// An alternative order of the levels: by their size and then by the number
// of upper-limit pairs that join them to other levels. No search calls it.
void sortda(Array2<int>& levels);

}  // namespace quarn
