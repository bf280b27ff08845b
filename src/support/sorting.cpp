/*
 * Sorts numeric keys in place by handing one shared quicksort small lambdas that compare an item
 * with a saved pivot, copy a new pivot and exchange two items. The pivot lives in the calling
 * sort, so the quicksort never sees the key type; it exchanges the entries of perm itself. Array
 * forms return on n <= 0, then pass pointers to the plain forms. The lookups bisect a table
 * already in order.
 */
#include "support/sorting.h"

#include <algorithm>
#include <vector>

namespace quarn {

namespace {

// Pointer to entry 1 of a 1-based array.
template <class T>
T* base(Array<T>& a) {
  // With lower bound 0 entry 1 is data() + 1, with lower bound 1 it is data() itself.
  return a.data() + (1 - a.lbound());
}

}  // namespace

void isort(int* values, int* perm, int n, int keep) {
  // A copy, not an index: exchanges during a partition may move the pivot item.
  int pivot = 0;
  detail::quicksort(
      n, perm, keep, [&](int i) { return values[i - 1] < pivot; },
      [&](int j) { return pivot < values[j - 1]; }, [&](int k) { pivot = values[k - 1]; },
      [&](int i, int j) { std::swap(values[i - 1], values[j - 1]); });
}

void isort(Array<int>& values, Array<int>& perm, int n, int keep) {
  if (n <= 0) return;
  isort(base(values), base(perm), n, keep);
}

void isort2(int* values, int* perm, int n, int keep) {
  int p1 = 0, p2 = 0;
  // Value r of pair k, both from 1: at(3, 2) is values[5].
  auto at = [&](int k, int r) -> int& { return values[2 * (k - 1) + r - 1]; };
  detail::quicksort(
      n, perm, keep,
      [&](int i) { return at(i, 1) < p1 || (at(i, 1) == p1 && at(i, 2) < p2); },
      [&](int j) { return p1 < at(j, 1) || (p1 == at(j, 1) && p2 < at(j, 2)); },
      [&](int k) {
        p1 = at(k, 1);
        p2 = at(k, 2);
      },
      [&](int i, int j) {
        std::swap(at(i, 1), at(j, 1));
        std::swap(at(i, 2), at(j, 2));
      });
}

void isort2(Array2<int>& values, Array<int>& perm, int n, int keep) {
  if (n <= 0) return;
  // Pairs lie side by side only when the first extent is 2; otherwise the stride must be kept.
  if (values.extent(1) == 2) {
    isort2(values.data(), base(perm), n, keep);
  } else {
    isortm(values, perm, 2, n, keep);
  }
}

void isortm(int* values, int ld, int* perm, int m, int n, int keep) {
  if (n <= 0) return;
  ld = std::max(ld, m);
  std::vector<int> pivot(static_cast<std::size_t>(std::max(m, 0)));
  auto col = [&](int k) { return values + static_cast<long>(ld) * (k - 1); };
  // -1, 0 or 1 as column a is before, equal to or after the pivot.
  auto cmp = [&](const int* a) {
    // The first differing row decides: (1, 5) against pivot (1, 7) gives -1.
    for (int r = 0; r < m; ++r)
      if (a[r] != pivot[static_cast<std::size_t>(r)]) return a[r] < pivot[static_cast<std::size_t>(r)] ? -1 : 1;
    return 0;
  };
  // The pivot holds only the m key rows, while an exchange moves all ld rows.
  detail::quicksort(
      n, perm, keep, [&](int i) { return cmp(col(i)) < 0; }, [&](int j) { return cmp(col(j)) > 0; },
      [&](int k) { std::copy(col(k), col(k) + m, pivot.begin()); },
      [&](int i, int j) { std::swap_ranges(col(i), col(i) + ld, col(j)); });
}

void isortm(Array2<int>& values, Array<int>& perm, int m, int n, int keep) {
  if (n <= 0) return;
  isortm(values.data(), static_cast<int>(values.extent(1)), base(perm), m, n, keep);
}

void rsort(double* values, int* perm, int n, int keep) {
  double pivot = 0.0;
  detail::quicksort(
      n, perm, keep, [&](int i) { return values[i - 1] < pivot; },
      [&](int j) { return pivot < values[j - 1]; }, [&](int k) { pivot = values[k - 1]; },
      [&](int i, int j) { std::swap(values[i - 1], values[j - 1]); });
}

void rsort(Array<double>& values, Array<int>& perm, int n, int keep) {
  if (n <= 0) return;
  rsort(base(values), base(perm), n, keep);
}

int lookr(double x, const double* table, int n, int nearest) {
  if (n <= 0) return 0;
  const bool descending = table[0] > table[n - 1];
  // Bounds 0 and n + 1 are never read, since mid lies strictly between them. For x = 3 in {1, 3,
  // 3, 7}, mid runs 2, 3, 4 and lo ends at 3.
  int lo = 0, hi = n + 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    const double t = table[mid - 1];
    if (descending ? t > x : t <= x)
      lo = mid;
    else
      hi = mid;
  }
  if (nearest != 0) return lo;
  // lo is 0 when x precedes the table, so it is tested before the entry is read.
  return lo >= 1 && table[lo - 1] == x ? lo : 0;
}

int lookr(double x, const Array<double>& table, int n, int nearest) {
  if (n <= 0) return 0;
  return lookr(x, table.data() + (1 - table.lbound()), n, nearest);
}

}  // namespace quarn
