// Consolidation of peak lists (peaks_consol): L copies of one measured list,
// each assigned by a different calculation, give one new list with the
// peaks of list 1 and the assignments on which enough of the L lists agree.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// mode "all" or "consolidated"; cutoff the fraction of the lists.
void peaks_consol(std::string_view mode, double cutoff);

// The action "peaks consolidate".
void peak_consolidate_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
