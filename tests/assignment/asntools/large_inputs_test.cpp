// The engine's containers at the sizes of large spectra and long runs:
// long random operation sequences against simple reference models, with
// many duplicates, empty structures, removal during iteration and report
// lines longer than the buffer (the range tree's large point sets stand
// with its other tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "assignment/asntools/linearlist_class.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "assignment/asntools/string_class.h"

namespace quarn {
namespace {

namespace pl = peaklist_class;

std::vector<int> live(const pl::peaklist& l) {
  std::vector<int> v;
  for (int k = 1; k <= pl::get_size2(l); ++k) v.push_back(pl::see_id(l, k));
  return v;
}

// ---- Id lists ---------------------------------------------------------------------

// Every operation of the list against a vector of the live ids, with the
// same fill-from-the-end rule for the unordered removals.
TEST(LargeIdList, LongRandomSequenceMatchesAVectorModel) {
  std::mt19937 gen(4711);
  std::uniform_int_distribution<int> op(0, 15);
  std::uniform_int_distribution<int> idd(1, 50);  // many duplicates
  pl::peaklist l;
  std::vector<int> m;
  for (int step = 0; step < 200000; ++step) {
    const int id = idd(gen);
    switch (op(gen)) {
      case 0:
      case 1:
      case 2:
        pl::add_peak(l, id);
        m.push_back(id);
        break;
      case 3: {
        std::vector<int> ids(static_cast<std::size_t>(id % 7), id);
        pl::add_peaks(l, ids);
        m.insert(m.end(), ids.begin(), ids.end());
        break;
      }
      case 4: {
        int got = -1;
        pl::dequeue(l, got);
        ASSERT_EQ(got, m.empty() ? 0 : m.front()) << step;
        if (!m.empty()) m.erase(m.begin());
        break;
      }
      case 5:
        if (l.head == 0) {  // pop does not look at the head
          ASSERT_EQ(pl::pop(l), m.empty() ? 0 : m.back()) << step;
          if (!m.empty()) m.pop_back();
        }
        break;
      case 6:
        if (!m.empty()) {  // del_peak at an absolute position
          const int k = 1 + static_cast<int>(gen() % m.size());
          int moved = -1;
          pl::del_peak(l, l.head + k, moved);
          const int want = k < static_cast<int>(m.size()) ? m.back() : 0;
          m[static_cast<std::size_t>(k - 1)] = m.back();
          m.pop_back();
          ASSERT_EQ(moved, want) << step;
        }
        break;
      case 7:
      case 8: {
        const bool all = op(gen) < 8;
        pl::del_id(l, id, all ? "ALL" : "");
        for (std::size_t i = 0; i < m.size();) {
          if (m[i] == id) {
            m[i] = m.back();
            m.pop_back();
            if (!all) break;
          } else {
            ++i;
          }
        }
        break;
      }
      case 9: {
        const auto it = std::find(m.begin(), m.end(), id);
        ASSERT_EQ(pl::find_index(l, id), it == m.end() ? 0 : static_cast<int>(it - m.begin()) + 1);
        ASSERT_EQ(pl::count_id(l, id), std::count(m.begin(), m.end(), id));
        ASSERT_EQ(pl::in_list(l, id), it != m.end());
        break;
      }
      case 10:
        if (step % 97 == 0) {
          pl::remove_double(l);
          if (m.size() >= 2) {
            std::sort(m.begin(), m.end());
            m.erase(std::unique(m.begin(), m.end()), m.end());
          }
        }
        break;
      case 11:
        if (step % 53 == 0) {
          const int n = id % 20;
          pl::keep(l, n);
          if (n < static_cast<int>(m.size())) m.resize(static_cast<std::size_t>(std::max(n, 0)));
        }
        break;
      case 12:
        if (step % 301 == 0) {
          pl::del_allpeaks(l);
          m.clear();
        }
        break;
      case 13: {  // a whole iteration
        std::vector<int> seen;
        pl::tour(l);
        for (int x = 0;;) {
          pl::see_next(l, x);
          if (x == 0) break;
          seen.push_back(x);
        }
        ASSERT_EQ(seen, m) << step;
        ASSERT_EQ(l.cursor, 0);
        break;
      }
      default: {
        pl::peaklist b;
        for (int x = id; x < id + 10; ++x) pl::add_peak(b, x);
        pl::peaklist c;
        pl::intersection1(l, b, c);
        std::vector<int> want;
        for (int x : m)
          if (x >= id && x < id + 10) want.push_back(x);
        ASSERT_EQ(live(c), want) << step;
        ASSERT_EQ(pl::intersection2(l, b), static_cast<int>(want.size()));
      }
    }
    ASSERT_EQ(pl::get_size2(l), static_cast<int>(m.size())) << step;
    if (l.ids.allocated()) {
      ASSERT_EQ(l.capacity, l.ids.size());
      ASSERT_LE(l.last - 1, l.capacity);
    }
    if (step % 1000 == 0) {
      ASSERT_EQ(live(l), m) << step;
    }
  }
  EXPECT_EQ(live(l), m);
}

// A queue of a million ids that is refilled while it is drained: every id
// comes out once, in order, and the array stays within a small multiple of
// the largest number of ids held at once (compaction keeps up).
TEST(LargeIdList, MillionIdQueueDrainedWhileRefilled) {
  pl::peaklist q;
  int next_in = 1, next_out = 1, most = 0;
  while (next_out <= 1000000) {
    const int burst = next_in <= 1000000 ? 3 : 0;
    for (int i = 0; i < burst && next_in <= 1000000; ++i) pl::add_peak(q, next_in++);
    for (int i = 0; i < 2 || (burst == 0 && pl::get_size2(q) > 0); ++i) {
      int id = 0;
      pl::dequeue(q, id);
      if (id == 0) break;
      ASSERT_EQ(id, next_out);
      ++next_out;
    }
    most = std::max(most, pl::get_size2(q));
  }
  EXPECT_EQ(pl::get_size2(q), 0);
  EXPECT_LE(q.capacity, 4 * most + 16);
}

// Sorting and de-duplication of a million ids with few distinct values and
// of already sorted and reversed runs, against std::sort and a hand count.
TEST(LargeIdList, MillionIdsSortedDeduplicatedAndCounted) {
  std::mt19937 gen(99);
  const struct {
    const char* name;
    int distinct;
    int order;  // 0 random, 1 ascending, 2 descending, 3 all equal
  } cases[] = {{"few distinct", 17, 0}, {"ascending", 1000000, 1}, {"descending", 1000000, 2},
               {"all equal", 1, 3}};
  for (const auto& c : cases) {
    std::vector<int> v(1000000);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const int x = static_cast<int>(i) + 1;
      v[i] = c.order == 0   ? 1 + static_cast<int>(gen() % static_cast<unsigned>(c.distinct))
             : c.order == 1 ? x
             : c.order == 2 ? 1000001 - x
                            : 7;
    }
    pl::peaklist l, counts;
    pl::add_peaks(l, v);
    int first = 0;
    pl::dequeue(l, first);  // a consumed prefix: the live range starts after the head
    v.erase(v.begin());
    pl::count_repeated(l, counts);
    std::vector<int> want = v;
    std::sort(want.begin(), want.end());
    std::vector<int> uniq = want;
    uniq.erase(std::unique(uniq.begin(), uniq.end()), uniq.end());
    ASSERT_EQ(live(l), uniq) << c.name;
    ASSERT_EQ(counts.last, l.last) << c.name;
    // Hand count of the runs of equal ids in the sorted copy.
    long total = 0;
    std::size_t run = 0;
    for (std::size_t k = 0; k < uniq.size(); ++k) {
      std::size_t end = run;
      while (end < want.size() && want[end] == uniq[k]) ++end;
      ASSERT_EQ(counts.ids(l.head + 1 + static_cast<int>(k)), static_cast<int>(end - run))
          << c.name << " " << uniq[k];
      total += counts.ids(l.head + 1 + static_cast<int>(k));
      run = end;
    }
    EXPECT_EQ(total, static_cast<long>(v.size())) << c.name;
  }
}

// sort_val on a large list with equal values: values ascending and every
// id still beside its own value.
TEST(LargeIdList, SortByValueKeepsIdsWithTheirValues) {
  std::mt19937 gen(3);
  const int n = 200000;
  pl::peaklist l;
  Array<double> v(1, n + 1);
  pl::add_peak(l, 999999);
  int dropped = 0;
  pl::dequeue(l, dropped);  // head 0 again (the list emptied)
  for (int i = 1; i <= n; ++i) {
    pl::add_peak(l, i);
    v(i) = static_cast<double>(gen() % 1000) - 500.0;  // many ties, negatives
  }
  std::vector<double> value_of(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) value_of[static_cast<std::size_t>(i)] = v(i);
  pl::sort_val(l, v);
  for (int i = l.head + 1; i < l.last; ++i) {
    if (i > l.head + 1) {
      ASSERT_LE(v(i - 1), v(i));
    }
    ASSERT_EQ(v(i), value_of[static_cast<std::size_t>(l.ids(i))]);
  }
  std::vector<int> ids = live(l);
  std::sort(ids.begin(), ids.end());
  for (int i = 1; i <= n; ++i) ASSERT_EQ(ids[static_cast<std::size_t>(i - 1)], i);
}

// Removing the id just returned by the walk: the id from the end takes its
// place behind the cursor, so stepping the cursor back one visits it and
// every id is seen exactly once.
TEST(LargeIdList, RemovalDuringIteration) {
  pl::peaklist l;
  const int n = 100000;
  for (int i = 1; i <= n; ++i) pl::add_peak(l, i);
  std::vector<int> seen;
  pl::tour(l);
  for (int id = 0;;) {
    pl::see_next(l, id);
    if (id == 0) break;
    seen.push_back(id);
    if (id % 2 == 0) {
      pl::del_peak(l, l.cursor);
      --l.cursor;
    }
  }
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(static_cast<int>(seen.size()), n);
  for (int i = 0; i < n; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
  std::vector<int> rest = live(l);
  ASSERT_EQ(static_cast<int>(rest.size()), n / 2);
  for (int id : rest) ASSERT_EQ(id % 2, 1);
}

// The random removal draws every live id once and the shuffles keep the
// ids; the empty and one-id lists draw nothing.
TEST(LargeIdList, RandomRemovalAndShufflesAtSize) {
  math_class::set_randseed(1234);
  pl::peaklist l;
  const int n = 300000;
  for (int i = 1; i <= n; ++i) pl::add_peak(l, i);
  pl::rand_peaksall(l);
  pl::rand_peaksend(l, n / 3);
  std::vector<int> shuffled = live(l);
  std::sort(shuffled.begin(), shuffled.end());
  for (int i = 0; i < n; ++i) ASSERT_EQ(shuffled[static_cast<std::size_t>(i)], i + 1);
  std::vector<char> drawn(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    const int id = pl::get_rand2(l);
    ASSERT_GE(id, 1);
    ASSERT_LE(id, n);
    ASSERT_EQ(drawn[static_cast<std::size_t>(id)], 0);
    drawn[static_cast<std::size_t>(id)] = 1;
  }
  EXPECT_EQ(pl::get_rand2(l), 0);
  EXPECT_EQ(pl::get_size2(l), 0);
}

// Appending a list's own live ids to it, also when that makes it grow:
// the ids are read before the array they lie in is replaced.
TEST(LargeIdList, AppendingItsOwnIdsDoublesTheList) {
  pl::peaklist l;
  std::vector<int> want = {11, 12, 13, 14, 15};  // a full list: the first append grows it
  for (int id : want) pl::add_peak(l, id);
  for (int round = 0; round < 16; ++round) {
    pl::add_peaks(l, pl::get_list_pointer(l));
    std::vector<int> twice = want;
    twice.insert(twice.end(), want.begin(), want.end());
    want = twice;
  }
  ASSERT_EQ(live(l), want);
  EXPECT_EQ(pl::get_size2(l), 5 << 16);
}

// ---- Linked id list ---------------------------------------------------------------

TEST(LargeLinkedList, MillionNodesThroughTheTail) {
  using namespace linearlist_class;
  auto first = std::make_unique<linearlist>();
  init_linearlist(*first, 1);
  linearlist* tail = first.get();
  for (int i = 2; i <= 1000000; ++i) tail = add_id(tail, i);
  const linearlist* p = first.get();
  int want = 1;
  for (int id = 0; p; ++want) {
    get_id(p, id);
    ASSERT_EQ(id, want);
    get_next(p);
  }
  EXPECT_EQ(want, 1000001);
  add_id(first.get(), 1000001);  // from the first node: still at the true end
  EXPECT_EQ(tail->next->id, 1000001);
  del_linearlist(first);
  EXPECT_EQ(first, nullptr);
  del_linearlist(first);
}

// ---- Numeric, random and text utilities -------------------------------------------------

// Values from Python: 0.5 * math.erfc(-x / (math.sqrt(2) * sd)).
TEST(LargeUtilities, CdfAgainstPython) {
  const struct {
    double x, sd, p;
  } cases[] = {{0.0, 1.0, 0.5},
               {1.0, 1.0, 0.8413447460685429},
               {-1.0, 1.0, 0.15865525393145707},
               {1.96, 1.0, 0.9750021048517795},
               {0.3, 0.1, 0.9986501019683699},
               {-2.5, 0.5, 2.866515718791946e-07},
               {6.0, 1.0, 0.9999999990134123}};
  for (const auto& c : cases) EXPECT_NEAR(math_class::cdf(c.x, c.sd), c.p, 2e-7) << c.x;
}

// Seed words of negative and multi-digit seeds as a Python transcription
// gives them (d % 10 with the sign of d, math.fmod).
TEST(LargeUtilities, SeedWordsOfNegativeAndLongSeeds) {
  const auto w = math_class::randseed_words(-1234);
  for (int x : w) EXPECT_EQ(x, -4);  // d < 10 at once: the seed again
  const auto v = math_class::randseed_words(2147483647);
  const int want[] = {7, 4, 6, 3, 8, 4, 7, 4, 1, 2};
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], want[i % 10]) << i;
}

