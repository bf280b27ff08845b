// Local improvement of an assignment run.
#include "assignment/asnlocal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assignment/asnassignpass.h"
#include "assignment/asncohs.h"
#include "assignment/asneval.h"
#include "assignment/asnevol.h"
#include "assignment/asnexpected.h"
#include "assignment/asnlinking.h"
#include "assignment/asnscore.h"
#include "assignment/asnsearch.h"
#include "assignment/asntools/math_class.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn::assign_class {

namespace pl = peaklist_class;

namespace {

// The f suffix is part of the value: 0.8f and the double 0.8 differ from about the eighth digit
// on, so dropping it would change comparisons and with them the course of a run.
const double kConfDown = widen(0.8f);
const double kConfUp = widen(1.2f);
const double kSwitchRate = widen(0.05f);
const double kSelUp = widen(1.0001f);
const double kSelDown = widen(0.999f);

// Whether e is in conflict: its measured peak carries expected peaks other
// than its degenerate partners.
bool in_conflict(const assigndata_class::assigndata& data, const exppeak_class::exppeak& e) {
  // Needs a non-zero asspeak, so callers test for state 1 first. With three expected peaks on the
  // measured peak, e must have two degenerate partners among them; with one, 1 differs from 2 and
  // e is in conflict.
  const auto& s = data.spec(e.specid);
  const std::int32_t k = s.nass(e.asspeak);
  if (k <= 1) return false;
  Array<std::int32_t> ids;
  detail::alo_guard("asnalgo", 0, [&] { ids.allocate(pl::get_size2(s.asslist(e.asspeak))); });
  pl::copy(s.asslist(e.asspeak), ids);
  return allexppeaks_class::get_nrdegen(data.exps, ids, e.id) != k - 1;
}

}  // namespace

std::int32_t get_degexppeak(assign& a) {
  auto& data = *a.data;
  // The threshold for pexist0 starts at a random fraction of conflevel and shrinks by 0.8 with
  // each peak passed over, so the search grows less choosy: after ten peaks about 0.11 of it is
  // left.
  double t = math_class::random_double() * data.conflevel;
  for (std::int32_t i = 0;;) {
    if (i == 100) {
      data.conflevel *= kConfDown;
      return 0;
    }
    std::int32_t id = 0;
    pl::dequeue(a.assigned, id);
    if (id == 0) {
      if (i > 10) data.conflevel *= kConfDown;
      return 0;
    }
    const auto& e = data.exps.exppeaks(id);
    // Entries whose peak has meanwhile been unassigned or set aside are dropped here, and they do
    // not count towards the limit of 100.
    if (e.state != 1) continue;
    if (in_conflict(data, e) && e.pexist0 >= t) {
      // A search that passed over more than ten peaks lowers conflevel by a fifth, a hit within
      // the first three looks raises it by a fifth, and 3 to 10 leave it alone. The returned peak
      // is no longer in the queue; the caller has to put it back if it stays assigned.
      if (i > 10) data.conflevel *= kConfDown;
      else if (i < 3) data.conflevel *= kConfUp;
      return id;
    }
    pl::add_peak(a.assigned, id);
    t *= kConfDown;
    ++i;
  }
}

std::int32_t switch_coh(assign& a, const exppeak_class::exppeak& e, Array<bool>& mask) {
  auto& data = *a.data;
  detail::alo_guard("asnalgo", 0, [&] { mask.allocate(e.nrdim); });
  const double rate = a.switchquant * kSwitchRate;
  std::int32_t n = 0;
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    const std::int32_t id = e.cohs(d);
    score_class::update_localscore(data, id);
    const auto& c = data.atoms.cohs(id);
    // The floor keeps the division defined while emavar is still zero.
    const double z = (c.locscore - c.emaloc) / std::max(std::sqrt(c.emavar), 1.0e-30);
    // The level follows a quantile of z, not its mean. With switchquant 0.8 a z above the level
    // pulls it by 0.04 of the distance and one below by about 0.01, so it settles where roughly a
    // fifth of the values lie above.
    const double r = z > data.switchlevel ? rate : 0.05 - rate;
    data.switchlevel = data.switchlevel * (1.0 - r) + z * r;
    // A coh outside state 1 is free but not counted, as it has no frequency to give up. A return
    // value of 0 can therefore go with false entries in mask.
    if (c.state != 1) {
      mask(d) = false;
    } else if (c.fixedpeak != 0 || z - data.switchlevel >= 0.0) {
      mask(d) = true;
    } else {
      mask(d) = false;
      ++n;
    }
  }
  return n;
}

bool bad_peak_candidates(assign& a, const exppeak_class::exppeak& e, Array<bool>& mask, peak_arrays& arr) {
  if (switch_coh(a, e, mask) == 0) return false;
  // mask(d) is false for a free dimension, so the search is given up when a free dimension is
  // flagged in doublecoh, which may also be unallocated.
  for (std::int32_t d = 1; d <= e.nrdim; ++d)
    if (!mask(d) && e.doublecoh.allocated() && e.doublecoh(d)) return false;
  fill_peak_arrays(a, e, arr, &mask);
  return true;
}

