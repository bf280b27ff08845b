// The shared steps of an assignment run.
#include "assignment/asnassignpass.h"

#include <algorithm>

#include "assignment/asncohs.h"
#include "assignment/asnlinking.h"
#include "assignment/asnpopulation.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asnvalues.h"
#include "support/allocation.h"
#include "support/single_precision.h"

namespace quarn::assign_class {

namespace pl = peaklist_class;

namespace {

// Readmit factors.
const double kDown = widen(0.95f);
const double kUp = widen(1.05f);

void queue_length(pl::peaklist& list, std::int32_t n) {
  detail::alo_guard("asnalgo", 0, [&] { pl::init_peaklistlength(list, n); });
}

}  // namespace

void init_peaklists(assign& a) {
  auto& exps = a.data->exps;
  queue_length(a.assigned, exps.npeaks);
  queue_length(a.toassign, exps.npeaks);
  queue_length(a.rejected, exps.npeaks);
  for (long i = 1; i <= exps.npeaks; ++i) {
    auto& e = exps.exppeaks(i);
    if (e.active) {
      if (e.state == 1) pl::add_peak(a.assigned, e.id);
      else if (e.state == 2) pl::add_peak(a.toassign, e.id);
      else if (e.state == 3) pl::add_peak(a.rejected, e.id);
    } else if (e.givenpeak != 0) {
      set_peakass(a, e, e.givenpeak);
    } else if (e.keptpeak != 0) {
      set_peakass(a, e, e.keptpeak);
    }
    if (e.equivowner) {
      pl::del_peaklist(e.equivqueue1);
      pl::del_peaklist(e.equivqueue2);
    }
  }
  pl::rand_peaksall(a.assigned);
  pl::rand_peaksall(a.toassign);
  pl::rand_peaksall(a.rejected);
  for (auto& e : exps.exppeaks) e.nsetaside = 0;
}

void commit_peak(assign& a, exppeak_class::exppeak& e, std::int32_t p,
                 const Array<bool>* keep) {
  auto& data = *a.data;
  if (e.optional && data.algo != 5 && data.spec(e.specid).nass(p) > 0) {
    if (e.state == 3) {
      pl::add_peak(a.toassign, e.id);
      e.state = 2;
    } else if (e.state == 1) {
      pl::add_peak(a.assigned, e.id);
    }
    return;
  }
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    if (keep && !(*keep)(d)) continue;
    auto& c = data.atoms.cohs(e.cohs(d));
    if (c.measfspec(e.specid) != no_freq) continue;
    atom_class::start_peakit(c);
    std::int32_t id = 0;
    for (atom_class::get_nextpeak(c, id); id != 0; atom_class::get_nextpeak(c, id)) {
      auto& o = data.exps.exppeaks(id);
      if (id == e.id || o.state != 3 || !o.active) continue;
      pl::add_peak(a.toassign, id);
      o.state = 2;
    }
  }
  set_peakass(a, e, p);
  pl::add_peak(a.assigned, e.id);
}

void assign_peaks(assign& a, const PeakChooser& choose) {
  auto& exps = a.data->exps;
  std::int32_t id = 0;
  for (pl::dequeue(a.toassign, id); id != 0; pl::dequeue(a.toassign, id)) {
    auto& e = exps.exppeaks(id);
    if (e.state != 2) continue;
    const std::int32_t p = choose(a, e);
    if (p != 0)
      commit_peak(a, e, p);
    else
      reject_peakass(a, e);
  }
}

