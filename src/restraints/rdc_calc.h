// Back-calculation of residual dipolar couplings (RDC) for the current
// structure, with alignment tensors taken from their tensor atoms or fitted
// to the observed couplings by singular value decomposition.
//
// A tensor t has the unit axes rtene(.., 1..3, t) (x, y, z) and the coupling
// of a restraint with scale factor s and direction cosines cx, cy, cz of its
// bond vector with these axes is
//   s mag ((3 cz^2 - 1) + 1.5 rho (cx^2 - cy^2)).
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Back-calculated couplings values(1..nrdc) in Hz. Only the first restraint
// of a group (inrdc >= 0) carries a value, the mean of its members'
// couplings. With useten set the tensor frames come from the tensor atoms
// (filling rtene, rdce, rdcf); when every atom of some tensor lacks
// coordinates useten is cleared with the warning "Missing tensor
// coordinates. Using SVD for RDC calculation." and the tensors are fitted
// (rdcsvd) instead. A restraint without a value -- outside the fit in SVD
// mode, with a tensor index outside 1..nrten, or with an atom that has no
// coordinates -- gets NaN, which the violation code and the callers treat
// as "not judged"; a group with such a member has no value either.
void rdcval(Array<double>& values);

// Fits every tensor that has restraints in the fit (rdc_fitted) to their
// observed couplings: mag(t), rho(t) and rtene(.., .., t)
// receive the fitted magnitude, rhombicity and axes, values(i) the fitted
// coupling of every restraint in the fit. Entries of tensors without selected restraints and
// of restraints outside the fit are left unchanged. Couplings that are all
// zero give magnitude and rhombicity 0.
void rdcsvd(Array<double>& mag, Array<double>& rho, Array<double>& values);

// True when coordinate x of atom a (0: no atom) is undefined in the current
// structure.
bool undefined_atom(int a);

// Both atoms of RDC restraint i are placed in the current structure, and
// not at one place, so that its bond vector has a direction.
bool rdc_placed(int i);

// RDC restraint i takes part in the fit of tensor t: it belongs to t, is
// selected, its atoms are placed, and its coupling divided by its scale
// factor is a number (a scale factor of 0 gives none, and would make the
// order matrix undefined).
bool rdc_fitted(int i, int t);

}  // namespace quarn
