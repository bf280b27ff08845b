// Assignment score (the "peaks" action assignscore): measured peak lists
// against their expected lists (named after them with "_exp"), scored as
// the normality of a peak list.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// beta is accepted and not used.
void ascore(const Array<bool>& selection, double beta);

void assignscore_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
