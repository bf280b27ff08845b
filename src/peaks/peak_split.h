// Splitting of ambiguously assigned peaks (psplit): every assignment whose
// mean r^-6 share over the selected structures exceeds keep becomes a peak
// of its own, with a loosened upper limit and its share of the volume.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// sel(1..npeaks); options keep, exponent, extension.
void psplit(const Array<bool>& sel, double keep, double exponent, double extension);

// The action "peaks split".
void peak_split_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
