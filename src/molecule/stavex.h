// The stereospecific-assignment report: for each selected diastereotopic
// pair, the atoms to which the two members have clearly different upper
// limits, and whether the selected structures fit the restraints as they
// are assigned or with the two members exchanged. Changes no data.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// cutoff: smallest difference of the two bounds that counts; threshold:
// smallest mean distance difference for a verdict; fraction: share of the
// structures that must agree; single: also atoms restrained to one member
// only. "No structure selected." (error) without a selected structure.
void stavex(double cutoff, double threshold, double fraction, bool single,
            const Array<bool>& selection);

}  // namespace quarn
