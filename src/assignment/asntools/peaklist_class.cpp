/*
 * Keeps ids in one growable array, counted from 1, that serves as list, stack and queue. The live
 * ids lie at positions head + 1 to last - 1: appending writes at last, dequeue advances head, and
 * the space in front is reclaimed later. Appends first go through an adjust routine that makes
 * room. Deleting a single id fills the gap with the id at the end, so order is not kept. An id of
 * 0 is the answer for "none", and random picks draw from the generator of math_class, so they
 * depend on its seed and on earlier draws.
 */
#include "assignment/asntools/peaklist_class.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "assignment/asntools/math_class.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/sorting.h"

namespace quarn::peaklist_class {
namespace {

// A fresh array of n positions holding positions 1..keep of the old one.
void regrow(peaklist& list, std::int32_t n) {
  Array<std::int32_t> grown;
  detail::alo_guard("asntools", 0, [&] { grown.allocate(1, n); });
  // The positions in front of head are copied as well, so head, last and cursor stay valid without
  // adjustment.
  const std::int32_t kept = std::min(list.capacity, n);
  if (list.ids.allocated()) std::copy(list.ids.data(), list.ids.data() + kept, grown.data());
  list.ids.swap(grown);
  list.capacity = n;
}

void make_empty(peaklist& list, std::int32_t capacity, std::int32_t threshold) {
  list.ids.deallocate();
  list.capacity = 0;
  regrow(list, std::max(capacity, 0));
  // last is the next free position and head the one before the first live id, so 1 and 0 describe
  // an empty list.
  list.last = 1;
  list.head = 0;
  list.cursor = 0;
  list.threshold = threshold;
}

bool is_empty(const peaklist& list) { return !list.ids.allocated() || list.head + 1 >= list.last; }

// Live position of the first occurrence of id from position from on; 0
// when none.
std::int32_t find_from(const peaklist& list, std::int32_t id, std::int32_t from) {
  if (!list.ids.allocated()) return 0;
  for (std::int32_t i = from; i < list.last; ++i)
    if (list.ids(i) == id) return i;
  return 0;
}

// Removes position p by moving the id at the end there.
void fill_from_end(peaklist& list, std::int32_t p) {
  // The order of the remaining ids changes. For the last live position the copy has no effect and
  // only the end moves.
  list.ids(p) = list.ids(list.last - 1);
  --list.last;
}

// Draws the position f + floor(r x n), computed in single precision.
std::int32_t draw_position(std::int32_t f, std::int32_t n) {
  const float r = math_class::random_single();
  // With n = 10 and r = 0.37 the offset is 3. n must be at least 1, or the result falls before f.
  const auto j = static_cast<std::int32_t>(std::floor(r * static_cast<float>(n)));
  return f + std::min(j, n - 1);  // a product rounded up to n stays in range
}

void shuffle(peaklist& list, std::int32_t f, std::int32_t e) {
  const std::int32_t n = e - f + 1;
  if (n <= 1) return;
  // Each position swaps with one drawn from the whole range, so a shuffle of n ids uses exactly n
  // draws. Changing that would shift every later draw made with the same seed.
  for (std::int32_t i = f; i <= e; ++i) std::swap(list.ids(i), list.ids(draw_position(f, n)));
}

// Sorts the live ids and squeezes out repeats; counts (when given) adds
// each repeat to the entry of the id kept.
void sort_unique(peaklist& list, peaklist* counts) {
  sort(list);
  // The list must not be empty, because the end is set behind w and would then take in a position
  // that holds no id; the callers check this.
  std::int32_t w = list.head + 1;  // last written position
  for (std::int32_t i = list.head + 2; i < list.last; ++i) {
    if (list.ids(i) != list.ids(w)) {
      list.ids(++w) = list.ids(i);
    } else if (counts) {
      // The entries of counts start at 1 and only those up to w have been raised, so a newly kept
      // id finds its 1 in place. Ids 5 3 5 become 3 5 with counts 1 2.
      ++counts->ids(w);
    }
  }
  list.last = w + 1;
  if (counts) counts->last = list.last;
}

}  // namespace

void init_peaklist(peaklist& list) { make_empty(list, default_capacity, default_capacity); }

// Half the length becomes the threshold, which delays the compaction in dequeue and adds reserve
// when adjust_ardim grows the array.
void init_peaklistlength(peaklist& list, std::int32_t n) { make_empty(list, n, n / 2); }

void del_peaklist(peaklist& list) { list = peaklist(); }

bool exist_list(const peaklist& list) { return list.ids.allocated(); }

void clone(peaklist& dest, const peaklist& source) {
  if (&dest == &source) return;
  // An array of equal capacity is reused; any other is released and made anew below.
  if (dest.capacity != source.capacity) dest.ids.deallocate();
  if (source.ids.allocated()) {
    if (!dest.ids.allocated()) {
      dest.capacity = 0;
      regrow(dest, source.capacity);
    }
    // The whole capacity is copied, not just the live ids, so every position means the same in
    // both lists.
    std::copy(source.ids.data(), source.ids.data() + source.capacity, dest.ids.data());
  } else {
    dest.ids.deallocate();
  }
  dest.last = source.last;
  dest.head = source.head;
  dest.cursor = source.cursor;
  dest.capacity = source.capacity;
  dest.threshold = source.threshold;
}

void adjust_arint(peaklist& list) {
  if (!list.ids.allocated()) {
    // A list that was never set up, or was released by del_peaklist, becomes usable with its first
    // append.
    init_peaklist(list);
  } else if (list.capacity < list.last) {
    // A list made with capacity 0 grows to the default capacity.
    regrow(list, std::max(2 * list.capacity, default_capacity));
  }
}

void adjust_ardim(peaklist& list, std::int32_t n) {
  if (!list.ids.allocated()) {
    init_peaklistlength(list, n);
  } else if (list.capacity < list.last + n) {
    regrow(list, list.capacity + list.threshold + n);
  }
}

void add_peak(peaklist& list, std::int32_t id) {
  adjust_arint(list);
  // last is read only after the adjustment, which guarantees that this position exists.
  list.ids(list.last++) = id;
}

void add_peakend(peaklist& list, std::int32_t id, std::int32_t& position) {
  adjust_arint(list);
  position = list.last;
  list.ids(list.last++) = id;
}

void add_peaks(peaklist& list, std::span<const std::int32_t> ids) {
  const auto u = static_cast<std::int32_t>(ids.size());
  // Ids taken from the list itself (a view of its live ids) are copied
  // first: growing the list releases the array they lie in.
  std::vector<std::int32_t> own;
  if (u > 0 && list.ids.allocated() && ids.data() >= list.ids.data() &&
      ids.data() < list.ids.data() + list.capacity) {
    own.assign(ids.begin(), ids.end());
    // The view now refers to the copy, which lives until the function returns.
    ids = own;
  }
  adjust_ardim(list, u);
  if (u == 0) return;
  // Positions count from 1 and the data pointer from 0, hence last - 1.
  std::copy(ids.begin(), ids.end(), list.ids.data() + (list.last - 1));
  list.last += u;
}

void add_peakpos(peaklist& list, std::int32_t id, std::int32_t p, std::int32_t& moved,
                 std::int32_t& new_position) {
  // Room for one more id is made first, since the id displaced from p goes to the end. p must lie
  // in 1..last; with p equal to last this is a plain append and moved stays 0.
  adjust_arint(list);
  moved = 0;
  if (p < list.last) {
    moved = list.ids(p);
    list.ids(list.last) = moved;
  }
  list.ids(p) = id;
  // For 7 8 9 with id 5 at p = 2 the list becomes 7 5 9 8, moved is 8 and new_position is 4.
  new_position = list.last++;
}

std::int32_t pop(peaklist& list) {
  if (!list.ids.allocated() || list.last <= 1) return 0;
  return list.ids(--list.last);
}

void dequeue(peaklist& list, std::int32_t& id) {
  id = 0;
  if (is_empty(list)) return;
  id = list.ids(++list.head);
  // Taking the last live id resets the list, so the next append starts at position 1 again.
  if (list.head + 1 >= list.last) {
    list.last = 1;
    list.head = 0;
    list.cursor = 0;
    return;
  }
  // Moving the ids only once head has passed half the used range and the threshold keeps the
  // average cost per call low. With threshold 2 and five ids, the third call has head = 3 and last
  // = 6: two ids move to positions 1 and 2 and last becomes 3.
  if (list.head >= std::max(list.last / 2, list.threshold)) {
    std::int32_t* a = list.ids.data();
    std::copy(a + list.head, a + (list.last - 1), a);
    list.last -= list.head;
    list.head = 0;
  }
}

void del_peak(peaklist& list, std::int32_t p) {
  std::int32_t moved;
  del_peak(list, p, moved);
}

void del_peak(peaklist& list, std::int32_t p, std::int32_t& moved) {
  moved = 0;
  // p is a position in the array, not a count from head as in see_id.
  if (!list.ids.allocated() || p < 1 || p >= list.last) return;
  if (p < list.last - 1) {
    list.ids(p) = list.ids(list.last - 1);
    // Reports the id that now lies at p, so a caller with data kept by position can repeat the
    // move; 0 means nothing moved.
    moved = list.ids(p);
  }
  --list.last;
}

void del_id(peaklist& list, std::int32_t id, std::string_view mode) {
  const bool all = txteq(mode, "ALL");
  // The search resumes at i itself, because the id moved there may be a match too. Deleting all 4s
  // from 4 7 4 removes position 1 twice and leaves 7.
  for (std::int32_t i = find_from(list, id, list.head + 1); i != 0; i = find_from(list, id, i)) {
    fill_from_end(list, i);
    if (!all) return;
  }
}

void del_allpeaks(peaklist& list) {
  // The array and its capacity are kept for reuse.
  list.last = 1;
  list.head = 0;
  list.cursor = 0;
}

void del_list(peaklist& list, const peaklist& other) {
  if (is_empty(other) || !list.ids.allocated()) return;
  std::int32_t i = list.head + 1;
  while (i < list.last) {
    // i advances only when the id stays, since a removal puts an untested id at i.
    if (in_list(other, list.ids(i)))
      fill_from_end(list, i);
    else
      ++i;
  }
}

void keep(peaklist& list, std::int32_t n) {
  if (!list.ids.allocated() || n >= get_size2(list)) return;
  // The first n live ids remain; a negative n counts as 0 and empties the list.
  list.last = list.head + std::max(n, 0) + 1;
  list.cursor = std::min(list.cursor, list.last);
}

void tour(peaklist& list) {
  // The cursor stands before the first live id, so the next see_next returns that id.
  if (list.ids.allocated()) list.cursor = list.head;
}

void see_next(peaklist& list, std::int32_t& id) {
  id = 0;
  if (!list.ids.allocated()) return;
  // The end of the walk is reported as id 0, so a list walked this way must not contain 0. There
  // is one cursor per list, hence walks of the same list cannot be nested.
  const std::int32_t c = list.cursor + 1;
  if (c < list.last) {
    list.cursor = c;
    id = list.ids(c);
  } else {
    list.cursor = 0;
  }
}

void see_pos(const peaklist& list, std::int32_t k, std::int32_t& id) { id = see_id(list, k); }

std::int32_t see_id(const peaklist& list, std::int32_t k) {
  // k counts from the first live id: with head = 2, k = 1 reads position 3.
  const std::int32_t p = list.head + k;
  if (!list.ids.allocated() || p < 1 || p >= list.last) return 0;
  return list.ids(p);
}

std::span<std::int32_t> get_list_pointer(peaklist& list) {
  if (is_empty(list)) return {};
  // The view lies in the list's own array. Growing or releasing the list makes it dangle, and a
  // compaction in dequeue shifts the ids beneath it.
  return {list.ids.data() + list.head, static_cast<std::size_t>(get_size2(list))};
}

void copy(const peaklist& list, Array<std::int32_t>& a) {
  if (is_empty(list)) return;
  // The target must already cover positions 1 to the size of the list; an empty list leaves it
  // untouched.
  for (std::int32_t k = 1; k <= get_size2(list); ++k) a(k) = list.ids(list.head + k);
}

std::int32_t get_size2(const peaklist& list) {
  return list.ids.allocated() ? list.last - list.head - 1 : 0;
}

std::int32_t find_index(const peaklist& list, std::int32_t id) {
  const std::int32_t i = find_from(list, id, list.head + 1);
  // Converts the array position to a count from the first live id: position 5 with head = 2 gives
  // 3.
  return i == 0 ? 0 : i - list.head;
}

bool in_list(const peaklist& list, std::int32_t id) {
  return find_from(list, id, list.head + 1) != 0;
}

std::int32_t count_id(const peaklist& list, std::int32_t id) {
  std::int32_t n = 0;
  // Nothing is moved here, so the search goes on behind each hit, unlike in del_id.
  for (std::int32_t i = find_from(list, id, list.head + 1); i != 0; i = find_from(list, id, i + 1))
    ++n;
  return n;
}

std::int32_t find_tuple(const peaklist& a, const peaklist& b, std::int32_t x, std::int32_t y) {
  if (!a.ids.allocated() || !b.ids.allocated()) return 0;
  // Both lists are read at the same position, and the bound on b keeps the reads inside its array.
  const std::int32_t end = std::min(a.last, b.capacity + 1);
  for (std::int32_t i = a.head + 1; i < end; ++i) {
    const std::int32_t u = a.ids(i), v = b.ids(i);
    // The pair matches in either order. The result is an array position, not a count from head.
    if ((u == x && v == y) || (u == y && v == x)) return i;
  }
  return 0;
}

void intersection1(peaklist& a, const peaklist& b, peaklist& c) {
  // c is emptied before a and b are read, so it must be a different list from both. An id that
  // occurs twice in a and also in b enters c twice.
  c = peaklist();
  if (!a.ids.allocated()) return;
  tour(a);
  for (std::int32_t id = 0;;) {
    see_next(a, id);
    if (id == 0) break;
    if (in_list(b, id)) add_peak(c, id);
  }
}

std::int32_t intersection2(peaklist& a, const peaklist& b) {
  if (!a.ids.allocated()) return 0;
  std::int32_t n = 0;
  // The walk uses the cursor of a, so a walk of a that the caller has under way is lost.
  tour(a);
  for (std::int32_t id = 0;;) {
    see_next(a, id);
    if (id == 0) break;
    if (in_list(b, id)) ++n;
  }
  return n;
}

void print_list(const peaklist& list, std::ostream& out) {
  if (is_empty(list)) return;
  std::string line;
  for (std::int32_t i = list.head + 1; i < list.last; ++i) line += ' ' + fmt_i(list.ids(i), 0);
  out << line << '\n';
}

void rand_peaksall(peaklist& list) {
  if (is_empty(list)) return;
  shuffle(list, list.head + 1, list.last - 1);
}

void rand_peaksend(peaklist& list, std::int32_t k) {
  // For k of 1 or less nothing is drawn, so the random stream does not advance.
  if (!list.ids.allocated() || k <= 1) return;
  // The shuffled range stays within the live ids.
  shuffle(list, std::max(list.last - k, list.head + 1), list.last - 1);
}

std::int32_t get_rand2(peaklist& list) {
  if (is_empty(list)) return 0;
  const std::int32_t f = list.head + 1;
  const std::int32_t j = draw_position(f, list.last - f);
  const std::int32_t id = list.ids(j);
  // The drawn id leaves the list, so repeated calls draw without replacement until 0 reports an
  // empty list.
  fill_from_end(list, j);
  return id;
}

void quicksort(peaklist& list, std::int32_t lo, std::int32_t hi) {
  // lo and hi are array positions. Ranges outside the array, or with fewer than two ids, are left
  // alone.
  if (!list.ids.allocated() || lo < 1 || hi > list.capacity || lo >= hi) return;
  std::vector<int> perm(static_cast<std::size_t>(hi - lo + 1));
  isort(list.ids.data() + (lo - 1), perm.data(), hi - lo + 1, 0);
}

void sort(peaklist& list) { quicksort(list, list.head + 1, list.last - 1); }

void remove_double(peaklist& list) {
  if (get_size2(list) < 2) return;
  sort_unique(list, nullptr);
}

void count_repeated(peaklist& list, peaklist& counts) {
  if (is_empty(list)) return;
  // The clone gives counts the same head and last, so each entry sits at the position of its id.
  // An empty list returns earlier and leaves counts as it was.
  clone(counts, list);
  for (std::int32_t i = list.head + 1; i < list.last; ++i) counts.ids(i) = 1;
  sort_unique(list, &counts);
}

void quicksortval(peaklist& list, Array<double>& v, std::int32_t lo, std::int32_t hi) {
  if (!list.ids.allocated() || lo < 1 || hi > list.capacity || lo >= hi) return;
  const int n = hi - lo + 1;
  std::vector<int> perm(static_cast<std::size_t>(n));
  // v must be indexed by the same array positions as the list, as its part lo..hi is reordered in
  // place.
  rsort(&v(lo), perm.data(), n, 0);
  // perm(i) is the former place of the value now at i: the ids follow it.
  std::vector<std::int32_t> old(list.ids.data() + (lo - 1), list.ids.data() + hi);
  // If values 3 1 2 are reordered to 1 2 3, perm is 2 3 1 and ids 10 20 30 become 20 30 10.
  // Reading from the copy keeps ids that are already overwritten available.
  for (int i = 0; i < n; ++i)
    list.ids(lo + i) = old[static_cast<std::size_t>(perm[static_cast<std::size_t>(i)] - 1)];
}

void sort_val(peaklist& list, Array<double>& v) {
  if (is_empty(list)) return;
  // The value of the first live id is expected at v(head + 1), not at v(1), once ids have been
  // dequeued.
  quicksortval(list, v, list.head + 1, list.last - 1);
}

}  // namespace quarn::peaklist_class
