// Ambiguity analysis of distance restraints (dcoamb): the share of each
// assignment of a selected restraint in its r^-6 summed distance over the
// selected structures, a report sorted by that share, and the rewrite of
// the restraint with the assignments that pass the two cutoffs.
//
// assignment_distances is shared with the splitting of restraints and
// peaks: the r^-6 summed distance of each assignment of an item in every
// selected structure.
#pragma once

#include <utility>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// d(m, k) = r^-6 summed distance of assignment m (its two atoms, pseudo
// atoms and stereo partners expanded, the stereo map applied) in selected
// structure isstr(k), for m = 1..size, k = 1..nsstr. False, with d
// incomplete, when an assignment names atom 0 (or one outside the
// molecule), names one atom twice, has distance 0 in some structure (its
// r^-6 share would not be finite), or has an atom that the selected
// structures do not place (placed as for distab_placed, from
// quarndata::placed_where_incomplete(): its distance would be that of
// the far placeholder point).
bool assignment_distances(const std::vector<std::pair<int, int>>& assignments, Array2<double>& d,
                          const std::vector<bool>& placed);

// The atom pairs of entries first..last of the restraint store after
// expansion, side by side (pairs[0], pairs[1] the first pair), in entry
// order; pairs with an unassigned atom are left out.
std::vector<int> expanded_pairs(int first, int last);

// sel(1..ndco): a restraint takes part when its first entry is selected.
// violation: largest mean violation (A), contribution: smallest mean
// volume fraction (0..1) that an assignment may have to stay.
void dcoamb(const Array<bool>& sel, double violation, double contribution);

}  // namespace quarn

namespace quarn {

// The action "distances ambiguous": parses its options and calls dcoamb.
void distance_ambiguous_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
