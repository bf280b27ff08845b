// The core search of the optimal-range search: shrinks the atom selection
// residue by residue until the selected structures superimpose on what is
// left with a mean RMSD below a limit.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Works on quarndata::asel and replaces it by the reduced selection (atoms
// without coordinates in a selected structure never stay in it); core
// (1 .. nr + 1) receives the residues that keep selected atoms (entry
// nr + 1 false). Residues flagged in fixed (1 .. nr) are never removed.
// Each pass removes isolated residues, or else the residue whose removal
// lowers the mean RMSD (armsd mode 0) most, a removal that splits a range
// weighted by gap_factor, as long as the decrease passes the relative and
// absolute thresholds; afterwards gaps narrower than gap_width between
// remaining residues are filled from the incoming selection. Errors: "No
// structures selected.", "No atoms selected." (nothing changes).
void ovrlay(const Array<bool>& fixed, double gap_factor, double relative_decrease,
            double absolute_decrease, int gap_width, Array<bool>& core, double rmsd_limit);

}  // namespace quarn
