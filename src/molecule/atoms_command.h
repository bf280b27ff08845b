// The command "atoms": selects, counts and lists atoms of the current
// molecule and changes per-atom data. The first parameter is the action
// (default select); each action parses the remaining parameters against its
// own option definition.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Handler of the command word "atoms" (params(1..nparam), rewritten by the
// option parser). User errors set the error flag.
void atoms(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
