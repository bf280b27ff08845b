// Copy between structure slots and exchange with the save area.
#include "analysis/structure_copy.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/quarndata.h"
#include "data/structure_store.h"

namespace quarn {
namespace {

namespace q = quarndata;

constexpr int kAtoms = 3, kAngles = 2;

std::vector<int> gencor_calls;

class StructureCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    q::na = kAtoms;
    q::nd = kAngles;
    q::tf = 0.0;
    q::i0styp = 1;
    alostr(0, 0);
    detail::stswap_clear();
    gencor_calls.clear();
    detail::gencor_override = [](int mode) { gencor_calls.push_back(mode); };
  }
  void TearDown() override {
    detail::gencor_override = nullptr;
    detail::stswap_clear();
    q::na = 0;
    q::nd = 0;
    alostr(0, 0);
  }

  // Puts a structure named by v into slot s.
  static void put(int s, double v, double target, int type) {
    q::target(s) = target;
    q::istyp(s) = type;
    for (long k = 1; k <= kAngles; ++k) q::dval(kAngles * s + k) = v + 0.1 * k;
    for (long a = 1; a <= kAtoms; ++a) {
      q::ias(kAtoms * s + a) = static_cast<int>(10 * v + a);
      for (int x = 1; x <= 3; ++x) q::coo(x, kAtoms * s + a) = v + a + 0.01 * x;
    }
  }
  static void expect(int s, double v, double perm) {
    SCOPED_TRACE(testing::Message() << "slot " << s);
    for (long k = 1; k <= kAngles; ++k) EXPECT_EQ(q::dval(kAngles * s + k), v + 0.1 * k);
    for (long a = 1; a <= kAtoms; ++a) {
      EXPECT_EQ(q::ias(kAtoms * s + a), static_cast<int>(10 * perm + a));
      for (int x = 1; x <= 3; ++x) EXPECT_EQ(q::coo(x, kAtoms * s + a), v + a + 0.01 * x);
    }
  }
  static void expect(int s, double v) { expect(s, v, v); }
  static void set_pose(double p) {
    for (long k = -6; k <= 0; ++k) q::dval(k) = p + static_cast<double>(k);
    for (int x = 1; x <= 3; ++x) q::coo(x, 0) = p * x;
  }
};

TEST_F(StructureCopyTest, StoreAndLoadRoundTrip) {
  put(0, 5.0, 0.0, 2);
  q::tf = 12.5;
  q::i0styp = 2;
  set_pose(3.0);
  copstr(0, 2);  // store
  EXPECT_EQ(nstored(), 2);
  EXPECT_EQ(q::target(1), -1.0);  // the slot between stays empty
  EXPECT_EQ(q::target(2), 12.5);
  EXPECT_EQ(q::istyp(2), 2);
  expect(2, 5.0);
  EXPECT_TRUE(gencor_calls.empty());
  EXPECT_EQ(q::dval(-6), 3.0 - 6);  // the pose is not stored

  // Change the current structure, then load the stored one back.
  put(0, 9.0, 0.0, 1);
  q::tf = 1.0;
  q::i0styp = 1;
  copstr(2, 0);
  expect(0, 5.0);
  EXPECT_EQ(q::tf, 12.5);
  EXPECT_EQ(q::i0styp, 2);
  EXPECT_EQ(q::target(0), 12.5);
  for (long k = -6; k <= -1; ++k) EXPECT_EQ(q::dval(k), 0.0);
  EXPECT_EQ(q::dval(0), 1.0);
  EXPECT_EQ(gencor_calls, std::vector<int>{1});
  for (int x = 1; x <= 3; ++x) EXPECT_EQ(q::coo(x, 0), 3.0 * x);  // column 0 is not copied
}

