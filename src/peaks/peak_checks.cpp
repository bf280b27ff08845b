#include "peaks/peak_checks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr double kUnbounded = 1.0e10;

int list_dims(int e) { return q::ndim(q::ipkl(e)); }

}  // namespace

int drop_marked_peaks(const Array<bool>& marked) {
  const int n = q::npeaks;
  int kept = 0;
  bool keep = true;
  for (int e = 1; e <= n; ++e) {
    if (q::inpk(e) > 0) keep = !marked(e);
    if (keep) coppik(e, ++kept);
  }
  alopik(kept, 0);
  q::npeaks = kept;
  return n - kept;
}

namespace {

// Half-widths per dimension from the window text (-1: the tolerance);
// false when an item cannot be read.
bool window_widths(std::string_view text, double (&w)[8]) {
  std::string rest(trim(text));
  std::string item;
  for (double& x : w) {
    const std::size_t comma = rest.find(',');
    if (comma != std::string::npos) {
      item = std::string(trim(rest.substr(0, comma)));
      rest = rest.substr(comma + 1);
    } else {
      item = std::string(trim(rest));
    }
    if (item.empty()) {
      x = -1.0;
    } else if (item == "*") {
      x = kUnbounded;
    } else {
      const std::optional<double> v = list_read_r(item);
      if (!v) return false;
      x = *v;
    }
  }
  return true;
}

}  // namespace

int dimension_atom(int e, int d) {
  int a = 0;
  if (d == 1 || d == 2) {
    a = q::ipa(d, e);
  } else if (d == 3 || d == 4) {
    const int p = q::ipa(d == 3 ? 2 : 1, e);
    a = p >= 1 ? q::iah(p) : 0;
  }
  return a >= 1 && a <= q::na ? a : 0;
}

void pikfit(const Array<bool>& flags, int low, int high) {
  putlin(2, "Deviations from chemical shift list:");
  putlin(2, "Dim  Peaks   Median Average Maximum    RMSD  Number Tolerance");
  const int n = q::npeaks;
  Array<double> x(1, std::max(n, 1));
  Array<int> perm(1, std::max(n, 1));
  for (int d = 1; d <= 8; ++d) {
    int m = 0, over = 0;
    double sum = 0.0, sum2 = 0.0, amax = 0.0, tmin = 0.0;
    for (int e = 1; e <= n; ++e) {
      if (!flags(e) || list_dims(e) < d) continue;
      const int a = dimension_atom(e, d);
      const int l = q::ipkl(e);
      if (!q::has_shift(a, l)) continue;
      const double dev = q::ppm(d, e) - q::shift(a, l);
      const double t = std::max({q::tolppm(d), q::tolpkl(d, l), q::dshift(a, l)});
      x(++m) = dev;
      sum += dev;
      sum2 += dev * dev;
      amax = std::max(amax, std::fabs(dev));
      if (std::fabs(dev) > t) ++over;
      tmin = m == 1 ? t : std::min(tmin, t);
    }
    if (m == 0) continue;
    rsort(x, perm, m, 0);
    const double median = m % 2 == 1 ? x(m / 2 + 1) : 0.5 * (x(m / 2) + x(m / 2 + 1));
    putlin(2, intn(d, 2) + intn(m, 8) + realf(median, 9, 3) + realf(sum / m, 8, 3) +
                  realf(amax, 8, 3) + realf(std::sqrt(sum2 / m), 8, 3) + intn(over, 8) +
                  realf(tmin, 10, 3));
    if (d >= low && d <= high)
      for (int e = 1; e <= n; ++e)
        if (flags(e)) q::ppm(d, e) -= median;
  }
}

void pikdev(const Array<bool>& flags) {
  putlin(2, "  Peak Dim Deviation Atom  Residue");
  int c = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e)) continue;
    const int l = q::ipkl(e);
    for (int d = 1; d <= q::ndim(l); ++d) {
      const int a = dimension_atom(e, d);
      if (!q::has_shift(a, l)) continue;
      const double x = q::ppm(d, e) - q::shift(a, l);
      const double t = std::max(q::tolppm(d), q::tolpkl(d, l));
      if (std::fabs(x) <= t) continue;
      ++c;
      putlin(3, intn(q::npk(e), 6) + intn(d, 3) + realf(x, 9, 3) + "   " + strp(trimr(adescr(a))));
    }
  }
  putlin(2, intp(c) + " deviations larger than tolerance.");
}

