// In-place ascending sorts that carry a permutation along, and bisection
// lookup in sorted tables.
//
// Sorts: isort (integers), isort2 (pairs of integers, by first then second
// value), isortm (columns of an integer matrix, lexicographic), rsort
// (reals; NaN not admitted), ssort (texts of one length, by unsigned byte
// value over the full length). With keep = 0 perm(i) is first set to i;
// otherwise perm is carried as the caller filled it. Every exchange of two
// items exchanges the same entries of perm, so afterwards perm(i) holds
// what perm held at the former position of the item now at i. The method is
// a quicksort with the middle item as pivot and an explicit stack of at most
// log2(n) parts, heap sort finishing the parts left on the rare orders that
// would make it take time of order n^2; it is not stable (equal items end
// in no defined order, but the order is reproducible). n <= 0 does nothing,
// perm is not set either.
//
// Each sort takes 1-based arrays (Array, Array2, Array<Str<N>>, TextArray)
// or, for the numeric ones, plain pointers to the first item (value k at
// values[k-1]), so that a part of a larger array can be sorted.
//
// IncrementalSort: the first items of an order on demand (below).
//
// Lookup: lookr (reals) and looks (texts) return j with
// table(j) <= x < table(j+1) in an ascending table (the last of equal
// entries), table(j) > x >= table(j+1) in a descending one (descending when
// table(1) > table(n)); 0 before the first entry, n after the last. With
// nearest = 0 only an exact hit (table(j) equal to x) is returned, else 0,
// so in a descending table nearest = 0 always gives 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

namespace detail {

// Heap sort of the items l..r, with the operations of quicksort below:
// item(a) < item(b) is set_pivot(b) and then less_ip(a).
template <class LessIP, class SetPivot, class Exchange>
void heapsort_part(int l, int r, int* perm, LessIP& less_ip, SetPivot& set_pivot,
                   Exchange& exchange) {
  auto less = [&](int a, int b) {
    set_pivot(b);
    return less_ip(a);
  };
  auto swap_items = [&](int a, int b) {
    exchange(a, b);
    std::swap(perm[a - 1], perm[b - 1]);
  };
  // The heap's root is item l, the children of item k are l + 2(k - l) + 1
  // and the one after it.
  auto sift = [&](int root, int end) {
    for (;;) {
      const long child = l + 2L * (root - l) + 1;
      if (child > end) return;
      int c = static_cast<int>(child);
      if (c < end && less(c, c + 1)) ++c;
      if (!less(root, c)) return;
      swap_items(root, c);
      root = c;
    }
  };
  for (int k = l + (r - l - 1) / 2; k >= l; --k) sift(k, r);
  for (int end = r; end > l; --end) {
    swap_items(l, end);
    sift(l, end - 1);
  }
}

// The shared quicksort. less_ip(i) is item(i) < pivot, less_pi(j) is
// pivot < item(j), set_pivot(k) copies item k as the pivot, exchange(i, j)
// exchanges two items; perm is 1-based through perm_at.
template <class LessIP, class LessPI, class SetPivot, class Exchange>
void quicksort(int n, int* perm, int keep, LessIP less_ip, LessPI less_pi, SetPivot set_pivot,
               Exchange exchange) {
  if (n <= 0) return;
  if (keep == 0)
    for (int i = 1; i <= n; ++i) perm[i - 1] = i;
  // The longer part is stacked and the shorter one worked on at once, so at
  // most log2(n) < 31 parts wait on the stack.
  int stack[32][2];
  int top = 0;
  stack[top][0] = 1;
  stack[top][1] = n;
  ++top;
  // Items passed by the partitions so far. Some common orders (two sorted
  // runs one after the other, values that rise and then fall) make the
  // middle item a poor pivot at every step, and the partitions take time
  // of order n^2. When they have passed 4 n (log2(n) + 1) items, several
  // times what a random order needs, and at least 2^22 (so that no sort
  // of fewer than about 2900 items is touched), the parts left are heap
  // sorted; items end in the same order as by the quicksort, except that
  // equal items may end in another order.
  int bits = 1;
  for (int k = n; k > 1; k /= 2) ++bits;
  const long long budget = std::max(4LL * n * bits, 1LL << 22);
  long long passed = 0;
  while (top > 0) {
    --top;
    int l = stack[top][0], r = stack[top][1];
    if (passed > budget) {
      if (l < r) heapsort_part(l, r, perm, less_ip, set_pivot, exchange);
      continue;
    }
    while (l < r) {
      passed += r - l + 1;
      if (passed > budget) {
        heapsort_part(l, r, perm, less_ip, set_pivot, exchange);
        break;
      }
      set_pivot((l + r) / 2);
      int i = l, j = r;
      for (;;) {
        // The bounds only matter for an inconsistent order (NaN); for any
        // proper order the pivot stops both scans inside l..r.
        while (i < r && less_ip(i)) ++i;
        while (j > l && less_pi(j)) --j;
        if (i > j) break;
        exchange(i, j);
        std::swap(perm[i - 1], perm[j - 1]);
        ++i;
        --j;
        if (i > j) break;
      }
      if (j - l >= r - i) {
        if (l < j) {
          stack[top][0] = l;
          stack[top][1] = j;
          ++top;
        }
        l = i;
      } else {
        if (i < r) {
          stack[top][0] = i;
          stack[top][1] = r;
          ++top;
        }
        r = j;
      }
    }
  }
}

}  // namespace detail