namespace {

// Where a re-admission selection takes its candidates from.
enum class Source { head, tail, random };

std::int32_t take(pl::peaklist& list, Source from) {
  std::int32_t id = 0;
  switch (from) {
    case Source::head: pl::dequeue(list, id); break;
    case Source::tail: id = pl::pop(list); break;
    case Source::random: id = pl::get_rand2(list); break;
  }
  return id;
}

// The re-admission selection with a decaying threshold t = u x readmit:
// a candidate in state 3 is taken when accept(candidate, t) holds, else
// queued again at the end with t x 0.95. After 100 pass-overs, or when the
// list runs empty after more than `many` of them, readmit drops by 0.95; a
// candidate taken after more than `many` pass-overs lowers it by 0.95, one
// taken after fewer than `few` raises it by 1.05.
template <class Accept>
std::int32_t select_rejected(assign& a, Source from, std::int32_t many, std::int32_t few,
                             Accept accept) {
  auto& data = *a.data;
  double t = math_class::random_double() * data.readmit;
  for (std::int32_t i = 0;;) {
    if (i == 100) {
      data.readmit *= kDown;
      return 0;
    }
    const std::int32_t id = take(a.rejected, from);
    if (id == 0) {
      if (i > many) data.readmit *= kDown;
      return 0;
    }
    const auto& e = data.exps.exppeaks(id);
    if (e.state != 3) continue;
    if (accept(e, t)) {
      if (i > many) data.readmit *= kDown;
      else if (i < few) data.readmit *= kUp;
      return id;
    }
    pl::add_peak(a.rejected, id);
    t *= kDown;
    ++i;
  }
}

bool by_weight(const exppeak_class::exppeak& e, double t) { return e.pexist0 >= t; }

// The first candidate in state 3 of the source; the others are dropped.
std::int32_t first_rejected(assign& a, pl::peaklist& list, Source from,
                            bool (*accept)(const exppeak_class::exppeak&) = nullptr) {
  for (std::int32_t id = take(list, from); id != 0; id = take(list, from)) {
    const auto& e = a.data->exps.exppeaks(id);
    if (e.state == 3 && (accept == nullptr || accept(e))) return id;
  }
  return 0;
}

// Fills an empty reserve with every expected peak in state 3, shuffled.
void fill_reserve(assign& a) {
  if (pl::get_size2(a.reserve) > 0) return;
  for (const auto& e : a.data->exps.exppeaks)
    if (e.state == 3) pl::add_peak(a.reserve, e.id);
  pl::rand_peaksall(a.reserve);
}

}  // namespace

std::int32_t get_rejexppeak(assign& a) { return select_rejected(a, Source::head, 10, 3, by_weight); }

std::int32_t get_rejexppeak_12(assign& a) { return first_rejected(a, a.rejected, Source::head); }

std::int32_t get_rejexppeak1(assign& a) {
  (void)math_class::random_single();
  return first_rejected(a, a.rejected, Source::head);
}

std::int32_t get_rejexppeak2(assign& a) { return first_rejected(a, a.rejected, Source::random); }

std::int32_t get_rejexppeak3(assign& a) {
  return select_rejected(a, Source::head, 10, 3,
                         [](const exppeak_class::exppeak&, double t) { return t <= widen(0.8f); });
}

std::int32_t get_rejexppeak4(assign& a) { return select_rejected(a, Source::head, 30, 6, by_weight); }

std::int32_t get_rejexppeak6(assign& a) { return select_rejected(a, Source::tail, 10, 3, by_weight); }

std::int32_t get_rejexppeak7(assign& a) { return select_rejected(a, Source::random, 10, 3, by_weight); }

std::int32_t get_rejexppeak8(assign& a) {
  return first_rejected(a, a.rejected, Source::head,
                        [](const exppeak_class::exppeak& e) { return e.pexist0 > widen(0.8f); });
}

std::int32_t get_rejexppeak9(assign& a) {
  for (std::int32_t id = take(a.rejected, Source::head); id != 0; id = take(a.rejected, Source::head)) {
    auto& e = a.data->exps.exppeaks(id);
    const std::int32_t before = e.nsetaside;
    --e.nsetaside;
    if (e.state == 3 && before == 1) {
      a.data->readmit *= kUp;
      return id;
    }
  }
  return 0;
}

std::int32_t get_rejexppeak10(assign& a) {
  fill_reserve(a);
  return first_rejected(a, a.reserve, Source::head);
}

