// Actions of the distances command that create restraints or rewrite the
// store: make, short, expand, stereoexpand, unique, correct and falsify.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Runs the action (one of the seven above) on the remaining parameters.
void distances_make(std::string_view action, Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
