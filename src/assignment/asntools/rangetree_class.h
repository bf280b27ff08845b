// Range tree of the resonance assignment engine (module rangetree_class): a
// static k-dimensional orthogonal range tree over points with real
// coordinates. Each spectrum builds one over its measured peaks and asks
// again and again for the peaks inside a box of frequency windows.
//
// A node of level e holds coordinate k - e + 1 of its n points, sorted, in
// coords(1..n). The implicit halving tree over positions lo..hi has the
// middle m = (lo + hi) / 2 and the children [lo, m] and [m + 1, hi]. A node
// that is not of the last dimension keeps, for each interval of at least
// two points, the tree of the next dimension over that interval's points in
// subtrees(middle), and for each single point the chain of its remaining
// coordinates in leaves(position); nodes of the last dimension keep the ids.
// Storage O(n log^(k-1) n), build O(n log^k n), query O(log^k n + found).
//
// A tree over no points is allowed (a spectrum without peaks): it holds
// count 0 and every query on it finds nothing. A point whose coordinate is
// NaN lies in no box and a box with a NaN bound holds no point. A failed
// allocation ends the
// program through aloerr("asntools", 0).
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::rangetree_class {

struct rangetree {
  Array<double> coords;       // 1..count, ascending
  Array<rangetree> subtrees;  // trees of the next dimension by interval middle
  Array<std::int32_t> ids;    // last dimension only: ids in the order of coords
  Array<rangetree> leaves;    // single-point chains of the remaining dimensions
  std::int32_t count = 0;
};

// Builds the tree of level e over the points (k rows, one column per point)
// and their ids. Sorts the caller's points and ids by coordinate k - e + 1
// (the points whose coordinate is NaN last; the tree leaves them out).
void init_knot(rangetree& node, Array2<double>& points, Array<std::int32_t>& ids, int e);
// Builds subtrees and leaves of the interval [lo, hi] and its sub-intervals.
void build_assoc(rangetree& node, const Array2<double>& points, const Array<std::int32_t>& ids,
                 int e, int lo, int hi);
// Builds the single-point chain of e levels of point column j.
void init_leaf(rangetree& node, const Array2<double>& points, long j, std::int32_t id, int e);
// Sorts columns lo..hi of the points, with the ids, by the given row; the
// columns whose coordinate is NaN end up last, in their order.
void quicksortrt(Array2<double>& points, Array<std::int32_t>& ids, int row, int lo, int hi);

// Appends to result the ids of the node's points inside the box in
// dimensions d..k (box(d, 1) low, box(d, 2) high, both inclusive; k = the
// rows of the box). result(1) is the next free position: the caller sets it
// to 2 and provides at least count + 1 elements; the ids found are at
// 2 .. result(1) - 1, each point once, in no particular order. Top-level
// calls pass d = 1.
void get_range(const rangetree& node, const Array2<double>& box, int d,
               Array<std::int32_t>& result);
// The split search of get_range: lo..hi the interval, middle its split.
void find_split(const rangetree& node, double low, double high, int& middle, int& lo, int& hi);
// Tests the single point at position p in dimensions d..k and appends its id
// when it is inside.
void check_leaf(const rangetree& node, int p, int d, int k, Array<std::int32_t>& result,
                const Array2<double>& box);
// Appends ids(lo..hi).
void get_pos(const rangetree& node, Array<std::int32_t>& result, int lo, int hi);
// Releases the tree; the node is empty again.
void del_rangetree(rangetree& node);

}  // namespace quarn::rangetree_class
