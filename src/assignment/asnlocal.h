// Local improvement of an assignment run (module assign_class): one
// iteration moves one expected peak that is in conflict or set aside to
// another measured peak, while the cohs whose local score has fallen behind
// are free to move, and unassigns the expected peaks of every coh whose
// frequency the move contradicts. Also the run driver.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"
#include "assignment/asnrun.h"
#include "assignment/asnsearch.h"
#include "support/offset_array.h"

namespace quarn::assign_class {

// One improvement attempt; changes the assignment, the queues and nfail.
void improve_assign(assign& a);

// Refreshes the local scores of e's cohs and the switch level; mask(d) is
// true where the coh stays. Returns the number of switchable cohs.
std::int32_t switch_coh(assign& a, const exppeak_class::exppeak& e, Array<bool>& mask);

// The candidate peaks of a bad-peak search for e: false (nothing to try)
// when no coh of e may switch or a kept dimension is duplicated; else mask
// holds the switch mask and arr the candidates under it.
bool bad_peak_candidates(assign& a, const exppeak_class::exppeak& e, Array<bool>& mask, peak_arrays& arr);

// A new measured peak for e in a plain run, or 0.
std::int32_t get_badpeak(assign& a, exppeak_class::exppeak& e);

// Commits p to e; the set-aside expected peaks of cohs without a frequency
// are queued again only in the dimensions whose keep entry is true.
void assign_peak(assign& a, exppeak_class::exppeak& e, std::int32_t p,
                 const Array<bool>* keep = nullptr);

// keep(d): the coh of dimension d has no assigned positions, or p lies
// within its frequency plus or minus the spectrum's accuracy.
void check_coh(const assigndata_class::assigndata& data, const exppeak_class::exppeak& e,
               std::int32_t p, Array<bool>& keep);

// An assigned expected peak that shares its measured peak with expected
// peaks that are not its degenerate partners, or 0; adapts conflevel.
std::int32_t get_degexppeak(assign& a);

// Unassigns e (state 2), then, for every dimension whose mask entry is
// true, the active expected peaks of that dimension's coh that are not in
// state 2, which are queued in toassign (e itself is not queued).
void reset_peaks(assign& a, exppeak_class::exppeak& e, const Array<bool>& mask);

// The assignment pass with the chooser of the run's mode (mode 2 the
// evolutionary choice, otherwise the plain one).
void complete_assign(assign& a);
// The seeding of an evolutionary run: the assignment grown from nseed (at
// least one) seeds at a time through the cohs each commit fixes, then the
// set-aside expected peaks taken back until a selection returns nothing.
void init_evolass(assign& a);
// The plain (mode 1) run and the evolutionary (mode 2) run, whatever the
// record's mode: queue set-up, the constructive part, and n improvement
// iterations, each followed by an assignment pass.
void run_init(assign& a, std::int32_t n);
void run_evolass(assign& a, std::int32_t n);

// One run: queue set-up; in mode 1 an assignment pass, in mode 2 the
// growth from seeds; re-admission, assignment pass and n improvement
// iterations. Other modes: nothing. With algorithm 4 every 500th iteration
// scores the assignment and compares it with the reference (the summary
// line); below temperature 0.3 or above 1.7 it also writes
// " iteration refagree score nfail" on standard output; bestscore is the
// best of these scores (-999.0 without any).
void run(assign& a, std::int32_t n);

}  // namespace quarn::assign_class
