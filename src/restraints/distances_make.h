// Actions of the distances command that create restraints or rewrite the
// store: make, short, expand, stereoexpand, unique, correct, falsify and
// hbond. Each parses the remaining parameters of its action.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void distance_make_action(Array<Str<1000>>& params, int& nparam);
void distance_short_action(Array<Str<1000>>& params, int& nparam);
void distance_expand_action(Array<Str<1000>>& params, int& nparam);
void distance_stereoexpand_action(Array<Str<1000>>& params, int& nparam);
void distance_unique_action(Array<Str<1000>>& params, int& nparam);
void distance_correct_action(Array<Str<1000>>& params, int& nparam);
void distance_falsify_action(Array<Str<1000>>& params, int& nparam);
void distance_hbond_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