std::int32_t get_badpeak(assign& a, exppeak_class::exppeak& e) {
  Array<bool> mask;
  peak_arrays arr;
  if (!bad_peak_candidates(a, e, mask, arr)) return 0;
  bool any = false;
  for (std::int32_t d = 1; d <= e.nrdim; ++d) any = any || a.data->atoms.cohs(e.cohs(d)).state == 1;
  if (e.optional && !any && a.data->algo != 5) return 0;
  arr.anchored = mask;
  return sel_peak(a, e, arr);
}

void assign_peak(assign& a, exppeak_class::exppeak& e, std::int32_t p, const Array<bool>* keep) {
  commit_peak(a, e, p, keep);
}

void check_coh(const assigndata_class::assigndata& data, const exppeak_class::exppeak& e,
               std::int32_t p, Array<bool>& keep) {
  const auto& s = data.spec(e.specid);
  detail::alo_guard("asnalgo", 0, [&] { keep.allocate(e.nrdim); });
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    const auto& c = data.atoms.cohs(e.cohs(d));
    keep(d) = true;
    // Without assigned positions there is no frequency that p could contradict, so the entry stays
    // true.
    if (c.state != 1) continue;
    double f = 0.0;
    double tol = 0.0;
    atom_class::get_measfreq2(c, s, d, f, tol);
    // Both ends count as inside: with f 120 and tol 0.5, positions from 119.5 to 120.5 keep the
    // coh.
    keep(d) = s.ppm(d, p) >= f - tol && s.ppm(d, p) <= f + tol;
  }
}

namespace {

// Unassigns the active expected peaks of coh c that are not in state 2 and
// queues them.
void release_coh_peaks(assign& a, std::int32_t c) {
  auto& coh = a.data->atoms.cohs(c);
  atom_class::start_peakit(coh);
  std::int32_t o = 0;
  for (atom_class::get_nextpeak(coh, o); o != 0; atom_class::get_nextpeak(coh, o)) {
    auto& x = a.data->exps.exppeaks(o);
    // Skipping state 2 keeps a peak that an earlier dimension has just released from being queued
    // twice. Set-aside peaks (state 3) do pass and are queued for another try.
    if (x.state == 2 || !x.active) continue;
    reset_peakass(a, x);
    pl::add_peak(a.toassign, o);
  }
}

}  // namespace

void reset_peaks(assign& a, exppeak_class::exppeak& e, const Array<bool>& mask) {
  // e goes first: once it is in state 2, release_coh_peaks passes over it and it stays out of
  // toassign.
  reset_peakass(a, e);
  for (std::int32_t d = 1; d <= e.nrdim; ++d)
    if (mask.allocated() && d <= mask.ubound() && mask(d)) release_coh_peaks(a, e.cohs(d));
}

void improve_assign(assign& a) {
  auto& data = *a.data;
  std::int32_t id = 0;
  const double w = a.confweight;
  // For a draw uniform between 0 and 1, a conflicting peak is tried with probability w*w / (1 +
  // w*w): one half for w = 1, 0.8 for w = 2. Otherwise, or when that search finds nothing, a
  // set-aside peak is taken.
  if (w > math_class::random_double() * (1.0 / w + w)) id = get_degexppeak(a);
  if (id == 0) id = get_rejexppeak(a);
  if (id == 0) return;
  auto& e = data.exps.exppeaks(id);
  const bool evol = a.mode == 2 && data.algo == 3 && a.temp < 1.5;
  const std::int32_t p = a.mode == 2 ? get_evolbadpeak(a, e) : get_badpeak(a, e);
  if (p != 0) {
    Array<bool> keep;
    // The test has to precede the reset, because taking e off its measured peak can change the
    // very frequencies p is compared with.
    check_coh(data, e, p, keep);
    // With e in state 2 the releases below do not queue it, which matters because it is committed
    // to p directly afterwards.
    reset_peakass(a, e);
    for (std::int32_t d = 1; d <= e.nrdim; ++d)
      if (!keep(d)) release_coh_peaks(a, e.cohs(d));
    assign_peak(a, e, p, &keep);
    if (evol) e.pnew = std::min(e.pnew * kSelUp, 1.0);
    return;
  }
  // One failure (factor 0.999) cancels about ten successes (factor 1.0001 each), so pnew falls
  // unless moves succeed far more often than they fail.
  if (evol) e.pnew *= kSelDown;
  // The selection took e out of its queue, so a failed attempt must put it back or no later
  // iteration would find it there. A set-aside peak gets a fresh try through toassign.
  if (e.state == 3) {
    pl::add_peak(a.toassign, id);
    e.state = 2;
  } else if (e.state == 1) {
    pl::add_peak(a.assigned, id);
  }
  ++a.nfail;
}

