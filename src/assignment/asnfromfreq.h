// Assignment from given frequencies (module assign_class): each expected
// peak is matched to the measured peaks near the point that the given
// frequencies (assfreq) of its cohs define, spectrum by spectrum, by a
// greedy one-to-one matching in which the expected peaks with the fewest
// candidates choose first; an expected peak left without a peak of its own
// takes its nearest candidate, shared. Also the peak-list check, which
// counts the measured peaks inside the box of every expected peak.
#pragma once

#include "assignment/asnrun.h"

namespace quarn::assign_class {

// Undoes the current assignment, sets the expected peaks with a fixed peak
// onto it and assigns the others from the given frequencies. Expected
// peaks without a candidate, or with a coh without a given frequency, stay
// in state 2.
void assign_fromfreq(assign& a);

// Clears the assignment (fixed peaks kept) and reports per spectrum how
// many expected peaks find a measured peak in their box and how many
// measured peaks lie in some box; with listing one line per expected peak.
void find_allpeaks(assign& a, bool listing);

}  // namespace quarn::assign_class
