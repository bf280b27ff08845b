// Column order of a peak list whose file names its spectrum type but not
// the order of its dimensions: every order of the columns is scored against
// the mean shifts of the atoms of the type's expected peaks.
#include "peaks/colassign.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "peaks/expected_peaks.h"
#include "data/pointers.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::spectradata {

namespace q = quarndata;

namespace {

constexpr double kNone = 1.0e10;

std::string dimension_names(const spectrum_type& st, const Array<int>& order, int n) {
  std::string text;
  for (int j = 1; j <= n; ++j) {
    if (j > 1) text += ' ';
    text += std::string(trimr(st.dimnam(order(j)).str()));
  }
  return text;
}

// Mean over the entries of list r of the distance to the nearest entry of
// list u when column j of r stands for dimension order(j); kNone when
// either list is empty. The entries of u and their mean shifts are taken
// once; the nearest entry is found by l1_nearest, so that the work does
// not grow with the product of the two lists.
double score(int r, int u, const Array<int>& order, int n) {
  const int m = std::min(q::ndim(u), n);
  std::vector<double> means;  // m mean shifts per entry of u
  std::size_t nu = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (q::ipkl(e) != u) continue;
    ++nu;
    for (int j = 1; j <= m; ++j) {
      const int a = q::ipa(order(j), e);
      means.push_back(a >= 1 && a <= q::na ? q::cstat(1, a) : 0.0);
    }
  }
  const l1_nearest nearest(means, m, nu);
  double sum = 0.0;
  int count = 0;
  double x[8];
  for (int p = 1; p <= q::npeaks; ++p) {
    if (q::ipkl(p) != r) continue;
    for (int j = 1; j <= m; ++j) x[j - 1] = q::ppm(j, p);
    sum += nearest.distance(x, kNone);
    ++count;
  }
  return count > 0 ? sum / count : kNone;
}

template <class T>
void reorder(T* values, const Array<int>& b, int n) {
  T old[8];
  for (int j = 1; j <= n; ++j) old[j - 1] = values[j - 1];
  for (int j = 1; j <= n; ++j) values[b(j) - 1] = old[j - 1];
}

}  // namespace

int factorial(int n) {
  std::uint32_t f = 1;
  for (int i = 2; i <= n; ++i) f *= static_cast<std::uint32_t>(i);
  return static_cast<int>(f);
}

std::string itoa(int n) { return std::string(trim(fmt_i(n, 9))); }

void heap_orders(int n, Array2<int>& orders) {
  const int total = factorial(n);
  orders.allocate(1, std::max(n, 1), 1, std::max(total, 1));
  Array<int> a(1, std::max(n, 1)), c(1, std::max(n, 1));
  for (int i = 1; i <= n; ++i) {
    a(i) = i;
    c(i) = 1;
  }
  int m = 1;
  for (int j = 1; j <= n; ++j) orders(j, m) = a(j);
  int i = 1;
  while (i <= n) {
    if (c(i) < i) {
      if (i % 2 == 1)
        std::swap(a(1), a(i));
      else
        std::swap(a(c(i)), a(i));
      ++m;
      for (int j = 1; j <= n; ++j) orders(j, m) = a(j);
      ++c(i);
      i = 1;
    } else {
      c(i) = 1;
      ++i;
    }
  }
}

// The points are kept in a tree of boxes: each node holds a range of the
// points, split in two halves along the widest side of their bounding box
// until at most kLeaf remain. A query visits the nodes nearest first and
// skips every node whose box lies no nearer than the best distance found.
//
// Why this gives the same value as comparing x with every point: for a
// point c in a box, the gap of x to the box along coordinate j (0 inside,
// else the rounded difference to the nearer face) is not larger than the
// rounded |x[j] - c[j]|, since rounding is monotone and the face lies
// between x[j] and c[j]. Rounded sums of non-negative terms taken in the
// same order are monotone in each term, so the sum of the gaps (taken in
// order j = 0..m-1) is not larger than the point's distance. A node whose
// gap sum is not below the best distance so far holds no point below it;
// skipping it leaves the minimum unchanged, and a minimum does not depend
// on the order its candidates are met in. The distance of a point that is
// compared is summed exactly as before. Points with a coordinate that is
// not finite are left out: their distance is infinite or NaN, which the
// comparison "below the best" never takes. For the same reason an x with a
// coordinate that is not finite gets `none`.
namespace {
constexpr std::size_t kLeaf = 8;
}

