// Analysis actions of the distances command that leave the store alone:
// calculate (distances of atom pairs over the selected structures), stat
// (restraints per residue by sequence separation), check (support of
// long-range restraints by their neighbours) and compare (restraints with
// the same atom pairs). Each parses the remaining parameters of its action.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void distance_calculate_action(Array<Str<1000>>& params, int& nparam);
void distance_stat_action(Array<Str<1000>>& params, int& nparam);
void distance_check_action(Array<Str<1000>>& params, int& nparam);
void distance_compare_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
