// Assignment from given frequencies and the peak-list check.
#include "assignment/asnfromfreq.h"

#include <algorithm>
#include <string>
#include <vector>

#include "assignment/asnassignpass.h"
#include "assignment/asnexpected.h"
#include "assignment/asnlinking.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/output_class.h"
#include "support/allocation.h"
#include "support/fortran_format.h"

namespace quarn::assign_class {

namespace pl = peaklist_class;

namespace {

// The allocate calls in this file are wrapped in this helper, so they go through alo_guard with
// the same arguments. A new array should be allocated the same way.
template <class F>
void make(F&& f) {
  detail::alo_guard("asnalgo", 0, static_cast<F&&>(f));
}

// Undoes every assignment and sets the expected peaks with a fixed peak
// onto it.
void clear_assignment(assign& a) {
  // The reset has to come first: it undoes the assignments and zeroes fixedpeak of every coh, so
  // running it after init_peaklists would wipe the fixed peaks that call has just placed.
  reset_allpeakass(a);
  init_peaklists(a);
}

// The candidate search of expected peak e: its measured peaks within the
// accuracy of the given frequencies, nearest first.
void find_candidates(const assigndata_class::assigndata& data, const exppeak_class::exppeak& e,
                     Array2<double>& box, Array<double>& point, pl::peaklist& cand) {
  // Fills box and point, which the caller allocates and reuses between peaks. The list cand must
  // arrive empty, because dist(k) is paired with the k-th peak added to it.
  const auto& s = data.spec(e.specid);
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    const auto& c = data.atoms.cohs(e.cohs(d));
    // One coh without a given frequency ends the search with cand still empty, so the caller sees
    // zero candidates and leaves the peak unassigned.
    if (!c.assfreq.valset) return;
    point(d) = c.assfreq.val;
    // The box is cut with accdefault, while the distance below is scaled by acc; the two arrays
    // are separate and may differ.
    box(d, 1) = point(d) - s.accdefault(d);
    box(d, 2) = point(d) + s.accdefault(d);
  }
  Array<std::int32_t> found;
  spec_class::search_rangetree(s, box, found);
  if (!found.allocated()) return;
  Array<double> dist;
  make([&] { dist.allocate(1, found.size()); });
  for (long k = 1; k <= found.size(); ++k) {
    const std::int32_t p = found(k);
    double sum = 0.0;
    for (std::int32_t d = 1; d <= e.nrdim; ++d) {
      // Dividing by the accuracy makes dimensions with different shift scales comparable. With
      // accuracies 0.02 and 0.4, deviations of 0.02 and 0.2 give 1 + 0.25 = 1.25. No root is
      // taken, since only the order matters.
      const double x = (point(d) - s.ppm(d, p)) / s.acc(d);
      sum += x * x;
    }
    dist(k) = sum;
    pl::add_peak(cand, p);
  }
  pl::sort_val(cand, dist);
}

}  // namespace