void pikali(const Array<bool>& flags) {
  int c = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e)) continue;
    const int l = q::ipkl(e);
    bool set = false;
    for (int d = 1; d <= q::ndim(l); ++d) {
      const int a = dimension_atom(e, d);
      if (!q::has_shift(a, l)) continue;
      q::ppm(d, e) = q::shift(a, l);
      set = true;
    }
    if (set) ++c;
  }
  putlin(2, "Position of " + plural(c, "peak") + " aligned.");
}

void pikpro(const Array<bool>& flags) {
  Array<int> code(1, std::max(q::npkl, 1));
  for (int l = 1; l <= q::npkl; ++l) code(l) = q::ipel(1, l);
  int c = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e)) continue;
    const int l = q::ipkl(e);
    if (q::ndim(l) != 3 || q::ipel(1, l) < 2) continue;
    code(l) = 1;
    const int a = q::ipa(1, e);
    if (a < 1) continue;
    // The pseudo atom of the residue bound to a that stands for the fewest
    // atoms, else the first bonded hydrogen.
    int h = 0;
    const int r = q::iar(a);
    for (int k = q::ifira(r); k < q::ifira(r + 1); ++k)
      if (q::iael(k) == 0 && q::iah(k) == a && (h == 0 || q::nqa(k) < q::nqa(h))) h = k;
    for (int j = 1; h == 0 && j <= q::nbond(a); ++j)
      if (q::iael(q::ibond(j, a)) == 1) h = q::ibond(j, a);
    if (h == 0) continue;
    q::ipa(1, e) = h;
    ++c;
  }
  for (int l = 1; l <= q::npkl; ++l) q::ipel(1, l) = code(l);
  putlin(2, "Dimension 1 of " + plural(c, "peak") + " changed to protons.");
}

void pikdis(const Array<bool>& flags) {
  const int ns = q::nsstr;
  if (ns == 0) {
    errmsg("No structures selected.");
    return;
  }
  // A peak with an atom that some selected structure lacks has no
  // distance there: it is left out, not listed with the distance 0.
  const std::vector<bool> placed = q::placed_in_selected_structures();
  int m = 0, unplaced = 0;
  for (int h = 1; h <= q::npeaks; ++h) {
    if (q::inpk(h) < 1 || !flags(h) || q::ipa(1, h) < 1 || q::ipa(2, h) < 1) continue;
    bool all_placed = true;
    for (int e = h; e < h + q::inpk(h) && all_placed; ++e)
      for (const int a : {q::ipa(1, e), q::ipa(2, e)})
        if (a >= 1 && !placed[static_cast<std::size_t>(a)]) all_placed = false;
    if (!all_placed) {
      ++unplaced;
      continue;
    }
    double sum = 0.0, sum2 = 0.0, dmin = 0.0, dmax = 0.0;
    for (int k = 1; k <= ns; ++k) {
      const int s = q::isstr(k);
      double r6 = 0.0;
      for (int e = h; e < h + q::inpk(h); ++e) {
        // A further assignment with an unassigned dimension has no distance.
        if (q::ipa(1, e) < 1 || q::ipa(2, e) < 1) continue;
        r6 += std::pow(cdist(q::ipa(1, e), q::ipa(2, e), s), -6.0);
      }
      const double d = std::pow(r6, -1.0 / 6.0);
      sum += d;
      sum2 += d * d;
      dmin = k == 1 ? d : std::min(dmin, d);
      dmax = k == 1 ? d : std::max(dmax, d);
    }
    const double mean = sum / ns;
    const double sd = std::sqrt(std::max(0.0, sum2 / ns - mean * mean));
    putlin(2, intn(q::npk(h), 6) + "  " + strn(adescr(q::ipa(1, h)), -14) + " - " +
                  strn(adescr(q::ipa(2, h)), -14) + reale(q::vol(h), 10, 2) + realf(mean, 6, 2) +
                  realf(sd, 6, 2) + realf(dmin, 6, 2) + realf(dmax, 6, 2));
    for (int e = h + 1; e < h + q::inpk(h); ++e) {
      const int a = q::ipa(1, e), b = q::ipa(2, e);
      putlin(2, "        " + strn(a >= 1 ? adescr(a) : "", -14) + " - " +
                    strn(b >= 1 ? adescr(b) : "", -14));
    }
    ++m;
  }
  if (unplaced > 0)
    wrnmsg(plural(unplaced, "peak") + " not listed: atoms without coordinates in the selected structures.");
  putlin(2, plural(m, "distance") + " listed.");
}

