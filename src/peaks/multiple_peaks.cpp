// Groups of peak entries at one position ("peaks multiple"), found through
// an index of the positions instead of a comparison of every pair.
#include "peaks/multiple_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/pointers.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr std::size_t kReportLength = 250;
constexpr int kDims = 8;

bool coincide(int i, int j) {
  static const double tol = widen(1.0e-9f);
  for (int d = 1; d <= kDims; ++d)
    if (!(std::fabs(q::ppm(d, i) - q::ppm(d, j)) < tol)) return false;
  return true;
}

// Entries by position: every dimension cut into cells of 1.0E-6 ppm, a
// thousand times the coincidence limit, so that two coinciding entries lie
// in the same or in neighbouring cells in every dimension; the entries are
// sorted by their cells, dimension by dimension. Positions beyond 2^40
// cells (about 1.1E6 ppm) share the outermost cell, where the cell
// numbers are still exact enough. An entry with a position that is not a
// number or infinite coincides with no other entry: it is left out, and
// its group is itself alone.
class PositionIndex {
 public:
  explicit PositionIndex(int n) : cells_(static_cast<std::size_t>(n + 1) * kDims) {
    constexpr double kCell = 1.0e-6, kLimit = 1099511627776.0;  // 2^40
    for (int e = 1; e <= n; ++e) {
      bool finite = true;
      for (int d = 1; d <= kDims; ++d) {
        const double x = q::ppm(d, e);
        finite = finite && std::isfinite(x);
        const double c = finite ? std::clamp(std::floor(x / kCell), -kLimit, kLimit) : 0.0;
        cell(e, d - 1) = static_cast<std::int64_t>(c);
      }
      if (finite) order_.push_back(e);
    }
    std::sort(order_.begin(), order_.end(), [this](int a, int b) {
      for (int d = 0; d < kDims; ++d)
        if (cell(a, d) != cell(b, d)) return cell(a, d) < cell(b, d);
      return a < b;
    });
    // The cells once more in sorted order, so that the searches read one
    // contiguous table.
    sorted_.resize(order_.size() * kDims);
    rank_.assign(static_cast<std::size_t>(n) + 1, 0);
    for (std::size_t k = 0; k < order_.size(); ++k) {
      rank_[static_cast<std::size_t>(order_[k])] = k;
      for (int d = 0; d < kDims; ++d) sorted_[k * kDims + d] = cell(order_[k], d);
    }
  }

  // The entries that coincide with entry i, in entry order.
  void members(int i, std::vector<int>& out) {
    out.clear();
    for (int d = 0; d < kDims; ++d) {
      if (!std::isfinite(q::ppm(d + 1, i))) {
        out.push_back(i);
        return;
      }
    }
    // The run of the neighbouring cells of dimension 1 around i's own
    // place, found by steps of doubling length from there (the entries
    // are visited in entry order, far apart in the sorted table).
    const std::int64_t own = cell(i, 0);
    const std::size_t at = rank_[static_cast<std::size_t>(i)], size = order_.size();
    std::size_t lo = at, step = 1;
    while (lo > 0 && sorted_[(lo - 1) * kDims] >= own - 1) {
      const std::size_t to = lo > step ? lo - step : 0;
      if (sorted_[to * kDims] >= own - 1) {
        lo = to;
        step *= 2;
      } else {
        step = std::max<std::size_t>(1, step / 2);
      }
    }
    std::size_t hi = at + 1;
    step = 1;
    while (hi < size && sorted_[hi * kDims] <= own + 1) {
      const std::size_t to = std::min(size, hi + step);
      if (sorted_[(to - 1) * kDims] <= own + 1) {
        hi = to;
        step *= 2;
      } else {
        step = std::max<std::size_t>(1, step / 2);
      }
    }
    search(i, 0, lo, hi, out);
    std::sort(out.begin(), out.end());
  }

 private:
  std::int64_t& cell(int e, int d) { return cells_[static_cast<std::size_t>(e) * kDims + d]; }

