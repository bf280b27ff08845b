// Search levels and pair classification of the grid search (see grisrt.h).
#include "gridsearch/grisrt.h"

#include "calc/target_lists.h"
#include "gridsearch/griddata.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/sorting.h"

namespace quarn {

namespace qd = quarndata;
using namespace griddata;

namespace {

// Search position of every fragment angle.
Array<int> positions() {
  Array<int> pos(1, nfd);
  // Inverts ifdord: the result gives the search position of an angle, and goes stale as soon as
  // sortdd or sortda rewrites ifdord.
  for (int p = 1; p <= nfd; ++p) pos(ifdord(p)) = p;
  return pos;
}

// Level of search position p.
int level_of(int p, const Array2<int>& levels) {
  for (int L = 1; L <= nfl; ++L)
    if (levels(1, L) <= p && p <= levels(2, L)) return L;
  // Real levels count from 1, so 0 means that no level holds the position; sortda skips such a
  // result.
  return 0;
}

// Segment offsets and ends of the three kinds of pairs.
struct Segment {
  int offset, first, last;
};
Segment segment(int kind) {
  // nupl, nlol and nvdw are running ends in one common pair numbering, so each kind starts right
  // after the one before it.
  if (kind == 0) return {0, 1, qd::nupl};
  if (kind == 1) return {qd::nupl, qd::nupl + 1, qd::nlol};
  return {qd::nlol, qd::nlol + 1, qd::nvdw};
}

}  // namespace

// A negative idd is minus the number of dependents of a master, a positive one names the master.
// For idd = 0, -2, 2, 2 the order is 1, 2, 3, 4 and the levels are 1..1 and 2..4.
void sortdd(Array2<int>& levels) {
  ialo(ifdord, nfd, 0);
  int n = 0;
  bool ok = true;
  for (int k = 1; k <= nfd; ++k)
    if (idd(k) == 0) ifdord(++n) = k;
  for (int j = 1; j <= nfd; ++j) {
    if (idd(j) >= 0) continue;
    if (n < nfd) ifdord(++n) = j;
    int c = 0;
    for (int l = 1; l <= nfd; ++l) {
      if (idd(l) != j) continue;
      if (n < nfd) ifdord(++n) = l;
      ++c;
    }
    // A master must find exactly as many dependents as it announces. A dependent that names no
    // master is never placed and shows up as n != nfd below.
    if (c != -idd(j)) ok = false;
  }
  if (!ok || n != nfd) {
    errmsg("No match in grouping of dependent torsions.");
    // On this path ifdord is already overwritten, while nfl and levels still hold their earlier
    // values.
    return;
  }
  nfl = 0;
  for (int p = 1; p <= nfd; ++p)
    if (idd(ifdord(p)) <= 0) ++nfl;
  ialo2(levels, 2, nfl, 0, 0);
  int L = 0;
  for (int p = 1; p <= nfd; ++p) {
    const int k = ifdord(p);
    if (idd(k) > 0) {
      // A dependent comes after its master in ifdord, so L is at least 1 here and the level's end
      // just moves on.
      levels(2, L) = p;
      continue;
    }
    ++L;
    levels(1, L) = p;
    levels(2, L) = p;
  }
}

void sortid(int L, std::vector<int>& upper, std::vector<int>& lower, std::vector<int>& vdw,
            Array<int>& list, const Array2<int>& levels) {
  const Array<int> pos = positions();
  if (!list.allocated() || list.ubound() < qd::nvdw) list.allocate(1, std::max(1, qd::nvdw));
  std::vector<int>* bounds[3] = {&upper, &lower, &vdw};
  for (int kind = 0; kind < 3; ++kind) {
    const Segment s = segment(kind);
    // Each kind fills its own segment from the front. Entries beyond m keep whatever they held, so
    // a reader must go by the bounds.
    int m = s.offset;
    for (int p = s.first; p <= s.last; ++p) {
      bool in = true;
      // A pair without changing angles (ndcod 0) passes the test and is listed for every level.
      for (int c = 1; c <= ndcod(p) && in; ++c) {
        const int q = pos(idcod(c, p));
        in = levels(1, L) <= q && q <= levels(2, L);
      }
      if (in) list(++m) = p;
    }
    *bounds[kind] = {m, s.offset};
  }
}

void sortdi(std::vector<int>& upper, std::vector<int>& lower, std::vector<int>& vdw,
            Array<int>& list, const Array2<int>& levels) {
  const Array<int> pos = positions();
  if (!list.allocated() || list.ubound() < qd::nvdw) list.allocate(1, std::max(1, qd::nvdw));
  std::vector<int>* bounds[3] = {&upper, &lower, &vdw};
  for (int kind = 0; kind < 3; ++kind) {
    const Segment s = segment(kind);
    const int n = s.last - s.first + 1;
    std::vector<int>& b = *bounds[kind];
    // An empty segment keeps these values, which give every level an empty range.
    b.assign(static_cast<std::size_t>(nfl) + 1, s.offset);
    if (n <= 0) continue;
    Array<int> key(1, n), perm(1, n);
    std::vector<int> per_level(static_cast<std::size_t>(nfl) + 1, 0);
    int noncross = 0;
    for (int i = 1; i <= n; ++i) {
      const int p = s.first + i - 1;
      int low = 0, high = 0;
      for (int c = 1; c <= ndcod(p); ++c) {
        const int L = level_of(pos(idcod(c, p)), levels);
        low = low == 0 ? L : std::min(low, L);
        high = std::max(high, L);
      }
      if (ndcod(p) >= 2 && low != high) {
        // A cross pair has low < high <= nfl, so its key never equals the -nfl of the non-cross
        // pairs, which sort ahead of it.
        key(i) = -low;
        ++per_level[static_cast<std::size_t>(low)];
      } else {
        key(i) = -nfl;
        ++noncross;
      }
    }
    isort(key, perm, n, 0);
    for (int i = 1; i <= n; ++i) list(s.offset + i) = s.first + perm(i) - 1;
    // Non-cross pairs first, then the cross pairs of levels nfl-1 down to 1.
    b[static_cast<std::size_t>(nfl)] = s.offset + noncross;
    // Level nfl cannot be the lowest of several, so its range is empty. With nfl 3, offset 0, 5
    // non-cross pairs and 2 and 4 cross pairs in levels 1 and 2, b is 11, 9, 5, 5: level 2 owns
    // entries 6..9, level 1 owns 10..11.
    if (nfl >= 1) b[static_cast<std::size_t>(nfl) - 1] = s.offset + noncross;
    for (int m = nfl - 1; m >= 1; --m)
      b[static_cast<std::size_t>(m) - 1] = b[static_cast<std::size_t>(m)] + per_level[static_cast<std::size_t>(m)];
  }
}

void sortda(Array2<int>& levels) {
  const Array<int> pos = positions();
  std::vector<int> key(static_cast<std::size_t>(nfl) + 1, 0);
  for (int p = 1; p <= qd::nupl; ++p) {
    std::vector<bool> touched(static_cast<std::size_t>(nfl) + 1, false);
    int count = 0;
    for (int c = 1; c <= ndcod(p); ++c) {
      const int L = level_of(pos(idcod(c, p)), levels);
      if (L > 0 && !touched[static_cast<std::size_t>(L)]) {
        touched[static_cast<std::size_t>(L)] = true;
        ++count;
      }
    }
    // A pair counts once for each level it touches, however many of its angles lie there.
    if (count < 2) continue;
    for (int L = 1; L <= nfl; ++L)
      if (touched[static_cast<std::size_t>(L)]) ++key[static_cast<std::size_t>(L)];
  }
  // A single-angle level with 7 joining pairs gets key 7, a three-angle level with 2 gets 202.
  for (int L = 1; L <= nfl; ++L) key[static_cast<std::size_t>(L)] += 100 * (levels(2, L) - levels(1, L));
  const int mark = 100 * (nfd + 1);
  // The loop below overwrites levels and ifdord in the new order while still reading the old one,
  // hence the copies.
  Array2<int> old = levels;
  Array<int> order = ifdord;
  int next = 1;
  for (int t = 1; t <= nfl; ++t) {
    int best = 0;
    for (int L = 1; L <= nfl; ++L)
      if (key[static_cast<std::size_t>(L)] < mark &&
          (best == 0 || key[static_cast<std::size_t>(L)] < key[static_cast<std::size_t>(best)]))
        best = L;
    // Takes the chosen level out of the later rounds. Among equal keys the lower level number goes
    // first.
    key[static_cast<std::size_t>(best)] = mark;
    levels(1, t) = next;
    levels(2, t) = next + old(2, best) - old(1, best);
    for (int p = old(1, best); p <= old(2, best); ++p) ifdord(next++) = order(p);
  }
}

}  // namespace quarn
