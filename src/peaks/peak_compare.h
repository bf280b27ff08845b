// Comparison of a current peak list (list 1) with a reference peak list
// (list 2), the "peaks" action compare: clusters of nearby peaks, optimal
// pairing inside each cluster, and the find, artifact and overall scores.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void pcomp(const Array<bool>& selection, double width, double distcut, double artifactweight);

// The action with its options (params(1..nparam) after the action word).
void compare_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
