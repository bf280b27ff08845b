#include "assignment/asntools/rangetree_class.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/allocation.h"
#include "support/sorting.h"

namespace quarn::rangetree_class {
namespace {

template <class A, class... N>
void make(A& a, N... n) {
  detail::alo_guard("asntools", 0, [&] { a.allocate(n...); });
}

int rows(const Array2<double>& a) { return static_cast<int>(a.extent(1)); }

}  // namespace

void init_knot(rangetree& node, Array2<double>& points, Array<std::int32_t>& ids, int e) {
  del_rangetree(node);
  const int k = rows(points);
  const int all = static_cast<int>(points.extent(2));
  const int row = k - e + 1;
  quicksortrt(points, ids, row, 1, all);
  // A point without a number in this dimension (NaN, sorted to the end)
  // lies in no box: the tree holds the others.
  int n = all;
  while (n > 0 && std::isnan(points(row, n))) --n;
  node.count = n;
  make(node.coords, 1L, static_cast<long>(n));
  if (n == 0) {
    if (e == 1) make(node.ids, 1L, 0L);
    return;
  }
  for (int j = 1; j <= n; ++j) node.coords(j) = points(row, j);
  if (e == 1) {
    make(node.ids, 1L, static_cast<long>(n));
    std::copy(ids.data(), ids.data() + n, node.ids.data());
  } else if (n >= 2) {
    make(node.subtrees, 1L, static_cast<long>(n));
    make(node.leaves, 1L, static_cast<long>(n));
    build_assoc(node, points, ids, e, 1, n);
  } else {
    make(node.leaves, 1L, 1L);
    init_leaf(node.leaves(1), points, 1, ids(1), e - 1);
  }
}

void build_assoc(rangetree& node, const Array2<double>& points, const Array<std::int32_t>& ids,
                 int e, int lo, int hi) {
  const int k = rows(points);
  const int m = (lo + hi) / 2;
  {
    // The next dimension sorts copies; this node's order stays intact.
    Array2<double> part;
    Array<std::int32_t> part_ids;
    make(part, static_cast<long>(k), static_cast<long>(hi - lo + 1));
    make(part_ids, 1L, static_cast<long>(hi - lo + 1));
    for (int j = lo; j <= hi; ++j) {
      for (int r = 1; r <= k; ++r) part(r, j - lo + 1) = points(r, j);
      part_ids(j - lo + 1) = ids(j);
    }
    init_knot(node.subtrees(m), part, part_ids, e - 1);
  }
  if (lo < m)
    build_assoc(node, points, ids, e, lo, m);
  else
    init_leaf(node.leaves(m), points, m, ids(m), e - 1);
  if (m + 1 < hi)
    build_assoc(node, points, ids, e, m + 1, hi);
  else
    init_leaf(node.leaves(m + 1), points, m + 1, ids(m + 1), e - 1);
}

void init_leaf(rangetree& node, const Array2<double>& points, long j, std::int32_t id, int e) {
  const int k = rows(points);
  node.count = 1;
  make(node.coords, 1L, 1L);
  node.coords(1) = points(k - e + 1, j);
  if (e == 1) {
    make(node.ids, 1L, 1L);
    node.ids(1) = id;
  } else {
    make(node.leaves, 1L, 1L);
    init_leaf(node.leaves(1), points, j, id, e - 1);
  }
}

void quicksortrt(Array2<double>& points, Array<std::int32_t>& ids, int row, int lo, int hi) {
  if (lo >= hi) return;
  const int k = rows(points);
  const int n = hi - lo + 1;
  // The columns whose coordinate is NaN go to the end, in their order; the
  // others are sorted by value.
  std::vector<double> key;
  std::vector<int> perm(static_cast<std::size_t>(n)), nan_cols;
  for (int j = 0; j < n; ++j) {
    const double v = points(row, lo + j);
    if (std::isnan(v)) {
      nan_cols.push_back(j + 1);
    } else {
      perm[key.size()] = j + 1;
      key.push_back(v);
    }
  }
  const int numbers = static_cast<int>(key.size());
  if (numbers > 1) {
    std::vector<int> order(static_cast<std::size_t>(numbers));
    rsort(key.data(), order.data(), numbers, 0);
    std::vector<int> taken(perm.begin(), perm.begin() + numbers);
    for (int i = 0; i < numbers; ++i)
      perm[static_cast<std::size_t>(i)] =
          taken[static_cast<std::size_t>(order[static_cast<std::size_t>(i)] - 1)];
  }
  std::copy(nan_cols.begin(), nan_cols.end(), perm.begin() + numbers);
  // perm(i) is the former place of the column that now belongs at i.
  std::vector<double> cols(points.column(lo), points.column(lo) + static_cast<std::size_t>(k) * n);
  std::vector<std::int32_t> old_ids(ids.data() + (lo - 1), ids.data() + hi);
  for (int i = 0; i < n; ++i) {
    const auto from = static_cast<std::size_t>(perm[static_cast<std::size_t>(i)] - 1);
    std::copy(cols.begin() + static_cast<long>(from) * k,
              cols.begin() + static_cast<long>(from + 1) * k, points.column(lo + i));
    ids(lo + i) = old_ids[from];
  }
}

namespace {

// One box query: the bounds of dimension d at low[d - 1] and high[d - 1],
// the hits written at out. The steps work on the nodes' storage directly;
// they visit the nodes and append the ids in the order of the algorithm
// described in the header.
struct Query {
  const double* low;
  const double* high;
  int k;
  std::int32_t* out;
};

// The coordinates of a node by position from 1.
struct Coords {
  const double* c;
  double operator[](int p) const { return c[p - 1]; }
};

inline Coords coords_of(const rangetree& n) { return {n.coords.data()}; }

inline void split(Coords x, int count, double low, double high, int& middle, int& lo, int& hi) {
  lo = 1;
  hi = count;
  middle = 1;
  if (count < 2) return;
  while (lo < hi) {
    middle = (lo + hi) / 2;
    if (low > x[middle])
      lo = middle + 1;
    else if (high < x[middle])
      hi = middle;
    else
      return;
  }
  middle = lo;
}

inline void leaf(const rangetree* n, int p, int d, Query& q) {
  for (;;) {
    const double v = n->coords.data()[p - 1];
    // Written so that a NaN bound admits nothing.
    if (!(v >= q.low[d - 1] && v <= q.high[d - 1])) return;
    if (d >= q.k) {
      *q.out++ = n->ids.data()[p - 1];
      return;
    }
    n = &n->leaves.data()[p - 1];
    p = 1;
    ++d;
  }
}

inline void copy_ids(const rangetree& n, int lo, int hi, Query& q) {
  q.out = std::copy(n.ids.data() + (lo - 1), n.ids.data() + hi, q.out);
}

void range(const rangetree& node, int d, Query& q);

// Reports the interval [x, y] of the node, which lies inside the box in
// dimension d.
inline void report(const rangetree& node, int d, int x, int y, Query& q) {
  if (d >= q.k)
    copy_ids(node, x, y, q);
  else if (x == y)
    leaf(&node.leaves.data()[x - 1], 1, d + 1, q);
  else
    range(node.subtrees.data()[(x + y) / 2 - 1], d + 1, q);
}

void range(const rangetree& node, int d, Query& q) {
  if (node.count < 1) return;
  const Coords x = coords_of(node);
  const double low = q.low[d - 1], high = q.high[d - 1];
  // An inverted box, or a NaN bound, holds no point.
  if (!(low <= high)) return;
  int m, lo, hi;
  split(x, node.count, low, high, m, lo, hi);
  if (lo == hi) {
    leaf(&node, m, d, q);
    return;
  }
  if (low <= x[lo] && x[hi] <= high) {
    report(node, d, lo, hi, q);
    return;
  }
  // Left path: every right child met on the way down is inside.
  int a = lo, b = m;
  while (a < b) {
    const int c = (a + b) / 2;
    if (low <= x[c]) {
      report(node, d, c + 1, b, q);
      b = c;
    } else {
      a = c + 1;
    }
  }
  leaf(&node, a, d, q);
  // Right path: every left child met on the way down is inside.
  a = m + 1;
  b = hi;
  while (a < b) {
    const int c = (a + b) / 2;
    if (high >= x[c]) {
      report(node, d, a, c, q);
      a = c + 1;
    } else {
      b = c;
    }
  }
  leaf(&node, a, d, q);
}

Query query_of(const Array2<double>& box, Array<std::int32_t>& result) {
  return {&box(1, 1), &box(1, 2), rows(box), &result(result(1))};
}

void finish(const Query& q, Array<std::int32_t>& result) {
  result(1) = static_cast<std::int32_t>(q.out - result.data() + result.lbound());
}

}  // namespace

void find_split(const rangetree& node, double low, double high, int& middle, int& lo, int& hi) {
  split(coords_of(node), node.count, low, high, middle, lo, hi);
}

void get_range(const rangetree& node, const Array2<double>& box, int d,
               Array<std::int32_t>& result) {
  if (node.count < 1) return;
  Query q = query_of(box, result);
  range(node, d, q);
  finish(q, result);
}

void check_leaf(const rangetree& node, int p, int d, int k, Array<std::int32_t>& result,
                const Array2<double>& box) {
  Query q = query_of(box, result);
  q.k = k;
  leaf(&node, p, d, q);
  finish(q, result);
}

void get_pos(const rangetree& node, Array<std::int32_t>& result, int lo, int hi) {
  std::copy(node.ids.data() + (lo - 1), node.ids.data() + hi, &result(result(1)));
  result(1) += hi - lo + 1;
}

void del_rangetree(rangetree& node) { node = rangetree(); }

}  // namespace quarn::rangetree_class