// Integers values(1..n).
void isort(int* values, int* perm, int n, int keep);
void isort(Array<int>& values, Array<int>& perm, int n, int keep);

// Pairs values(1..2, k), k = 1..n, stored side by side.
void isort2(int* values, int* perm, int n, int keep);
void isort2(Array2<int>& values, Array<int>& perm, int n, int keep);

// Columns values(1..m, k), k = 1..n, of a matrix with leading dimension ld
// (ld >= m; the Array2 form uses its first extent). The key is rows 1..m;
// whole columns (ld values) move.
void isortm(int* values, int ld, int* perm, int m, int n, int keep);
void isortm(Array2<int>& values, Array<int>& perm, int m, int n, int keep);

// Reals values(1..n).
void rsort(double* values, int* perm, int n, int keep);
void rsort(Array<double>& values, Array<int>& perm, int n, int keep);

// Texts strings(1..n), compared over the array's element length as if
// filled with blanks, by unsigned byte value.
template <class Strings>
void ssort(Strings& strings, Array<int>& perm, int n, int keep) {
  if (n <= 0) return;
  std::string pivot;
  detail::quicksort(
      n, perm.data() + (1 - perm.lbound()), keep,
      [&](int i) { return txtcmp(strings(i), pivot) < 0; },
      [&](int j) { return txtcmp(pivot, strings(j)) < 0; },
      [&](int k) { pivot = std::string(std::string_view(strings(k))); },
      [&](int i, int j) {
        std::string t(std::string_view(strings(i)));
        strings(i) = std::string_view(strings(j));
        strings(j) = t;
      });
}

// Sorts items[0..n) on demand: after ensure(i) items 0..i are in their
// places in the order before(l, r), a strict total order (no two items
// equivalent), so that they end where std::sort would put them. Taking the
// first k of n items costs about n + k log k comparisons instead of
// n log n: each step splits the unsorted rest around the median of three
// of its ends and middle and keeps the splits for the next steps (an
// incremental quicksort); parts of up to 16 items are sorted by insertion.
template <class T, class Before>
class IncrementalSort {
 public:
  explicit IncrementalSort(Before before = Before()) : before_(before) {}
  void start(T* items, std::size_t n) {
    items_ = items;
    ready_ = 0;
    splits_.assign(1, n);
  }
  // Items 0..i in place; i < n.
  void ensure(std::size_t i) {
    while (ready_ <= i) {
      const std::size_t end = splits_.back();
      if (ready_ == end) {  // a pivot of a split, in its place
        splits_.pop_back();
        ++ready_;
        continue;
      }
      if (end - ready_ <= 16) {
        for (std::size_t k = ready_ + 1; k < end; ++k) {  // each item moved once to its place
          const T item = items_[k];
          std::size_t j = k;
          for (; j > ready_ && before_(item, items_[j - 1]); --j) items_[j] = items_[j - 1];
          items_[j] = item;
        }
        ready_ = end;
        continue;
      }
      const std::size_t lo = ready_, hi = end - 1, mid = lo + (hi - lo) / 2;
      std::size_t m = mid;  // the median of items lo, mid and hi
      if (before_(items_[lo], items_[mid])) {
        if (before_(items_[hi], items_[lo]))
          m = lo;
        else if (before_(items_[hi], items_[mid]))
          m = hi;
      } else if (before_(items_[lo], items_[hi])) {
        m = lo;
      } else if (before_(items_[mid], items_[hi])) {
        m = hi;
      }
      std::swap(items_[m], items_[hi]);
      // (Without branches on the comparisons: each item moves to the front
      // part or stays, as the comparison says.)
      const T pivot = items_[hi];
      std::size_t at = lo;
      for (std::size_t j = lo; j < hi; ++j) {
        const T item = items_[j];
        const bool front = before_(item, pivot);
        items_[j] = items_[at];
        items_[at] = item;
        at += front ? 1 : 0;
      }
      items_[hi] = items_[at];
      items_[at] = pivot;
      splits_.push_back(at);
    }
  }

 private:
  Before before_;
  T* items_ = nullptr;
  std::size_t ready_ = 0;            // items before it are in place
  std::vector<std::size_t> splits_;  // pivots in place, the nearest last; n at the bottom
};

// Position of x in the sorted reals table(1..n); see above.
int lookr(double x, const double* table, int n, int nearest);
int lookr(double x, const Array<double>& table, int n, int nearest);

// Position of word in the sorted texts table(1..n); texts compare as if
// the shorter were filled up with blanks, by unsigned byte value.
template <class Table>
int looks(std::string_view word, const Table& table, int n, int nearest) {
  if (n <= 0) return 0;
  const bool descending = txtcmp(table(1), table(n)) > 0;
  int lo = 0, hi = n + 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    const int c = txtcmp(table(mid), word);
    if (descending ? c > 0 : c <= 0)
      lo = mid;
    else
      hi = mid;
  }
  if (nearest != 0) return lo;
  return lo >= 1 && txtcmp(table(lo), word) == 0 ? lo : 0;
}

}  // namespace quarn
