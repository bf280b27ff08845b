// Population of the assignment search: saving the current assignment of
// cohs and expected peaks into a numbered slot, the parent choice over a
// block of slots, the best assignment, and the statistics over all
// expected peaks that the search and its reports use (assignment counts,
// the block statistics with "inpop.txt", the two passes over optional
// expected peaks, intersections of projected expected peaks).
//
// Slots are numbered 1..popsize; a block is a run first..last of slots.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"
#include "support/offset_array.h"

namespace quarn {

namespace atom_class {
// popfreq(s) := measfreq, popscore(s) := score.
void save_cohass(coh& c, std::int32_t slot);
}  // namespace atom_class

namespace allatoms_class {
// save_cohass for every coh that has expected peaks and population arrays.
void save_allcohsass(allatoms& atoms, std::int32_t slot);
}  // namespace allatoms_class

namespace exppeak_class {
// popass(s) := asspeak, popvalue(s) := peakvalue.
void save_exppeakass(exppeak& p, std::int32_t slot);
}  // namespace exppeak_class

namespace allexppeaks_class {
// save_exppeakass for every expected peak, active or not.
void save_allexppeaksass(allexppeaks& exps, std::int32_t slot);
// values(i): for an active expected peak the sum of the scores of the cohs
// of its dimensions (a coh in two dimensions counts twice), else 0.
void calc_avgcohmutinf(const allexppeaks& exps, const allatoms_class::allatoms& atoms,
                       Array<double>& values);
// nall expected peaks, nass of them with a measured peak, nscored of those
// with a positive peakscore.
void count_asspeaks(allexppeaks& exps, std::int32_t& nall, std::int32_t& nass,
                    std::int32_t& nscored);
// Per spectrum (rows) of the assigned expected peaks (state 1): column 1
// all, 2 those whose cohs all match their references, 3 those spanning
// more than two residues, 4 those of column 3 that match completely.
void check_peakassspec(allexppeaks& exps, Array2<std::int32_t>& counts);
// Starts a block: clears the counters and sums, inpop moves to inpopold.
void reset_solinpop(allexppeaks& exps);
// Reports the block just finished (three lines at level 1) and appends one
// line to "inpop.txt" (by the first process only). A percentage without
// anything to count is written as 0.
void eval_solinpop(allexppeaks& exps);
// First pass over the optional expected peaks: they are switched off, every
// other one is switched on without a kept peak.
void turnoff_optional(allexppeaks& exps);
// Second pass: the others keep their measured peak in keptpeak and are
// switched off, the optional ones are switched on.
void activate_optional(allexppeaks& exps);
// counts(j, i), j < i: the number of projected expected peaks (the cohs of
// the dimensions dims(j, 1..k) of spectrum spectra(j)) common to spectra j
// and i; counts(1, 1): the number common to all of them. maxid is the
// largest coh id. Refuses (error, counts 0) when a key would need more
// than 18 digits.
void get_intersectionprojection(const allexppeaks& exps, const Array<std::int32_t>& spectra,
                                const Array2<std::int32_t>& dims, std::int32_t maxid,
                                Array2<std::int32_t>& counts);
}  // namespace allexppeaks_class

namespace assigndata_class {
// Saves the current assignment and its score into the slot; score gets the
// slot's score, average the mean of popscore over all popsize slots.
void save_assignment(assigndata& data, std::int32_t slot, double& score, double& average);
// parents := nrparents slots of the block first..last, drawn by the power
// rule over the slots sorted by score (the best slot for the smallest
// random numbers).
void select_activeasn(assigndata& data, std::int32_t nrparents, std::int32_t first,
                      std::int32_t last, double power);
// Position (1..count, count the best) in the sorted block that a random
// number r in [0, 1) selects: count for r = 0, else
// count + 1 - (floor(r^power count) + 1).
std::int32_t parent_position(double r, double power, std::int32_t count);
// bestass := (expected peak, its measured peak) for every expected peak.
void save_best(assigndata& data);
}  // namespace assigndata_class

}  // namespace quarn
