// Peak filter (pikflt): keeps the selected peaks whose shifts in the
// labelled dimensions lie within tolerance of a reference peak, and deletes
// every other peak of the store.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// sel, ref(1..npeaks): peaks to filter and reference peaks; labels and
// reflabels(1..8): dimension names compared pairwise (blank where none;
// reflabels(1) "*" takes the labels); tol(1..8): tolerances in ppm, all 0
// for those of the peak lists.
void pikflt(const Array<bool>& sel, const Array<bool>& ref, Array<Str<6>>& labels,
            Array<Str<6>>& reflabels, const Array<double>& tol);

// The action "peaks filter".
void peak_filter_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
