#include "assignment/asnspectra.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "assignment/asndata.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/parameter_class.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/spectradata.h"
#include "support/allocation.h"
#include "support/text_utils.h"
#include "support/single_precision.h"

namespace quarn {

namespace {

template <class F>
void make(F&& f) {
  detail::alo_guard("asndata", 0, static_cast<F&&>(f));
}

// One-letter symbol of an atomic number ("?" outside the table).
std::string element_letter(std::int32_t atomic_number) {
  const auto& t = parameter_class::periodictable;
  if (atomic_number < 1 || atomic_number > static_cast<std::int32_t>(t.size())) return "?";
  return std::string(1, t[static_cast<std::size_t>(atomic_number - 1)]);
}

// Table index of a quotient: floor(q), at most top; a quotient beyond the
// table (or not a number) takes the last entry.
long table_index(double q, long top) {
  if (!(q < static_cast<double>(top))) return top;
  return static_cast<long>(std::floor(q));
}

// Peak-list name without its file extension.
std::string list_name(std::int32_t list) {
  const std::string full(trimr(quarndata::pklnam(list).str()));
  return full.substr(0, static_cast<std::size_t>(lennam(full)));
}

// Column c of an (8, lists) table, first n entries, as an array from 1.
template <class T>
Array<T> column(const Array2<T>& table, long c, long n) {
  Array<T> a(1, std::max(n, 0L));
  for (long k = 1; k <= n; ++k) a(k) = table(k, c);
  return a;
}

}  // namespace

namespace spec_class {

// ---- Filling and sorting ---------------------------------------------------

void add_specpeak(spec& s, const double* positions, std::int32_t row, std::int32_t number,
                  std::optional<double> upper) {
  const std::int32_t b = s.inspos;
  for (long d = 1; d <= s.ndim; ++d) {
    s.sortidx(d, b) = b;
    s.ppm(d, b) = positions[d - 1];
  }
  s.peakrow(b) = row;
  s.npk(b) = number;
  if (upper) s.upl(b) = *upper;
  s.inspos = b + 1 > s.npeaks ? 1 : b + 1;
  s.weight(b) = 1.0;
}

void set_group(spec& s, const std::int32_t* classes) {
  for (long d = 1; d <= s.ndim; ++d) s.resclass(s.inspos, d) = classes[d - 1];
}

void set_exppeaknr(spec& s, std::int32_t n) { s.nexppeaks = n; }

void quicksort2(const double* values, std::int32_t* perm, std::int32_t first, std::int32_t last) {
  // values and perm are indexed from 1 as the callers' arrays are.
  const auto v = [&](std::int32_t k) { return values[perm[k - 1] - 1]; };
  const double x = v((first + last) / 2);
  std::int32_t i = first;
  std::int32_t j = last;
  do {
    while (v(i) < x) ++i;
    while (x < v(j)) --j;
    if (i <= j) {
      std::swap(perm[i - 1], perm[j - 1]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (first < j) quicksort2(values, perm, first, j);
  if (i < last) quicksort2(values, perm, i, last);
}

void sort_peaks(spec& s) {
  if (s.npeaks < 1) return;
  for (long d = 1; d <= s.ndim; ++d) {
    std::vector<double> row(static_cast<std::size_t>(s.npeaks));
    std::vector<std::int32_t> perm(static_cast<std::size_t>(s.npeaks));
    for (std::int32_t p = 1; p <= s.npeaks; ++p) {
      row[static_cast<std::size_t>(p - 1)] = s.ppm(d, p);
      perm[static_cast<std::size_t>(p - 1)] = s.sortidx(d, p);
    }
    quicksort2(row.data(), perm.data(), 1, s.npeaks);
    for (std::int32_t p = 1; p <= s.npeaks; ++p) s.sortidx(d, p) = perm[static_cast<std::size_t>(p - 1)];
  }
}

void get_minmaxfreq(spec& s, Array<double>& lo, Array<double>& hi) {
  lo.allocate(1, s.ndim);
  hi.allocate(1, s.ndim);
  if (s.npeaks < 1) return;
  for (long d = 1; d <= s.ndim; ++d) {
    lo(d) = s.ppm(d, s.sortidx(d, 1));
    hi(d) = s.ppm(d, s.sortidx(d, s.npeaks));
    s.minmaxfreq(d, 1) = lo(d);
    s.minmaxfreq(d, 2) = hi(d);
  }
}

void print_spec(const spec& s) {
  using namespace output_class;
  print_outputmes("", 2);
  print_outputmes("Name: " + std::string(trimr(s.name.str())), 2);
  clean_out();
  add_str2out1("Internal nr:");
  add_int2out1(s.id);
  print_outputint(2);
  clean_out();
  add_str2out1("Atom types:");
  for (long d = 1; d <= s.ndim; ++d) add_str2out1(element_letter(s.atomtype(d)));
  print_outputint(2);
  clean_out();
  add_str2out1("Number Peaks:");
  add_int2out1(s.npeaks);
  print_outputint(2);
  clean_out();
  add_str2out1("Accuracy:");
  for (long d = 1; d <= s.ndim; ++d) add_real2out1(s.acc(d));
  print_outputint(2);
  const auto classes = s.resclass.allocated()
                           ? std::count_if(s.resclass.data(), s.resclass.data() + s.resclass.size(),
                                           [](std::int32_t c) { return c != 0; })
                           : 0;
  if (classes > 0) {
    clean_out();
    add_str2out1("Residue classes:");
    add_int2out1(static_cast<std::int32_t>(classes));
    print_outputint(2);
  }
  clean_out();
}

// ---- Peak search -----------------------------------------------------------------

void build_rangetree(spec& s) {
  rangetree_class::del_rangetree(s.peaktree);
  if (s.ndim < 1 || s.npeaks < 1) return;
  Array2<double> points;
  Array<std::int32_t> ids;
  make([&] {
    points.allocate(s.ndim, s.npeaks);
    ids.allocate(1, s.npeaks);
  });
  std::copy(s.ppm.data(), s.ppm.data() + s.ppm.size(), points.data());
  for (std::int32_t p = 1; p <= s.npeaks; ++p) ids(p) = p;
  rangetree_class::init_knot(s.peaktree, points, ids, s.ndim);
}

namespace {

// Work arrays of the peak searches, kept between queries and grown to the
// largest spectrum met, so that a query allocates nothing once they are
// large enough. One thread per process; the queries do not nest.
struct SearchWork {
  Array<std::int32_t> buffer;      // the tree's result buffer (npeaks + 1)
  std::vector<std::int32_t> free;  // free hits of the point search
  Array2<double> box;              // box of the point search
  Array2<double> query;            // the queried box with its slack
};

// Slack added to both bounds of a queried box. A peak read as exactly the
// tolerance away from a frequency (8.350 against 8.380 with 0.030) lies a
// rounding error (about 1e-15 ppm) outside the box val - acc .. val + acc;
// with the slack it is inside, as the bound is meant to be. The slack stays
// far below the last digit of any peak file, so boxes whose bounds are not
// round numbers (a mean and three deviations) keep the peaks they had.
const double kBoundSlack = 1e-9;

SearchWork& work() {
  static SearchWork w;
  return w;
}

// The free peaks among the hits, in hit order, into free.
void free_hits(const spec& s, PeakHits hits, std::vector<std::int32_t>& free) {
  free.clear();
  for (std::int32_t p : hits)
    if (s.nass(p) == 0) free.push_back(p);
}

}  // namespace

PeakHits query_rangetree(const spec& s, const Array2<double>& box) {
  if (s.npeaks < 1 || s.peaktree.count == 0) return {};
  Array<std::int32_t>& buffer = work().buffer;
  if (!buffer.allocated() || buffer.size() < static_cast<long>(s.npeaks) + 1)
    make([&] { buffer.allocate(1, static_cast<long>(s.npeaks) + 1); });
  Array2<double>& query = work().query;
  if (!query.allocated() || query.extent(1) != box.extent(1))
    make([&] { query.allocate(box.extent(1), 2); });
  for (long d = 1; d <= box.extent(1); ++d) {
    query(d, 1) = box(d, 1) - kBoundSlack;
    query(d, 2) = box(d, 2) + kBoundSlack;
  }
  buffer(1) = 2;
  rangetree_class::get_range(s.peaktree, query, 1, buffer);
  return {buffer.data() + 1, static_cast<std::size_t>(buffer(1) - 2)};
}

void search_rangetree(const spec& s, const Array2<double>& box, Array<std::int32_t>& found) {
  found.deallocate();
  const PeakHits hits = query_rangetree(s, box);
  if (hits.empty()) return;
  make([&] { found.allocate(1, static_cast<long>(hits.size())); });
  std::copy(hits.begin(), hits.end(), found.data());
}

void search_pointtree(const spec& s, const Array<value_class::value>& centre,
                      const Array2<double>& window, const Array<bool>& usewin,
                      std::int32_t& chosen, bool* found) {
  SearchWork& w = work();
  Array2<double>& box = w.box;
  if (!box.allocated() || box.extent(1) != s.ndim) make([&] { box.allocate(s.ndim, 2); });
  std::vector<std::int32_t>& free = w.free;
  PeakHits hits;
  bool done = false;
  for (int k = -1; k <= 1 && !done; ++k) {
    const double h = std::ldexp(1.0, k);
    for (long d = 1; d <= s.ndim; ++d) {
      if (usewin(d)) {
        box(d, 1) = window(d, 1);
        box(d, 2) = window(d, 2);
        continue;
      }
      const double g = math_class::gasdev();
      const double dev = centre(d).dev;
      const double c = centre(d).val + dev * g;
      box(d, 1) = c - h * dev;
      box(d, 2) = c + h * dev;
      if (box(d, 1) < window(d, 1) || box(d, 2) > window(d, 2)) {
        box(d, 1) = window(d, 1);
        box(d, 2) = window(d, 2);
      }
    }
    hits = query_rangetree(s, box);
    free_hits(s, hits, free);
    done = !free.empty();
  }
  if (!done) {
    hits = query_rangetree(s, window);
    free_hits(s, hits, free);
  }
  if (found != nullptr) *found = !hits.empty();
  if (!free.empty()) {
    const double u = math_class::random_single();
    auto pick = static_cast<std::size_t>(std::floor(u * static_cast<double>(free.size())));
    chosen = free[std::min(pick, free.size() - 1)];
  }
}

void search_closesttree(const spec& s, const Array2<double>& box, const Array<double>& position,
                        std::int32_t& nearest) {
  nearest = 0;
  const PeakHits hits = query_rangetree(s, box);
  if (hits.empty()) return;
  const bool anyfree = std::any_of(hits.begin(), hits.end(), [&](std::int32_t p) {
    return s.nass(p) == 0;
  });
  double best = 0.0;
  for (std::int32_t p : hits) {
    if (anyfree && s.nass(p) != 0) continue;
    double sum = 0.0;
    for (long d = 1; d <= s.ndim; ++d) {
      const double x = (position(position.lbound() + d - 1) - s.ppm(d, p)) / s.acc(d);
      sum += x * x;
    }
    const double dist = std::sqrt(sum);
    if (nearest == 0 || dist < best) {
      nearest = p;
      best = dist;
    }
  }
}

void calc_selprob(const spec& s, std::int32_t p, const Array<double>& fixed,
                  const Array<value_class::value>& expected, const Array<double>& tol,
                  double& prob) {
  double pr = 1.0;
  for (long d = 1; d <= s.ndim; ++d) {
    const double f = s.ppm(d, p);
    const double fx = fixed(fixed.lbound() + d - 1);
    const auto& e = expected(expected.lbound() + d - 1);
    double factor = 0.0;
    if (fx != no_freq) {
      const double t = tol(tol.lbound() + d - 1);
      factor = assdistr(table_index(6.0 * (std::abs(fx - f) / t), 6) + 1);
    } else if (e.dev == 0.0) {
      factor = expscore(9);
    } else {
      factor = expscore(table_index(2.0 * std::abs(e.val - f) / e.dev, 8) + 1);
    }
    pr *= factor;
  }
  prob = pr * s.weight(p);
}

void set_numdegpeaks(spec& s) {
  if (s.npeaks < 1) return;
  Array2<double> box(s.ndim, 2);
  for (std::int32_t p = 1; p <= s.npeaks; ++p) {
    for (long d = 1; d <= s.ndim; ++d) {
      box(d, 1) = s.ppm(d, p) - s.accdefault(d);
      box(d, 2) = s.ppm(d, p) + s.accdefault(d);
    }
    s.numdegpeaks(p) = static_cast<std::int32_t>(query_rangetree(s, box).size());
  }
}

// ---- Projection ------------------------------------------------------------------

namespace {

// The clusters of a projection and the pairs of them that may still merge.
// Two peaks can only ever end up in one cluster when they lie within one
// accuracy of each other in every selected dimension (a cluster's members
// span at most one accuracy), and the spread of clusters only grows, so
// only such pairs are kept: a pair that fails the spread test is dropped
// for good, and a pair outside that box never merges. The smallest pair is
// taken first, ties by the smaller larger peak number, then the smaller
// smaller one: the order of a scan of the whole distance matrix by columns
// and rows, so the merges are those of that scan.
class ProjectionPairs {
 public:
  explicit ProjectionPairs(std::int32_t n) : adj_(static_cast<std::size_t>(n) + 1) {}
  void add(std::int32_t i, std::int32_t j, double d) {
    const auto id = static_cast<std::int32_t>(pairs_.size());
    pairs_.push_back({i, j, d, true});
    adj_[static_cast<std::size_t>(i)].push_back(id);
    adj_[static_cast<std::size_t>(j)].push_back(id);
    queue_.insert({d, j, i, id});
  }
  bool empty() const { return queue_.empty(); }
  // The smallest pair (i < j) and its distance.
  double smallest(std::int32_t& i, std::int32_t& j) const {
    const auto& [d, jj, ii, id] = *queue_.begin();
    i = ii;
    j = jj;
    return d;
  }
  void drop_smallest() { drop(std::get<3>(*queue_.begin())); }
  // Every pair that involves c.
  void drop_all(std::int32_t c) {
    for (const std::int32_t id : adj_[static_cast<std::size_t>(c)])
      if (pairs_[static_cast<std::size_t>(id)].alive) drop(id);
    adj_[static_cast<std::size_t>(c)].clear();
  }
  // New distances dist(c) of the pairs of c that are still available.
  template <class Distance>
  void update(std::int32_t c, Distance dist) {
    auto& list = adj_[static_cast<std::size_t>(c)];
    std::size_t kept = 0;
    for (const std::int32_t id : list) {
      Pair& p = pairs_[static_cast<std::size_t>(id)];
      if (!p.alive) continue;
      list[kept++] = id;
      queue_.erase({p.d, p.j, p.i, id});
      p.d = dist(p.i == c ? p.j : p.i);
      queue_.insert({p.d, p.j, p.i, id});
    }
    list.resize(kept);
  }

 private:
  struct Pair {
    std::int32_t i, j;
    double d;
    bool alive;
  };
  void drop(std::int32_t id) {
    Pair& p = pairs_[static_cast<std::size_t>(id)];
    queue_.erase({p.d, p.j, p.i, id});
    p.alive = false;
  }
  std::vector<Pair> pairs_;
  std::vector<std::vector<std::int32_t>> adj_;
  std::set<std::tuple<double, std::int32_t, std::int32_t, std::int32_t>> queue_;
};

}  // namespace

void make_projection(const spec& s, const Array<std::int32_t>& dims, Array2<double>& proj,
                     std::optional<double> scale) {
  using namespace output_class;
  proj.deallocate();
  const auto m = static_cast<std::int32_t>(dims.allocated() ? dims.size() : 0);
  const std::int32_t n = s.npeaks;
  const auto dim = [&](long k) { return dims(dims.lbound() + k - 1); };
  std::vector<double> a(static_cast<std::size_t>(m) + 1, 0.0);
  for (long k = 1; k <= m; ++k) a[static_cast<std::size_t>(k)] = s.acc(dim(k)) * scale.value_or(1.0);
  clean_out();
  add_str2out1(std::string(trimr(s.name.str())) + ":");
  if (m < s.ndim) {
    std::vector<std::int32_t> size(static_cast<std::size_t>(n) + 1, 1);
    Array2<double> lo;
    Array2<double> hi;
    Array2<double> sum;
    make([&] {
      lo.allocate(std::max(m, 1), std::max(n, 1));
      hi.allocate(std::max(m, 1), std::max(n, 1));
      sum.allocate(std::max(m, 1), std::max(n, 1));
    });
    for (std::int32_t p = 1; p <= n; ++p)
      for (long k = 1; k <= m; ++k) lo(k, p) = hi(k, p) = sum(k, p) = s.ppm(dim(k), p);
    const auto dist = [&](const auto& x, const auto& y) {
      double q = 0.0;
      for (long k = 1; k <= m; ++k) {
        const double t = (x(k) - y(k)) / a[static_cast<std::size_t>(k)];
        q += t * t;
      }
      return std::sqrt(q);
    };
    const auto centroid = [&](std::int32_t c) {
      return [&, c](long k) { return sum(k, c) / size[static_cast<std::size_t>(c)]; };
    };
    const auto at = [&](std::int32_t p) { return [&, p](long k) { return s.ppm(dim(k), p); }; };
    // The pairs within one accuracy in every dimension, found along the
    // dimension in which the peaks spread over the most accuracies.
    long sweep = 1;
    double widest = -1.0;
    for (long k = 1; k <= m && n > 0; ++k) {
      double lo_k = s.ppm(dim(k), 1), hi_k = lo_k;
      for (std::int32_t p = 2; p <= n; ++p) {
        lo_k = std::min(lo_k, s.ppm(dim(k), p));
        hi_k = std::max(hi_k, s.ppm(dim(k), p));
      }
      const double w = (hi_k - lo_k) / a[static_cast<std::size_t>(k)];
      if (w > widest) widest = w, sweep = k;
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    for (std::int32_t p = 1; p <= n; ++p) order[static_cast<std::size_t>(p - 1)] = p;
    if (m >= 1)
      std::stable_sort(order.begin(), order.end(),
                       [&](std::int32_t x, std::int32_t y) { return s.ppm(dim(sweep), x) < s.ppm(dim(sweep), y); });
    ProjectionPairs pairs(n);
    const double threshold = widen(std::sqrt(static_cast<float>(m)));
    std::vector<double> nlo(static_cast<std::size_t>(m) + 1), nhi(nlo);
    // Allocation failures of the pair lists end in the allocation report.
    make([&] {
      for (std::size_t u = 0; u < order.size() && m >= 1; ++u) {
        const std::int32_t p = order[u];
        for (std::size_t v = u + 1; v < order.size(); ++v) {
          const std::int32_t q = order[v];
          if (s.ppm(dim(sweep), q) - s.ppm(dim(sweep), p) > a[static_cast<std::size_t>(sweep)]) break;
          bool near = true;
          for (long k = 1; k <= m && near; ++k)
            near = std::fabs(s.ppm(dim(k), p) - s.ppm(dim(k), q)) <= a[static_cast<std::size_t>(k)];
          if (near) pairs.add(std::min(p, q), std::max(p, q), dist(at(p), at(q)));
        }
      }
      while (!pairs.empty()) {
        std::int32_t i = 0;
        std::int32_t j = 0;
        const double v = pairs.smallest(i, j);
        if (v > threshold) break;
        pairs.drop_smallest();
        bool spread = false;
        for (long k = 1; k <= m; ++k) {
          nlo[static_cast<std::size_t>(k)] = std::min(lo(k, i), lo(k, j));
          nhi[static_cast<std::size_t>(k)] = std::max(hi(k, i), hi(k, j));
          if (nhi[static_cast<std::size_t>(k)] - nlo[static_cast<std::size_t>(k)] >
              a[static_cast<std::size_t>(k)])
            spread = true;
        }
        if (spread) continue;
        size[static_cast<std::size_t>(i)] += size[static_cast<std::size_t>(j)];
        size[static_cast<std::size_t>(j)] = 0;
        for (long k = 1; k <= m; ++k) {
          sum(k, i) += sum(k, j);
          lo(k, i) = nlo[static_cast<std::size_t>(k)];
          hi(k, i) = nhi[static_cast<std::size_t>(k)];
        }
        pairs.drop_all(j);
        pairs.update(i, [&](std::int32_t c) { return dist(centroid(c), centroid(i)); });
      }
    });
    const auto ncl = static_cast<std::int32_t>(
        std::count_if(size.begin() + 1, size.end(), [](std::int32_t z) { return z != 0; }));
    make([&] { proj.allocate(m, ncl); });
    std::int32_t c = 0;
    for (std::int32_t p = 1; p <= n; ++p) {
      if (size[static_cast<std::size_t>(p)] == 0) continue;
      ++c;
      for (long k = 1; k <= m; ++k) proj(k, c) = centroid(p)(k);
    }
    add_str2out1("projection of");
    add_int2out1(n);
    add_str2out1("to");
    add_int2out1(ncl);
  } else {
    make([&] { proj.allocate(m, n); });
    for (std::int32_t i = 1; i <= n; ++i)
      for (long k = 1; k <= m; ++k) proj(k, i) = s.ppm(dim(k), s.sortidx(dim(1), i));
    add_str2out1("no projection,");
    add_int2out1(n);
  }
  add_str2out1("peaks");
  add_str2out1("(");
  for (long k = 1; k <= m; ++k) add_str2out1(element_letter(s.atomtype(dim(k))));
  add_str2out1(")");
  print_outputint(1);
}

}  // namespace spec_class

namespace allspectra_class {

namespace {

// One peak list of the store as the pairing pass finds it.
struct found_list {
  std::int32_t exp = 0;    // paired expected-peak list
  std::int32_t list = 0;   // program's list number
  std::int32_t first = 0;  // first peak entry
  std::int32_t count = 0;  // peak entries
};

}  // namespace

void build_spectra(assigndata_class::assigndata& data, const Array<double>& acc, bool& ok) {
  namespace q = quarndata;
  namespace sd = spectradata;
  allspectra_class::del_allspectra(data);
  if (sd::nplists == 0) {
    errmsg("No expected peaks");
    ok = false;
    return;
  }
  if (q::npeaks == 0) {
    errmsg("No peak lists");
    ok = false;
    return;
  }
  // Pairing pass.
  std::vector<found_list> lists;
  std::int32_t stop = 1;
  for (; stop <= q::npeaks; ++stop) {
    const std::int32_t l = q::ipkl(stop);
    if (l > sd::nplists) break;
    if (!lists.empty() && l == lists.back().list) continue;
    const std::string name = list_name(l);
    std::int32_t j = 0;
    for (std::int32_t k = 1; k <= sd::nplists && j == 0; ++k)
      if (trimr(sd::explists(k).name.str()) == trimr(name)) j = k;
    if (j == 0) {
      errmsg("Expected peaks not found for " + strq(name) + ".");
      ok = false;
      return;
    }
    for (long d = 1; d <= q::ndim(l); ++d) {
      if (parameter_class::element_index(q::ipel(d, l)) == 0) {
        errmsg("Peak list " + strq(name) + ": dimension " + intp(static_cast<int>(d)) +
               " is not of nucleus H, C, N or P.");
        ok = false;
        return;
      }
    }
    if (!lists.empty()) lists.back().count = stop - lists.back().first;
    lists.push_back({j, l, stop, 0});
    const auto b = static_cast<std::int32_t>(lists.size());
    if (b != l) errmsg("Missing peaks for list " + strq(list_name(b)) + ".");
  }
  if (!lists.empty()) lists.back().count = stop - lists.back().first;
  // Expected peaks of a list that is not in memory (a misspelt name, a
  // list not read) have no measured peaks to be assigned to.
  for (std::int32_t k = 1; k <= sd::nplists; ++k) {
    bool paired = false;
    for (const auto& fl : lists) paired = paired || fl.exp == k;
    if (!paired) {
      errmsg("No measured peaks for the expected peaks of list " + strq(trimr(sd::explists(k).name.str())) + ".");
      ok = false;
      return;
    }
  }

  init_allspectra(data, sd::nplists);
  for (const auto& fl : lists) {
    auto& s = data.spec(fl.exp);
    const std::int32_t l = fl.list;
    const long nd = q::ndim(l);
    spec_class::init_spec(s, l, list_name(l), column(q::ipel, l, nd), q::ndim(l),
                          column(q::iperm, l, nd), fl.count, acc, column(q::tolpkl, l, nd));
    for (std::int32_t g = fl.first; g < fl.first + fl.count; ++g) {
      if (sd::resgroup.allocated() && g <= sd::resgroup.ubound(2)) {
        bool any = false;
        std::int32_t classes[8] = {};
        for (long d = 1; d <= 8; ++d) {
          if (sd::resgroup(d, g) != 0) any = true;
          classes[d - 1] = sd::resgroup(d, g);
        }
        if (any) spec_class::set_group(s, classes);
      }
      double pos[8] = {};
      for (long d = 1; d <= nd; ++d) pos[d - 1] = q::ppm(d, g);
      spec_class::add_specpeak(s, pos, g, q::npk(g),
                               q::pupl(g) < no_freq ? std::optional<double>(q::pupl(g))
                                                    : std::nullopt);
    }
    const std::int32_t top = s.resclass.size() > 0
                                 ? *std::max_element(s.resclass.data(),
                                                     s.resclass.data() + s.resclass.size())
                                 : 0;
    if (top > data.maxgroup) {
      data.maxgroup = top;
      make([&] {
        data.groupcount.allocate(1, top);
        data.groupowner.allocate(1, top);
      });
      data.groupcount.fill(0);
      data.groupowner.fill(0);
    }
  }
  using namespace output_class;
  clean_out();
  add_int2out1(stop - 1);
  add_str2out1("peaks copied from peak lists");
  print_outputint(3);
  for (auto& s : data.spec) {
    spec_class::sort_peaks(s);
    print_outputmes("build range tree for spec: " + std::string(trimr(s.name.str())), 4);
    spec_class::build_rangetree(s);
    spec_class::print_spec(s);
    spec_class::set_numdegpeaks(s);
  }
  set_peaknr(data, q::npeaks);
}

void set_peaknr(assigndata_class::assigndata& data, std::int32_t n) { data.peaknr = n; }

void calc_minmaxf(assigndata_class::assigndata& data) {
  if (!data.minf.allocated()) make([&] {
      data.minf.allocate(1, 4);
      data.maxf.allocate(1, 4);
    });
  data.minf.fill(no_freq);
  data.maxf.fill(-no_freq);
  for (auto& s : data.spec) {
    for (long d = 1; d <= s.ndim; ++d) {
      const std::int32_t e = s.element(d);
      if (e < 1 || e > 4) continue;  // no slot for other nuclei
      data.minf(e) = std::min(data.minf(e), s.minmaxfreq(d, 1));
      data.maxf(e) = std::max(data.maxf(e), s.minmaxfreq(d, 2));
    }
  }
}

void set_pexistsum(assigndata_class::assigndata& data, const Array<double>& sums) {
  for (long i = 1; i <= data.nspec; ++i) {
    auto& s = data.spec(i);
    const double n = static_cast<double>(s.npeaks);
    const double x = sums(sums.lbound() + i - 1);
    s.pexistsum = x;
    s.pexistratio = n / x;
    s.pexistfrac = std::min(x / n, 1.0);
  }
}

void get_listspecnames(const assigndata_class::assigndata& data, Array<Str<200>>& names) {
  make([&] { names.allocate(1, data.nspec); });
  for (long i = 1; i <= data.nspec; ++i) names(i) = data.spec(i).name;
}

void get_listdoubasspeaks(assigndata_class::assigndata& data, Array<std::int32_t>& flags) {
  for (auto& s : data.spec) {
    for (std::int32_t p = 1; p <= s.npeaks; ++p) {
      if (s.nass(p) <= 1) continue;
      auto& list = s.asslist(p);
      peaklist_class::tour(list);
      std::int32_t id = 0;
      for (peaklist_class::see_next(list, id); id != 0; peaklist_class::see_next(list, id))
        flags(id) = 1;
    }
  }
}

}  // namespace allspectra_class

}  // namespace quarn
