// Accessibility and radius-of-gyration restraints, defined with the atoms
// command.
//
// An accessibility restraint keeps the value
//   A = (sum over its references j of dacs(j) / max(X, 1))^(-1/2),
// dacs(j) = 1/d_j^2, d_j the distance from the restrained atom to reference
// atom j and X the number of references, between its two bounds; the
// references are the reference atoms outside the restrained atom's residue.
// A radius-of-gyration restraint keeps
//   R = sqrt((N - 1) sum d^2 / (2 n N))
// over n sampled pairs of its N atoms between its two bounds. Both depend
// on atom numbers only; the level of a calculation does not apply to them.
// Cumulative index arrays run from 0 with element 0 = 0.
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::quarndata {

// Accessibility restraints 1..nacs: restrained atom, bounds acs(1..2, k),
// reference pairs iacsa(1..2, nacsa(k-1)+1 .. nacsa(k)) (restrained atom,
// reference atom) and their work values dacs; violated restraints
// 1..jacs (restraint, signed violation), jacsa the largest reference count
// among them.
inline std::int32_t nacs = 0;
inline Array<int> iaacs;
inline Array2<double> acs;
inline Array<int> nacsa;
inline Array2<int> iacsa;
inline Array<double> dacs;
inline std::int32_t jacs = 0;
inline std::int32_t jacsa = 0;
inline Array<int> isviol;
inline Array<double> acviol;

// Radius-of-gyration restraints 1..ngyr: bounds gyr(1..2, k) in A, atoms
// iagyr(nagyr(k-1)+1 .. nagyr(k)), sampled pairs igyra(1..2, ngyra(k-1)+1
// .. ngyra(k)) and their squared distances dgyr; violated restraints
// 1..jgyr, jgyra the largest pair count among them.
inline std::int32_t ngyr = 0;
inline Array2<double> gyr;
inline Array<int> nagyr;
inline Array<int> iagyr;
inline Array<int> ngyra;
inline Array2<int> igyra;
inline Array<double> dgyr;
inline std::int32_t jgyr = 0;
inline std::int32_t jgyra = 0;
inline Array<int> igviol;
inline Array<double> gyviol;

}  // namespace quarn::quarndata

namespace quarn {

// Appends one accessibility restraint with bounds lower..upper for every
// atom whose selection flag (1..na) is set, in ascending order; its
// references are the atoms with the reference flag set that lie in
// another residue.
void setacs(const Array<bool>& selection, const Array<bool>& reference, const double& lower,
            const double& upper);

// Appends one radius-of-gyration restraint over the selected atoms with at
// most ndist pairs (a negative ndist counts as 0), chosen at random among
// all pairs of the atoms when there are more.
void setgyr(const Array<bool>& selection, const double& lower, const double& upper, int ndist);

// Violations of the radius-of-gyration and accessibility restraints (the
// last two kinds of violat_other), in the current structure. Atoms without
// coordinates there (a structure read with atoms missing) are left out: a
// radius takes the sampled pairs of two placed atoms and counts the placed
// atoms, an accessibility the placed references of a placed atom; a
// restraint with nothing left to measure has no value and is not violated.
void violgyr();
void violacs();

// What violgyr and violacs take of restraint k, and pair p, in the current
// structure (the gradient follows the same counts).
bool gyration_pair_placed(int p);
int gyration_atoms_placed(int k);
int gyration_pairs_placed(int k);
int accessibility_references_placed(int k);

}  // namespace quarn
