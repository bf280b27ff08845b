/*
 * Checks the sorts, the on-demand sort and the table lookups against small worked cases and
 * against std::sort on larger input. Positions passed to or returned by them count from 1, except
 * in IncrementalSort, which counts from 0. A sort reorders its data in place and moves perm along,
 * so perm(i) tells where item i stood before. With 0 as the last argument it first numbers perm 1
 * to n; with 1 it carries the labels already there.
 */
#include "support/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/allocation.h"
#include "support/fortran_format.h"

namespace quarn {
namespace {

Array<int> ints(std::vector<int> v) {
  Array<int> a(static_cast<long>(v.size()));
  std::copy(v.begin(), v.end(), a.begin());
  return a;
}
std::vector<int> vec(const Array<int>& a) { return std::vector<int>(a.begin(), a.end()); }

TEST(Isort, PermutationFollowsTheExchanges) {
  struct Case {
    // For 3, 1, 2 the smallest item came from position 2, the next from 3 and the last from 1,
    // hence perm 2, 3, 1. Among equal items perm records the exact exchanges made, so a change to
    // the partitioning can break these rows while the order stays right.
    std::vector<int> in, sorted, perm;
  } cases[] = {
      {{3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
      {{7, 7, 7, 7}, {7, 7, 7, 7}, {3, 4, 1, 2}},  // equal items are exchanged pairwise
      {{5}, {5}, {1}},
      {{2, 1}, {1, 2}, {2, 1}},
      {{-4, 9, 0, 9, -4}, {-4, -4, 0, 9, 9}, {5, 1, 3, 2, 4}},
  };
  for (const auto& c : cases) {
    Array<int> v = ints(c.in);
    Array<int> perm(static_cast<long>(c.in.size()));
    isort(v, perm, static_cast<int>(c.in.size()), 0);
    EXPECT_EQ(vec(v), c.sorted);
    EXPECT_EQ(vec(perm), c.perm);
  }
}

TEST(Isort, NothingHappensForNoItems) {
  Array<int> v = ints({2, 1});
  // -1 is no valid position, so it shows whether perm was written.
  Array<int> perm = ints({-1, -1});
  isort(v, perm, 0, 0);
  EXPECT_EQ(vec(v), (std::vector<int>{2, 1}));
  EXPECT_EQ(vec(perm), (std::vector<int>{-1, -1}));  // not even initialised
}

TEST(Isort, KeepCarriesLabels) {
  Array<int> v = ints({30, 10, 20});
  Array<int> perm = ints({100, 200, 300});
  isort(v, perm, 3, 1);
  EXPECT_EQ(vec(v), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(vec(perm), (std::vector<int>{200, 300, 100}));
}

TEST(Isort, PartOfAnArrayThroughPointers) {
  int v[] = {9, 3, 2, 1, 0};
  int perm[3];
  // Only 3, 2, 1 are handed over; the 9 and 0 around them reveal a write outside the range.
  // Positions count from the pointer passed, so item 1 is reported as 3, not 4.
  isort(v + 1, perm, 3, 0);
  EXPECT_EQ(std::vector<int>(v, v + 5), (std::vector<int>{9, 1, 2, 3, 0}));
  EXPECT_EQ(std::vector<int>(perm, perm + 3), (std::vector<int>{3, 2, 1}));
}

// Random inputs against the standard sort: the result is ascending and
// perm(i) names the original position of item i (so perm is a permutation).
TEST(Sorts, RandomInputsAgreeWithStandardSort) {
  std::mt19937 gen(12345);
  for (int n : {1, 2, 3, 7, 16, 100, 1000, 5000}) {
    // A range of 3 allows only the seven values -3 to 3, so from n = 16 on there must be ties.
    for (int range : {3, 1000000}) {
      std::uniform_int_distribution<int> d(-range, range);
      std::vector<int> in(static_cast<std::size_t>(n));
      for (int& x : in) x = d(gen);
      Array<int> v = ints(in);
      Array<int> perm(n);
      isort(v, perm, n, 0);
      std::vector<int> expected = in;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(vec(v), expected);
      std::vector<int> seen(static_cast<std::size_t>(n), 0);
      for (int i = 1; i <= n; ++i) {
        ASSERT_GE(perm(i), 1);
        ASSERT_LE(perm(i), n);
        EXPECT_EQ(v(i), in[static_cast<std::size_t>(perm(i) - 1)]);
        ++seen[static_cast<std::size_t>(perm(i) - 1)];
      }
      // The value check alone would let two equal items name the same position; a count of one for
      // each position rules that out.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);

      Array<double> r(n);
      // Halving is exact for these integers and keeps order and ties, so both sorts face the same
      // comparisons.
      for (int i = 1; i <= n; ++i) r(i) = in[static_cast<std::size_t>(i - 1)] * 0.5;
      Array<int> rperm(n);
      rsort(r, rperm, n, 0);
      EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
      EXPECT_EQ(vec(rperm), vec(perm));  // same items, same exchanges
    }
  }
}

TEST(Sorts, OrderedAndReversedInput) {
  const int n = 1 << 12;
  Array<int> up(n), down(n), perm(n);
  for (int i = 1; i <= n; ++i) {
    up(i) = i;
    down(i) = n + 1 - i;
  }
  isort(up, perm, n, 0);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(perm(i), i);
  isort(down, perm, n, 0);
  for (int i = 1; i <= n; ++i) {
    ASSERT_EQ(down(i), i);
    ASSERT_EQ(perm(i), n + 1 - i);
  }
}

// Orders common in lists put together from sorted lists (two sorted runs
// one after the other; values that rise and then fall) made the middle
// pivot split off a few items at a time, of the order of n^2 comparisons
// in all: for n = 20000 some 45 and 50 million. They are sorted now in a
// few million, by every sort, with the result ascending and perm naming
// the original positions (ties included: the values repeat).
TEST(Sorts, OrdersThatDefeatTheMiddlePivot) {
  const int n = 20000;
  const std::vector<std::vector<int>> orders = [&] {
    std::vector<int> runs(n), pipe(n);
    for (int i = 0; i < n; ++i) {
      runs[static_cast<std::size_t>(i)] = (i % (n / 2)) / 2;
      pipe[static_cast<std::size_t>(i)] = (i < n / 2 ? i : n - i) / 2;
    }
    return std::vector<std::vector<int>>{runs, pipe};
  }();
  for (const std::vector<int>& in : orders) {
    std::vector<int> v = in, perm(n);
    long long compared = 0;
    int pivot = 0;
    // quicksort gets no items, only positions: the callbacks ask whether item i is below the pivot
    // and whether the pivot is below item j, take item k as pivot, and exchange two items. pivot
    // holds a copy of the value, so later exchanges cannot change it.
    detail::quicksort(
        n, perm.data(), 0, [&](int i) { return ++compared, v[i - 1] < pivot; },
        [&](int j) { return ++compared, pivot < v[j - 1]; }, [&](int k) { pivot = v[k - 1]; },
        [&](int i, int j) { std::swap(v[i - 1], v[j - 1]); });
    // The limit is a fiftieth of n * n = 400 million, yet far above n log2 n, about 290000.
    EXPECT_LT(compared, 8000000);
    std::vector<int> expected = in;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(v, expected);

    // value_at(i) must turn sorted item i back into the original integer, so one check serves
    // every key type. A failed ASSERT leaves only this lambda, and the sorts after it still run.
    auto check = [&](const Array<int>& p, auto value_at) {
      std::vector<int> seen(static_cast<std::size_t>(n), 0);
      for (int i = 1; i <= n; ++i) {
        ASSERT_GE(p(i), 1);
        ASSERT_LE(p(i), n);
        ASSERT_EQ(value_at(i), in[static_cast<std::size_t>(p(i) - 1)]);
        ++seen[static_cast<std::size_t>(p(i) - 1)];
        if (i > 1) {
          ASSERT_LE(value_at(i - 1), value_at(i));
        }
      }
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);
    };
    Array<int> iv = ints(in), p(n);
    isort(iv, p, n, 0);
    check(p, [&](int i) { return iv(i); });
    Array<double> rv(n);
    for (int i = 1; i <= n; ++i) rv(i) = in[static_cast<std::size_t>(i - 1)];
    rsort(rv, p, n, 0);
    check(p, [&](int i) { return static_cast<int>(rv(i)); });
    Array2<int> pairs(2, n), cols(3, n);
    for (int i = 1; i <= n; ++i) {
      // Splitting at 100 keeps the order, as no value is negative: 4999 becomes (49, 99) and 5000
      // becomes (50, 0). Row 3 of cols is constant and decides nothing.
      pairs(1, i) = cols(1, i) = in[static_cast<std::size_t>(i - 1)] / 100;
      pairs(2, i) = cols(2, i) = in[static_cast<std::size_t>(i - 1)] % 100;
      cols(3, i) = 0;
    }
    isort2(pairs, p, n, 0);
    check(p, [&](int i) { return 100 * pairs(1, i) + pairs(2, i); });
    isortm(cols, p, 3, n, 0);
    check(p, [&](int i) { return 100 * cols(1, i) + cols(2, i); });
    Array<Str<8>> texts(n);
    // Right-aligned in 8 places, numbers sort as text in numeric order, because a blank is below
    // the digits: 9 comes before 10.
    for (int i = 1; i <= n; ++i) texts(i) = fmt_i(in[static_cast<std::size_t>(i - 1)], 8);
    ssort(texts, p, n, 0);
    check(p, [&](int i) { return static_cast<int>(*read_i(texts(i).str())); });
  }
}

// The first items taken on demand, in steps of any size, are those of
// std::sort, and the items stay a permutation of the input; inputs random,
// ordered, reversed and of few distinct values (ties broken by a label, so
// that the order is total), of sizes around the part sorted by insertion.
TEST(IncrementalSort, PrefixesAgreeWithStandardSort) {
  struct Item {
    double value;
    int label;
  };
  struct Before {
    bool operator()(const Item& l, const Item& r) const {
      // Larger values come first, so shape 1 is reversed input and shape 2 is already in order.
      // For shape 3 with n = 4 the values 0, 1, 2, 0 must give the labels 2, 1, 0, 3.
      return l.value > r.value || (l.value == r.value && l.label < r.label);
    }
  };
  std::mt19937 gen(7);
  IncrementalSort<Item, Before> lazy;
  for (int shape = 0; shape < 4; ++shape)
    for (int n : {0, 1, 2, 3, 16, 17, 18, 40, 257, 1000}) {
      std::vector<Item> items(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        double v = std::uniform_real_distribution<double>(0.0, 1.0)(gen);
        if (shape == 1) v = i;
        if (shape == 2) v = n - i;
        if (shape == 3) v = i % 3;
        items[static_cast<std::size_t>(i)] = {v, i};
      }
      std::vector<Item> sorted = items;
      std::sort(sorted.begin(), sorted.end(), Before());
      // The results are read from items itself, so its storage must stay in place until the last
      // ensure. One object serves all runs, so start must drop the state of the run before.
      lazy.start(items.data(), items.size());
      std::size_t upto = 0;
      while (upto < items.size()) {
        upto = std::min(items.size(), upto + 1 + std::uniform_int_distribution<std::size_t>(0, 40)(gen));
        lazy.ensure(upto - 1);
        // The whole prefix is compared again, so a later step that disturbs settled items fails
        // here.
        for (std::size_t i = 0; i < upto; ++i) {
          ASSERT_EQ(items[i].label, sorted[i].label) << "shape " << shape << " n " << n << " at " << i;
          ASSERT_EQ(items[i].value, sorted[i].value);
        }
        std::vector<int> labels;
        for (const Item& it : items) labels.push_back(it.label);
        std::sort(labels.begin(), labels.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(labels[static_cast<std::size_t>(i)], i);
      }
    }
}

TEST(Isort2, PairsByFirstThenSecondValue) {
  Array2<int> v(2, 3);
  const int in[3][2] = {{2, 1}, {1, 5}, {1, 3}};
  for (int k = 1; k <= 3; ++k) {
    v(1, k) = in[k - 1][0];
    v(2, k) = in[k - 1][1];
  }
  Array<int> perm(3);
  isort2(v, perm, 3, 0);
  EXPECT_EQ(std::vector<int>(v.data(), v.data() + 6), (std::vector<int>{1, 3, 1, 5, 2, 1}));
  EXPECT_EQ(vec(perm), (std::vector<int>{3, 2, 1}));
}

TEST(Isortm, ColumnsLexicographic) {
  Array2<int> v(3, 3);
  const int in[3][3] = {{1, 2, 3}, {1, 1, 9}, {0, 5, 5}};
  for (int k = 1; k <= 3; ++k)
    for (int r = 1; r <= 3; ++r) v(r, k) = in[k - 1][r - 1];
  Array<int> perm(3);
  isortm(v, perm, 3, 3, 0);
  EXPECT_EQ(std::vector<int>(v.data(), v.data() + 9), (std::vector<int>{0, 5, 5, 1, 1, 9, 1, 2, 3}));
  EXPECT_EQ(vec(perm), (std::vector<int>{3, 2, 1}));

  // A key shorter than the leading dimension: row 3 does not take part and
  // travels with its column.
  Array2<int> w(3, 2);
  w(1, 1) = 2, w(2, 1) = 0, w(3, 1) = 7;
  w(1, 2) = 1, w(2, 2) = 9, w(3, 2) = 8;
  // With key length 1 only row 1 is compared, 1 before 2.
  isortm(w, perm, 1, 2, 0);
  EXPECT_EQ(std::vector<int>(w.data(), w.data() + 6), (std::vector<int>{1, 9, 8, 2, 0, 7}));
}

TEST(Ssort, FullLengthByteOrder) {
  Array<Str<3>> s(5);
  s(1) = "abc";
  s(2) = "ab";
  s(3) = "Ab";
  s(4) = "ab\t";
  s(5) = "a";
  Array<int> perm(5);
  ssort(s, perm, 5, 0);
  // tab < blank < letters; upper case before lower case
  EXPECT_EQ(s(1), "Ab");
  // Short texts compare as if filled with blanks: the blank after a is below b, and in third place
  // tab (9) is below blank (32).
  EXPECT_EQ(s(2), "a");
  EXPECT_EQ(s(3), "ab\t");
  EXPECT_EQ(s(4), "ab");
  EXPECT_EQ(s(5), "abc");
  EXPECT_EQ(vec(perm), (std::vector<int>{3, 5, 4, 2, 1}));

  TextArray t(3, 4);
  t(1) = "zz";
  t(2) = "b";
  t(3) = "\xe9";  // bytes compare unsigned: above ASCII
  ssort(t, perm, 3, 0);
  EXPECT_EQ(t(1).str(), "b");
  EXPECT_EQ(t(2).str(), "zz");
  EXPECT_EQ(t(3).str(), "\xe9");
}

TEST(Lookr, AscendingTable) {
  Array<double> t(3);
  t(1) = 1.0, t(2) = 2.0, t(3) = 3.0;
  struct Case {
    // nearest belongs to last argument 1: the last entry not above x, or 0 if x is below the
    // table, so 2.5 gives 2 and 7.0 gives 3. exact belongs to 0 and needs an equal entry.
    double x;
    int nearest, exact;
  } cases[] = {{0.5, 0, 0}, {2.0, 2, 2}, {2.5, 2, 0}, {3.0, 3, 3}, {7.0, 3, 0}, {1.0, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(lookr(c.x, t, 3, 1), c.nearest) << c.x;
    EXPECT_EQ(lookr(c.x, t, 3, 0), c.exact) << c.x;
  }
  Array<double> eq(4);
  eq(1) = 1.0, eq(2) = 2.0, eq(3) = 2.0, eq(4) = 5.0;
  EXPECT_EQ(lookr(2.0, eq, 4, 0), 3);  // the last of equal entries
}

TEST(Lookr, DescendingAndSmallTables) {
  Array<double> t(3);
  // In a descending table the answer is the last entry strictly above x: 2.5 gives 1, and so does
  // 2.0, as the equal entry at 2 does not count.
  t(1) = 3.0, t(2) = 2.0, t(3) = 1.0;
  EXPECT_EQ(lookr(3.5, t, 3, 1), 0);
  EXPECT_EQ(lookr(2.5, t, 3, 1), 1);
  EXPECT_EQ(lookr(2.0, t, 3, 1), 1);
  EXPECT_EQ(lookr(0.5, t, 3, 1), 3);
  EXPECT_EQ(lookr(2.0, t, 3, 0), 0);

  // One entry shows no direction; the expected results are those of an ascending table.
  Array<double> one(1);
  one(1) = 5.0;
  EXPECT_EQ(lookr(5.0, one, 1, 0), 1);
  EXPECT_EQ(lookr(5.0, one, 1, 1), 1);
  EXPECT_EQ(lookr(4.0, one, 1, 1), 0);
  EXPECT_EQ(lookr(6.0, one, 1, 1), 1);
  EXPECT_EQ(lookr(6.0, one, 1, 0), 0);
  EXPECT_EQ(lookr(6.0, one, 0, 1), 0);
  EXPECT_EQ(lookr(6.0, one, -3, 1), 0);
}

TEST(Looks, SortedTextTable) {
  Array<Str<64>> t(3);
  t(1) = "cat", t(2) = "ls", t(3) = "more";
  EXPECT_EQ(looks("ls", t, 3, 0), 2);
  EXPECT_EQ(looks("ls    ", t, 3, 0), 2);  // trailing blanks do not count
  EXPECT_EQ(looks("lx", t, 3, 0), 0);
  EXPECT_EQ(looks("lx", t, 3, 1), 2);
  EXPECT_EQ(looks("a", t, 3, 1), 0);
  EXPECT_EQ(looks("zz", t, 3, 1), 3);
  EXPECT_EQ(looks("ls", t, 0, 1), 0);
}

}  // namespace
}  // namespace quarn