TEST_F(StructureCopyTest, CopiesThatChangeNothing) {
  alostr(3, 0);
  put(1, 1.0, 4.0, 1);
  put(2, 2.0, 5.0, 2);
  q::tf = 7.0;
  q::target(0) = 3.0;
  copstr(2, 2);  // same slot: not even tf or target(0)
  copstr(5, 1);  // source beyond the store
  copstr(-1, 1);
  copstr(1, -2);
  EXPECT_EQ(nstored(), 3);
  EXPECT_EQ(q::tf, 7.0);
  EXPECT_EQ(q::target(0), 3.0);
  expect(1, 1.0);
  expect(2, 2.0);
  EXPECT_TRUE(gencor_calls.empty());
}

TEST_F(StructureCopyTest, CopyBetweenStoredSlotsGrowsTheStore) {
  alostr(2, 0);
  put(1, 1.0, 4.0, 2);
  put(2, 2.0, 5.0, 1);
  q::tf = 7.0;
  q::i0styp = 1;
  copstr(1, 5);
  EXPECT_EQ(nstored(), 5);
  for (int s : {3, 4}) {
    EXPECT_EQ(q::target(s), -1.0);
    EXPECT_EQ(q::istyp(s), 1);
  }
  expect(5, 1.0);
  expect(1, 1.0);
  expect(2, 2.0);
  EXPECT_EQ(q::target(5), 4.0);
  EXPECT_EQ(q::istyp(5), 2);
  EXPECT_EQ(q::tf, 7.0);  // the current structure is untouched
  EXPECT_EQ(q::target(0), 7.0);
  // The store never shrinks here.
  copstr(2, 1);
  EXPECT_EQ(nstored(), 5);
  expect(1, 2.0);
}

TEST_F(StructureCopyTest, SwapPairRestoresTheCurrentSlot) {
  put(0, 5.0, 2.0, 1);
  set_pose(3.0);
  stswap();  // first use: only fills the save area
  expect(0, 5.0);
  EXPECT_TRUE(gencor_calls.empty());

  stswap();  // exchange with the saved copy of the same state
  stswap();
  expect(0, 5.0);
  EXPECT_EQ(gencor_calls.size(), 2u);

  // Bracketed work that overwrites the current slot.
  stswap();
  put(0, 8.0, 9.0, 2);
  set_pose(-1.0);
  stswap();
  expect(0, 5.0, 8.0);  // the stereo permutation is not exchanged
  EXPECT_EQ(q::target(0), 2.0);
  for (long k = -6; k <= 0; ++k) EXPECT_EQ(q::dval(k), 3.0 + static_cast<double>(k));
  for (int x = 1; x <= 3; ++x) EXPECT_EQ(q::coo(x, 0), 3.0 * x);
  EXPECT_EQ(q::istyp(0), 2);  // the type is not exchanged
}

TEST_F(StructureCopyTest, SwapAfterTargetChangeAndCopyResetsTarget) {
  q::tf = 6.0;
  put(0, 1.0, 6.0, 1);
  stswap();
  q::target(0) = 2.0;
  stswap();  // target(0) returns to 6.0 while the save area now holds 2.0
  EXPECT_EQ(q::target(0), 6.0);
  stswap();
  EXPECT_EQ(q::target(0), 2.0);  // differs from tf
  copstr(0, 1);
  EXPECT_EQ(q::target(0), 6.0);
  EXPECT_EQ(q::target(1), 6.0);
}

TEST_F(StructureCopyTest, NewMoleculeSizeRefillsTheSaveArea) {
  put(0, 1.0, 0.0, 1);
  stswap();
  q::na = kAtoms + 1;
  alostr(0, 0);
  for (long a = 1; a <= kAtoms + 1; ++a) q::coo(1, a) = 50.0 + a;
  stswap();  // sizes changed: fills again, no exchange
  EXPECT_TRUE(gencor_calls.empty());
  for (long a = 1; a <= kAtoms + 1; ++a) EXPECT_EQ(q::coo(1, a), 50.0 + a);
  q::na = kAtoms;
}

}  // namespace
}  // namespace quarn
