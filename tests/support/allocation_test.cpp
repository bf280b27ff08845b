/*
 * Pins down the resizing rule shared by the allocatable arrays, the pointer arrays and the
 * run-time length texts. A call names the size needed and an extra: extra 0 asks for the exact
 * size, any other extra keeps an array that has room, and an array that is too small gets the size
 * plus a positive extra. Contents common to the old and new shape survive. The pointer versions
 * are compared with the allocatable ones, and the variable and alias stores are checked to resize
 * their paired arrays together. The death tests run failing allocations in a child process, since
 * these end the program.
 */
#include "support/allocation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "interpreter/messages.h"
#include "interpreter/vardata.h"

namespace quarn {
namespace {

// Returns an array whose elements equal their own index, so survival after a resize can be checked
// as a(i) == i.
Array<int> counted(int n) {
  Array<int> a;
  ialo(a, n, 0);
  for (int i = 1; i <= n; ++i) a(i) = i;
  return a;
}

TEST(Ialo, FirstAllocation) {
  Array<int> a;
  ialo(a, 10, 5);
  EXPECT_TRUE(a.allocated());
  EXPECT_EQ(a.size(), 15);
  EXPECT_EQ(a.lbound(), 1);

  Array<int> empty;
  ialo(empty, 0, 0);
  EXPECT_TRUE(empty.allocated());  // allocated, of size 0
  EXPECT_EQ(empty.size(), 0);

  Array<double> neg;
  // A negative size counts as 0: the array is allocated but has no elements.
  ralo(neg, -4, 0);
  EXPECT_TRUE(neg.allocated());
  EXPECT_EQ(neg.size(), 0);
}

TEST(Ialo, GrowthRule) {
  struct Case {
    int n, extra;
    long size;  // resulting size from an array of 10 elements 1..10
  } cases[] = {
      {4, 0, 4},   {4, 3, 10},  {4, -1, 10},  // shrink only with extra 0
      {12, 0, 12}, {12, -1, 12}, {12, 5, 17},  // grow to n, or n + extra
      {10, 0, 10}, {10, 7, 10},  {-3, 0, 0},
  };
  for (const auto& c : cases) {
    Array<int> a = counted(10);
    // The address shows whether the storage was replaced, which the size alone can't tell.
    const int* before = a.data();
    ialo(a, c.n, c.extra);
    EXPECT_EQ(a.size(), c.size) << c.n << ", " << c.extra;
    // Elements beyond the old 10 are new and their values are not checked.
    const long survive = std::min<long>(c.size, 10);
    for (long i = 1; i <= survive; ++i) EXPECT_EQ(a(i), i) << c.n << ", " << c.extra;
    if (c.size == 10) {
      EXPECT_EQ(a.data(), before) << "kept arrays are not reallocated";
    }
  }
}

// The room is the larger of least and n / 2, cut so that n plus room still fits an int. 30000
// gives 15000, 10000 sits at the changeover with 5000 either way, and top - 100 has just 100 left.
TEST(GrowthRoom, LeastThenHalfWithinTheEntryRange) {
  constexpr int top = std::numeric_limits<int>::max();
  struct Case {
    int n, least, room;
  } cases[] = {
      {0, 5000, 5000},     {9999, 5000, 5000},  {10000, 5000, 5000},
      {30000, 5000, 15000}, {top - 100, 5000, 100}, {top, 5000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(growth_room(c.n, c.least), c.room) << c.n << ", " << c.least;
}

TEST(Salo, TextsSurviveWhole) {
  Array<Str<5>> s;
  salo(s, 2, 0);
  // Fills all five characters, so a copy that lost the last one would show.
  s(1) = "alpha";
  s(2) = "b";
  salo(s, 3, 2);
  ASSERT_EQ(s.size(), 5);
  EXPECT_EQ(s(1), "alpha");
  EXPECT_EQ(s(2), "b");

  Array<bool> f;
  lalo(f, 2, 0);
  f(2) = true;
  lalo(f, 3, 0);
  EXPECT_TRUE(f(2));
  EXPECT_EQ(f.size(), 3);
}

TEST(Ialol, LowerBound) {
  Array<int> a;
  // The arguments are lower bound, upper bound and extra; 0..5 holds six elements.
  ialol(a, 0, 5, 0);
  EXPECT_EQ(a.lbound(), 0);
  EXPECT_EQ(a.ubound(), 5);
  for (int i = 0; i <= 5; ++i) a(i) = 10 + i;

  ialol(a, 0, 8, 2);  // same lower bound: grows to 0..10, contents survive
  EXPECT_EQ(a.lbound(), 0);
  EXPECT_EQ(a.ubound(), 10);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(a(i), 10 + i);

  ialol(a, 0, 3, -1);  // never shrinks with a non-zero extra
  EXPECT_EQ(a.ubound(), 10);
  ialol(a, 0, 3, 0);  // exact size with extra 0
  EXPECT_EQ(a.ubound(), 3);
  EXPECT_EQ(a(3), 13);

  ialol(a, 1, 4, 0);  // another lower bound: made afresh
  EXPECT_EQ(a.lbound(), 1);
  EXPECT_EQ(a.ubound(), 4);

  Array<double> r;
  // The bounds -6..0 include both ends, hence 7 elements.
  ralol(r, -6, 0, 0);
  EXPECT_EQ(r.lbound(), -6);
  EXPECT_EQ(r.size(), 7);
}

TEST(Ialol, EmptyArrayCountsAsBoundsOneToZero) {
  Array<int> a;
  ialo(a, 0, 0);
  // The lower bound 1 matches that of the empty array, so this is growth and not a change of
  // bounds.
  ialol(a, 1, 3, 0);
  EXPECT_EQ(a.lbound(), 1);
  EXPECT_EQ(a.ubound(), 3);
}

TEST(Ialo2, ReallocationKeepsTheCommonBlock) {
  Array2<int> a;
  ialo2(a, 10, 100, 0, 0);
  for (int j = 1; j <= 100; ++j)
    for (int i = 1; i <= 10; ++i) a(i, j) = 1000 * i + j;
  // The 20 rows do not fit in 10, so both dimensions are remade as size plus extra: 20 + 5 and 5 +
  // 5. The second one shrinks from 100 although its extra is not 0, and columns 11 to 100 are
  // lost.
  ialo2(a, 20, 5, 5, 5);
  ASSERT_EQ(a.extent(1), 25);
  ASSERT_EQ(a.extent(2), 10);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(a(i, j), 1000 * i + j);
}

TEST(Ialo2, ExactSizesWithZeroExtras) {
  // The dimensions are decided together. {2, 3, 1, 0} fits and one extra is not 0, so 4x6 is kept
  // whole. {5, 3, 1, 0} needs more rows, so both are remade: 5 + 1 and 3. In {3, 7, 0, -1} the
  // extra -1 adds nothing to the 7.
  struct Case {
    int size1, size2, extra1, extra2;
    long e1, e2;
  } cases[] = {
      {4, 6, 0, 0, 4, 6},  {5, 6, 0, 0, 5, 6},  {3, 6, 0, 0, 3, 6},  {4, 7, 0, 0, 4, 7},
      {4, 5, 0, 0, 4, 5},  {2, 3, 1, 0, 4, 6},  {5, 3, 1, 0, 6, 3},  {3, 7, 0, -1, 3, 7},
  };
  for (const auto& c : cases) {
    Array2<double> a;
    ralo2(a, 4, 6, 0, 0);
    // Element (1, 1) lies in the common block of every case, so it has to survive them all.
    a(1, 1) = 1.5;
    ralo2(a, c.size1, c.size2, c.extra1, c.extra2);
    EXPECT_EQ(a.extent(1), c.e1) << c.size1 << "x" << c.size2;
    EXPECT_EQ(a.extent(2), c.e2) << c.size1 << "x" << c.size2;
    EXPECT_EQ(a(1, 1), 1.5);
  }

  Array2<Str<3>> s;
  salo2(s, 1, 1, 0, 0);
  s(1, 1) = "xyz";
  salo2(s, 2, 2, 0, 0);
  EXPECT_EQ(s(1, 1), "xyz");
}

TEST(Ialo3, ThreeDimensions) {
  Array3<int> a;
  ialo3(a, 2, 3, 4, 0, 0, 0);
  // The digits of each value are its indices, 214 being (2, 1, 4), so an element copied to a wrong
  // place shows up.
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 2; ++i) a(i, j, k) = 100 * i + 10 * j + k;
  // 3 + 1 = 4 in the first dimension, while the other two take their exact sizes because the array
  // is remade anyway.
  ialo3(a, 3, 2, 4, 1, 0, 0);  // dimension 2 shrinks to 2 while 1 grows
  ASSERT_EQ(a.extent(1), 4);
  ASSERT_EQ(a.extent(2), 2);
  ASSERT_EQ(a.extent(3), 4);
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 2; ++i) EXPECT_EQ(a(i, j, k), 100 * i + 10 * j + k);
  ialo3(a, 1, 1, 1, 1, 1, 1);  // room enough: kept
  EXPECT_EQ(a.extent(1), 4);

  Array3<bool> l;
  lalo3(l, 1, 1, 1, 0, 0, 0);
  EXPECT_EQ(l.size(), 1);
}

// The last argument sets the text length: positive is exact, 0 keeps the present length, -9999
// fits the longest trimmed element, and another negative value is a least length. The length does
// not fall below 1.
TEST(Salloc, RunTimeLength) {
  TextArray a;
  salloc(a, 3, 0, 0);  // unallocated with length 0: length 1
  EXPECT_EQ(a.len(), 1u);
  EXPECT_EQ(a.size(), 3);

  salloc(a, 3, 0, 10);
  EXPECT_EQ(a.len(), 10u);
  a(1) = "abcdefg";
  a(2) = "xy";
  salloc(a, 3, 0, -9999);  // the longest trimmed element
  EXPECT_EQ(a.len(), 7u);
  EXPECT_EQ(a(1).str(), "abcdefg");

  salloc(a, 3, 0, 4);  // cut to the new length
  EXPECT_EQ(a(1).str(), "abcd");

  TextArray wide;
  salloc(wide, 2, 0, 30);
  // At least 20 is asked for and 30 is there, so nothing changes; -40 below does widen the texts.
  salloc(wide, 2, 0, -20);  // never narrower this way
  EXPECT_EQ(wide.len(), 30u);
  salloc(wide, 2, 0, -40);
  EXPECT_EQ(wide.len(), 40u);

  TextArray blank;
  salloc(blank, 2, 0, 12);
  // The longest trimmed element has 0 characters, which is raised to 1.
  salloc(blank, 2, 0, -9999);
  EXPECT_EQ(blank.len(), 1u);

  TextArray none;
  // With no elements to hold, the least length 5 is not applied and the length is 1.
  salloc(none, 0, 0, -5);
  EXPECT_TRUE(none.allocated());
  EXPECT_EQ(none.len(), 1u);
  salloc(none, 0, 0, -9999);  // no elements: length 1
  EXPECT_EQ(none.len(), 1u);
}

TEST(Salloc, SizeRuleAndWidthChangeKeepEveryElement) {
  TextArray a;
  salloc(a, 5, 0, 3);
  for (int i = 1; i <= 5; ++i) a(i) = std::string(1, static_cast<char>('a' + i - 1));
  salloc(a, 8, 4, 0);  // grows to 12
  EXPECT_EQ(a.size(), 12);
  EXPECT_EQ(a(5).str(), "e");
  // This element lies in the spare room beyond the 3 asked for next. A change of width must copy
  // all 12 elements, not just the requested ones.
  a(12) = "zzz";
  salloc(a, 3, 1, 6);  // room enough, only the width changes: nothing lost
  EXPECT_EQ(a.size(), 12);
  EXPECT_EQ(a.len(), 6u);
  EXPECT_EQ(a(12).str(), "zzz");
  salloc(a, 2, 0, 0);
  EXPECT_EQ(a.size(), 2);
  EXPECT_EQ(a(2).str(), "b");
}

// The pointer arrays keep the allocatable arrays' rules: every case of the
// 1-D growth rule gives the pointer array the size and the surviving
// contents that ialo gives the allocatable one.
TEST(Ipalo, SameRuleAsTheAllocatableArrays) {
  const int cases[][2] = {{4, 0}, {4, 3}, {4, -1}, {12, 0}, {12, -1}, {12, 5}, {10, 0}, {10, 7}, {-3, 0}};
  for (const auto& c : cases) {
    Array<int> a = counted(10);
    // The pointer owns its own copy of the same contents, so the two resizes below can't affect
    // each other.
    ArrayPointer<int> p = std::make_unique<Array<int>>(counted(10));
    const int* before = p->data();
    // The allocatable result serves as the expected one, so the two families can't drift apart
    // unnoticed.
    ialo(a, c[0], c[1]);
    ipalo(p, c[0], c[1]);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), a.size()) << c[0] << ", " << c[1];
    EXPECT_EQ(p->lbound(), 1);
    const long survive = std::min<long>(a.size(), 10);
    for (long i = 1; i <= survive; ++i) EXPECT_EQ((*p)(i), i) << c[0] << ", " << c[1];
    if (a.size() == 10) {
      EXPECT_EQ(p->data(), before) << "kept arrays are not reallocated";
    }
  }
}

