// The command enoe: the exact-NOE analysis over peak lists of several
// mixing times (peak list k belongs to time point k).
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Selects one of the 19 actions by the first parameter and runs it.
void enoe(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
