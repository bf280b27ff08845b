// Pseudo atoms and stereo partners of the molecule.
#pragma once

namespace quarn {

// From the pseudo-atom pointers iaq: the members of every pseudo atom (nqa,
// nqa1, iqa), the pseudo-atom corrections (pacorr), the proton counts
// (numpro), the heavy atoms (iah), the stereo partners (iap, iapg, iap1) and
// the identity stereo permutation of the current structure. Needs the
// coordinates of the current structure and the torsion-angle tree. A pseudo
// atom that represents no atom of its residue is an error; nothing else is
// set then.
void pseudo();

}  // namespace quarn