// Handles each spectrum on its own in three steps: collect the candidates, match greedily through
// buckets indexed by candidate count, then share the nearest peak among those left over. Example:
// expected peaks 4, 5 and 6 have candidates {7}, {7, 9} and {7}. Peak 4 takes 7, which leaves 5
// with {9} in bucket 1 and 6 with nothing; 5 takes 9, and 6 finally shares 7.
void assign_fromfreq(assign& a) {
  auto& data = *a.data;
  clear_assignment(a);
  const long nexp = data.exps.npeaks;
  std::int32_t maxpeaks = 0;
  std::int32_t maxdim = 0;
  for (const auto& s : data.spec) {
    maxpeaks = std::max(maxpeaks, s.npeaks);
    maxdim = std::max(maxdim, s.ndim);
  }
  for (const auto& e : data.exps.exppeaks) maxdim = std::max(maxdim, e.nrdim);
  // cand, count and nearest are indexed by expected peak id over all spectra, claim by measured
  // peak number within one spectrum, hence the size of the largest. Ids start at 1, so slot 0
  // stays unused.
  std::vector<pl::peaklist> cand(static_cast<std::size_t>(nexp + 1));
  std::vector<pl::peaklist> claim(static_cast<std::size_t>(maxpeaks + 1));
  std::vector<std::int32_t> count(static_cast<std::size_t>(nexp + 1), 0);
  std::vector<std::int32_t> nearest(static_cast<std::size_t>(nexp + 1), 0);
  Array<double> point;
  make([&] { point.allocate(1, std::max(maxdim, 1)); });
  for (std::int32_t j = 1; j <= data.nspec; ++j) {
    // The range tree reads one box row per dimension of the spectrum.
    Array2<double> box;
    make([&] { box.allocate(std::max(data.spec(j).ndim, 1), 2); });
    std::int32_t first = 0;
    std::int32_t last = 0;
    allexppeaks_class::get_specpos(data.exps, j, first, last);
    // The containers are reused for each spectrum. Claims left from the previous one would refer
    // to measured peaks of another list that happen to have the same number.
    for (auto& l : cand) pl::del_peaklist(l);
    for (auto& l : claim) pl::del_peaklist(l);
    std::fill(count.begin(), count.end(), 0);
    std::fill(nearest.begin(), nearest.end(), 0);
    std::int32_t m = 0;
    for (std::int32_t i = first; i <= last; ++i) {
      const auto& e = data.exps.exppeaks(i);
      // An expected peak already placed by the queue set-up (on its fixed
      // peak or its second fixed peak) keeps that place.
      if (e.givenpeak != 0 || e.state == 1) continue;
      auto& list = cand[static_cast<std::size_t>(i)];
      find_candidates(data, e, box, point, list);
      const std::int32_t n = pl::get_size2(list);
      if (n == 0) continue;
      // claim is the reverse index of cand: for each measured peak, the expected peaks that could
      // take it. It lets a commit update just the peaks affected.
      for (std::int32_t k = 1; k <= n; ++k)
        pl::add_peak(claim[static_cast<std::size_t>(pl::see_id(list, k))], i);
      count[static_cast<std::size_t>(i)] = n;
      // Recorded before the matching empties the lists, because the last pass needs the nearest
      // candidate even when another expected peak has taken it.
      nearest[static_cast<std::size_t>(i)] = pl::see_id(list, 1);
      m = std::max(m, n);
    }
    if (m >= 1) {
      // bucket[n] holds the expected peaks with n candidates left, so the lowest filled bucket
      // gives the peak with the least choice.
      std::vector<pl::peaklist> bucket(static_cast<std::size_t>(m + 1));
      for (std::int32_t i = first; i <= last; ++i)
        if (count[static_cast<std::size_t>(i)] >= 1)
          pl::add_peak(bucket[static_cast<std::size_t>(count[static_cast<std::size_t>(i)])], i);
      std::int32_t b = 1;
      for (;;) {
        std::int32_t e = 0;
        // b moves up only past an empty bucket and is pulled back below when a peak drops to a
        // lower count, so b > m means that nothing is left to place.
        while (b <= m) {
          pl::dequeue(bucket[static_cast<std::size_t>(b)], e);
          if (e != 0) break;
          ++b;
        }
        if (b > m) break;
        auto& list = cand[static_cast<std::size_t>(e)];
        std::int32_t p = 0;
        pl::dequeue(list, p);
        // A peak whose count falls is added to a lower bucket without being removed from the old
        // one. Such a leftover entry is met after the peak was placed or lost its last candidate;
        // its list is empty then, and it is skipped.
        if (p == 0) continue;
        commit_peak(a, data.exps.exppeaks(e), p);
        pl::del_peaklist(list);
        // A zero count marks e as done, so later commits pass over it when they go through their
        // claimants.
        count[static_cast<std::size_t>(e)] = 0;
        auto& claimants = claim[static_cast<std::size_t>(p)];
        std::int32_t q = 0;
        for (pl::dequeue(claimants, q); q != 0; pl::dequeue(claimants, q)) {
          auto& cq = count[static_cast<std::size_t>(q)];
          if (q == e || cq < 1) continue;
          // The candidate list and its count must shrink together, since the count selects the
          // bucket.
          pl::del_id(cand[static_cast<std::size_t>(q)], p);
          --cq;
          if (cq >= 1) {
            pl::add_peak(bucket[static_cast<std::size_t>(cq)], q);
            b = std::min(b, cq);
          }
        }
      }
      for (std::int32_t i = first; i <= last; ++i) {
        auto& e = data.exps.exppeaks(i);
        const std::int32_t p = nearest[static_cast<std::size_t>(i)];
        // Reached by peaks that had candidates but lost them all to others; they share the nearest
        // one. Peaks without candidates have nearest 0 and stay unassigned.
        if (e.asspeak == 0 && p != 0) commit_peak(a, e, p);
      }
    }
  }
}

