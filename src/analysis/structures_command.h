// The command structures: management of the bundle of stored structures
// (insert, mean, select, clear, copy, sort) and the hand-off of the
// analyses of the selected structures (list, violate, geometry, ...).
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Handler of the command (the design's struct, a reserved word in C++).
void structures(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
