// Statistics of the residual dipolar couplings over the selected
// structures: per tensor and structure the correlation of observed and
// back-calculated couplings, the Q factors and the tensor's magnitude and
// rhombicity (stored, or fitted by SVD when useten is clear), then their
// bundle statistics, also as the named results "RDC correlation ", "RDC Q ",
// "RDC Q normalized by tensor ", "RDC tensor magnitude " and "RDC tensor
// rhombicity " followed by the tensor number.
#pragma once

namespace quarn {

// apply: each tensor then takes the magnitude and rhombicity of the
// structure with the best correlation. savetensor: the tensor atoms of
// every selected structure are placed on the axes found for it (a tensor
// the fit found no axes for in a structure keeps its atoms there). A tensor
// without selected restraints is left out of the report and the results;
// so is, with a warning, one whose selected restraints all lack atom
// coordinates. Restraints without coordinates in a structure are not
// judged there; a structure left without any has no figures (NaN).
// Exactly reproduced couplings have Q 0. Nothing happens without selected
// structures.
void rdcsta(bool apply, bool savetensor);

}  // namespace quarn
