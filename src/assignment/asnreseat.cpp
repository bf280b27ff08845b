// Refinement passes that re-seat cohs, and expected peaks out of range.
#include "assignment/asnreseat.h"

#include <cmath>
#include <ostream>

#include "assignment/asnassignpass.h"
#include "assignment/asncohs.h"
#include "assignment/asnexpected.h"
#include "assignment/asnlinking.h"
#include "assignment/asnpermute.h"
#include "assignment/asnvalues.h"
#include "assignment/asntools/linearlist_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "support/fortran_format.h"

namespace quarn::assign_class {

namespace pl = peaklist_class;

namespace {

// Measured peak p of e lies too far from the frequency of e's coh in some
// dimension: by at least tol (inclusive) or by more than tol.
bool out_of_range(const assigndata_class::assigndata& data, const exppeak_class::exppeak& e,
                  bool inclusive) {
  // asspeak serves as the peak index into ppm, so a caller must rule out 0 (no measured peak)
  // first, as both callers here do.
  const auto& s = data.spec(e.specid);
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    const auto& c = data.atoms.cohs(e.cohs(d));
    const double off = std::abs(c.measfreq - s.ppm(d, e.asspeak));
    // One dimension is enough. With tol 0.5 and a distance of exactly 0.5 the inclusive test
    // reports the peak and the strict one does not.
    if (inclusive ? c.tol <= off : c.tol < off) return true;
  }
  return false;
}

}  // namespace

// Pairs with free_neighfreqs: the neighbours stay pinned through assfreq while fill_ass places the
// peaks of c, and must be released afterwards.
void keep_neighfreqs(assign& a, std::int32_t c) {
  auto& cohs = a.data->atoms.cohs;
  std::int32_t n = 0;
  auto& list = cohs(c).allneigh;
  for (pl::tour(list), pl::see_next(list, n); n != 0; pl::see_next(list, n)) {
    auto& x = cohs(n);
    // A neighbour without a frequency is left unpinned; otherwise the marker no_freq would become
    // its given frequency.
    if (x.measfreq == no_freq) continue;
    value_class::set_val(x.assfreq, x.measfreq);
    value_class::set_dev(x.assfreq, x.tol);
  }
}

// Resets every neighbour, also those keep_neighfreqs skipped. Nothing was saved, so an assfreq set
// before the pinning does not come back.
void free_neighfreqs(assign& a, std::int32_t c) {
  auto& cohs = a.data->atoms.cohs;
  std::int32_t n = 0;
  auto& list = cohs(c).allneigh;
  for (pl::tour(list), pl::see_next(list, n); n != 0; pl::see_next(list, n))
    value_class::reset(cohs(n).assfreq);
}

void reassign_allatoms(assign& a) {
  auto& data = *a.data;
  for (std::int32_t c = 1; c <= data.atoms.ncoh; ++c) {
    // Copied before reset_coh works on the coh, so that the old frequency is still at hand as the
    // target for set_cohassfreq.
    const double f = data.atoms.cohs(c).measfreq;
    keep_neighfreqs(a, c);
    reset_coh(a, c);
    set_cohassfreq(a, c, f);
    fill_ass(a);
    free_neighfreqs(a, c);
    // The coh's own target goes too, so that it does not bind the cohs handled after it.
    value_class::reset(data.atoms.cohs(c).assfreq);
  }
}

void sort_twinatoms(assign& a) {
  auto& data = *a.data;
  // Drops ids left from earlier work, so that the queue starts empty for this pass.
  pl::del_peaklist(a.toassign);
  const std::int32_t s1 = data.blockfirst;
  const std::int32_t s2 = data.blocklast;
  // Before the first block was scored there is no slot to count.
  if (s1 < 1 || s2 < s1) return;
  for (std::int32_t c = 1; c <= data.atoms.ncoh; ++c) {
    auto& coh = data.atoms.cohs(c);
    if (coh.twinid == 0 || coh.nucleus != 1) continue;
    if (coh.aux1 != 0 && data.atoms.cohs(coh.aux1).twinid != 0) continue;
    const std::int32_t t = coh.twinid;
    auto& twin = data.atoms.cohs(t);
    // The twins already agree in frequency, so an exchange would change nothing.
    if (atom_class::match_freqcf(coh, twin.measfreq)) continue;
    // Counts the block's slots in which this coh holds its present frequency (same) and those in
    // which its twin holds it (swapped). With 6 against 9 the pair is exchanged; a tie such as 9
    // against 9 keeps the current orientation.
    std::int32_t same = 0;
    std::int32_t swapped = 0;
    for (std::int32_t s = s1; s <= s2; ++s) {
      if (atom_class::match_freqcf(coh, coh.popfreq(s))) ++same;
      if (atom_class::match_freqcf(coh, twin.popfreq(s))) ++swapped;
    }
    if (same >= swapped) continue;
    // Both frequencies are saved before either coh is reset, because each becomes the target of
    // the other.
    const double f1 = coh.measfreq;
    const double f2 = twin.measfreq;
    keep_neighfreqs(a, c);
    keep_neighfreqs(a, t);
    reset_coh(a, c);
    reset_coh(a, t);
    // An expected peak containing both twins can be queued by both resets; one entry is enough.
    pl::remove_double(a.toassign);
    set_cohassfreq(a, c, f2);
    set_cohassfreq(a, t, f1);
    fill_ass(a);
    free_neighfreqs(a, c);
    free_neighfreqs(a, t);
    value_class::reset(coh.assfreq);
    value_class::reset(twin.assfreq);
  }
}

void show_peaksoutofrange(const assigndata_class::assigndata& data, std::int32_t c,
                          std::ostream& out) {
  const auto& coh = data.atoms.cohs(c);
  // Follows the nodes directly instead of using tour and see_next, so the list's own reading
  // position is not moved and data can stay const.
  for (const linearlist_class::linearlist* l = coh.peaks.get(); l != nullptr; l = l->next.get()) {
    const auto& e = data.exps.exppeaks(l->id);
    exppeak_class::print_peak2(e, out);
    out << ' ' << fmt_i(e.id, 0) << ' ' << fmt_i(e.asspeak, 0) << '\n';
    if (e.asspeak != 0 && out_of_range(data, e, true)) out << " peak out of range\n";
  }
}

// Uses the strict test, so a peak lying exactly tol away is marked by show_peaksoutofrange but
// stays assigned here. The local run record only carries data; its queues vanish with it.
void reset_peaksoutofrange(assigndata_class::assigndata& data) {
  assign a;
  a.data = &data;
  for (auto& e : data.exps.exppeaks) {
    if (e.asspeak == 0 || !out_of_range(data, e, false)) continue;
    reset_peakass(a, e);
  }
}

}  // namespace quarn::assign_class