l1_nearest::l1_nearest(const std::vector<double>& coords, int m, std::size_t count)
    : m_(std::max(m, 0)), count_(count) {
  if (m_ == 0) return;
  const std::size_t dim = static_cast<std::size_t>(m_);
  count_ = std::min(count_, coords.size() / dim);
  std::vector<std::size_t> kept;
  kept.reserve(count_);
  for (std::size_t e = 0; e < count_; ++e) {
    bool finite = true;
    for (std::size_t j = 0; j < dim; ++j) finite = finite && std::isfinite(coords[e * dim + j]);
    if (finite) kept.push_back(e);
  }
  if (kept.empty()) return;
  // Build the nodes depth first; a node's children follow it in nodes_.
  struct range {
    std::size_t node, begin, end;
  };
  std::vector<range> todo;
  nodes_.push_back(node{0, kept.size(), 0, 0});
  todo.push_back(range{0, 0, kept.size()});
  box_.resize(2 * dim);
  while (!todo.empty()) {
    const range r = todo.back();
    todo.pop_back();
    double* lo = box_.data() + 2 * dim * r.node;
    double* hi = lo + dim;
    for (std::size_t j = 0; j < dim; ++j) lo[j] = hi[j] = coords[kept[r.begin] * dim + j];
    for (std::size_t i = r.begin; i < r.end; ++i)
      for (std::size_t j = 0; j < dim; ++j) {
        lo[j] = std::min(lo[j], coords[kept[i] * dim + j]);
        hi[j] = std::max(hi[j], coords[kept[i] * dim + j]);
      }
    if (r.end - r.begin <= kLeaf) continue;
    std::size_t split = 0;
    for (std::size_t j = 1; j < dim; ++j)
      if (hi[j] - lo[j] > hi[split] - lo[split]) split = j;
    const std::size_t mid = r.begin + (r.end - r.begin) / 2;
    std::nth_element(kept.begin() + static_cast<std::ptrdiff_t>(r.begin),
                     kept.begin() + static_cast<std::ptrdiff_t>(mid),
                     kept.begin() + static_cast<std::ptrdiff_t>(r.end),
                     [&](std::size_t a, std::size_t b) {
                       return coords[a * dim + split] < coords[b * dim + split];
                     });
    const std::size_t left = nodes_.size();
    nodes_.push_back(node{r.begin, mid, 0, 0});
    nodes_.push_back(node{mid, r.end, 0, 0});
    nodes_[r.node].left = left;
    nodes_[r.node].right = left + 1;
    box_.resize(2 * dim * nodes_.size());
    todo.push_back(range{left, r.begin, mid});
    todo.push_back(range{left + 1, mid, r.end});
  }
  points_.reserve(kept.size() * dim);
  for (std::size_t e : kept)
    for (std::size_t j = 0; j < dim; ++j) points_.push_back(coords[e * dim + j]);
}

double l1_nearest::gap(std::size_t n, const double* x) const {
  const std::size_t dim = static_cast<std::size_t>(m_);
  const double* lo = box_.data() + 2 * dim * n;
  const double* hi = lo + dim;
  double g = 0.0;
  for (std::size_t j = 0; j < dim; ++j) {
    if (x[j] < lo[j])
      g += std::abs(x[j] - lo[j]);
    else if (x[j] > hi[j])
      g += std::abs(x[j] - hi[j]);
  }
  return g;
}

double l1_nearest::distance(const double* x, double none) const {
  if (m_ == 0) return count_ > 0 && 0.0 < none ? 0.0 : none;
  for (int j = 0; j < m_; ++j)
    if (!std::isfinite(x[j])) return none;
  double best = none;
  if (nodes_.empty()) return best;
  const std::size_t dim = static_cast<std::size_t>(m_);
  // The stack of the search is kept between queries (no allocation per
  // peak).
  std::vector<visit>& todo = todo_;
  todo.clear();
  todo.push_back(visit{0, gap(0, x)});
  while (!todo.empty()) {
    const visit v = todo.back();
    todo.pop_back();
    if (!(v.gap < best)) continue;
    const node& n = nodes_[v.node];
    if (n.left == 0) {
      for (std::size_t i = n.begin; i < n.end; ++i) {
        const double* c = points_.data() + i * dim;
        double d = 0.0;
        for (std::size_t j = 0; j < dim; ++j) d += std::abs(x[j] - c[j]);
        if (d < best) best = d;
      }
      continue;
    }
    const double gl = gap(n.left, x), gr = gap(n.right, x);
    // The nearer child is taken first, from the top of the stack.
    if (gl <= gr) {
      if (gr < best) todo.push_back(visit{n.right, gr});
      if (gl < best) todo.push_back(visit{n.left, gl});
    } else {
      if (gl < best) todo.push_back(visit{n.left, gl});
      if (gr < best) todo.push_back(visit{n.right, gr});
    }
  }
  return best;
}

