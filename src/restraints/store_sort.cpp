/*
 * Sorts the restraint store and the peak store, in which the members of a group occupy consecutive
 * entries. Both sorts follow one scheme: the arrays are sized for twice the entries, a first pass
 * copies the groups to the upper half, ordering their members if asked, and a second pass copies
 * whole groups back in their final order. Reads and writes of a pass lie in different halves, so
 * no entry is overwritten before it is copied.
 */
#include "restraints/store_sort.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "support/conversion.h"
#include "support/offset_array.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Entries [first, first + count) of a group in the scratch half.
struct Run {
  int first;
  int count;
};

// Runs of the groups of entries from..to by their pointer (positive on the
// first entry).
std::vector<Run> group_runs(const Array<int>& pointer, int from, int to) {
  // The count comes from the pointer itself, so the members of a group must follow its first entry
  // directly; the sorts do not copy an entry that no run covers.
  std::vector<Run> runs;
  for (int e = from; e <= to; ++e)
    if (pointer(e) > 0) runs.push_back({e, pointer(e)});
  return runs;
}

// The column order of order (0: natural), or false when its digits are
// not a permutation of 1..n.
bool column_order(int order, int (&c)[8]) {
  // Columns that the order does not name keep their natural place: 21 gives 2, 1, 3, 4 and so on
  // up to 8.
  for (int k = 0; k < 8; ++k) c[k] = k + 1;
  if (order == 0) return true;
  const std::string text = intstr(order);
  const std::size_t n = std::min<std::size_t>(text.size(), 8);
  bool used[9] = {};
  for (std::size_t k = 0; k < n; ++k) {
    const int d = text[k] - '0';
    if (d < 1 || d > static_cast<int>(n) || used[d]) return false;
    used[d] = true;
    c[k] = d;
  }
  return true;
}

// Stored dimension of list column col of list l.
int stored_dimension(int col, int l) {
  const int d = q::iperm(col, l);
  return d >= 1 && d <= 8 ? d : col;
}

// Stored dimensions of the columns of list l in the column order c. A list
// with fewer columns than the order names (order 312 on a two-dimensional
// list) takes its own columns in the order's sequence (1, 2), so that no
// column is left out for one that it does not have.
std::vector<int> key_dimensions(const int (&c)[8], int l) {
  std::vector<int> d;
  const int n = q::ndim(l);
  for (int k = 0; k < 8 && static_cast<int>(d.size()) < n; ++k)
    if (c[k] <= n) d.push_back(stored_dimension(c[k], l));
  return d;
}

