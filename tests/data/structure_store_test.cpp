// Structure store: reset to the current slot only, growth and shrinking
// that keep the surviving slots exactly, and calls that change nothing.
#include "data/structure_store.h"

#include <gtest/gtest.h>

#include "data/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;

constexpr int kAtoms = 4, kAngles = 3;

// A value that identifies slot s, entry k of an array.
double tag(int s, long k) { return 1000.0 * s + static_cast<double>(k); }

class StructureStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    q::na = kAtoms;
    q::nd = kAngles;
    q::nsstr = 0;
    alostr(0, 0);
  }
  void TearDown() override {
    q::na = 0;
    q::nd = 0;
    alostr(0, 0);
  }

  // Fills slots 0..n with values that name their slot.
  static void fill(int n) {
    for (long k = -6; k <= 0; ++k) q::dval(k) = -100.0 + static_cast<double>(k);
    for (int x = 1; x <= 3; ++x) q::coo(x, 0) = -x;
    for (int s = 0; s <= n; ++s) {
      q::target(s) = 0.5 * s;
      q::istyp(s) = s % 2 + 1;
      if (s >= 1) {
        q::isstr(s) = n + 1 - s;
        q::ssel(s) = s % 2 == 0;
      }
      for (long k = 1; k <= kAngles; ++k) q::dval(kAngles * s + k) = tag(s, k);
      for (long a = 1; a <= kAtoms; ++a) {
        q::ias(kAtoms * s + a) = static_cast<int>(100 * s + a);
        for (int x = 1; x <= 3; ++x) q::coo(x, kAtoms * s + a) = tag(s, 10 * a + x);
      }
    }
  }

  static void expect_slot(int s, int n) {
    SCOPED_TRACE(testing::Message() << "slot " << s);
    EXPECT_EQ(q::target(s), 0.5 * s);
    EXPECT_EQ(q::istyp(s), s % 2 + 1);
    if (s >= 1) {
      EXPECT_EQ(q::isstr(s), n + 1 - s);
      EXPECT_EQ(q::ssel(s), s % 2 == 0);
    }
    for (long k = 1; k <= kAngles; ++k) EXPECT_EQ(q::dval(kAngles * s + k), tag(s, k));
    for (long a = 1; a <= kAtoms; ++a) {
      EXPECT_EQ(q::ias(kAtoms * s + a), 100 * s + a);
      for (int x = 1; x <= 3; ++x) EXPECT_EQ(q::coo(x, kAtoms * s + a), tag(s, 10 * a + x));
    }
  }

  static void expect_pose() {
    for (long k = -6; k <= 0; ++k) EXPECT_EQ(q::dval(k), -100.0 + static_cast<double>(k));
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(q::coo(x, 0), -x);
  }

  // m stored structures in arrays with room for whole slots, at least m.
  static void expect_shape(int m) {
    EXPECT_EQ(nstored(), m);
    EXPECT_EQ(q::target.lbound(), 0);
    const long room = q::target.ubound();
    EXPECT_GE(room, m);
    EXPECT_EQ(q::istyp.ubound(), room);
    EXPECT_EQ(q::isstr.size(), room);
    EXPECT_EQ(q::ssel.size(), room);
    EXPECT_EQ(q::dval.lbound(), -6);
    EXPECT_EQ(q::dval.ubound(), kAngles * (room + 1));
    EXPECT_EQ(q::coo.extent(1), 3);
    EXPECT_EQ(q::coo.lbound(2), 0);
    EXPECT_EQ(q::coo.ubound(2), kAtoms * (room + 1));
    EXPECT_EQ(q::ias.size(), kAtoms * (room + 1));
  }
};

TEST_F(StructureStoreTest, ResetLeavesTheCurrentSlotOnly) {
  alostr(5, 0);
  fill(5);
  q::nsstr = 3;
  alostr(0, 0);
  expect_shape(0);
  EXPECT_EQ(q::target(0), -1.0);
  EXPECT_EQ(q::istyp(0), 1);
  EXPECT_EQ(q::nsstr, 0);  // no selected structure survives the reset
}