TEST(Ipalo, UnassociatedPointersAndOtherTypes) {
  ArrayPointer<int> p;
  // A null pointer is given an array by the call; 10 + 5 elements.
  ipalo(p, 10, 5);  // 15 elements at once
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size(), 15);
  ArrayPointer<int> empty;
  ipalo(empty, 0, 0);  // associated, of size 0
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->allocated());
  EXPECT_EQ(empty->size(), 0);
  // The pointer is set but its array is unallocated, which is handled like a first allocation.
  ArrayPointer<int> held = std::make_unique<Array<int>>();  // holds no array yet
  ipalo(held, 2, 0);
  EXPECT_EQ(held->size(), 2);

  ArrayPointer<double> r;
  rpalo(r, 2, 0);
  (*r)(2) = 2.5;
  rpalo(r, 3, 3);
  EXPECT_EQ(r->size(), 6);
  EXPECT_EQ((*r)(2), 2.5);

  ArrayPointer<bool> l;
  lpalo(l, 1, 0);
  (*l)(1) = true;
  lpalo(l, 4, 0);
  EXPECT_EQ(l->size(), 4);
  EXPECT_TRUE((*l)(1));
  ArrayPointer<logical> l32;
  // The extra -1 adds no room on a first allocation either: 3 elements.
  lpalo(l32, 3, -1);
  EXPECT_EQ(l32->size(), 3);
}

