/*
 * Derives from the expected peaks which cohs belong together and how strongly, then reports which
 * of these neighbours the current assignment ties to a coh. set_cohneighbours has to run first: it
 * builds the lists in one pass over the cohs and sizes the weight arrays to them in a second, and
 * the queries return at once for a coh whose neighu is not allocated. The queries write their sums
 * into neighu of the coh itself, so a later query changes what an earlier one left there.
 */
#include "assignment/asnneighbours.h"

#include <algorithm>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnexpected.h"
#include "support/allocation.h"

namespace quarn::assigndata_class {

namespace pl = peaklist_class;

namespace {

template <class F>
void make(F&& f) {
  detail::alo_guard("asndata", 0, static_cast<F&&>(f));
}

// Calls f(e) for every expected peak of coh c, in list order.
template <class F>
void each_peak(atom_class::coh& c, F&& f) {
  // The walk keeps its place in the coh, so f must not start another walk over the same coh.
  std::int32_t e = 0;
  atom_class::get_nextpeak(c, e, true);
  while (e != 0) {
    f(e);
    atom_class::get_nextpeak(c, e);
  }
}

double degfrac_of(const assigndata& data, std::int32_t s) {
  // A missing spectrum yields 0, which makes the factor 1 - degfrac equal to 1 and leaves neighs
  // unchanged.
  if (!data.spec.allocated() || s < 1 || s > data.spec.ubound()) return 0.0;
  return data.spec(s).degfrac;
}

// Adds the weight of expected peak e to the neighbours of coh i it holds.
void tie(const assigndata& data, atom_class::coh& c, std::int32_t i, std::int32_t e,
         peaklist_class::peaklist& list) {
  const auto& p = data.exps.exppeaks(e);
  for (long d = 1; d <= p.nrdim; ++d) {
    const std::int32_t n = p.cohs(d);
    if (n == i) continue;
    const std::int32_t k = pl::find_index(c.neigh, n);
    // Cohs without an entry in neigh, such as the stereo partner left out of it, add nothing.
    if (k == 0) continue;
    if (!pl::in_list(list, n)) pl::add_peak(list, n);
    c.neighu(k) += p.pexist / p.nrdim;
  }
}

}  // namespace

void set_cohneighbours(assigndata& data) {
  auto& atoms = data.atoms;
  data.maxconn = 0.0;
  for (std::int32_t i = 1; i <= atoms.ncoh; ++i) {
    auto& c = atoms.cohs(i);
    if (!c.haspeaks) continue;
    pl::init_peaklist(c.neigh);
    each_peak(c, [&](std::int32_t e) {
      const auto& p = data.exps.exppeaks(e);
      for (long d = 1; d <= p.nrdim; ++d) {
        const std::int32_t n = p.cohs(d);
        if (n == i || n < 1) continue;
        if (!pl::in_list(c.allneigh, n)) pl::add_peak(c.allneigh, n);
        const std::int32_t twin = atoms.cohs(n).twinid;
        // Of a stereo pair, the member met first represents both. If 7 and 8 are twins and 7 came
        // first, 8 enters allneigh above but not neigh.
        if (twin != 0 && pl::in_list(c.neigh, twin)) continue;
        if (!pl::in_list(c.neigh, n)) pl::add_peak(c.neigh, n);
      }
    });
  }
  for (std::int32_t i = 1; i <= atoms.ncoh; ++i) {
    auto& c = atoms.cohs(i);
    if (!c.haspeaks) continue;
    const long m = pl::get_size2(c.neigh);
    make([&] {
      c.neighw.allocate(1, m);
      c.neighu.allocate(1, m);
      c.neighp.allocate(1, m);
      c.neighs.allocate(1, m);
    });
    c.neighw.fill(0.0);
    c.neighu.fill(0.0);
    c.neighp.fill(1.0);  // the product of (1 - pexist) until the end
    c.neighs.fill(1.0);
    // Expected peak that last entered neighp and neighs of a neighbour: a
    // neighbour in two dimensions of one peak counts once in the products.
    std::vector<std::int32_t> seen(static_cast<std::size_t>(m + 1), 0);
    each_peak(c, [&](std::int32_t e) {
      const auto& p = data.exps.exppeaks(e);
      for (long d = 1; d <= p.nrdim; ++d) {
        const std::int32_t k = pl::find_index(c.neigh, p.cohs(d));
        if (p.cohs(d) == i || k == 0) continue;
        // This sum counts per dimension, unlike the products below: a peak with pexist 0.9 and
        // three dimensions adds 0.3, or 0.6 if it holds the neighbour twice.
        c.neighw(k) += p.pexist / p.nrdim;
        if (seen[static_cast<std::size_t>(k)] == e) continue;
        seen[static_cast<std::size_t>(k)] = e;
        c.neighp(k) *= 1.0 - p.pexist;
        c.neighs(k) *= 1.0 - degfrac_of(data, p.specid);
      }
    });
    // Two shared peaks with pexist 0.5 and 0.8 leave a product of 0.1, hence 0.9 as the chance
    // that at least one exists.
    for (long k = 1; k <= m; ++k) c.neighp(k) = 1.0 - c.neighp(k);
    // Neighbours of negative weight leave the list; the arrays keep their
    // length and positions.
    std::vector<std::int32_t> negative;
    for (long k = 1; k <= m; ++k)
      if (c.neighw(k) < 0.0) negative.push_back(pl::see_id(c.neigh, static_cast<std::int32_t>(k)));
    // The ids are collected before any is deleted because the loop above reads the list by
    // position.
    for (const std::int32_t n : negative) pl::del_id(c.neigh, n);
    for (long k = 1; k <= m; ++k) data.maxconn = std::max(data.maxconn, c.neighw(k));
  }
}

void find_connneigh(assigndata& data, std::int32_t coh, peaklist_class::peaklist& list) {
  auto& c = data.atoms.cohs(coh);
  if (!c.neighu.allocated()) return;
  c.neighu.fill(0.0);
  each_peak(c, [&](std::int32_t e) {
    const auto& p = data.exps.exppeaks(e);
    const std::int32_t a = p.asspeak;
    if (a == 0) return;
    auto& s = data.spec(p.specid);
    if (s.nass(a) > 1) {
      auto& shared = s.asslist(a);
      bool tied = true;
      pl::tour(shared);
      for (std::int32_t e2 = 0;;) {
        pl::see_next(shared, e2);
        if (e2 == 0) break;
        if (e2 != e && !exppeak_class::twin_peaks(p, data.exps.exppeaks(e2))) tied = false;
      }
      // This leaves the lambda, not the query: the peak is passed over and the walk goes on with
      // the next one.
      if (!tied) return;
    }
    tie(data, c, coh, e, list);
  });
}

void find_connneigh3(assigndata& data, std::int32_t coh, peaklist_class::peaklist& list) {
  auto& c = data.atoms.cohs(coh);
  if (!c.neighu.allocated()) return;
  each_peak(c, [&](std::int32_t e) {
    // neighu is not cleared first, so the weights add to what earlier queries left.
    if (data.exps.exppeaks(e).asspeak != 0) tie(data, c, coh, e, list);
  });
}

}  // namespace quarn::assigndata_class