std::int32_t get_rejexppeak11(assign& a) {
  auto& data = *a.data;
  fill_reserve(a);
  double t = math_class::random_double() * data.readmit;
  std::int32_t i = 0;
  std::int32_t id = 0;
  for (pl::dequeue(a.reserve, id); id != 0; pl::dequeue(a.reserve, id)) {
    const auto& e = data.exps.exppeaks(id);
    if (e.state != 3) continue;
    if (e.pexist0 >= t) break;
    pl::add_peak(a.reserve, id);
    t *= kDown;
    ++i;
  }
  if (i > 10) data.readmit *= kDown;
  else if (id != 0 && i < 3) data.readmit *= kUp;
  return id;
}

void save_mutinf(assign& a, const pl::peaklist& cohs) {
  auto& atoms = a.data->atoms;
  if (!a.savedinfo.allocated()) {
    detail::alo_guard("asnalgo", 0, [&] { a.savedinfo.allocate(1, std::max(atoms.ncoh, 1)); });
    a.savedinfo.fill(0.0);
  }
  for (std::int32_t k = 1; k <= pl::get_size2(cohs); ++k) {
    const std::int32_t c = pl::see_id(cohs, k);
    a.savedinfo(c) = atoms.cohs(c).score;
  }
}

void recall_mutinf(assign& a, const pl::peaklist& cohs) {
  if (!a.savedinfo.allocated()) return;
  for (std::int32_t k = 1; k <= pl::get_size2(cohs); ++k) {
    const std::int32_t c = pl::see_id(cohs, k);
    a.data->atoms.cohs(c).score = a.savedinfo(c);
    a.savedinfo(c) = 0.0;
  }
}

void rebuild_assignment(assign& a) {
  auto& data = *a.data;
  reset_allpeakass(a);
  // The second run of an algorithm-5 child holds the expected peaks that
  // are not optional on the peaks of its first run (kept peaks), and the
  // queue set-up would put them back there, over the table. The problem
  // goes back to the state each run starts from instead.
  if (data.algo == 5) allexppeaks_class::turnoff_optional(data.exps);
  init_peaklists(a);
  if (!data.bestass.allocated()) return;
  const long rows = std::min<long>(data.exps.npeaks, data.bestass.extent(1));
  // An optional expected peak is committed only onto a measured peak that
  // carries no other (commit_peak), so in the run it came first onto its
  // peak. Its row goes first here too: in row order an expected peak of a
  // lower id on the same peak would keep it out, and the assignment made
  // current would not be the one the table holds.
  for (int pass = data.algo == 5 ? 1 : 0; pass <= 1; ++pass) {
    for (long i = 1; i <= rows; ++i) {
      const std::int32_t id = data.bestass(i, 1);
      const std::int32_t p = data.bestass(i, 2);
      if (p == 0 || id < 1 || id > data.exps.npeaks) continue;
      auto& e = data.exps.exppeaks(id);
      if (pass == 0 && !e.optional) continue;
      // Already on its fixed peak from the queue set-up, or a repeated row.
      if (e.state == 1) continue;
      if (p < 0 || p > data.spec(e.specid).npeaks) continue;
      commit_peak(a, e, p);
    }
  }
}

void reset_coh(assign& a, std::int32_t c, std::optional<std::string_view> mode) {
  auto& data = *a.data;
  auto& coh = data.atoms.cohs(c);
  const bool strict = mode && *mode == "STRICT";
  atom_class::start_peakit(coh);
  std::int32_t id = 0;
  for (atom_class::get_nextpeak(coh, id); id != 0; atom_class::get_nextpeak(coh, id)) {
    auto& e = data.exps.exppeaks(id);
    if (e.state == 2 || !e.active) continue;
    if (strict && e.firstres != coh.res) continue;
    reset_peakass(a, e);
    pl::add_peak(a.toassign, id);
  }
  value_class::reset(coh.assfreq);
}

void reset_res(assign& a, std::int32_t r, std::string_view mode) {
  std::int32_t first = 0;
  std::int32_t last = -1;
  sequence_class::get_atomsres(a.data->seq, r, first, last);
  for (std::int32_t c = first; c <= last; ++c)
    if (a.data->atoms.cohs(c).haspeaks) reset_coh(a, c, mode);
}

}  // namespace quarn::assign_class