  // Sorted positions [lo, hi) agree with i's cells, or their neighbours,
  // in the dimensions before d, and within each such run are sorted by
  // dimension d.
  void search(int i, int d, std::size_t lo, std::size_t hi, std::vector<int>& out) {
    if (d == kDims) {
      for (std::size_t k = lo; k < hi; ++k)
        if (coincide(i, order_[k])) out.push_back(order_[k]);
      return;
    }
    const std::int64_t own = cell(i, d);
    auto at = [&](std::size_t k) { return sorted_[k * kDims + d]; };
    for (std::int64_t c = own - 1; c <= own + 1; ++c) {
      // [first, last): the run of cell c.
      std::size_t first = lo, n = hi - lo;
      while (n > 0) {
        const std::size_t half = n / 2;
        if (at(first + half) < c) {
          first += half + 1;
          n -= half + 1;
        } else {
          n = half;
        }
      }
      std::size_t last = first;
      n = hi - first;
      while (n > 0) {
        const std::size_t half = n / 2;
        if (at(last + half) <= c) {
          last += half + 1;
          n -= half + 1;
        } else {
          n = half;
        }
      }
      if (first < last) search(i, d + 1, first, last, out);
    }
  }

  std::vector<std::int64_t> cells_;
  std::vector<int> order_;
  std::vector<std::int64_t> sorted_;  // cells of order_[k] at k * kDims
  std::vector<std::size_t> rank_;     // place of each entry in order_
};

}  // namespace

void peakmul(int low, int high, bool color) {
  const int n = q::npeaks;
  if (n < 1) return;
  for (int l = 1; l <= q::npkl; ++l) {
    if (q::ipspec(l) != q::ipspec(1)) {
      errmsg("All peak lists must have the same format.");
      return;
    }
  }
  Array<int> group(1, n);
  for (int i = 1; i <= n; ++i) group(i) = i;
  std::vector<int> members;
  const bool report = inflev() >= 4;
  PositionIndex index(n);
  // Entries to delete are marked here, not by their peak numbers, so that
  // a peak numbered below 0 stays; the report shows a marked entry's
  // number as -1.
  std::vector<char> gone(static_cast<std::size_t>(n) + 1, 0);
  auto number = [&](int j) { return gone[static_cast<std::size_t>(j)] ? -1 : q::npk(j); };
  for (int i = 1; i <= n; ++i) {
    if (group(i) != i) continue;
    index.members(i, members);
    // Entry i leads its group. An entry before it can coincide with it
    // only when it already belongs to an earlier group (coincidence within
    // 1.0E-9 ppm is not transitive); taken as the first member it would
    // keep nothing of this group, and i would be deleted under "KEPT".
    std::stable_partition(members.begin(), members.end(), [i](int j) { return j == i; });
    for (const int j : members) group(j) = i;
    const int c = static_cast<int>(members.size());
    const bool drop = c < low || c > high;
    if (report) {
      std::string text;
      for (std::size_t k = 1; k < members.size(); ++k) {
        const int j = members[k];
        text += " = " + intstr(number(j)) + " (" + std::string(trimr(q::pklnam(q::ipkl(j)).str())) +
                ")";
      }
      text += drop ? " DELETED" : " KEPT";
      if (text.size() > kReportLength) text.resize(kReportLength);
      putlin(4, "Peak " + intp(number(i)) + " (" + strp(q::pklnam(q::ipkl(i)).str()) + ")" +
                    strp(text));
    }
    if (color) q::icolor(i) = c;
    for (std::size_t k = 1; k < members.size(); ++k) gone[static_cast<std::size_t>(members[k])] = 1;
    if (drop) gone[static_cast<std::size_t>(members.front())] = 1;
  }
  int kept = 0;
  for (int j = 1; j <= n; ++j)
    if (!gone[static_cast<std::size_t>(j)]) coppik(j, ++kept);
  alopik(kept, 0);
  putlin(2, plural(n - kept, "peak") + " deleted.");
  q::npeaks = kept;
  pikpoi();
  pikvol();
}

void push(Array<int>& values, int n, int newval, int old) {
  for (int k = n; k >= 1; --k) {
    if (values(k) != old) continue;
    if (k == 1 || values(k - 1) != old) {
      values(k) = newval;
      return;
    }
  }
}

}  // namespace quarn
