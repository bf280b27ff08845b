// The run record of the assignment search (module assign_class): the
// problem a run works on, its queues of expected-peak ids by state and the
// parameters of the run. The command fills one record per run, initialises
// it with one of the initialisers below and releases it after the run; the
// assignment built stays in the problem.
//
// The queues may hold stale ids (an expected peak that changed state
// elsewhere) and even one id twice; every consumer drops an id whose state
// does not match when it dequeues it.
#pragma once

#include <cstdint>
#include <optional>

#include "assignment/asndata_records.h"
#include "assignment/asntools/peaklist_class.h"
#include "support/offset_array.h"

namespace quarn::assign_class {

struct assign {
  assigndata_class::assigndata* data = nullptr;  // the problem (reference)
  peaklist_class::peaklist toassign;  // expected peaks in state 2
  peaklist_class::peaklist assigned;  // expected peaks in state 1
  peaklist_class::peaklist rejected;  // expected peaks in state 3 (set aside)
  peaklist_class::peaklist front;     // working queue of the evolutionary seeding
  peaklist_class::peaklist reserve;   // queue of the alternative choosers
  double switchquant = 0.0;  // quantile of the switch level
  double confweight = 0.0;   // weight of a conflicting against a set-aside peak
  double equivscale = 0.0;   // scale of the fall-back threshold of the evolutionary choice
  bool equivflag = false;
  double temp = 0.0;         // temperature of the evolutionary choice
  std::int32_t mode = 0;     // 1 plain, 2 evolutionary, 3 per residue
  std::int32_t nfail = 0;    // improvement attempts without a measured peak
  double range = 0.0;        // window factor for cohs without a frequency
  double bestscore = 0.0;
  Array<std::int32_t> resflags;  // (nres) population slot per residue (mode 3)
  Array<double> savedinfo;       // (ncoh) saved coh scores
  std::int32_t nseed = 0;        // ids moved to front per seeding pass
};

// Plain run: mode 1, range the given value or 3.0.
void init_assign(assign& a, assigndata_class::assigndata& data,
                 std::optional<double> range = std::nullopt);
// Evolutionary run: mode 2 at the given temperature and range, nseed 1.
void init_assignevol(assign& a, assigndata_class::assigndata& data, double temp, double range);
// Per-residue run: mode 3, every residue starting from the given slot.
void init_assignres(assign& a, assigndata_class::assigndata& data, std::int32_t slot);
// Releases the queues and the residue flags and clears the problem.
void del_assign(assign& a);

}  // namespace quarn::assign_class
