/*
 * Groups consecutive rows of the peak and restraint stores, expands assignments into atom pairs
 * and finds groups with equal assignments. pikpoi and dcopoi write the group pointers into the
 * shared arrays inpk and indco, which the volume, equality and class routines then read, so these
 * need a rebuild after the rows change. The pairwise tests and the class search both bring atom
 * pairs into one sorted form through sorted_pairs, so a change there affects both. expand collects
 * its pairs by repeated calls of expseu.
 */
#include "data/pointers.h"

#include <algorithm>
#include <cmath>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_peaks.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

bool pseudo(int a) { return q::iael(a) == 0; }

// Appends the pairs of expseu(i, j) to pairs(1..2, 1..n).
void append_pairs(int i, int j, Array2<int>& pairs, int& n) {
  Array2<int> part;
  int m = 0;
  expseu(i, j, part, m);
  // The columns already in pairs must survive this resize, since the loop fills just n + 1 to n +
  // m.
  ialo2(pairs, 2, n + m, 0, 0);
  for (int k = 1; k <= m; ++k) {
    pairs(1, n + k) = part(1, k);
    pairs(2, n + k) = part(2, k);
  }
  n += m;
}

// Sorted unordered pairs of the n rows from row k of a store.
template <class First, class Second>
void sorted_pairs(int k, int n, First first, Second second, Array2<int>& pairs) {
  pairs.allocate(1, 2, 1, n);
  for (int r = 0; r < n; ++r) {
    const int a = first(k + r);
    const int b = second(k + r);
    // Putting the smaller atom first makes (7, 3) and (3, 7) the same pair; sorting the columns
    // then removes the influence of row order.
    pairs(1, r + 1) = std::min(a, b);
    pairs(2, r + 1) = std::max(a, b);
  }
  if (n > 1) {
    Array<int> perm(1, n);
    isort2(pairs, perm, n, 0);
  }
}

// Compares column by column, so both arrays must come from sorted_pairs with the same n.
bool same_pairs(const Array2<int>& a, const Array2<int>& b, int n) {
  for (int r = 1; r <= n; ++r) {
    if (a(1, r) != b(1, r) || a(2, r) != b(2, r)) return false;
  }
  return true;
}

}  // namespace

void expseu(int i, int j, Array2<int>& pairs, int& n) {
  pairs.deallocate();
  // The tests for 1 or more come first because pseudo indexes iael; a pair with atom 0 therefore
  // stays as it is, even if the other atom is a pseudo atom.
  if (q::iexpnd >= 1 && i >= 1 && j >= 1 && (pseudo(i) || pseudo(j))) {
    const int ni = pseudo(i) ? q::nqa1(i) : 1;
    const int nj = pseudo(j) ? q::nqa1(j) : 1;
    // Every member of i meets every member of j: 3 and 2 members give 6 columns, with j varying
    // fastest. A pseudo atom with nqa1 of 0 gives n = 0.
    n = ni * nj;
    ialo2(pairs, 2, n, 0, 0);
    int k = 0;
    for (int u = 1; u <= ni; ++u) {
      for (int v = 1; v <= nj; ++v) {
        ++k;
        pairs(1, k) = pseudo(i) ? q::iqa(u, i) : i;
        pairs(2, k) = pseudo(j) ? q::iqa(v, j) : j;
      }
    }
    return;
  }
  n = 1;
  ialo2(pairs, 2, 1, 0, 0);
  pairs(1, 1) = i;
  pairs(2, 1) = j;
}

void expand(int i, int j, Array2<int>& pairs, int& n) {
  if (q::iexpnd < 2 || i < 1 || j < 1) {
    expseu(i, j, pairs, n);
    return;
  }
  const int pi = q::iap(i);
  const int pj = q::iap(j);
  pairs.deallocate();
  n = 0;
  append_pairs(i, j, pairs, n);
  // A stereo-assigned atom has a negative iap and adds no partner. With partners 11 of 10 and 21
  // of 20, (10, 20) becomes (10, 20), (10, 21), (11, 20), (11, 21). If i and j are each other's
  // partners, the inequality tests leave the one pair, avoiding (i, i), (j, j) and the reversed
  // pair.
  if (pj > 0 && pj != i) append_pairs(i, pj, pairs, n);
  if (pi > 0 && pi != j) append_pairs(pi, j, pairs, n);
  if (pi > 0 && pj > 0 && pi != j && pj != i) append_pairs(pi, pj, pairs, n);
}

void pikpoi() {
  if (q::npeaks < 1) return;
  q::inpk(1) = 1;
  int f = 1;
  for (int k = 2; k <= q::npeaks; ++k) {
    // Compares neighbouring rows only, so rows of one peak that are not adjacent form separate
    // groups. Three rows of one peak get 3, -1, -2.
    if (q::npk(k) == q::npk(k - 1) && q::ipkl(k) == q::ipkl(k - 1)) {
      ++q::inpk(f);
      q::inpk(k) = f - k;
    } else {
      q::inpk(k) = 1;
      f = k;
    }
  }
}

void pikvol() {
  for (int k = 1; k <= q::npeaks; ++k) {
    const int m = q::inpk(k);
    // Further rows carry negative pointers and were already scaled with their first row.
    if (m <= 0) continue;
    double s = 0.0;
    for (int r = k; r < k + m; ++r) s += q::volcon(r);
    if (s > 0.0) {
      for (int r = k; r < k + m; ++r) q::volcon(r) /= s;
    }
  }
}

