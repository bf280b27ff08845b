// Linking expected peaks to measured peaks.
#include "assignment/asnlinking.h"

#include <cmath>

#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asnvalues.h"

namespace quarn::assign_class {

namespace pl = peaklist_class;

namespace {

// Link group of dimension d of measured peak p, 0 none.
std::int32_t link_group(const spec_class::spec& s, std::int32_t p, std::int32_t d) {
  // A spectrum without a resclass table has no link groups, so callers skip the group counters for
  // it.
  return s.resclass.allocated() ? s.resclass(p, d) : 0;
}

// Queues every expected peak of coh c in toassign.
void queue_peaks(assign& a, atom_class::coh& c) {
  // start_peakit rewinds the walk over the peaks of the coh, and id 0 marks its end.
  atom_class::start_peakit(c);
  std::int32_t id = 0;
  for (atom_class::get_nextpeak(c, id); id != 0; atom_class::get_nextpeak(c, id))
    pl::add_peak(a.toassign, id);
}

}  // namespace

// Expects e to be unlinked, because asspeak and asslink are overwritten. What is added here per
// dimension, a group count and a frequency, is taken back item by item in reset_peakass, so the
// two must change together.
void set_peakass(assign& a, exppeak_class::exppeak& e, std::int32_t p) {
  auto& data = *a.data;
  auto& s = data.spec(e.specid);
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    auto& c = data.atoms.cohs(e.cohs(d));
    const double f = s.ppm(d, p);
    // For an inactive expected peak the cohs are marked with fixedpeak -1, a mark that
    // reset_peakass leaves in place and only reset_allpeakass clears.
    if (!e.active) {
      if (e.givenpeak != 0) atom_class::check_freq(c, f, s.npk(p), s.name.str());
      c.fixedpeak = -1;
    }
    const std::int32_t g = link_group(s, p, d);
    if (g != 0) {
      ++data.groupcount(g);
      // The group belongs to a single coh when classkind is 2, otherwise to the residue of the
      // coh.
      data.groupowner(g) = s.classkind(p, d) == 2 ? c.id : c.res;
    }
    atom_class::add_freq(c, f, e.specid);
  }
  set_asslink(data, e, p);
  e.state = 1;
}

// Keeps both directions of the link: e stores its measured peak, and asslist(p) stores e. asslink
// receives the place of e in that list, which lets reset_asslink delete it without a search.
void set_asslink(assigndata_class::assigndata& data, exppeak_class::exppeak& e, std::int32_t p) {
  auto& s = data.spec(e.specid);
  e.asspeak = p;
  ++s.nass(p);
  pl::add_peakend(s.asslist(p), e.id, e.asslink);
}

void reset_asslink(assigndata_class::assigndata& data, exppeak_class::exppeak& e) {
  auto& s = data.spec(e.specid);
  // Both values are saved before the fields are cleared, since the deletion below still needs
  // them. The caller must make sure that e is linked.
  const std::int32_t p = e.asspeak;
  const std::int32_t k = e.asslink;
  e.asspeak = 0;
  e.asslink = 0;
  --s.nass(p);
  std::int32_t moved = 0;
  pl::del_peak(s.asslist(p), k, moved);
  // Deleting may put another entry into the freed place, whose asslink must follow. If 11 is
  // removed from place 1 and 13 moves there, 13 gets asslink 1; otherwise its own later removal
  // would delete the wrong entry.
  if (moved != 0) data.exps.exppeaks(moved).asslink = k;
}

// Leaves links and frequencies untouched. As reset_peakass undoes only peaks in state 1, a linked
// peak must be reset before it is rejected.
void reject_peakass(assign& a, exppeak_class::exppeak& e) {
  pl::add_peak(a.rejected, e.id);
  ++e.nsetaside;
  e.state = 3;
}

// Ends in state 2 from any state, so calling it on an unassigned or rejected peak is harmless.
void reset_peakass(assign& a, exppeak_class::exppeak& e) {
  if (e.state == 1 && e.asspeak != 0) {
    auto& data = *a.data;
    auto& s = data.spec(e.specid);
    const std::int32_t m = e.asspeak;
    for (std::int32_t d = 1; d <= e.nrdim; ++d) {
      const std::int32_t g = link_group(s, m, d);
      if (g != 0) {
        // The owner is dropped with the last link: a count going from 2 to 1 keeps it, from 1 to 0
        // clears it.
        if (data.groupcount(g) == 1) data.groupowner(g) = 0;
        --data.groupcount(g);
      }
      atom_class::rem_freq(data.atoms.cohs(e.cohs(d)), s.ppm(d, m), e.specid);
    }
    // Comes after the loop because it zeroes e.asspeak and shortens the list of the measured peak.
    reset_asslink(data, e);
  }
  e.state = 2;
}

void reset_allpeakass(assign& a) {
  auto& data = *a.data;
  for (auto& c : data.atoms.cohs) c.fixedpeak = 0;
  for (auto& e : data.exps.exppeaks) reset_peakass(a, e);
}

bool is_inrange(const assigndata_class::assigndata& data, const exppeak_class::exppeak& e,
                std::int32_t p) {
  const auto& s = data.spec(e.specid);
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    const auto& c = data.atoms.cohs(e.cohs(d));
    // Only cohs in state 1 restrict the choice; if e has none, every measured peak passes.
    if (c.state != 1) continue;
    double f = 0.0;
    double acc = 0.0;
    atom_class::get_measfreq2(c, s, d, f, acc);
    // A deviation equal to the accuracy still passes. With f 8.20 and acc 0.03, a peak at 8.24 is
    // refused.
    if (acc < std::abs(f - s.ppm(d, p))) return false;
  }
  return true;
}

// Takes over the peaks stored in popass(slot), limited to unassigned expected peaks whose firstres
// is the residue of the coh. One without a stored peak is queued; one whose stored peak is out of
// range is neither assigned nor queued. Each assignment adds frequencies, so later range tests see
// the updated cohs.
void set_cohasspop(assign& a, std::int32_t c, std::int32_t slot) {
  auto& coh = a.data->atoms.cohs(c);
  atom_class::start_peakit(coh);
  std::int32_t id = 0;
  for (atom_class::get_nextpeak(coh, id); id != 0; atom_class::get_nextpeak(coh, id)) {
    auto& e = a.data->exps.exppeaks(id);
    if (e.firstres != coh.res || e.asspeak != 0) continue;
    const std::int32_t q = e.popass(slot);
    if (q == 0)
      pl::add_peak(a.toassign, id);
    else if (is_inrange(*a.data, e, q))
      set_peakass(a, e, q);
  }
}

void set_cohasspopfreq(assign& a, std::int32_t c, std::int32_t slot) {
  auto& coh = a.data->atoms.cohs(c);
  atom_class::set_popfreq(coh, slot);
  queue_peaks(a, coh);
}

// Stores f as the given frequency, with the tolerance of the coh, before queueing its expected
// peaks.
void set_cohassfreq(assign& a, std::int32_t c, double f) {
  auto& coh = a.data->atoms.cohs(c);
  value_class::init_value(coh.assfreq, f, coh.tol);
  queue_peaks(a, coh);
}

void set_resasspop(assign& a, std::int32_t r, std::int32_t slot) {
  std::int32_t first = 0;
  // Starting with last below first keeps the loop empty if no atom range is filled in for the
  // residue.
  std::int32_t last = -1;
  sequence_class::get_atomsres(a.data->seq, r, first, last);
  for (std::int32_t c = first; c <= last; ++c)
    if (a.data->atoms.cohs(c).haspeaks) set_cohasspopfreq(a, c, slot);
}

}  // namespace quarn::assign_class