void pikbac(const Array<bool>& flags, double exponent) {
  auto backcalculated = [exponent](int e) { return q::acal(1, q::ipkl(e)) / std::pow(q::pupl(e), exponent); };
  // An exponent that overflows or underflows the power gives an infinite or
  // undefined volume, which no peak list can hold: refuse before any volume
  // changes.
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e) || !(q::pupl(e) > 0.0) || std::isfinite(backcalculated(e))) continue;
    errmsg("Volume of peak " + intp(q::npk(e)) + " from upper limit " + realf(q::pupl(e), 0, 2) +
           " is not a finite number.");
    return;
  }
  int c = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e) || !(q::pupl(e) > 0.0)) continue;
    q::vol(e) = backcalculated(e);
    ++c;
  }
  putlin(2, "Volume of " + plural(c, "peak") + " backcalculated from upper limit.");
}

namespace {

// Entries of the list within the window around each query entry: the
// number of points r with |ppm(d, r) - ppm(d, i)| <= win(d) for d = 1..k,
// the same comparison as made pair by pair, without comparing every pair.
// The difference is monotone in ppm(d, r), so in each dimension the points
// inside form one run of the points sorted by that dimension, found by a
// sweep over the queries sorted the same way (the sorting made once per
// dimension for all windows of the list); a dimension whose window holds
// the whole list (an open arm) drops out. With one dimension left the count is the run's length, with
// two it comes from a sweep over the first dimension with a Fenwick tree
// over the ranks in the second, with more the points of the shortest run
// are tested by their ranks. Lists with a position that is not finite are
// counted pair by pair.
class WindowCounter {
 public:
  WindowCounter(const std::vector<int>& points, const std::vector<int>& queries, int k)
      : points_(points), queries_(queries), k_(k), dims_(static_cast<std::size_t>(k) + 1) {}

  // counts[s]: the points within the window win(1..k) around queries[s].
  void counts(const double* win, std::vector<int>& counts);

 private:
  // A dimension's points in the order of their positions, made once.
  struct Dimension {
    bool made = false;
    bool finite = true;
    double lo = 0.0, hi = 0.0;          // smallest and largest position
    std::vector<int> order, rank;       // points by position, each point's place
    std::vector<double> value;          // positions in that order
    std::vector<int> by_position;       // queries by position
    std::vector<double> at;             // each query's position
    std::vector<std::pair<double, std::pair<std::vector<int>, std::vector<int>>>> runs;  // per width
  };
  Dimension& dimension(int d);
  // The runs [lo, hi) of ranks of the queries for width w, found by one
  // sweep over the queries in the order of their positions (both ends only
  // move up).
  const std::pair<std::vector<int>, std::vector<int>>& runs(int d, double w);

