// The expected-peak actions of the peaks command.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Actions expected, expcopy, expinquire and colassign: each parses the
// remaining parameters of its action and calls its expected-peak routine.
void expected_action(Array<Str<1000>>& params, int& nparam);
void expcopy_action(Array<Str<1000>>& params, int& nparam);
void expinquire_action(Array<Str<1000>>& params, int& nparam);
void colassign_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
