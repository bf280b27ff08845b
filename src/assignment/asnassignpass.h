// The shared steps of an assignment run (module assign_class): the queue
// set-up, the commit of a measured peak to an expected peak, the
// assignment pass over the queued expected peaks, the re-admission of a
// set-aside expected peak, the rebuild of a stored assignment and the
// release of the expected peaks of a coh or a residue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "assignment/asndata_records.h"
#include "assignment/asnrun.h"

namespace quarn::assign_class {

// Chooses a measured peak for an expected peak in state 2; 0 none.
using PeakChooser = std::function<std::int32_t(assign&, exppeak_class::exppeak&)>;

// Queues every active expected peak by its state, sets the others onto their
// fixed peak (givenpeak, else keptpeak), releases the candidate lists of the
// owners of equivalence classes, shuffles the queues, nsetaside := 0.
void init_peaklists(assign& a);

// Commits measured peak p to expected peak e (an optional expected peak
// is not put on a peak of its spectrum that already carries one, unless
// the algorithm selector is 5). A coh that gets its first frequency in the
// spectrum queues its other set-aside active expected peaks again; with a
// keep mask only the cohs of the dimensions whose entry is true do.
void commit_peak(assign& a, exppeak_class::exppeak& e, std::int32_t p,
                 const Array<bool>* keep = nullptr);

// The assignment pass: every queued expected peak in state 2 gets the
// peak of the chooser, or is set aside.
void assign_peaks(assign& a, const PeakChooser& choose);

// One re-admission selection: a set-aside expected peak taken with a
// probability that grows with its pexist0, or 0; adapts readmit.
std::int32_t get_rejexppeak(assign& a);

// Alternative re-admission selections, which no command uses: 1 and 12
// the first set-aside one from the head, 2 from random entries, 3 taken
// once the threshold has fallen to 0.8, 4 with wider adaptation bands
// (30, 6), 6 from the tail, 7 from random entries, 8 the first with
// pexist0 above 0.8, 9 the first whose nsetaside reaches 0 (every
// dequeued one counts down), 10 and 11 from a shuffled reserve of all
// set-aside expected peaks (11 with the threshold test and no limit).
std::int32_t get_rejexppeak_12(assign& a);
std::int32_t get_rejexppeak1(assign& a);
std::int32_t get_rejexppeak2(assign& a);
std::int32_t get_rejexppeak3(assign& a);
std::int32_t get_rejexppeak4(assign& a);
std::int32_t get_rejexppeak6(assign& a);
std::int32_t get_rejexppeak7(assign& a);
std::int32_t get_rejexppeak8(assign& a);
std::int32_t get_rejexppeak9(assign& a);
std::int32_t get_rejexppeak10(assign& a);
std::int32_t get_rejexppeak11(assign& a);

// Keeps the scores of the listed cohs, and puts them back (clearing the
// kept value).
void save_mutinf(assign& a, const peaklist_class::peaklist& cohs);
void recall_mutinf(assign& a, const peaklist_class::peaklist& cohs);

// Makes the best-assignment table the current assignment. Rows of expected
// peaks that the queue set-up already placed on their fixed peak are not
// committed a second time; rows with ids out of range are ignored.
void rebuild_assignment(assign& a);

// Unassigns the active expected peaks of coh c (in mode "STRICT" only those
// of its own residue) that are not in state 2 and queues them; clears the
// coh's given frequency.
void reset_coh(assign& a, std::int32_t c, std::optional<std::string_view> mode = std::nullopt);
// reset_coh for every coh of residue r that has expected peaks.
void reset_res(assign& a, std::int32_t r, std::string_view mode = "ALL");

}  // namespace quarn::assign_class