  const std::vector<int>& points_;
  const std::vector<int>& queries_;
  int k_;
  std::vector<Dimension> dims_;
};

WindowCounter::Dimension& WindowCounter::dimension(int d) {
  Dimension& x = dims_[static_cast<std::size_t>(d)];
  if (x.made) return x;
  x.made = true;
  const int np = static_cast<int>(points_.size()), nq = static_cast<int>(queries_.size());
  std::vector<double> value(np);
  for (int t = 0; t < np; ++t) {
    value[t] = q::ppm(d, points_[t]);
    x.finite = x.finite && std::isfinite(value[t]);
    x.lo = t == 0 ? value[t] : std::min(x.lo, value[t]);
    x.hi = t == 0 ? value[t] : std::max(x.hi, value[t]);
  }
  if (!x.finite) return x;
  x.order.resize(np);
  for (int t = 0; t < np; ++t) x.order[t] = t;
  std::stable_sort(x.order.begin(), x.order.end(), [&](int a, int b) { return value[a] < value[b]; });
  x.rank.resize(np);
  x.value.resize(np);
  for (int t = 0; t < np; ++t) {
    x.rank[x.order[t]] = t;
    x.value[t] = value[x.order[t]];
  }
  x.at.resize(nq);
  x.by_position.resize(nq);
  for (int s = 0; s < nq; ++s) {
    x.at[s] = q::ppm(d, queries_[s]);
    x.by_position[s] = s;
  }
  std::stable_sort(x.by_position.begin(), x.by_position.end(), [&](int a, int b) { return x.at[a] < x.at[b]; });
  return x;
}

const std::pair<std::vector<int>, std::vector<int>>& WindowCounter::runs(int d, double w) {
  Dimension& x = dimension(d);
  for (const auto& [width, r] : x.runs)
    if (width == w) return r;
  const int np = static_cast<int>(x.value.size()), nq = static_cast<int>(x.at.size());
  std::vector<int> lo(nq), hi(nq);
  int first = 0, end = 0;
  for (const int s : x.by_position) {
    const double at = x.at[s];
    while (first < np && x.value[first] - at < -w) ++first;
    if (end < first) end = first;
    while (end < np && x.value[end] - at <= w) ++end;
    lo[s] = first;
    hi[s] = end;
  }
  x.runs.emplace_back(w, std::pair(std::move(lo), std::move(hi)));
  return x.runs.back().second;
}

void WindowCounter::counts(const double* win, std::vector<int>& counts) {
  const int np = static_cast<int>(points_.size());
  const int nq = static_cast<int>(queries_.size());
  counts.assign(nq, 0);
  // Dimensions that select.
  std::vector<int> dims;
  bool finite = true;
  for (int d = 1; d <= k_; ++d) {
    const Dimension& x = dimension(d);
    finite = finite && x.finite;
    if (!(np == 0 || (x.finite && x.hi - x.lo <= win[d - 1]))) dims.push_back(d);
  }
  if (!finite) {
    for (int s = 0; s < nq; ++s) {
      const int i = queries_[s];
      for (const int r : points_) {
        bool in = true;
        for (int d = 1; d <= k_ && in; ++d) in = std::fabs(q::ppm(d, r) - q::ppm(d, i)) <= win[d - 1];
        if (in) ++counts[s];
      }
    }
    return;
  }
  const int nd = static_cast<int>(dims.size());
  if (nd == 0) {
    counts.assign(nq, np);
    return;
  }
  std::vector<const std::vector<int>*> lo(nd), hi(nd), rank(nd), order(nd);
  for (int a = 0; a < nd; ++a) {
    const auto& r = runs(dims[a], win[dims[a] - 1]);
    lo[a] = &r.first;
    hi[a] = &r.second;
    rank[a] = &dimension(dims[a]).rank;
    order[a] = &dimension(dims[a]).order;
  }
  if (nd == 1) {
    for (int s = 0; s < nq; ++s) counts[s] = std::max(0, (*hi[0])[s] - (*lo[0])[s]);
    return;
  }
  if (nd == 2) {
    // count = F(hi1) - F(lo1), F(t) = points of rank1 < t with rank2 in
    // [lo2, hi2): the queries' ends in rank order, the points added as the
    // sweep passes them.
    std::vector<std::pair<int, int>> ends;  // (rank1 end, query * 2 + upper)
    ends.reserve(2 * static_cast<std::size_t>(nq));
    for (int s = 0; s < nq; ++s) {
      if ((*hi[0])[s] <= (*lo[0])[s] || (*hi[1])[s] <= (*lo[1])[s]) continue;
      ends.emplace_back((*lo[0])[s], 2 * s);
      ends.emplace_back((*hi[0])[s], 2 * s + 1);
    }
    std::sort(ends.begin(), ends.end());
    std::vector<int> second(np);  // rank2 of the point of each rank1
    for (int t = 0; t < np; ++t) second[t] = (*rank[1])[(*order[0])[t]];
    std::vector<int> tree(np + 1, 0);
    auto below = [&](int r) {  // points added with rank2 < r
      int sum = 0;
      for (; r > 0; r -= r & -r) sum += tree[r];
      return sum;
    };
    int added = 0;
    for (const auto& [end, code] : ends) {
      for (; added < end; ++added)
        for (int r = second[added] + 1; r <= np; r += r & -r) ++tree[r];
      const int s = code / 2;
      const int inside_runs = below((*hi[1])[s]) - below((*lo[1])[s]);
      counts[s] += code % 2 == 1 ? inside_runs : -inside_runs;
    }
    return;
  }
  for (int s = 0; s < nq; ++s) {
    int shortest = 0;
    for (int a = 1; a < nd; ++a)
      if ((*hi[a])[s] - (*lo[a])[s] < (*hi[shortest])[s] - (*lo[shortest])[s]) shortest = a;
    int c = 0;
    for (int t = (*lo[shortest])[s]; t < (*hi[shortest])[s]; ++t) {
      const int x = (*order[shortest])[t];
      bool in = true;
      for (int a = 0; a < nd && in; ++a) in = (*rank[a])[x] >= (*lo[a])[s] && (*rank[a])[x] < (*hi[a])[s];
      if (in) ++c;
    }
    counts[s] = c;
  }
}

}  // namespace