TEST(Spalo, TextsSurviveWholeThroughTheReallocationStep) {
  ArrayPointer<Str<5>> s;
  spalo(s, 2, 0);
  (*s)(1) = "alpha";
  (*s)(2) = "b";
  spalo(s, 3, 2);
  ASSERT_EQ(s->size(), 5);
  EXPECT_EQ((*s)(1), "alpha");
  EXPECT_EQ((*s)(2), "b");
  spalo(s, 1, 0);  // exact size: shrinks, the first survives
  ASSERT_EQ(s->size(), 1);
  EXPECT_EQ((*s)(1), "alpha");

  // spalob: n texts, the first count survive; a count beyond the old or
  // the new size is cut to it.
  struct Case {
    // spalob makes exactly n texts. From four old ones, {6, 9} keeps 4 because no more exist, {2,
    // 4} keeps 2 because no more fit, and {3, 0} keeps none although three would fit.
    int n, count;
    long size, survive;
  } cases[] = {{6, 2, 6, 2}, {6, 4, 6, 4}, {6, 9, 6, 4}, {2, 4, 2, 2}, {3, 0, 3, 0}, {0, 4, 0, 0}};
  for (const auto& c : cases) {
    ArrayPointer<Str<2>> t;
    spalo(t, 4, 0);
    for (int i = 1; i <= 4; ++i) (*t)(i) = std::string(2, static_cast<char>('a' + i - 1));
    spalob(t, c.n, c.count);
    ASSERT_EQ(t->size(), c.size) << c.n << ", " << c.count;
    // Elements past the survivors must be blank, not left over from the old array.
    for (long i = 1; i <= c.size; ++i)
      EXPECT_EQ((*t)(i).str(), i <= c.survive ? std::string(2, static_cast<char>('a' + i - 1)) : "")
          << c.n << ", " << c.count << ": " << i;
  }
}

