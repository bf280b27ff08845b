// The actions of the command "atoms" beyond selecting, counting and
// listing: each parses the remaining parameters against its own option
// definition, evaluates its atom selection and reports through the message
// routines. User errors set the error flag.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// set: names, types, masses, radii, van der Waals groups, shifts, proton
// numbers, tolerances, calibration factors, residue numbers, chains,
// occupancies, observation probabilities, relaxation data, undefined
// coordinates of the selected atoms.
void atoms_set(Array<Str<1000>>& params, int& nparam);

// stereo: list, add or delete stereospecific assignments; swap: exchange
// the members of the selected diastereotopic pairs in the stored data.
void atoms_stereo(Array<Str<1000>>& params, int& nparam);
void atoms_swap(Array<Str<1000>>& params, int& nparam);
// Completes the selection sel(1..na) to whole pairs and marks the pairs
// selected as stereospecifically assigned (assign) or not; returns the
// number of pairs whose mark changed.
int stereo_mark(Array<bool>& sel, bool assign);

// calibrate: the NOE calibration constant and the calibration factors;
// observable: the observable atoms of peak lists and dimensions.
void atoms_calibrate(Array<Str<1000>>& params, int& nparam);
void atoms_observable(Array<Str<1000>>& params, int& nparam);

// attach: coordinates of missing atoms from the library geometry;
// substitute: the atoms the expected peaks replace by pseudo atoms.
void atoms_attach(Array<Str<1000>>& params, int& nparam);
void atoms_substitute(Array<Str<1000>>& params, int& nparam);

// stavex: the stereospecific-assignment report; gyration and
// accessibility: one radius-of-gyration restraint, accessibility
// restraints per selected atom.
void atoms_stavex(Array<Str<1000>>& params, int& nparam);
void atoms_gyration(Array<Str<1000>>& params, int& nparam);
void atoms_accessibility(Array<Str<1000>>& params, int& nparam);

// Gives the calibration factors acal a column for list 1 (all 0) when no
// peak list made one; npkl is not changed.
void first_list_calibration();

// The calibration constant of the sorted values(1..n) (volumes per proton
// pair): the window of sorted values whose mean r^-6 distance equals dref
// and that puts at least half of all values into the distance range of
// upl_values, with the mean over that range closest to dref. accepted is
// false when no window put half of the values into the range; the result
// is then the window with the closest mean.
double calibration_constant(const Array<double>& values, int n, double dref, bool& accepted);

}  // namespace quarn