TEST(LargeUtilities, PermutationsOfSevenElements) {
  Array<std::int32_t> p(1, 7);
  bool flag = true;
  math_class::get_permutation(p, flag);
  std::vector<int> ref = {1, 2, 3, 4, 5, 6, 7};
  int count = 1;
  for (;;) {
    for (int i = 1; i <= 7; ++i) ASSERT_EQ(p(i), ref[static_cast<std::size_t>(i - 1)]);
    math_class::get_permutation(p, flag);
    const bool more = std::next_permutation(ref.begin(), ref.end());
    if (!more) break;
    ASSERT_FALSE(flag);
    ++count;
  }
  EXPECT_TRUE(flag);
  EXPECT_EQ(count, 5040);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(p(i), 8 - i);  // the last one stays
}

TEST(LargeUtilities, SplitOfALongText) {
  std::string t;
  for (int i = 1; i <= 100000; ++i) t += std::to_string(i) + (i % 10 == 0 ? ",," : ",");
  t += "end   ";
  TextArray items;
  string_class::split(t, ',', items, 8);
  ASSERT_EQ(items.size(), 100000 + 10000 + 1);
  EXPECT_EQ(trimr(items(1)), "1");
  EXPECT_EQ(trimr(items(11)), "");
  EXPECT_EQ(trimr(items(items.size())), "end");
}

