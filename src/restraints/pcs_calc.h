// Back-calculation of pseudocontact shifts (PCS) for the current structure.
// A PCS tensor t (paramagnetic centre at its origin atom, unit axes ptene
// from the origin to its axis atoms) shifts the atom of every restraint of
// its sample number by
//   pcsmag / (12 pi r^3) ((3 cz^2 - 1) + 1.5 pcsrho (cx^2 - cy^2)),
// r being the distance from the centre and cx, cy, cz the direction cosines
// of the atom seen from the centre; tensors of one sample add up.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Back-calculated shifts values(1..npcs) in ppm; only the first restraint
// of a group (inpcs >= 0) carries a value, the mean of its members' shifts.
// A restraint whose atom has no coordinates or sits on the centre of one of
// its tensors gets NaN (no value, not judged), and so does its group.
// Fills ptene, pcsd, pcse and pcsf. When an atom of a PCS tensor lacks
// coordinates the error "Missing tensor coordinates for pseudocontact shift
// calculation." is reported (error flag set) and values is left alone.
void pcsval(Array<double>& values);

}  // namespace quarn
