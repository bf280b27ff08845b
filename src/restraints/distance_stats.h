// Analysis actions of the distances command that leave the store alone:
// calculate (distances of atom pairs over the selected structures), stat
// (restraints per residue by sequence separation), check (support of
// long-range restraints by their neighbours) and compare (restraints with
// the same atom pairs).
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Runs the action (one of the four above) on the remaining parameters.
void distance_stats(std::string_view action, Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