// A blank old text: each replacement leaves the text as it was, so the
// search must not go on for ever.
TEST(LargeUtilities, ReplaceOfBlanksEnds) {
  const struct {
    const char *text, *old_text, *new_text, *want;
  } cases[] = {{"a b c   ", " ", "", "abc     "},
               {"a  b    ", "  ", "", "ab      "},
               {"abc     ", "c ", "", "ab      "},
               {"a b     ", " ", "_", "a_b_____"}};
  for (const auto& c : cases) {
    std::string t = c.text;
    string_class::replace(t, c.old_text, c.new_text);
    EXPECT_EQ(t, c.want) << c.text << "|" << c.old_text;
  }
}

// ---- Report line buffer ------------------------------------------------------------------

// Real pieces against Python's '%*.*f' with the Fortran rule for the zero
// before the point; values from a fixed table.
TEST(LargeReportLine, RealPiecesAgainstPython) {
  const struct {
    double x;
    int d;
    const char* piece;
  } cases[] = {{0.0, 3, "0.000 "}, {-0.5, 3, "-.500 "}, {0.26, 1, "0.3 "},          {1e-9, 9, " 0.000000001"}, {-1.5, 0, "-2. "},
               {2147483647.0, 0, " 2147483647."}, {-99.99951, 3, "-100.000 "},
               {12.5, 12, " 12.500000000"}};
  for (const auto& c : cases) EXPECT_EQ(output_class::real_piece(c.x, c.d), c.piece) << c.x;
}

TEST(LargeReportLine, LinesLongerThanTheBufferAreCutAtItsEnd) {
  using namespace output_class;
  clean_out();
  std::string want;
  for (int i = 1; i <= 200; ++i) {
    add_int2out1(i);
    want += " " + std::to_string(i);
  }
  add_str2out1(std::string(500, 'x'));
  add_real2out1(1.5);
  want += " " + std::string(500, 'x');
  want.resize(outlen, ' ');
  EXPECT_EQ(outstr.str(), want);
  EXPECT_EQ(outstr.str().size(), outlen);
  // Once full, nothing more goes in and nothing moves.
  add_str2out1space("y", 0);
  add_int2outspaceformat(5, "I3", 0);
  EXPECT_EQ(outstr.str(), want);
  clean_out();
  EXPECT_EQ(lenstr(outstr.str()), 0u);
  // A caller's short text.
  Str<12> s;
  add_str2str1(s, "abcdef");
  add_int2str1(s, 123456);
  EXPECT_EQ(s.str(), " abcdef 1234");
}

}  // namespace
}  // namespace quarn
