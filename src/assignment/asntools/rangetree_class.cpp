#include "assignment/asntools/rangetree_class.h"

#include <algorithm>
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

// Reports the interval [x, y] of the node, which lies inside the box in
// dimension d.
void report(const rangetree& node, const Array2<double>& box, int d, int k, int x, int y,
            Array<std::int32_t>& result) {
  if (d >= k)
    get_pos(node, result, x, y);
  else if (x == y)
    check_leaf(node.leaves(x), 1, d + 1, k, result, box);
  else
    get_range(node.subtrees((x + y) / 2), box, d + 1, result);
}

}  // namespace

void init_knot(rangetree& node, Array2<double>& points, Array<std::int32_t>& ids, int e) {
  del_rangetree(node);
  const int k = rows(points);
  const int n = static_cast<int>(points.extent(2));
  const int row = k - e + 1;
  node.count = n;
  make(node.coords, 1L, static_cast<long>(n));
  if (n == 0) {
    if (e == 1) make(node.ids, 1L, 0L);
    return;
  }
  quicksortrt(points, ids, row, 1, n);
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
  std::vector<double> key(static_cast<std::size_t>(n));
  std::vector<int> perm(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) key[static_cast<std::size_t>(j)] = points(row, lo + j);
  rsort(key.data(), perm.data(), n, 0);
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

void find_split(const rangetree& node, double low, double high, int& middle, int& lo, int& hi) {
  lo = 1;
  hi = node.count;
  middle = 1;
  if (node.count < 2) return;
  while (lo < hi) {
    middle = (lo + hi) / 2;
    if (low > node.coords(middle))
      lo = middle + 1;
    else if (high < node.coords(middle))
      hi = middle;
    else
      return;
  }
  middle = lo;
}

void get_range(const rangetree& node, const Array2<double>& box, int d,
               Array<std::int32_t>& result) {
  if (node.count < 1) return;
  const int k = rows(box);
  const double low = box(d, 1), high = box(d, 2);
  int m, lo, hi;
  find_split(node, low, high, m, lo, hi);
  if (lo == hi) {
    check_leaf(node, m, d, k, result, box);
    return;
  }
  if (low <= node.coords(lo) && node.coords(hi) <= high) {
    report(node, box, d, k, lo, hi, result);
    return;
  }
  // Left path: every right child met on the way down is inside.
  int a = lo, b = m;
  while (a < b) {
    const int c = (a + b) / 2;
    if (low <= node.coords(c)) {
      report(node, box, d, k, c + 1, b, result);
      b = c;
    } else {
      a = c + 1;
    }
  }
  check_leaf(node, a, d, k, result, box);
  // Right path: every left child met on the way down is inside.
  a = m + 1;
  b = hi;
  while (a < b) {
    const int c = (a + b) / 2;
    if (high >= node.coords(c)) {
      report(node, box, d, k, a, c, result);
      a = c + 1;
    } else {
      b = c;
    }
  }
  check_leaf(node, a, d, k, result, box);
}

void check_leaf(const rangetree& node, int p, int d, int k, Array<std::int32_t>& result,
                const Array2<double>& box) {
  const rangetree* n = &node;
  for (;;) {
    const double v = n->coords(p);
    if (v > box(d, 2) || v < box(d, 1)) return;
    if (d >= k) {
      result(result(1)) = n->ids(p);
      ++result(1);
      return;
    }
    n = &n->leaves(p);
    p = 1;
    ++d;
  }
}

void get_pos(const rangetree& node, Array<std::int32_t>& result, int lo, int hi) {
  std::copy(node.ids.data() + (lo - 1), node.ids.data() + hi, &result(result(1)));
  result(1) += hi - lo + 1;
}

void del_rangetree(rangetree& node) { node = rangetree(); }

}  // namespace quarn::rangetree_class
