// Evolutionary peak choice.
#include "assignment/asnevol.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assignment/asnlocal.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "support/single_precision.h"

namespace quarn::assign_class {

namespace pl = peaklist_class;

namespace {

// Largest draw in fall_back with which the window search is still tried.
const double kLastResort = widen(0.3f);
// Limit for each of the two lists in sel_equivpeak; sel_evolpeak does not use it.
constexpr std::size_t kMaxCand = 100;

// Weighted candidates: free peaks first, taken ones only while no free one
// was found.
struct candidates {
  // Each id list runs parallel to its weight list, so an id and its weight must be appended
  // together.
  std::vector<std::int32_t> freeids, takenids;
  std::vector<double> freew, takenw;
};

std::int32_t draw(const std::vector<std::int32_t>& ids, const std::vector<double>& w) {
  Array<double> weights(static_cast<long>(w.size()));
  for (std::size_t i = 0; i < w.size(); ++i) weights(static_cast<long>(i) + 1) = w[i];
  // select answers with a position counted from 1, hence the subtraction. The list must not be
  // empty; choose tests that before each call.
  return ids[static_cast<std::size_t>(select(weights)) - 1];
}

bool in_window(const spec_class::spec& s, std::int32_t p, const peak_arrays& arr,
               const Array<bool>* mask) {
  for (long d = 1; d <= s.ndim; ++d) {
    // A null mask tests every dimension, while a false entry leaves its dimension out. The window
    // borders themselves count as inside.
    if (mask && !(*mask)(d)) continue;
    const double x = s.ppm(d, p);
    if (x < arr.window(d, 1) || x > arr.window(d, 2)) return false;
  }
  return true;
}

// The choice among the candidates once the walk is done.
std::int32_t choose(const assign& a, const exppeak_class::exppeak& e, const candidates& c,
                    const Array<bool>& keep) {
  // A free peak ends the choice at once, whatever taken ones were collected and without the random
  // test below.
  if (!c.freeids.empty()) return draw(c.freeids, c.freew);
  if (c.takenids.empty() || !a.data->spec(e.specid).selflag) return 0;
  // The number is drawn even when allkeep would decide alone; moving it behind that test would
  // change the random sequence of a run.
  const double x = a.equivscale * math_class::random_double();
  bool allkeep = true;
  for (long d = 1; d <= e.nrdim; ++d) allkeep = allkeep && keep(d);
  // With equivscale 2 and a random number 0.3, x is 0.6: a peak with pexist0 0.7 may share a taken
  // peak if equivflag is off, one with 0.5 may not. If all dimensions are to be kept, sharing is
  // allowed regardless of x.
  if ((e.pexist0 > x && !a.equivflag) || allkeep) return draw(c.takenids, c.takenw);
  return 0;
}

// Follows the masters up to the one that has none or is its own. The chain must end that way, or
// the loop would not stop.
exppeak_class::exppeak& owner_of(exppeak_class::exppeak& e) {
  exppeak_class::exppeak* o = &e;
  while (o->equivmaster != nullptr && o->equivmaster != o) o = o->equivmaster;
  return *o;
}

// Counts a choice p of the chooser behind c (with the population
// statistics of algorithm 1 only), and a hit when p is the measured peak at
// e's reference position. Returns p.
std::int32_t counted(const assign& a, const exppeak_class::exppeak& e, std::int32_t p,
                     allexppeaks_class::choice_count& c) {
  // Without a choice, or with another algorithm, the peak passes through uncounted, so callers can
  // wrap their return value without a test of their own.
  if (p == 0 || a.data->algo != 1) return p;
  ++c.n;
  const auto& s = a.data->spec(e.specid);
  if (s.refexppeak.allocated() && p <= s.refexppeak.ubound() && s.refexppeak(p) == e.id) ++c.good;
  return p;
}

// The counters of one chooser chain: that of the assignment pass and that
// of the improvement step.
struct chain_counts {
  allexppeaks_class::choice_count* parents;  // a parent's peak
  allexppeaks_class::choice_count* equiv;    // class members, two or more dimensions open
  allexppeaks_class::choice_count* equiv1;   // class members, one dimension open
  allexppeaks_class::choice_count* window1;  // last-resort window search, one dimension open
};

chain_counts pass_counts(assign& a) {
  auto& st = a.data->exps;
  // The order must follow the members of chain_counts. They all have the same type, so the
  // compiler would not notice a swap. The pointers refer to the counters in the data, which are
  // thus raised in place.
  return {&st.evolcnt, &st.equcnt, &st.equ1cnt, &st.sel1cnt};
}

chain_counts improvement_counts(assign& a) {
  auto& st = a.data->exps;
  return {&st.evolbadcnt, &st.equbadcnt, &st.bad1cnt, &st.selbadcnt};
}

// The chooser chain after the parents offered nothing: class members,
// then (x <= 0.3) a window search.
std::int32_t fall_back(assign& a, exppeak_class::exppeak& e, const peak_arrays& arr,
                       const Array<bool>& keep, const chain_counts& cnt) {
  if (a.temp <= 0.0) return 0;
  // A higher temp makes x smaller and the fallbacks more likely. For a random number 0.64, temp 1
  // gives 0.64 and nothing is tried, temp 2 gives 0.41 and allows class members only, temp 3 gives
  // 0.26 and allows the window search too.
  const double x = std::pow(math_class::random_double(), a.temp);
  if (x > 0.5) return 0;
  std::int32_t open = 0;
  for (long d = 1; d <= e.nrdim; ++d)
    if (!arr.anchored(d)) ++open;
  if (e.equivowner) {
    const std::int32_t p = sel_equivpeak(a, e, arr, keep);
    if (p != 0) return counted(a, e, p, open == 1 ? *cnt.equiv1 : *cnt.equiv);
  }
  for (long d = 1; d <= e.nrdim; ++d)
    if (!arr.anchored(d) && e.doublecoh.allocated() && e.doublecoh(d)) return 0;
  if (x > kLastResort) return 0;
  const std::int32_t p = sel_peak(a, e, arr);
  // With two or more open dimensions the peak is returned without being counted.
  return open == 1 ? counted(a, e, p, *cnt.window1) : p;
}

}  // namespace

double calc_selprobres(const assigndata_class::assigndata& data, std::int32_t r, std::int32_t s) {
  const double v = data.popressmooth(s, r);
  const double lo = data.resmin(r);
  const double hi = data.resmax(r);
  // Scales the value to its place between the residue's minimum and maximum. When both are equal
  // the division is avoided and the slot gets full weight.
  const double q = hi == lo ? 1.0 : (v - lo) / std::abs(hi - lo);
  // The tenth power strongly favours the best slots: 1.0 stays 1, 0.9 gives 0.35 and 0.5 gives
  // 0.001. The floor of 0.0001 leaves even the worst slot a chance.
  return std::max(std::pow(q, 10), 0.0001);
}

std::int32_t sel_evolpeak(assign& a, const exppeak_class::exppeak& e, const peak_arrays& arr,
                          const Array<bool>& winmask, const Array<bool>& keep) {
  const auto& data = *a.data;
  const auto& s = data.spec(e.specid);
  candidates c;
  if (data.parents.allocated() && e.popass.allocated()) {
    for (const std::int32_t slot : data.parents) {
      if (slot < 1 || slot > e.popass.ubound()) continue;
      const std::int32_t p = e.popass(slot);
      // winmask decides which dimensions must lie in the window here, whereas keep is only handed
      // on to choose.
      if (p == 0 || !in_window(s, p, arr, &winmask) || !link_ok(data, s, p, e)) continue;
      const double w = calc_selprobres(data, e.firstres, slot);
      if (s.nass(p) == 0) {
        // A peak proposed by several parents is entered once for each, so its weights add up in
        // the draw.
        c.freeids.push_back(p);
        c.freew.push_back(w);
      } else if (c.freeids.empty()) {
        c.takenids.push_back(p);
        c.takenw.push_back(w);
      }
    }
  }
  return choose(a, e, c, keep);
}

std::int32_t sel_equivpeak(assign& a, exppeak_class::exppeak& e, const peak_arrays& arr,
                           const Array<bool>& keep) {
  auto& data = *a.data;
  const auto& s = data.spec(e.specid);
  auto& o = owner_of(e);
  // The queues belong to the owner and are shared by the whole class: the first member to come
  // here builds them, and later ones reuse them while they exist.
  if (!pl::exist_list(o.equivqueue1)) {
    pl::init_peaklist(o.equivqueue1);
    pl::init_peaklist(o.equivqueue2);
    if (o.equivs.allocated() && data.parents.allocated()) {
      // equivs(1) is the position after the last member, so a value of 5 means members at 2, 3 and
      // 4.
      for (std::int32_t k = 2; k < o.equivs(1); ++k) {
        const auto& m = data.exps.exppeaks(o.equivs(k));
        if (!m.popass.allocated()) continue;
        for (const std::int32_t slot : data.parents) {
          if (slot < 1 || slot > m.popass.ubound()) continue;
          if (m.popass(slot) != 0) pl::add_peak(o.equivqueue1, m.popass(slot));
        }
      }
    }
    pl::count_repeated(o.equivqueue1, o.equivqueue2);
  }
  candidates c;
  const std::int32_t n = pl::get_size2(o.equivqueue1);
  for (std::int32_t k = 1; k <= n; ++k) {
    const std::int32_t p = pl::see_id(o.equivqueue1, k);
    if (!in_window(s, p, arr, nullptr) || !link_ok(data, s, p, e)) continue;
    // The second queue is read in step with the first, its entry k being the weight of peak k; the
    // two must keep the same order.
    const double w = widen(static_cast<float>(pl::see_id(o.equivqueue2, k)));
    if (s.nass(p) == 0) {
      // Enough free peaks end the walk, since choose would ignore taken ones anyway. A full taken
      // list does not end it, because a free peak may still follow.
      if (c.freeids.size() == kMaxCand) break;
      c.freeids.push_back(p);
      c.freew.push_back(w);
    } else if (c.freeids.empty() && c.takenids.size() < kMaxCand) {
      c.takenids.push_back(p);
      c.takenw.push_back(w);
    }
  }
  return choose(a, e, c, keep);
}

std::int32_t get_evolpeak(assign& a, exppeak_class::exppeak& e) {
  peak_arrays arr;
  fill_peak_arrays(a, e, arr);
  bool any = false, all = true;
  for (long d = 1; d <= e.nrdim; ++d) {
    any = any || arr.anchored(d);
    all = all && arr.anchored(d);
  }
  // An optional peak with no anchored dimension stays unassigned, except with algorithm 5.
  if (!any && e.optional && a.data->algo != 5) return 0;
  auto& st = a.data->exps;
  // With every dimension anchored the parents are not asked; the window search alone decides.
  if (all) return counted(a, e, sel_peak(a, e, arr), st.othercnt);
  const std::int32_t p = sel_evolpeak(a, e, arr, arr.anchored, arr.anchored);
  if (p != 0) return counted(a, e, p, st.evolcnt);
  return fall_back(a, e, arr, arr.anchored, pass_counts(a));
}

std::int32_t get_evolbadpeak(assign& a, exppeak_class::exppeak& e) {
  Array<bool> mask;
  peak_arrays arr;
  if (!bad_peak_candidates(a, e, mask, arr)) return 0;
  Array<bool> assigned(e.nrdim);
  bool any = false;
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    // Two masks are in play: assigned limits the window test to dimensions whose coh has state 1,
    // while mask from bad_peak_candidates tells choose which dimensions are kept.
    assigned(d) = a.data->atoms.cohs(e.cohs(d)).state == 1;
    any = any || assigned(d);
  }
  if (!any && e.optional && a.data->algo != 5) return 0;
  const std::int32_t p = sel_evolpeak(a, e, arr, assigned, mask);
  if (p != 0) return counted(a, e, p, a.data->exps.evolbadcnt);
  // fall_back derives the open dimensions from arr.anchored, so the mask has to be copied in
  // before the call.
  arr.anchored = mask;
  return fall_back(a, e, arr, mask, improvement_counts(a));
}

}  // namespace quarn::assign_class