TEST_F(StructureStoreTest, GrowingKeepsSlotsAndAddsEmptyOnes) {
  alostr(3, 0);
  fill(3);
  q::nsstr = 3;
  alostr(5, 0);
  expect_shape(5);
  for (int s = 0; s <= 3; ++s) expect_slot(s, 3);
  expect_pose();
  for (int s : {4, 5}) {
    EXPECT_EQ(q::target(s), -1.0);
    EXPECT_EQ(q::istyp(s), 1);
  }
  EXPECT_EQ(q::nsstr, 3);
}

TEST_F(StructureStoreTest, ShrinkingKeepsTheFirstSlots) {
  alostr(5, 0);
  fill(5);
  q::nsstr = 5;
  alostr(2, 0);
  expect_shape(2);
  for (int s = 0; s <= 2; ++s) expect_slot(s, 5);
  expect_pose();
  EXPECT_EQ(q::nsstr, 2);
}

TEST_F(StructureStoreTest, CallsThatChangeNothing) {
  struct Case {
    int n, e;
    int slots;  // stored structures afterwards
  };
  const Case cases[] = {
      {3, 0, 3},    // the current count, exact
      {3, 10, 3},   // room requested, enough slots
      {2, 10, 3},
      {1, -1, 3},   // at least 1, never shrinks
  };
  for (const Case& c : cases) {
    alostr(3, 0);
    fill(3);
    const double* before = q::coo.data();
    alostr(c.n, c.e);
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " e=" << c.e);
    EXPECT_EQ(q::coo.data(), before);
    expect_shape(c.slots);
    for (int s = 0; s <= 3; ++s) expect_slot(s, 3);
  }
  // Growth with room: m = n + e slots.
  alostr(4, 10);
  expect_shape(14);
  for (int s = 0; s <= 3; ++s) expect_slot(s, 3);
}

// Growing one slot at a time (as the readers store a bundle) reallocates
// only when the room is used up, keeps every slot, and a later shrink and
// regrowth within the room empties the slots it gains again.
TEST_F(StructureStoreTest, SlotBySlotGrowthReallocatesRarely) {
  int reallocations = 0;
  const double* data = q::coo.data();
  for (int k = 1; k <= 200; ++k) {
    alostr(k, -1);
    if (q::coo.data() != data) ++reallocations;
    data = q::coo.data();
    ASSERT_EQ(nstored(), k);
    EXPECT_EQ(q::target(k), -1.0);
  }
  EXPECT_LE(reallocations, 10);
  fill(200);
  q::nsstr = 200;
  expect_shape(200);
  for (int s = 0; s <= 200; ++s) expect_slot(s, 200);

  alostr(120, 0);  // within the room: only the count changes
  EXPECT_EQ(q::coo.data(), data);
  expect_shape(120);
  EXPECT_EQ(q::nsstr, 120);
  for (int s = 0; s <= 120; ++s) expect_slot(s, 200);
  alostr(130, -1);
  EXPECT_EQ(q::coo.data(), data);
  expect_shape(130);
  for (int s = 121; s <= 130; ++s) {
    EXPECT_EQ(q::target(s), -1.0);
    EXPECT_EQ(q::istyp(s), 1);
  }
  alostr(3, 0);  // under a quarter of the room: made anew
  expect_shape(3);
  EXPECT_LT(q::target.ubound(), 200);
  for (int s = 0; s <= 3; ++s) expect_slot(s, 200);
  expect_pose();
}

TEST_F(StructureStoreTest, NewAngleCountRebuildsTheStore) {
  alostr(2, 0);
  fill(2);
  q::nd = kAngles + 2;
  alostr(2, 0);
  EXPECT_EQ(q::dval.ubound(), (kAngles + 2) * 3);
  for (long k = -6; k <= 0; ++k) EXPECT_EQ(q::dval(k), -100.0 + static_cast<double>(k));
  for (int s = 0; s <= 2; ++s) expect_slot(s, 2);  // coordinates and values unchanged
  q::nd = kAngles;
}

}  // namespace
}  // namespace quarn