TEST(Ipalol, LowerBound) {
  ArrayPointer<int> p;
  ipalol(p, 0, 5, 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->lbound(), 0);
  EXPECT_EQ(p->ubound(), 5);
  for (int i = 0; i <= 5; ++i) (*p)(i) = 10 + i;

  ipalol(p, 0, 8, 2);  // same lower bound: grows to 0..10, contents survive
  EXPECT_EQ(p->ubound(), 10);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ((*p)(i), 10 + i);
  ipalol(p, 0, 3, -1);  // never shrinks with a non-zero extra
  EXPECT_EQ(p->ubound(), 10);
  ipalol(p, 0, 3, 0);  // exact size with extra 0
  EXPECT_EQ(p->ubound(), 3);
  EXPECT_EQ((*p)(3), 13);
  EXPECT_EQ((*p)(0), 10);

  ipalol(p, 1, 4, 0);  // another lower bound: made afresh, nothing kept
  EXPECT_EQ(p->lbound(), 1);
  EXPECT_EQ(p->ubound(), 4);
  // The same storage range held 11 to 13 before; zeros show that a change of lower bound carries
  // nothing over.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ((*p)(i), 0);

  ArrayPointer<int> e;
  ipalo(e, 0, 0);  // empty: counts as bounds 1..0
  ipalol(e, 1, 3, 0);
  EXPECT_EQ(e->lbound(), 1);
  EXPECT_EQ(e->ubound(), 3);
  // An upper bound below the lower one gives size 0, yet the requested lower bound -2 is kept.
  ipalol(e, -2, -5, 0);  // an empty range below the lower bound
  EXPECT_EQ(e->lbound(), -2);
  EXPECT_EQ(e->size(), 0);
}

