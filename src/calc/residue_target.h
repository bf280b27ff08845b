// Where the target function comes from along the sequence: the weighted
// term of every violated restraint of the current structure, shared out
// equally over the residues it involves, or the number of restraints that
// involve each residue.
//
// Kinds and receiving residues: distance restraints (every pair's two atom
// residues, 0.5/R each for R pairs), van der Waals pairs (0.5 each), angle
// restraint groups (1/n to each member angle's residue), couplings and RDC
// (0.5/W to each atom residue of the W members), CSA (a third to each of
// the three atoms), PCS (1/W to each member atom), angle identity (0.5 to
// each angle's residue), distance symmetry (0.25 to each of four atoms)
// and radius of gyration (0.5/n to both atoms of each of n sampled pairs);
// the ring closure of amino-acid rings goes to the ring's residue (it is
// no restraint and not counted). The sharing factors are single
// precision, widened. Accessibility, fragment and the other potentials are
// not shared out, so the values sum to the target function less those
// terms.
#pragma once

#include <array>

#include "support/offset_array.h"

namespace quarn {

namespace target_hooks {
// Weight of CSA restraint i and its three atoms, from the CSA restraints'
// own store; while it is empty CSA restraints are neither shared out nor
// counted.
inline double (*csa_restraint)(int i, std::array<int, 3>& atoms) = nullptr;
}  // namespace target_hooks

// Per-residue values(1..nr) of the current structure (values is sized to
// nr). mode 1 (and any mode other than 0 and 2): the summed shares of the
// weighted violation terms; 2: those sums divided by the residue's
// restraint count where it is positive; 0: the restraint counts, every
// restraint of the lists (violated or not, van der Waals pairs of the
// active list included) adding 1 in total. Coordinates are regenerated
// unless a swap test runs; the violation lists stay as violat leaves them;
// neither tf nor the evaluation count changes.
void gettfr(Array<double>& values, int mode);

}  // namespace quarn
