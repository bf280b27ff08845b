// Linking expected peaks to measured peaks (module assign_class): the
// primitives that put one expected peak onto one measured peak and take it
// off again, keeping three things consistent with every link: the
// frequencies of the expected peak's cohs, the per-measured-peak lists and
// counts of the spectrum, and the link groups that bind measured-peak
// dimensions to a coh or a residue. Also the tolerance test of a measured
// peak against the current coh frequencies and the seeding of a run from a
// population slot or a given frequency.
//
// Kept by every operation: an expected peak with asspeak p != 0 stands at
// position asslink of asslist(p), and nass(p) is the size of asslist(p).
// None of these operations touches the run's lists unless it says so.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"
#include "assignment/asnrun.h"

namespace quarn::assign_class {

// Assigns measured peak p to expected peak e: coh frequencies, link groups,
// link, state 1.
void set_peakass(assign& a, exppeak_class::exppeak& e, std::int32_t p);
// Link only: asspeak, nass, asslist, asslink.
void set_asslink(assigndata_class::assigndata& data, exppeak_class::exppeak& e, std::int32_t p);
// Unlink only (the inverse of set_asslink).
void reset_asslink(assigndata_class::assigndata& data, exppeak_class::exppeak& e);
// Sets e aside: queued in rejected, state 3.
void reject_peakass(assign& a, exppeak_class::exppeak& e);
// Undoes e's assignment when it is in state 1; state 2 in every case.
void reset_peakass(assign& a, exppeak_class::exppeak& e);
// Clears fixedpeak of every coh, undoes every assignment, state 2 for all.
void reset_allpeakass(assign& a);
// Measured peak p lies within the spectrum's accuracy of the frequencies
// of e's cohs (dimensions whose coh has no frequency are not tested).
bool is_inrange(const assigndata_class::assigndata& data, const exppeak_class::exppeak& e,
                std::int32_t p);
// Restores the unassigned expected peaks of coh c (those of its residue)
// from population slot slot.
void set_cohasspop(assign& a, std::int32_t c, std::int32_t slot);
// Gives coh c its frequency of the slot and queues its expected peaks.
void set_cohasspopfreq(assign& a, std::int32_t c, std::int32_t slot);
// Gives coh c the frequency f and queues its expected peaks.
void set_cohassfreq(assign& a, std::int32_t c, double f);
// set_cohasspopfreq for every coh of residue r that has expected peaks.
void set_resasspop(assign& a, std::int32_t r, std::int32_t slot);

}  // namespace quarn::assign_class