TEST(Ipalo2, SameRuleAsTheAllocatableArrays) {
  Array2Pointer<int> p;
  ipalo2(p, 10, 100, 0, 0);
  for (int j = 1; j <= 100; ++j)
    for (int i = 1; i <= 10; ++i) (*p)(i, j) = 1000 * i + j;
  ipalo2(p, 20, 5, 5, 5);  // (25, 10): the block of 10 rows and 5 columns survives
  ASSERT_EQ(p->extent(1), 25);
  ASSERT_EQ(p->extent(2), 10);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 10; ++i) EXPECT_EQ((*p)(i, j), 1000 * i + j);

  struct Case {
    int size1, size2, extra1, extra2;
    long e1, e2;
  } cases[] = {
      {4, 6, 0, 0, 4, 6},  {5, 6, 0, 0, 5, 6},  {3, 6, 0, 0, 3, 6},  {4, 7, 0, 0, 4, 7},
      {4, 5, 0, 0, 4, 5},  {2, 3, 1, 0, 4, 6},  {5, 3, 1, 0, 6, 3},  {3, 7, 0, -1, 3, 7},
  };
  for (const auto& c : cases) {
    Array2Pointer<double> r;
    Array2<double> a;
    rpalo2(r, 4, 6, 0, 0);
    ralo2(a, 4, 6, 0, 0);
    (*r)(1, 1) = 1.5;
    // Taken before the resize, to compare with the address afterwards when the shape stays 4x6.
    const double* before = r->data();
    rpalo2(r, c.size1, c.size2, c.extra1, c.extra2);
    ralo2(a, c.size1, c.size2, c.extra1, c.extra2);
    EXPECT_EQ(r->extent(1), c.e1) << c.size1 << "x" << c.size2;
    EXPECT_EQ(r->extent(2), c.e2) << c.size1 << "x" << c.size2;
    EXPECT_EQ(a.extent(1), c.e1) << c.size1 << "x" << c.size2;
    EXPECT_EQ(a.extent(2), c.e2) << c.size1 << "x" << c.size2;
    EXPECT_EQ((*r)(1, 1), 1.5);
    // True for {4, 6, 0, 0}, already the exact shape, and for {2, 3, 1, 0}, which fits with an
    // extra that is not 0.
    if (c.e1 == 4 && c.e2 == 6) {
      EXPECT_EQ(r->data(), before) << "kept arrays are not reallocated";
    }
  }

  Array2Pointer<bool> l;
  lpalo2(l, 1, 1, 0, 0);
  (*l)(1, 1) = true;
  lpalo2(l, 2, 3, 0, 0);
  EXPECT_TRUE((*l)(1, 1));
  // Elements added by the growth start as false.
  EXPECT_FALSE((*l)(2, 3));
  Array2Pointer<logical> l32;
  lpalo2(l32, 0, 4, 0, 0);  // allocated, without elements
  EXPECT_TRUE(l32->allocated());
  EXPECT_EQ(l32->size(), 0);
}

