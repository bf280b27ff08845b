// The expected-peak actions of the peaks command.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Actions expected, expcopy, expinquire and colassign; returns false for
// another action.
bool expected_action(std::string_view action, Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