void pikpur(const Array<bool>& flags, std::string_view window, int maxpeaks) {
  const std::string mode(trim(window));
  const bool star1 = mode == "star" || mode == "star1D";
  const bool star2 = mode == "star2D";
  double w[8];
  if (!star1 && !star2 && !window_widths(window, w)) {
    errmsg("Illegal window specification " + strq(window) + ".");
    return;
  }
  if (star1 || star2)
    for (double& x : w) x = -1.0;
  const int n = q::npeaks;
  Array<bool> marked(1, std::max(n, 1));
  marked.fill(false);
  int largest = 0;
  const bool report = inflev() >= 4;
  // Windows of a list of k dimensions: (p, q) open dimensions, 0 for none.
  auto windows_of = [&](int k) {
    std::vector<std::pair<int, int>> windows;
    if (star1) {
      for (int p = 1; p <= k; ++p) windows.emplace_back(p, 0);
    } else if (star2) {
      for (int p = 1; p <= k; ++p)
        for (int r = p + 1; r <= k; ++r) windows.emplace_back(p, r);
    } else {
      windows.emplace_back(0, 0);
    }
    return windows;
  };
  // The counts, list by list: counts[e][w] for the selected first entries.
  std::vector<std::vector<int>> members(q::npkl + 1), queries(q::npkl + 1);
  for (int e = 1; e <= n; ++e) {
    const int l = q::ipkl(e);
    if (l < 1 || l > q::npkl) continue;
    members[l].push_back(e);
    if (q::inpk(e) >= 1 && flags(e)) queries[l].push_back(e);
  }
  std::vector<std::vector<int>> counts(n + 1);
  std::vector<int> found;
  for (int l = 1; l <= q::npkl; ++l) {
    if (queries[l].empty()) continue;
    const int k = q::ndim(l);
    double base[8];
    for (int d = 1; d <= k; ++d)
      base[d - 1] = w[d - 1] < 0.0 ? std::max(q::tolpkl(d, l), q::tolppm(d)) : w[d - 1];
    WindowCounter counter(members[l], queries[l], k);
    for (const auto& [p, r] : windows_of(k)) {
      double win[8];
      for (int d = 1; d <= k; ++d) win[d - 1] = (d == p || d == r) ? kUnbounded : base[d - 1];
      counter.counts(win, found);
      for (std::size_t s = 0; s < queries[l].size(); ++s) counts[queries[l][s]].push_back(found[s]);
    }
  }
  for (int i = 1; i <= n; ++i) {
    if (q::inpk(i) < 1 || !flags(i)) continue;
    const int l = q::ipkl(i);
    if (l < 1 || l > q::npkl) continue;
    const auto windows = windows_of(q::ndim(l));
    for (std::size_t x = 0; x < windows.size(); ++x) {
      const auto [p, r] = windows[x];
      const int c = counts[i][x];
      largest = std::max(largest, c);
      if (c <= maxpeaks) continue;
      marked(i) = true;
      if (report)
        putlin(4, "Peak " + intp(q::npk(i)) + " purged from " + "peak list " +
                      strq(q::pklnam(l).str()) + " (" + intp(p == 0 ? 1 : p) + " " +
                      intp(r == 0 ? 1 : r) + " " + plural(c, "peak") + " in window).");
    }
  }
  const int d = drop_marked_peaks(marked);
  putlin(4, "Maximal number of peaks in window: " + intp(largest));
  putlin(2, plural(d, "peak") + " deleted.");
}

}  // namespace quarn