TEST(Spalo2, TextBlockSurvives) {
  Array2Pointer<Str<3>> s;
  spalo2(s, 2, 2, 0, 0);
  (*s)(1, 1) = "xyz";
  (*s)(2, 2) = "abc";
  spalo2(s, 3, 1, 0, 0);  // (3, 1): column 2 is lost
  ASSERT_EQ(s->extent(1), 3);
  ASSERT_EQ(s->extent(2), 1);
  EXPECT_EQ((*s)(1, 1), "xyz");
  spalo2(s, 2, 4, 1, 1);  // room: rows are enough, columns grow to 5
  EXPECT_EQ(s->extent(1), 3);
  EXPECT_EQ(s->extent(2), 5);
  EXPECT_EQ((*s)(1, 1), "xyz");

  // spalo2b: the block of count1 rows and count2 columns survives, cut to
  // the old and the new extents.
  Array2Pointer<Str<3>> t;
  spalo2(t, 3, 3, 0, 0);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) (*t)(i, j) = std::to_string(10 * i + j);
  // The new shape is 4x2. The 2 rows asked for survive, and the 9 columns are cut to the 2 that
  // remain, so rows 3 and 4 must be blank.
  spalo2b(t, 4, 2, 2, 9);
  ASSERT_EQ(t->extent(1), 4);
  ASSERT_EQ(t->extent(2), 2);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ((*t)(i, j).str(), i <= 2 ? std::to_string(10 * i + j) : "") << i << "," << j;
  Array2Pointer<Str<3>> fresh;
  spalo2b(fresh, 2, 2, 1, 1);  // unassociated: allocated, nothing to keep
  EXPECT_EQ(fresh->size(), 4);
}

// Frees the four store arrays after each test. They are global, and a test that found them
// allocated would start from a resize and not from a first allocation.
class StoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    vardata::var.deallocate();
    vardata::vardef.deallocate();
    vardata::alias.deallocate();
    vardata::alidef.deallocate();
  }
};

