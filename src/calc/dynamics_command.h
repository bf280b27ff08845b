// The command md: torsion-angle dynamics of the current structure.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void moldyn(Array<Str<1000>>& params, int& nparam, std::string_view version);

}  // namespace quarn