void colassign(std::string_view name, int list) {
  int r = list;
  if (r == 0) {
    r = q::npkl + 1;
    for (int k = 1; k <= q::npkl; ++k) {
      const std::string& n = q::pklnam(k).str();
      if (txteq(n.substr(0, static_cast<std::size_t>(lennam(n))), name)) {
        r = k;
        break;
      }
    }
  }
  if (r < 1 || r > q::npkl) {
    errmsg("Unknown spectrum list name " + strq(trimr(name)) + ".");
    return;
  }
  const std::string lname =
      q::pklnam(r).str().empty() ? intp(r) : strq(trimr(q::pklnam(r).str()));
  const int t = q::ipspec(r);
  if (t < 1 || t > nspec) {
    errmsg("Peak list " + lname + " has no spectrum type.");
    return;
  }
  spectrum_type& st = spec(t);
  const int n = q::ndim(r);
  if (n != st.ndim) {
    errmsg("Peak list " + lname + " has " + plural(n, "dimension") + ", its spectrum type " +
           strq(trimr(st.name.str())) + " " + intp(st.ndim) + ".");
    return;
  }
  const int npath = st.npath;
  if (st.hasnoe) st.npath = std::min(st.npath, 1);
  const std::string temp = std::string(trimr(st.name.str())) + "-temp";
  const int p0 = q::npeaks;

  const int infos = tovrakdata::infos, infof = tovrakdata::infof;
  tovrakdata::infos = 1;
  tovrakdata::infof = 1;
  Array<Str<1000>> none(1, 1);
  // Without structures the NOESY peaks come from an extended chain: said
  // below in one line of what the search did instead of the generator's
  // warning.
  const bool generic = st.hasnoe && q::nsstr < 1;
  expmak(none, 0, temp, st.name.str(), "", 0.0, 1.0, -1.0, 1, true, false, false);
  const int u = q::npkl + 1;
  if (!haverr()) expcop(temp, temp, false);
  tovrakdata::infos = infos;
  tovrakdata::infof = infof;
  st.npath = npath;
  if (haverr()) return;
  if (q::npkl < u) {
    errmsg("could not create temporary list " + temp + ".");
    return;
  }

  Array2<int> orders;
  heap_orders(n, orders);
  const int total = factorial(n);
  Array<int> order(1, n), best(1, n);
  for (int j = 1; j <= n; ++j) best(j) = j;  // kept when no order scores
  double bestscore = kNone;
  for (int m = 1; m <= total; ++m) {
    for (int j = 1; j <= n; ++j) order(j) = orders(j, m);
    const double s = score(r, u, order, n);
    if (s < bestscore) {
      bestscore = s;
      best = order;
    }
    putlin(4, "Score for column order " + strp(dimension_names(st, order, n)) + ": " +
                  realf(s, 0, 4));
  }

  q::npeaks = p0;
  alopik(p0, 0);
  // The entries that stay are untouched, so their volume contributions (as
  // a file may have given them) stay too; only the pointers are rebuilt.
  pikpoi();
  // Nor does the temporary list stay.
  q::npkl = u - 1;
  alopkl();
  if (generic)
    putlin(2, "Column order found against the expected peaks of an extended chain (no structures selected).");

  Array<int> perm(1, n);
  for (int j = 1; j <= n; ++j) perm(j) = best(q::iperm(j, r));
  for (int j = 1; j <= n; ++j) q::iperm(j, r) = perm(j);
  Array<int> shown(1, n);
  for (int j = 1; j <= n; ++j) shown(j) = q::iperm(j, r);
  putlin(2, "Optimal column order: " + strp(dimension_names(st, shown, n)));

  // Column j holds the values of dimension best(j).
  for (int p = 1; p <= q::npeaks; ++p) {
    if (q::ipkl(p) != r) continue;
    reorder(&q::ppm(1, p), best, n);
    reorder(&q::ipa(1, p), best, n);
    reorder(&q::iparef(1, p), best, n);
    if (q::nvpeak.allocated() && q::nvpeak.ubound() >= p) {
      reorder(q::nvpeak(p).widths.data(), best, n);
      reorder(q::nvpeak(p).bounds.data(), best, n);
    }
  }
}

}  // namespace quarn::spectradata
