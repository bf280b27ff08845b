/*
 * Exercises an id list that serves as queue, stack and set on one array. Positions count from 1;
 * head is the number of dequeued slots at the front and last the next free slot, so the live ids
 * lie between them. Most tests build a list by single appends, apply an operation and compare the
 * live ids, and often the counters too. The last test runs a long random mix of operations against
 * a std::deque.
 */
#include "assignment/asntools/peaklist_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <sstream>
#include <vector>

#include "assignment/asntools/math_class.h"

namespace quarn::peaklist_class {
namespace {

// Collects the ids through see_id, whose positions count from the first id not yet dequeued, so
// tests can compare contents whatever head is.
std::vector<int> live(const peaklist& l) {
  std::vector<int> v;
  for (int k = 1; k <= get_size2(l); ++k) v.push_back(see_id(l, k));
  return v;
}

// Appends one id at a time, so the capacity follows the growth of add_peak: six ids give capacity
// 10, not 6.
peaklist of(std::initializer_list<int> ids) {
  peaklist l;
  for (int id : ids) add_peak(l, id);
  return l;
}

TEST(PeakList, SingleAppendsGrowByDoubling) {
  // capacity after the n-th append
  const struct {
    // The first append allocates 5 slots and a full array doubles: the 11th append finds 10 slots
    // used and makes 20.
    int appends, capacity;
  } cases[] = {{1, 5}, {5, 5}, {6, 10}, {10, 10}, {11, 20}, {21, 40}};
  for (const auto& c : cases) {
    peaklist l;
    std::vector<int> want;
    for (int i = 1; i <= c.appends; ++i) {
      add_peak(l, 100 + i);
      want.push_back(100 + i);
    }
    EXPECT_EQ(l.capacity, c.capacity) << c.appends;
    EXPECT_EQ(l.ids.size(), c.capacity);
    EXPECT_EQ(live(l), want);
  }
}

TEST(PeakList, BulkAppendGrowsByThresholdAndNeed) {
  peaklist l;
  init_peaklistlength(l, 5);
  EXPECT_EQ(l.threshold, 2);
  const int five[] = {1, 2, 3, 4, 5};
  // last is 1 on an empty list, so the check already fires for five ids that would exactly fill
  // the array.
  add_peaks(l, five);  // last + 5 = 6 > 5: 5 + 2 + 5
  EXPECT_EQ(l.capacity, 12);
  EXPECT_EQ(live(l), std::vector<int>({1, 2, 3, 4, 5}));

  peaklist u;  // an empty bulk append allocates an empty array
  add_peaks(u, {});
  EXPECT_TRUE(exist_list(u));
  EXPECT_EQ(u.capacity, 0);
  EXPECT_EQ(u.last, 1);
}

TEST(PeakList, ListsOfCapacityZeroAcceptAppends) {
  // Doubling a capacity of 0 gives 0 again, so growth from an empty array needs more than
  // doubling. A negative length counts as 0.
  for (int n : {0, -3}) {
    peaklist l;
    init_peaklistlength(l, n);
    EXPECT_EQ(l.capacity, n < 0 ? 0 : n);
    for (int i = 1; i <= 7; ++i) add_peak(l, i);
    EXPECT_EQ(live(l), std::vector<int>({1, 2, 3, 4, 5, 6, 7})) << n;
    int pos = 0;
    add_peakend(l, 8, pos);
    EXPECT_EQ(pos, 8);
  }
  peaklist e;
  add_peaks(e, {});
  add_peak(e, 9);
  EXPECT_EQ(live(e), std::vector<int>({9}));
}

TEST(PeakList, DequeueCompactsAtHalfTheUsedPart) {
  peaklist l;
  init_peaklistlength(l, 10);
  // The threshold is the lower limit for compaction: until head reaches it, dequeued slots stay in
  // the array. It is set here so that the steps below are fixed.
  l.threshold = 5;
  for (int i = 1; i <= 10; ++i) add_peak(l, i);
  ASSERT_EQ(l.capacity, 10);
  int id = 0;
  for (int i = 1; i <= 4; ++i) {
    dequeue(l, id);
    EXPECT_EQ(id, i);
    EXPECT_EQ(l.head, i);
    EXPECT_EQ(l.last, 11);
  }
  dequeue(l, id);  // head 5 = max(11 / 2, 5)
  EXPECT_EQ(id, 5);
  // Ids 6 to 10 have moved down to slots 1 to 5, so last drops by the five removed slots from 11
  // to 6 and head starts again at 0.
  EXPECT_EQ(l.head, 0);
  EXPECT_EQ(l.last, 6);
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(l.ids(p), 5 + p);
  EXPECT_EQ(find_index(l, 6), 1);
  // With last at 6 the limit is max(6 / 2, 5) = 5, so the fifth of these calls compacts again,
  // this time with nothing left to move.
  for (int i = 6; i <= 10; ++i) {
    dequeue(l, id);
    EXPECT_EQ(id, i);
  }
  EXPECT_EQ(l.last, 1);
  EXPECT_EQ(l.head, 0);
  dequeue(l, id);
  EXPECT_EQ(id, 0);
}

TEST(PeakList, UnallocatedAndReleasedListsReadAsEmpty) {
  peaklist l = of({4, 5, 6, 7});
  int id = 0;
  // The dequeue and the started walk move head and cursor off zero, so the zeros checked after
  // del_peaklist show a real reset.
  dequeue(l, id);
  tour(l);
  see_next(l, id);
  del_peaklist(l);
  EXPECT_FALSE(exist_list(l));
  EXPECT_EQ(l.last, 1);
  EXPECT_EQ(l.head, 0);
  EXPECT_EQ(l.cursor, 0);
  EXPECT_EQ(get_size2(l), 0);
  EXPECT_EQ(pop(l), 0);
  dequeue(l, id);
  EXPECT_EQ(id, 0);
  see_next(l, id);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(get_rand2(l), 0);
  EXPECT_EQ(see_id(l, 1), 0);
  // Starting from -1 shows that the call itself writes the 0 that stands for no id moved.
  int moved = -1;
  del_peak(l, 1, moved);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(l.last, 1);
  del_id(l, 4, "ALL");
  rand_peaksall(l);
  remove_double(l);
  sort(l);
  EXPECT_FALSE(in_list(l, 4));
  EXPECT_EQ(find_index(l, 4), 0);
  EXPECT_TRUE(get_list_pointer(l).empty());
  add_peak(l, 3);  // allocates anew
  EXPECT_EQ(live(l), std::vector<int>({3}));
}

TEST(PeakList, Removals) {
  peaklist l = of({1, 2, 3, 4});
  EXPECT_EQ(pop(l), 4);
  int moved = -1;
  del_peak(l, 3, moved);  // the last live position: only shortens
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(live(l), std::vector<int>({1, 2}));
  l = of({1, 2, 3, 4});
  // The gap is filled with the last id instead of shifting the rest, so the order changes; moved
  // reports the id that changed its position, here 4.
  del_peak(l, 1, moved);
  EXPECT_EQ(moved, 4);
  EXPECT_EQ(live(l), std::vector<int>({4, 2, 3}));

  l = of({5, 3, 7, 3, 3});
  // Without "ALL" only the first 3, at position 2, goes. The final 3 takes its place, so the list
  // still reads 5, 3, 7, 3.
  del_id(l, 3);
  EXPECT_EQ(live(l), std::vector<int>({5, 3, 7, 3}));
  del_id(l, 3, "ALL");  // the id refilling the gap is examined too
  EXPECT_EQ(live(l), std::vector<int>({5, 7}));

  l = of({1, 2, 3, 4, 5});
  // The id 9 is not in the list and is passed over. The result is sorted before comparing because
  // refilled gaps disturb the order.
  del_list(l, of({2, 5, 9}));
  std::vector<int> v = live(l);
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, std::vector<int>({1, 3, 4}));
  keep(l, 2);
  EXPECT_EQ(get_size2(l), 2);
  del_allpeaks(l);
  EXPECT_EQ(get_size2(l), 0);
  // Deleting all ids empties the list but keeps its array, unlike del_peaklist.
  EXPECT_TRUE(exist_list(l));
}

TEST(PeakList, IterationRestartsAtPositionOne) {
  peaklist l;
  init_peaklistlength(l, 20);
  for (int i = 1; i <= 6; ++i) add_peak(l, i);
  int id = 0;
  dequeue(l, id);  // head 1, no compaction yet
  tour(l);
  std::vector<int> seen;
  // An id of 0 marks the end of the walk, and reaching it sets the cursor back to 0. tour makes
  // the walk begin behind the dequeued slots.
  for (see_next(l, id); id != 0; see_next(l, id)) seen.push_back(id);
  EXPECT_EQ(seen, std::vector<int>({2, 3, 4, 5, 6}));
  EXPECT_EQ(l.cursor, 0);
  see_next(l, id);  // without tour the walk starts at position 1
  EXPECT_EQ(id, 1);
}

TEST(PeakList, DuplicatesSortingAndCounts) {
  peaklist l = of({3, 1, 3, 2, 1});
  // Removing duplicates also leaves the ids in ascending order.
  remove_double(l);
  EXPECT_EQ(live(l), std::vector<int>({1, 2, 3}));

  l = of({3, 1, 3, 2, 1});
  peaklist counts;
  // The counts run parallel to the reduced list: 1 occurs twice, 2 once and 3 twice.
  count_repeated(l, counts);
  EXPECT_EQ(live(l), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(live(counts), std::vector<int>({2, 1, 2}));

  l = of({10, 20, 30});
  Array<double> v(1, l.capacity);
  v(1) = 0.5;
  v(2) = 0.1;
  v(3) = 0.3;
  // The ids are ordered by ascending value and v is rearranged with them, so each value stays with
  // its id: 0.1 belongs to 20.
  sort_val(l, v);
  EXPECT_EQ(live(l), std::vector<int>({20, 30, 10}));
  EXPECT_EQ(v(1), 0.1);
  EXPECT_EQ(v(3), 0.5);
}

TEST(PeakList, Intersections) {
  peaklist a = of({4, 7, 9}), b = of({9, 4}), c;
  intersection1(a, b, c);
  EXPECT_EQ(live(c), std::vector<int>({4, 9}));
  EXPECT_EQ(intersection2(a, b), 2);
  peaklist empty;
  intersection1(a, empty, c);
  // An empty operand releases the result list, so the ids from the previous intersection do not
  // survive in c.
  EXPECT_FALSE(exist_list(c));
  EXPECT_EQ(intersection2(a, empty), 0);
}

TEST(PeakList, PositionsAndTuples) {
  peaklist a = of({1, 2, 3, 4}), b = of({5, 6, 7, 8});
  int id = 0;
  dequeue(a, id);
  // find_index counts from the first live id, so 2 is at position 1 after the dequeue, while
  // find_tuple below reports the slot in the array.
  EXPECT_EQ(find_index(a, 2), 1);
  EXPECT_EQ(find_tuple(a, b, 7, 3), 3);  // absolute position
  EXPECT_EQ(find_tuple(a, b, 1, 5), 0);  // position 1 was dequeued
  std::span<int> view = get_list_pointer(a);
  ASSERT_EQ(view.size(), 3u);
  // The view covers the live ids only and refers to the list's own storage, so writing through it
  // changes the list.
  view[0] = 42;
  EXPECT_EQ(see_id(a, 1), 42);
  Array<int> out(1, 3);
  copy(a, out);
  EXPECT_EQ(out(1), 42);
  EXPECT_EQ(out(3), 4);
  std::ostringstream s;
  print_list(a, s);
  EXPECT_EQ(s.str(), " 42 3 4\n");
}

TEST(PeakList, CloneCopiesArrayAndCounters) {
  // Six appends and one dequeue give capacity 10 and head 1, which the clone must take over in
  // place of its own 5 and 0.
  peaklist src = of({1, 2, 3, 4, 5, 6});
  int id;
  dequeue(src, id);
  peaklist dst = of({9});
  clone(dst, src);
  EXPECT_EQ(dst.capacity, 10);
  EXPECT_EQ(dst.head, 1);
  EXPECT_EQ(live(dst), live(src));
  add_peak(dst, 7);  // a deep copy
  EXPECT_EQ(get_size2(src), 5);

  peaklist none;
  clone(dst, none);
  EXPECT_FALSE(exist_list(dst));
  EXPECT_EQ(dst.last, 1);
}

TEST(PeakList, RandomOperationsKeepTheIdsAndDrawOncePerPosition) {
  peaklist l = of({1, 2, 3, 4, 5, 6, 7});
  math_class::set_randseed(99);
  rand_peaksall(l);
  // The value drawn next shows where the generator stands. Seeding again and skipping seven values
  // must lead to the same one, otherwise the shuffle used a different number of deviates.
  const float next_after_shuffle = math_class::random_single();
  math_class::set_randseed(99);
  for (int i = 0; i < 7; ++i) math_class::random_single();
  EXPECT_EQ(math_class::random_single(), next_after_shuffle);  // exactly 7 deviates
  std::vector<int> v = live(l);
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, std::vector<int>({1, 2, 3, 4, 5, 6, 7}));

  peaklist one = of({5});
  math_class::set_randseed(3);
  rand_peaksall(one);
  const float first = math_class::random_single();
  math_class::set_randseed(3);
  EXPECT_EQ(math_class::random_single(), first);  // none drawn

  l = of({1, 2, 3, 4, 5, 6});
  rand_peaksend(l, 3);
  v = live(l);
  EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 3), std::vector<int>({1, 2, 3}));
  std::sort(v.begin() + 3, v.end());
  EXPECT_EQ(v, std::vector<int>({1, 2, 3, 4, 5, 6}));

  std::vector<int> drawn;
  // Each draw also removes the id, so the loop ends with 0 once the list is empty and every id has
  // come out exactly once.
  for (int id = get_rand2(l); id != 0; id = get_rand2(l)) drawn.push_back(id);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, std::vector<int>({1, 2, 3, 4, 5, 6}));
}

