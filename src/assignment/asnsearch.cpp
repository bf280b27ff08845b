// Peak choice of an assignment run.
#include "assignment/asnsearch.h"

#include <array>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "support/allocation.h"

namespace quarn::assign_class {

namespace {

// The pool of arrays that records borrow (one thread per process; the
// choosers hold at most a few records at a time).
struct pool {
  // The free list points into this array, so the pool must stay where it was built; blocks() keeps
  // the single instance as a static.
  std::array<peak_arrays::block, 8> blocks;
  std::array<peak_arrays::block*, 8> free{};
  std::size_t n = 0;
  pool() {
    // The free list is a stack: entries 0..n-1 are available, and n ends at 8 here.
    for (auto& b : blocks) free[n++] = &b;
  }
};

pool& blocks() {
  static pool p;
  return p;
}

peak_arrays::block* borrow(bool& own) {
  pool& p = blocks();
  // With the stack empty the caller gets a block from the heap and own tells the destructor to
  // delete it. Eight records alive at once use up the pool, and a ninth takes this path.
  own = p.n == 0;
  return own ? new peak_arrays::block : p.free[--p.n];
}

template <class A>
void ensure(A& a, long n) {
  // A matching size keeps the array as it is, old values included, so the caller has to write
  // every element it reads later.
  if (!a.allocated() || a.size() != n) a.allocate(n);
}

}  // namespace

// The references bind to *block_, so block_ has to be initialised before them, and own_ before
// block_. Were own_ declared later, its default false would overwrite what borrow stored, and a
// heap block would end up in the pool.
peak_arrays::peak_arrays()
    : block_(borrow(own_)),
      anchored(block_->anchored),
      window(block_->window),
      expected(block_->expected),
      centre(block_->centre),
      tol(block_->tol) {}

peak_arrays::~peak_arrays() {
  if (own_) {
    delete block_;
  } else {
    pool& p = blocks();
    // Only blocks taken from the pool come back here, so n cannot exceed 8.
    p.free[p.n++] = block_;
  }
}

// Sizes the borrowed arrays to nrdim and then writes every element, which matters because they
// still hold the values of the previous borrower.
void fill_peak_arrays(assign& a, const exppeak_class::exppeak& e, peak_arrays& arr,
                      const Array<bool>* anchor) {
  auto& data = *a.data;
  const auto& sp = data.spec(e.specid);
  const long n = e.nrdim;
  detail::alo_guard("asnalgo", 0, [&] {
    ensure(arr.anchored, n);
    if (!arr.window.allocated() || arr.window.extent(1) != n) arr.window.allocate(n, 2);
    ensure(arr.expected, n);
    ensure(arr.centre, n);
    ensure(arr.tol, n);
  });
  for (long d = 1; d <= n; ++d) {
    auto& c = data.atoms.cohs(e.cohs(d));
    arr.anchored(d) = c.state == 1;
    // Passes 1 or 0 when the caller gives anchor flags and -1 when it gives none. The override
    // reaches the window only; arr.anchored keeps following the coh's state.
    const int use = anchor ? ((*anchor)(d) ? 1 : 0) : -1;
    atom_class::get_freqrange(c, sp, static_cast<std::int32_t>(d), arr.window(d, 1),
                              arr.window(d, 2), a.range, use);
    arr.expected(d) = atom_class::get_expfreq(c);
    atom_class::get_measfreq2(c, sp, static_cast<std::int32_t>(d), arr.centre(d), arr.tol(d));
  }
}

std::int32_t get_peak(assign& a, exppeak_class::exppeak& e) {
  peak_arrays arr;
  fill_peak_arrays(a, e, arr);
  bool any = false;
  for (long d = 1; d <= e.nrdim; ++d) any = any || arr.anchored(d);
  // An optional expected peak with no anchored dimension gets no measured peak, except under algo
  // 5.
  if (!any && e.optional && a.data->algo != 5) return 0;
  // A dimension marked in doublecoh is accepted only when its coh is already anchored; otherwise
  // no search is made.
  for (long d = 1; d <= e.nrdim; ++d)
    if (!arr.anchored(d) && e.doublecoh.allocated() && e.doublecoh(d)) return 0;
  return sel_peak(a, e, arr);
}

bool match_group(const assigndata_class::assigndata& data, std::int32_t grp, std::int32_t kind,
                 std::int32_t c) {
  // A dimension without a group, or a group with a count of 0 or less, restricts nothing.
  if (grp == 0 || data.groupcount(grp) <= 0) return true;
  // The owner of a group of kind 2 is compared with the coh itself, that of other kinds with the
  // coh's residue.
  if (kind == 2) return data.groupowner(grp) == c;
  return data.groupowner(grp) == data.atoms.cohs(c).res;
}

bool link_ok(const assigndata_class::assigndata& data, const spec_class::spec& s,
             std::int32_t p, const exppeak_class::exppeak& e) {
  if (!s.resclass.allocated()) return true;
  bool linked = false;
  for (long j = 1; j <= s.ndim; ++j) linked = linked || s.resclass(p, j) != 0;
  // Most of the work is spared for a peak without groups. The result would be the same below,
  // since match_group accepts group 0.
  if (!linked) return true;
  for (long j = 1; j <= s.ndim; ++j)
    if (!match_group(data, s.resclass(p, j), s.classkind(p, j), e.cohs(j))) return false;
  return true;
}

std::int32_t sel_peak(assign& a, const exppeak_class::exppeak& e, const peak_arrays& arr) {
  const auto& data = *a.data;
  const auto& s = data.spec(e.specid);
  // The arrays were sized by e.nrdim but are read up to s.ndim here, so the two have to agree.
  const long n = s.ndim;
  long k = 0;
  for (long d = 1; d <= n; ++d) k += arr.anchored(d) ? 1 : 0;
  // True when at least two dimensions are open: with three dimensions, 0 or 1 anchored leads to
  // the point search, 2 or 3 to the window search.
  if (k < n - 1) {
    static Array<value_class::value> centre;  // kept between calls
    detail::alo_guard("asnalgo", 0, [&] { ensure(centre, n); });
    for (long d = 1; d <= n; ++d) {
      if (arr.anchored(d) && arr.centre(d) != no_freq) {
        centre(d).val = arr.centre(d);
        centre(d).dev = arr.tol(d);
        // The array outlives the call and an element may still carry an unset flag copied from
        // expected, so valset is set explicitly.
        centre(d).valset = true;
      } else {
        centre(d) = arr.expected(d);
      }
    }
    std::int32_t chosen = 0;
    spec_class::search_pointtree(s, centre, arr.window, arr.anchored, chosen);
    // The point search offers a single peak; if that fails the link test the answer is 0, with no
    // second choice.
    if (chosen != 0 && !link_ok(data, s, chosen, e)) return 0;
    return chosen;
  }
  const spec_class::PeakHits found = spec_class::query_rangetree(s, arr.window);
  if (found.empty()) return 0;
  // Candidate lists kept between calls, so that their storage stays.
  static std::vector<std::int32_t> freeids, takenids;
  static std::vector<double> freew, takenw;
  freeids.clear();
  takenids.clear();
  freew.clear();
  takenw.clear();
  detail::alo_guard("asnalgo", 0, [&] {
    freeids.reserve(found.size());
    freew.reserve(found.size());
  });
  for (const std::int32_t p : found) {
    if (!link_ok(data, s, p, e)) continue;
    double w = 0.0;
    if (s.nass(p) == 0) {
      spec_class::calc_selprob(s, p, arr.centre, arr.expected, arr.tol, w);
      freeids.push_back(p);
      freew.push_back(w);
    } else if (freeids.empty()) {
      spec_class::calc_selprob(s, p, arr.centre, arr.expected, arr.tol, w);
      takenids.push_back(p);
      takenw.push_back(w);
    }
  }
  auto draw = [](const std::vector<std::int32_t>& ids, const std::vector<double>& w) {
    Array<double> weights(static_cast<long>(w.size()));
    for (std::size_t i = 0; i < w.size(); ++i) weights(static_cast<long>(i) + 1) = w[i];
    // select counts from 1 and the vector from 0. The lists must not be empty, since select would
    // then return 0; both calls below check this.
    return ids[static_cast<std::size_t>(select(weights)) - 1];
  };
  if (!freeids.empty()) return draw(freeids, freew);
  if (!takenids.empty()) return draw(takenids, takenw);
  return 0;
}

std::int32_t select(const Array<double>& w) {
  const long n = w.allocated() ? w.size() : 0;
  if (n == 0) return 0;
  // No random number is used here, so a list of one does not advance the generator.
  if (n == 1) return 1;
  Array<double> cum(n);
  double s = 0.0;
  for (long i = 1; i <= n; ++i) {
    // w may have any lower bound while cum starts at 1, hence the shifted index.
    s += w(w.lbound() + i - 1);
    cum(i) = s;
  }
  // For weights 1, 3, 2 the sums are 1, 4, 6. A random number of 0.5 gives t = 3; the search
  // starts at mid = 2, where g = 4 - 3 = 1 is less than the weight 3, so 2 is returned.
  const double t = math_class::random_double() * cum(n);
  long lo = 1, hi = n, mid = 1;
  while (hi >= lo) {
    mid = (lo + hi) / 2;
    const double g = cum(mid) - t;
    if (g == 0.0) break;
    if (g < 0.0)
      lo = mid + 1;
    else if (g < w(w.lbound() + mid - 1))
      break;
    else
      hi = mid - 1;
  }
  return static_cast<std::int32_t>(mid);
}

}  // namespace quarn::assign_class
