// The command minimize: conjugate-gradient minimisation of the current structure.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void minim(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
