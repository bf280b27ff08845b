// Splitting of ambiguous distance restraints (dsplit) with the help of the
// selected structures, and the share and limit rules that the splitting of
// peaks (psplit) uses as well.
#pragma once

#include <utility>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// f(m): the mean share of assignment m in the r^-6 sum of all assignments,
// over the selected structures. False when a share is not defined (an
// assignment with atom 0 or one atom twice, distance 0, or an atom that
// the selected structures do not place; placed as for
// assignment_distances).
bool split_shares(const std::vector<std::pair<int, int>>& assignments, std::vector<double>& shares,
                  const std::vector<bool>& placed);
// The loosened upper limit of an assignment with mean share f: old limit
// u0 times 1 + extension (f^p - 1), p = -1/exponent, clamped into the
// upl_values range.
double split_limit(double u0, double share, double p, double extension);
// Checks the common preconditions; false (with an error) when no structure
// is selected or the exponent is 0. Brings the stereo swaps up to date.
bool split_ready(double exponent);
// The summary "N1 item(s) replaced by N2 unambiguous one(s).".
void split_summary(int items, std::string_view noun, int kept, int undefined);

// sel(1..ndco); options keep, exponent, extension.
void dsplit(const Array<bool>& sel, double keep, double exponent, double extension);

// The action "distances split".
void distance_split_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
