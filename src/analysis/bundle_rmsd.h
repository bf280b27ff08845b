// RMSD statistics of a bundle: the selected atoms of the selected
// structures compared with their mean structure, with the current
// structure, or pairwise, after least-squares superposition (rmsd,
// calc/superpose.h). Leaves the per-atom mean and largest displacement
// in adisp and admax (-1.0 for an atom without a position in one of the
// compared structures) and remembers the statistics of the computation for
// the reading modes.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// sel: one flag per atom (1..na). Computing modes, which return the mean
// RMSD or -1.0 when they give up (no structure selected, fewer than 2 for
// modes 0, 2 and 3, or fewer than 4 selected atoms defined in every
// compared structure):
//   0  to the mean structure of the selected structures
//   1  to the current structure (slot 0)
//   2  over all pairs of selected structures
//   3  as 0, then the mean structure replaces the coordinates of slot 0
//      (i0styp 2, a rigid structure)
// Reading modes return what the last computation left: -1 the standard
// deviation, -2 the minimum, -3 the maximum (each -1.0 before any and after
// a computation that gave up), -4 the number of atoms (0 before any). Any
// other negative mode gives 0.0, modes above 3 give up.
double armsd(const Array<bool>& sel, int mode);

// The value of armsd(sel, 0) alone, to the last bit, for searches that try
// many selections: neither adisp, admax nor the remembered statistics are
// touched, and only the selected atoms are moved.
double mean_rmsd(const Array<bool>& sel);

}  // namespace quarn
