/*
 * Checks index bounds, allocation states and storage order of the one- to three-dimensional arrays
 * by comparing indexed access with the raw data.
 */
#include "support/offset_array.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(OffsetArray, BoundsAndStates) {
  Array<int> a;
  EXPECT_FALSE(a.allocated());
  a.allocate(-6, 0);
  EXPECT_TRUE(a.allocated());
  // Both bounds are included: 0 - (-6) + 1 = 7.
  EXPECT_EQ(a.size(), 7);
  EXPECT_EQ(a.lbound(), -6);
  EXPECT_EQ(a.ubound(), 0);
  for (long i = -6; i <= 0; ++i) a(i) = static_cast<int>(i);
  EXPECT_EQ(a.data()[0], -6);
  EXPECT_EQ(a(0), 0);

  Array<double> empty(0);
  EXPECT_TRUE(empty.allocated());  // extent 0 is still allocated
  EXPECT_EQ(empty.size(), 0);
  empty.deallocate();
  EXPECT_FALSE(empty.allocated());
}

TEST(OffsetArray, ColumnMajorLayout) {
  Array2<int> m(3, 2);
  int k = 0;
  for (long j = 1; j <= 2; ++j)
    for (long i = 1; i <= 3; ++i) m(i, j) = k++;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.data()[i], i);
  EXPECT_EQ(m.column(2)[0], 3);

  Array3<int> c(2, 3, 4);
  c(2, 3, 4) = 7;
  // The first index varies fastest: (2, 3, 4) lies at 1 + 2 * 2 + 6 * 3 = 23, the last of 24.
  EXPECT_EQ(c.data()[c.size() - 1], 7);
  c(2, 1, 1) = 5;
  EXPECT_EQ(c.data()[1], 5);
}

TEST(OffsetArray, LogicalElementsAreAddressable) {
  Array<bool> f(3);
  // Needs real bool storage; a packed std::vector<bool> could not give this pointer.
  bool* p = &f(2);
  *p = true;
  EXPECT_TRUE(f(2));
  EXPECT_FALSE(f(1));
}

#ifdef QUARN_CHECK_BOUNDS
TEST(OffsetArrayDeathTest, OutOfBoundsIndexAborts) {
  Array<int> a(1, 3);
  EXPECT_DEATH(a(4) = 1, "out of bounds 1..3");
  Array2<int> m(2, 2);
  EXPECT_DEATH(m(0, 1) = 1, "Array2 dim 1");
}
#endif

}  // namespace
}  // namespace quarn