namespace {

constexpr std::int32_t kProgressStep = 500;

// Progress of the improvement iterations (algorithm 4): the assignment
// after iteration l scored and compared with the reference; outside the
// middle temperatures one free-format line "l refagree score nfail".
void report_progress(assign& a, std::int32_t l) {
  auto& data = *a.data;
  double score = 0.0;
  score_class::score_all(data, score);
  eval_class::eval_assignment(data, nullptr, false, false);
  if (a.temp > widen(1.7f) || a.temp < widen(0.3f))
    putraw(" " + std::to_string(l) + " " + shortest(data.refagree, 6) + " " + shortest(score, 6) + " " +
           std::to_string(a.nfail) + "\n");
  a.bestscore = std::max(a.bestscore, score);
}

// Takes set-aside expected peaks back until a selection returns nothing.
void readmit_all(assign& a) {
  for (std::int32_t id = get_rejexppeak(a); id != 0; id = get_rejexppeak(a)) {
    pl::add_peak(a.toassign, id);
    a.data->exps.exppeaks(id).state = 2;
  }
}

// Grows the assignment from seeds through the cohs each commit fixes,
// breadth first in random order.
void seed_assignment(assign& a) {
  auto& exps = a.data->exps;
  // Ids start at 1, so entry 0 is unused. The marks last for the whole call, not for one pass: a
  // peak enters front through a coh at most once.
  std::vector<char> mark(static_cast<std::size_t>(exps.npeaks) + 1, 0);
  detail::alo_guard("asnalgo", 0, [&] { pl::init_peaklistlength(a.front, exps.npeaks); });
  // A pass takes at least one seed, or the queue would never empty.
  const std::int32_t nseed = std::max(a.nseed, 1);
  while (pl::get_size2(a.toassign) > 0) {
    pl::del_allpeaks(a.front);
    for (std::int32_t k = 0; k < nseed; ++k) {
      std::int32_t id = 0;
      pl::dequeue(a.toassign, id);
      if (id == 0) break;
      pl::add_peak(a.front, id);
      mark[static_cast<std::size_t>(id)] = 1;
    }
    std::int32_t id = 0;
    for (pl::dequeue(a.front, id); id != 0; pl::dequeue(a.front, id)) {
      auto& e = exps.exppeaks(id);
      // Peaks reached through a coh also remain in toassign. When one later comes up as a seed it
      // has already been placed or set aside, and is passed over here.
      if (e.state != 2) continue;
      const std::int32_t p = get_evolpeak(a, e);
      if (p == 0) {
        reject_peakass(a, e);
        continue;
      }
      commit_peak(a, e, p);
      std::int32_t added = 0;
      for (std::int32_t d = 1; d <= e.nrdim; ++d) {
        auto& c = a.data->atoms.cohs(e.cohs(d));
        atom_class::start_peakit(c);
        std::int32_t o = 0;
        for (atom_class::get_nextpeak(c, o); o != 0; atom_class::get_nextpeak(c, o)) {
          auto& x = exps.exppeaks(o);
          if (x.state != 2 || !x.active || mark[static_cast<std::size_t>(o)]) continue;
          mark[static_cast<std::size_t>(o)] = 1;
          pl::add_peak(a.front, o);
          ++added;
        }
      }
      // Shuffling just the newly added tail leaves the older entries ahead of it, which keeps the
      // growth breadth first.
      if (added > 1) pl::rand_peaksend(a.front, added);
    }
  }
}

// The improvement iterations of a run, each followed by an assignment
// pass with the run's chooser.
void improvement_iterations(assign& a, std::int32_t n, const PeakChooser& choose) {
  a.bestscore = -999.0;
  a.nfail = 0;
  for (std::int32_t l = 1; l <= n; ++l) {
    // The move leaves released peaks in toassign; the pass after it tries to place them before the
    // next move or a score is taken.
    improve_assign(a);
    assign_peaks(a, choose);
    if (a.data->algo == 4 && l % kProgressStep == 0) report_progress(a, l);
  }
}

}  // namespace

void complete_assign(assign& a) {
  assign_peaks(a, a.mode == 2 ? PeakChooser(get_evolpeak) : PeakChooser(get_peak));
}

void init_evolass(assign& a) {
  seed_assignment(a);
  readmit_all(a);
}

void run_init(assign& a, std::int32_t n) {
  const PeakChooser choose(get_peak);
  init_peaklists(a);
  assign_peaks(a, choose);
  // Peaks that found no place in the first pass get a second one, now against the frequencies the
  // first pass has fixed.
  readmit_all(a);
  assign_peaks(a, choose);
  improvement_iterations(a, n, choose);
}

void run_evolass(assign& a, std::int32_t n) {
  const PeakChooser choose(get_evolpeak);
  // This value holds during queue set-up and growth from seeds. The pass and the iterations run
  // with 3.0, which also remains in the record afterwards.
  a.equivscale = 10000.0;
  init_peaklists(a);
  init_evolass(a);
  a.equivscale = 3.0;
  assign_peaks(a, choose);
  improvement_iterations(a, n, choose);
}

void run(assign& a, std::int32_t n) {
  if (a.mode == 1) {
    run_init(a, n);
  } else if (a.mode == 2) {
    run_evolass(a, n);
  }
}

}  // namespace quarn::assign_class
