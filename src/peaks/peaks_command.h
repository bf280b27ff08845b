// The "peaks" command: selection, listing and editing of the peak store,
// with the checks against shifts and structures, sorting and the removal of
// duplicate and multiple peaks.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Handler of the command line: the action word, then its options.
void peaks(Array<Str<1000>>& params, int& nparam);
// The same for internal callers that build shorter parameter strings (for
// example the action "delete" and a composed selection): they are handled
// exactly like typed input.
void peaks(Array<Str<200>>& params, int& nparam);

}  // namespace quarn
