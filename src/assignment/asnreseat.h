// Refinement passes of the search that no command runs (module
// assign_class): re-seating the expected peaks of one coh at a time onto
// the measured peaks nearest to a chosen frequency while the frequencies of
// its neighbours are held fixed, the exchange of stereo-partner protons
// that the population prefers, and the expected peaks whose measured peak
// no longer fits the frequencies of their cohs.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "assignment/asndata_records.h"
#include "assignment/asnrun.h"

namespace quarn::assign_class {

// Gives every neighbour of coh c that has a frequency that frequency (with
// its tol) as a given frequency.
void keep_neighfreqs(assign& a, std::int32_t c);
// Unsets the given frequency of every neighbour of coh c.
void free_neighfreqs(assign& a, std::int32_t c);
// Re-places the expected peaks of every coh, in id order, at the coh's own
// frequency with its neighbours held fixed.
void reassign_allatoms(assign& a);
// Exchanges the frequencies of stereo-partner protons (heavy atom without
// a partner) when more slots of the current block hold the exchanged
// orientation than the current one. Nothing before a block was scored.
void sort_twinatoms(assign& a);

// Lists the expected peaks of coh c (id, cohs, measured peak) and marks
// those whose measured peak lies tol or more from a coh's frequency.
void show_peaksoutofrange(const assigndata_class::assigndata& data, std::int32_t c,
                          std::ostream& out);
// Unassigns (state 2, not queued) every expected peak whose measured peak
// lies more than tol from the frequency of one of its cohs.
void reset_peaksoutofrange(assigndata_class::assigndata& data);

}  // namespace quarn::assign_class