// Queue, stack and set operations against a std::deque model.
TEST(PeakList, MatchesStdContainerModel) {
  std::mt19937 gen(20261218);
  // Only 12 different ids are drawn, so duplicates are frequent, and none is 0, which dequeue and
  // pop return for an empty list.
  std::uniform_int_distribution<int> op(0, 6), idd(1, 12);
  peaklist l;
  std::deque<int> m;
  for (int step = 0; step < 20000; ++step) {
    const int id = idd(gen);
    switch (op(gen)) {
      case 0:
      case 1:
        add_peak(l, id);
        m.push_back(id);
        break;
      case 2: {
        int got;
        dequeue(l, got);
        EXPECT_EQ(got, m.empty() ? 0 : m.front());
        if (!m.empty()) m.pop_front();
        break;
      }
      case 3: {
        const int want = m.empty() ? 0 : m.back();
        // pop ignores head: only compare while nothing was dequeued
        if (l.head == 0) {
          EXPECT_EQ(pop(l), want);
          if (!m.empty()) m.pop_back();
        }
        break;
      }
      case 4: {
        const std::vector<int> ids = {id, id + 1};
        add_peaks(l, ids);
        m.push_back(id);
        m.push_back(id + 1);
        break;
      }
      case 5: {
        const auto it = std::find(m.begin(), m.end(), id);
        // The offset in the deque plus one is the position among the live ids, with 0 for an
        // absent id.
        const int idx = it == m.end() ? 0 : static_cast<int>(it - m.begin()) + 1;
        EXPECT_EQ(find_index(l, id), idx);
        EXPECT_EQ(count_id(l, id), std::count(m.begin(), m.end(), id));
        break;
      }
      default:
        EXPECT_EQ(in_list(l, id), std::find(m.begin(), m.end(), id) != m.end());
    }
    // Stop at the first difference in size, since list and model would disagree in later steps as
    // well.
    ASSERT_EQ(get_size2(l), static_cast<int>(m.size()));
    ASSERT_LE(l.last - 1, l.capacity);
  }
  EXPECT_EQ(live(l), std::vector<int>(m.begin(), m.end()));
}

}  // namespace
}  // namespace quarn::peaklist_class