// Position to the nearest 0.001 ppm, halves away from zero.
int milli_ppm(double x) {
  const double v = std::round(x * 1000.0);
  // The comparisons are negated so that a NaN ends here too, as INT_MIN; the two limits keep the
  // cast to int defined. A position of 8.1234 gives 8123.
  if (!(v > INT_MIN)) return INT_MIN;
  if (!(v < INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

}  // namespace

// Mode 1 sorts the members within the groups and then the groups, 2 the groups only, 3 the members
// only; any other mode keeps the order.
void dcosrt(int mode) {
  const int n = q::ndco;
  if (n < 1) return;
  int p = 1;
  for (int e = 1; e <= n; ++e) p = std::max(p, q::indco(e));
  alodco(2 * n, 0);

  int next = n;
  if (mode == 1 || mode == 3) {
    for (int e = 1; e <= n; ++e) sorta(q::idcoa(1, e), q::idcoa(2, e));
    for (const Run& r : group_runs(q::indco, 1, n)) {
      Array2<int> keys(2, r.count);
      Array<int> perm(1, r.count);
      for (int k = 1; k <= r.count; ++k) {
        keys(1, k) = q::idcoa(1, r.first + k - 1);
        keys(2, k) = q::idcoa(2, r.first + k - 1);
      }
      isort2(keys, perm, r.count, 0);
      // The bound sits on the first entry of the group. Another member may come first after the
      // sort, so pointers and bounds are written anew: a group of three gets the pointers 3, -1,
      // -2 and the bounds b, 0, 0.
      const double bound = q::dco(r.first);
      for (int k = 1; k <= r.count; ++k) {
        copdco(r.first + perm(k) - 1, ++next);
        q::indco(next) = k == 1 ? r.count : 1 - k;
        q::dco(next) = k == 1 ? bound : 0.0;
      }
    }
  } else {
    for (int e = 1; e <= n; ++e) copdco(e, n + e);
  }

  if (mode == 1 || mode == 2) {
    const std::vector<Run> runs = group_runs(q::indco, n + 1, 2 * n);
    const int nr = static_cast<int>(runs.size());
    Array2<int> keys(2 * p, std::max(nr, 1));
    // Groups with fewer than p pairs are compared with zeros for the pairs they lack.
    keys.fill(0);
    Array<int> perm(1, std::max(nr, 1));
    for (int r = 1; r <= nr; ++r) {
      const Run& run = runs[static_cast<std::size_t>(r - 1)];
      for (int k = 0; k < run.count; ++k) {
        keys(2 * k + 1, r) = q::idcoa(1, run.first + k);
        keys(2 * k + 2, r) = q::idcoa(2, run.first + k);
      }
    }
    isortm(keys, perm, 2 * p, nr, 0);
    int to = 0;
    for (int r = 1; r <= nr; ++r) {
      const Run& run = runs[static_cast<std::size_t>(perm(r) - 1)];
      for (int k = 0; k < run.count; ++k) copdco(run.first + k, ++to);
    }
  } else {
    for (int e = 1; e <= n; ++e) copdco(n + e, e);
  }
  alodco(n, 0);
}

// The mode means the same as in dcosrt but counts only for key 1 (atoms); with another key the
// peaks are sorted in every mode and their assignments keep their order. Key 2 compares positions,
// 4 absolute volumes, any other value signed volumes.
void piksrt(int mode, int key, int order) {
  int c[8];
  if (!column_order(order, c)) {
    errmsg("Illegal column order " + intp(order) + ".");
    return;
  }
  const int n = q::npeaks;
  if (n < 1) return;
  int a = 1, m = 1;
  for (int e = 1; e <= n; ++e) a = std::max(a, q::inpk(e));
  for (int l = 1; l <= q::npkl; ++l) m = std::max(m, q::ndim(l));
  const bool atoms = key == 1;
  alopik(2 * n, 0);

  if (atoms && (mode == 1 || mode == 3)) {
    int next = n;
    for (const Run& r : group_runs(q::inpk, 1, n)) {
      const std::vector<int> dims = key_dimensions(c, q::ipkl(r.first));
      const int k = static_cast<int>(dims.size());
      Array2<int> keys(k + 1, r.count);
      Array<int> perm(1, r.count);
      for (int j = 1; j <= r.count; ++j) {
        const int e = r.first + j - 1;
        for (int i = 1; i <= k; ++i) keys(i, j) = q::ipa(dims[static_cast<std::size_t>(i - 1)], e);
        keys(k + 1, j) = q::npk(e);
      }
      isortm(keys, perm, k + 1, r.count, 0);
      for (int j = 1; j <= r.count; ++j) {
        coppik(r.first + perm(j) - 1, ++next);
        q::inpk(next) = j == 1 ? r.count : 1 - j;
      }
    }
  } else {
    for (int e = 1; e <= n; ++e) coppik(e, n + e);
  }

  if (atoms && mode != 1 && mode != 2) {
    for (int e = 1; e <= n; ++e) coppik(n + e, e);
    alopik(n, 0);
    return;
  }

  const std::vector<Run> runs = group_runs(q::inpk, n + 1, 2 * n);
  const int np = static_cast<int>(runs.size());
  Array<int> perm(1, std::max(np, 1));
  if (key == 1 || key == 2) {
    // One row for the list number, a * m for the assignments and one for the peak number: a = 2
    // and m = 3 give 8 rows.
    const int len = a * m + 2;
    Array2<int> keys(len, std::max(np, 1));
    keys.fill(0);
    for (int r = 1; r <= np; ++r) {
      const Run& run = runs[static_cast<std::size_t>(r - 1)];
      const int l = q::ipkl(run.first);
      const std::vector<int> dims = key_dimensions(c, l);
      int i = 0;
      keys(++i, r) = l;
      for (int j = 0; j < run.count; ++j) {
        const int e = run.first + j;
        for (int d : dims) keys(++i, r) = atoms ? q::ipa(d, e) : milli_ppm(q::ppm(d, e));
      }
      keys(++i, r) = q::npk(run.first);
    }
    isortm(keys, perm, len, np, 0);
  } else {
    // The list number is no part of this key, so peaks of different lists can mix; the volume is
    // read from the first entry of each peak.
    Array<double> keys(1, std::max(np, 1));
    for (int r = 1; r <= np; ++r) {
      const double v = q::vol(runs[static_cast<std::size_t>(r - 1)].first);
      keys(r) = key == 4 ? std::fabs(v) : v;
    }
    rsort(keys, perm, np, 0);
  }
  int to = 0;
  for (int r = 1; r <= np; ++r) {
    const Run& run = runs[static_cast<std::size_t>(perm(r) - 1)];
    for (int k = 0; k < run.count; ++k) coppik(run.first + k, ++to);
  }
  alopik(n, 0);
}

}  // namespace quarn
