// The command gradient: the analytic gradient of the target function against finite differences.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void chkgrd(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