// A name in var and its definition in vardef share an index, so the two arrays must have the same
// size after every call.
TEST_F(StoreTest, VariableStoreResizedInStep) {
  alovar(2, 0);
  ASSERT_EQ(vardata::var.size(), 2);
  ASSERT_EQ(vardata::vardef.size(), 2);
  vardata::var(1) = "x";
  vardata::vardef(1) = "1";
  vardata::var(2) = "y";
  vardata::vardef(2) = "'text'";
  // Grows to 3 + 10 = 13 entries in both arrays.
  alovar(3, 10);
  EXPECT_EQ(vardata::var.size(), 13);
  EXPECT_EQ(vardata::vardef.size(), 13);
  EXPECT_EQ(vardata::var(2), "y");
  EXPECT_EQ(vardata::vardef(2), "'text'");
  alovar(1, 0);
  EXPECT_EQ(vardata::var.size(), 1);
  EXPECT_EQ(vardata::vardef(1), "1");
  alovar(0, 0);  // size 0 after holding entries: both unallocated
  EXPECT_FALSE(vardata::var.allocated());
  EXPECT_FALSE(vardata::vardef.allocated());
  alovar(0, 0);  // unallocated: allocated with 0 entries
  EXPECT_TRUE(vardata::var.allocated());
  EXPECT_TRUE(vardata::vardef.allocated());
}

TEST_F(StoreTest, AliasStoreResizedInStep) {
  aloali(1, 1);
  EXPECT_EQ(vardata::alias.size(), 2);
  EXPECT_EQ(vardata::alidef.size(), 2);
  vardata::alias(1) = "ll";
  vardata::alidef(1) = "system ls -l";
  // Two entries fit, and the extra -1 prevents shrinking; the next call needs a third and gets
  // exactly 3.
  aloali(2, -1);  // room enough
  EXPECT_EQ(vardata::alias.size(), 2);
  aloali(3, -1);
  EXPECT_EQ(vardata::alias.size(), 3);
  EXPECT_EQ(vardata::alidef(1), "system ls -l");
}

// The fatal report goes to the screen; in the child it is sent to the
// error stream so that the death test can see it.
void show_screen_on_stderr() {
  // The length is passed to the format because a string_view need not end in a null character.
  set_screen_sink([](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
}

// EXPECT_EXIT runs its statement in a child process, so neither the exit nor the changed screen
// sink reaches the other tests.
TEST(AloerrDeathTest, FatalMessageAndExitStatus) {
  EXPECT_EXIT(
      {
        show_screen_on_stderr();
        aloerr("tovalo", 152);
      },
      ::testing::ExitedWithCode(1),
      "\\*\\*\\* FATAL ERROR: Memory allocation error in line 152 of \"tovalo\"\\.");
}

// The product is 2^90 elements. In 64-bit arithmetic it would wrap to 0 and pass for an empty
// array, so it must be reported as a failed allocation instead.
TEST(AloerrDeathTest, ImpossibleSizeIsAnAllocationFailure) {
  EXPECT_EXIT(
      {
        show_screen_on_stderr();
        Array3<double> a;
        ralo3(a, 1 << 30, 1 << 30, 1 << 30, 0, 0, 0);
      },
      ::testing::ExitedWithCode(1), "Memory allocation error in line [0-9]+ of \"tovalo\"\\.");
}

// 2^60 doubles take 2^63 bytes, one more than a signed 64-bit size can hold.
TEST(AloerrDeathTest, ImpossibleSizeOfAPointerArray) {
  EXPECT_EXIT(
      {
        show_screen_on_stderr();
        Array2Pointer<double> p;
        rpalo2(p, 1 << 30, 1 << 30, 0, 0);
      },
      ::testing::ExitedWithCode(1), "Memory allocation error in line [0-9]+ of \"tovalo\"\\.");
  // Size plus extra is 4294967294, beyond the range of int; wrapped to -2 it would count as size
  // 0, and the call must end in the fatal report instead.
  EXPECT_EXIT(
      {
        show_screen_on_stderr();
        ArrayPointer<Str<8>> p;
        spalo(p, 2147483647, 2147483647);
      },
      ::testing::ExitedWithCode(1), "Memory allocation error in line [0-9]+ of \"tovalo\"\\.");
}

}  // namespace
}  // namespace quarn