// Places nothing beyond the fixed peaks. It counts matches in two directions: expected peaks with
// at least one measured peak in their box, and measured peaks lying in at least one box.
void find_allpeaks(assign& a, bool listing) {
  using namespace output_class;
  auto& data = *a.data;
  clear_assignment(a);
  print_outputmes(" ", 1);
  print_outputmes("MATCH OF CHEMICAL SHIFT STATISTICS AND PEAK LISTS", 1);
  if (listing) {
    print_outputmes("", 1);
    print_outputmes("Range in which peaks are expected and number of measured peaks in range:", 1);
    print_outputmes("(Three times standard deviation)", 1);
  }
  std::vector<std::int32_t> assignable(static_cast<std::size_t>(data.nspec + 1), 0);
  std::vector<std::int32_t> inbox(static_cast<std::size_t>(data.nspec + 1), 0);
  for (std::int32_t j = 1; j <= data.nspec; ++j) {
    const auto& s = data.spec(j);
    // Flags rather than a counter, so a measured peak in several boxes counts once. Two expected
    // peaks finding {3, 5} and {5, 8} give 2 assignable expected peaks and 3 measured peaks in
    // range.
    std::vector<bool> marked(static_cast<std::size_t>(s.npeaks + 1), false);
    std::int32_t first = 0;
    std::int32_t last = 0;
    allexppeaks_class::get_specpos(data.exps, j, first, last);
    for (std::int32_t i = first; i <= last; ++i) {
      const auto& e = data.exps.exppeaks(i);
      if (e.givenpeak != 0) continue;
      Array2<double> box;
      make([&] { box.allocate(std::max(e.nrdim, 1), 2); });
      for (std::int32_t d = 1; d <= e.nrdim; ++d) {
        const auto& c = data.atoms.cohs(e.cohs(d));
        // A given frequency yields a narrow box of plus or minus acc. Otherwise the expected value
        // is used with three deviations: 120.0 with deviation 2.5 gives 112.5 to 127.5.
        if (c.assfreq.valset) {
          box(d, 1) = c.assfreq.val - s.acc(d);
          box(d, 2) = c.assfreq.val + s.acc(d);
        } else {
          box(d, 1) = c.expfreq.val - 3.0 * c.expfreq.dev;
          box(d, 2) = c.expfreq.val + 3.0 * c.expfreq.dev;
        }
      }
      Array<std::int32_t> found;
      spec_class::search_rangetree(s, box, found);
      if (listing) {
        clean_out();
        add_str2out1(s.name.str().substr(0, std::min<std::size_t>(12, s.name.str().size())));
        add_str2out1space(":", 0);
        add_str2out1(exppeak_class::get_exppeakname(e, data.atoms));
        for (std::int32_t d = 1; d <= e.nrdim; ++d) {
          add_str2out1("[");
          add_real2out1(box(d, 1), 0);
          add_str2out1space("-", 0);
          add_real2out1(box(d, 2), 0);
          add_str2out1space("]", 0);
        }
      }
      // An unallocated result is how the search reports that the box holds no peak.
      if (found.allocated()) {
        ++assignable[static_cast<std::size_t>(j)];
        for (const std::int32_t p : found) marked[static_cast<std::size_t>(p)] = true;
        if (listing) {
          add_int2out1(static_cast<std::int32_t>(found.size()));
          print_outputint(1);
        }
      } else if (listing) {
        add_str2out1("No match");
        print_outputint(1);
      }
    }
    // Counting starts after the unused slot 0; for a list without peaks the range is empty and the
    // result is 0.
    inbox[static_cast<std::size_t>(j)] =
        static_cast<std::int32_t>(std::count(marked.begin() + 1, marked.end(), true));
  }
  Str<200> head = "Lists" + std::string(6, ' ') + "#Expected";
  add_str2str1space(head, "Assignable", 1);
  add_str2str1space(head, "#Measured", 4);
  add_str2str1space(head, "Assignable", 1);
  print_outputmes(head.str(), 3);
  // Percentages of an empty list are printed as 0.
  const auto percent = [](std::int32_t k, std::int32_t n) {
    return n > 0 ? static_cast<double>(100.0f * static_cast<float>(k) / static_cast<float>(n)) : 0.0;
  };
  for (std::int32_t j = 1; j <= data.nspec; ++j) {
    const auto& s = data.spec(j);
    const std::int32_t aj = assignable[static_cast<std::size_t>(j)];
    const std::int32_t rj = inbox[static_cast<std::size_t>(j)];
    std::string row = fmt_a(s.name.str(), 12) + fmt_i(s.nexppeaks, 6);
    row += fmt_i(aj, 6) + "(" + fmt_f(percent(aj, s.nexppeaks), 6, 2) + "%%)";
    // Assignable expected peaks per measured peak in range, for example 30 and 20 give 1.5. The
    // lower bound of 1 avoids a division by zero when no measured peak is in range.
    const double ratio =
        static_cast<double>(static_cast<float>(aj) / static_cast<float>(std::max(rj, 1)));
    row += "  " + fmt_i(s.npeaks, 5) + "  " + fmt_i(rj, 5) + "(" +
           fmt_f(percent(rj, s.npeaks), 6, 2) + "%%)" + "  " + fmt_f(ratio, 4, 1);
    print_outputmes(row, 3);
  }
}

}  // namespace quarn::assign_class
