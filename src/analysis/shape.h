// Size and shape of the selected structures over a set of atoms: the
// radius of gyration (action radius of the structures command) and the
// shape descriptors of the gyration tensor (action gyration_tensor).
//
// An atom counts in a structure only where all three of its coordinates
// are defined (magnitude below 1e8); centre and sums are divided by the
// number of such atoms in that structure. A structure without any defined
// flagged atom is left out of the bundle figures.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Radius of gyration of every selected structure (information level 4)
// and their mean and spread (level 2); the mean is kept in
// quarndata::radgyr. No flagged atom: warning "No atoms selected.".
void radius(const Array<bool>& flags);

// Shape anisotropy, asphericity and acylindricity of the gyration tensor,
// mean and spread (root of the summed squared deviations) over the
// selected structures. Sums are kept in single precision, the eigenvalues
// in double precision.
void gyration_tensor(const Array<bool>& flags);

}  // namespace quarn