double pikcon(int e) {
  // A negative pointer added to e leads back to the first row: row 7 with -2 gives 5.
  const int f = q::inpk(e) > 0 ? e : e + q::inpk(e);
  if (q::inpk(f) <= 1) return q::volcon(e);
  double s = 0.0;
  for (int r = f; r < f + q::inpk(f); ++r) s += q::volcon(r);
  // The negated test also catches a sum that is not a number. Two rows of 1 each sum to 2 and
  // yield 0.5 each; the store itself is not changed.
  if (!(s > 0.0) || std::fabs(s - 1.0) <= widen(1e-4f)) return q::volcon(e);
  return q::volcon(e) / s;
}

bool pikeq(int i, int j) {
  const int n = q::inpk(i);
  // Negative pointers mark further rows, which cannot stand for a group; a row is not equal to
  // itself here.
  if (n < 0 || q::inpk(j) < 0 || q::inpk(j) != n || i == j) return false;
  Array2<int> a, b;
  const auto d1 = [](int r) { return q::ipa(1, r); };
  const auto d2 = [](int r) { return q::ipa(2, r); };
  sorted_pairs(i, n, d1, d2, a);
  sorted_pairs(j, n, d1, d2, b);
  return same_pairs(a, b, n);
}

bool dcoeq(int i, int j) {
  const int n = q::indco(i);
  if (n < 0 || q::indco(j) < 0 || q::indco(j) != n || i == j) return false;
  Array2<int> a, b;
  const auto d1 = [](int r) { return q::idcoa(1, r); };
  const auto d2 = [](int r) { return q::idcoa(2, r); };
  sorted_pairs(i, n, d1, d2, a);
  sorted_pairs(j, n, d1, d2, b);
  return same_pairs(a, b, n);
}

namespace {

// Classes of equal groups (first rows with use(first row) and a positive
// pointer), as the equality tests pikeq and dcoeq see them: the key of a
// group is its number of rows and its sorted atom pairs, so that equal keys
// are exactly the groups the test finds equal.
template <class Pointer, class D1, class D2>
std::vector<std::vector<int>> equal_classes(int rows, Pointer pointer, D1 d1, D2 d2, const Array<bool>& use) {
  std::vector<int> starts;
  // Indexed by row number, with entry 0 unused; rows that are skipped keep an empty key.
  std::vector<std::vector<int>> keys(static_cast<std::size_t>(std::max(rows, 0)) + 1);
  Array2<int> pairs;
  for (int e = 1; e <= rows; ++e) {
    const int n = pointer(e);
    if (n <= 0 || !use(e)) continue;
    sorted_pairs(e, n, d1, d2, pairs);
    auto& k = keys[static_cast<std::size_t>(e)];
    k.reserve(static_cast<std::size_t>(2 * n + 1));
    // The row count leads the key, so groups of different size never match: a single pair (7, 3)
    // gives 1, 3, 7.
    k.push_back(n);
    for (int r = 1; r <= n; ++r) {
      k.push_back(pairs(1, r));
      k.push_back(pairs(2, r));
    }
    starts.push_back(e);
  }
  // Equal keys become neighbours, and stability keeps their rows in the ascending order in which
  // they were collected.
  std::stable_sort(starts.begin(), starts.end(), [&](int a, int b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
  std::vector<std::vector<int>> classes;
  for (std::size_t i = 0; i < starts.size();) {
    std::size_t j = i + 1;
    const auto& k = keys[static_cast<std::size_t>(starts[i])];
    while (j < starts.size() && keys[static_cast<std::size_t>(starts[j])] == k) ++j;
    if (j - i >= 2) classes.emplace_back(starts.begin() + static_cast<long>(i), starts.begin() + static_cast<long>(j));
    i = j;
  }
  // Classes share no row, so this orders them by their first member.
  std::sort(classes.begin(), classes.end());
  return classes;
}

}  // namespace

std::vector<std::vector<int>> dco_classes(const Array<bool>& use) {
  return equal_classes(
      q::ndco, [](int e) { return q::indco(e); }, [](int r) { return q::idcoa(1, r); },
      [](int r) { return q::idcoa(2, r); }, use);
}

std::vector<std::vector<int>> pik_classes(const Array<bool>& use) {
  return equal_classes(
      q::npeaks, [](int e) { return q::inpk(e); }, [](int r) { return q::ipa(1, r); },
      [](int r) { return q::ipa(2, r); }, use);
}

void dcopoi() {
  int f = 0;
  for (int k = 1; k <= q::ndco; ++k) {
    // A bound that is not a number compares unequal to 0: it starts a
    // restraint.
    if (q::dco(k) != 0.0) {
      q::indco(k) = 1;
      f = k;
    } else {
      // Row 1 has bound 0, so there is no first row to attach it to.
      if (f == 0) fatmsg("Illegal ambiguous distance restraint.");
      ++q::indco(f);
      // Bounds 5, 0, 0, 4 give the pointers 3, -1, -2, 1.
      q::indco(k) = f - k;
    }
  }
}

}  // namespace quarn
