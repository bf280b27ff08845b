// Spin-diffusion correction of the cross peaks of the eNOE store, averaged
// over the selected structures: for every member pair of every cross peak
// the two-spin build-up and the build-up with the surrounding protons
// (mode 1 full relaxation matrix, mode 2 three-spin model) and their
// ratio at each mixing time.
#pragma once

#include "support/offset_array.h"

namespace quarn::enoe_spindiff {

// Fills sdpair, npairs, bupcorrpair, twospinpair, fullpair, bupcorravg,
// fullavg and twospinavg of every cross-peak record. rmode 2 (mode 2 only)
// lets measured auto-relaxation rates replace the simulated ones. The
// caller makes sure that structures are selected.
void enoespindiff(int mode, int rmode, double b0field, double maxdist, const Array<bool>& labile);

// The correction ts / fb, 1 where both build-ups vanish (mixing time 0).
double correction(double ts, double fb);

}  // namespace quarn::enoe_spindiff
