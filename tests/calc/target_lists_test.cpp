// Active pair list per level and the start of a calculation.
#include "calc/target_lists.h"

#include <gtest/gtest.h>

#include "target_test_data.h"

namespace quarn::tftest {
namespace {

// Checks which restraints and short-range pairs reach the active pair lists, in what order and
// with which counters. The tests on the five-atom line fill the store, adjust the global settings
// and then call setlev, setdco or inifcn, which work from the values they find, so all setup has
// to come before the call. The last test checks ransel on its own.
class TargetLists : public TargetTest {
 protected:
  // Five atoms in five residues, 2 A apart along x.
  void line() {
    molecule({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}}, {1, 2, 3, 4, 5});
  }
};

TEST_F(TargetLists, NegativeLevelTakesNothing) {
  line();
  restraint({{1, 2}}, 3.0);
  restraint({{1, 3}}, -3.0);
  short_range({{1, 2, 2.5}}, 0);
  // A pair is admitted when its residue levels differ by at most qd::level. A difference is never
  // below 0, so -1 shuts out everything.
  qd::level = -1;
  setlev();
  EXPECT_EQ(qd::nupl, 0);
  EXPECT_EQ(qd::nlol, 0);
  EXPECT_EQ(qd::nvdw, 0);
  EXPECT_EQ(qd::mupl, 0);
  EXPECT_EQ(qd::mlol, 0);
}

TEST_F(TargetLists, ZeroUpperWeightKeepsLowerLimits) {
  line();
  restraint({{1, 2}}, 3.0);
  const int lower = restraint({{1, 3}}, -3.0);
  qd::wupl = 0.0;
  setlev();
  EXPECT_EQ(qd::nupl, 0);
  EXPECT_EQ(qd::mupl, 0);
  EXPECT_EQ(qd::mupl1, 0);
  EXPECT_EQ(qd::nlol, 1);
  EXPECT_EQ(qd::mlol, 1);
  EXPECT_EQ(qd::mlol1, 1);
  EXPECT_EQ(qd::iac(1), 1);
  // The lower limit is store row 2 but list entry 1, and idco leads back to the row. Its bound is
  // listed as 3.0, without the sign that marks a lower limit in the store.
  EXPECT_EQ(qd::idco(1), lower);
  EXPECT_EQ(qd::bound(1), 3.0);
}

TEST_F(TargetLists, AmbiguousRestraintSortsBehindSingles) {
  line();
  const int amb = restraint({{1, 2}, {1, 3}, {1, 4}}, 4.0, 2.0);
  restraint({{2, 3}}, 3.0);
  restraint({{3, 4}}, 3.0);
  setlev();
  ASSERT_EQ(qd::nupl, 5);
  ASSERT_EQ(qd::mupl, 3);
  // iac puts the mupl1 single-pair restraints first, while the pair entries here stay in store
  // order. The three-pair restraint is therefore third in iac but owns entries 1 to 3.
  EXPECT_EQ(qd::mupl1, 2);
  EXPECT_EQ(qd::iac(3), 1);  // the ambiguous restraint's first entry
  // The first entry holds the pair count, later ones the step back to it: 3 - 2 = 1. The bound is
  // on the first entry only, the weight on all three.
  const int inbd[] = {3, -1, -2};
  const double bound[] = {4.0, 0.0, 0.0};
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(qd::inbd(e), inbd[e - 1]);
    EXPECT_EQ(qd::bound(e), bound[e - 1]);
    EXPECT_EQ(qd::bound2(e), bound[e - 1] * bound[e - 1]);
    EXPECT_EQ(qd::weight(e), 2.0);
    EXPECT_EQ(qd::idco(e), amb + e - 1);
  }
}

TEST_F(TargetLists, RestraintDroppedWholeWhenOnePairFails) {
  line();
  qd::coo(1, 5) = quarndata::undefined_coordinate;
  restraint({{1, 2}, {1, 5}}, 4.0);
  restraint({{2, 3}}, 3.0);
  setlev();
  EXPECT_EQ(qd::mupl, 1);
  EXPECT_EQ(qd::nupl, 1);
  EXPECT_EQ(qd::ia1(1), 2);
  EXPECT_EQ(qd::ia2(1), 3);
}

TEST_F(TargetLists, MaskedResidueDropsRestraint) {
  line();
  restraint({{1, 2}, {3, 4}}, 4.0);
  restraint({{2, 3}}, 3.0);
  Array<bool> mask(1, 5);
  mask.fill(true);
  mask(4) = false;
  setdco(10, 10, 10, mask);
  EXPECT_EQ(qd::mupl, 1);
  EXPECT_EQ(qd::ia1(1), 2);
}

// Residue levels 1 and 4 differ by 3.
struct LevelCase {
  int level;
  int taken;
};
class LevelTest : public TargetLists, public ::testing::WithParamInterface<LevelCase> {};
TEST_P(LevelTest, DifferenceUpToLevelIsTaken) {
  line();
  restraint({{1, 4}}, 7.0);
  qd::level = GetParam().level;
  setlev();
  EXPECT_EQ(qd::nupl, GetParam().taken);
}
INSTANTIATE_TEST_SUITE_P(Levels, LevelTest,
                         ::testing::Values(LevelCase{2, 0}, LevelCase{3, 1}, LevelCase{4, 1}));

TEST_F(TargetLists, PseudoAtomExpandsToMembers) {
  // Atom 5 is a pseudo atom for atoms 3 and 4 (residue 3 and 4 here).
  line();
  pseudo(5, {3, 4});
  restraint({{1, 5}}, 6.0, 0.5);
  setlev();
  // 1-5 becomes 1-3 and 1-4, two pairs of one restraint, so mupl1 does not count it.
  ASSERT_EQ(qd::nupl, 2);
  EXPECT_EQ(qd::mupl, 1);
  EXPECT_EQ(qd::mupl1, 0);
  EXPECT_EQ(qd::ia2(1), 3);
  EXPECT_EQ(qd::ia2(2), 4);
  EXPECT_EQ(qd::bound(1), 6.0);
  EXPECT_EQ(qd::bound(2), 0.0);
  EXPECT_EQ(qd::weight(2), 0.5);
}

TEST_F(TargetLists, VanDerWaalsPairsByLevel) {
  line();
  short_range({{1, 2, 2.5}, {2, 3, 2.5}, {3, 4, 2.5}}, 1);
  // The first pair counts as within one residue only because short_range was told so; line() gives
  // its atoms residues 1 and 2.
  qd::level = 0;
  setlev();
  EXPECT_EQ(qd::nvdws, 1);
  EXPECT_EQ(qd::nvdw, 1);
  qd::level = 1;
  setlev();
  EXPECT_EQ(qd::nvdw, 3);
  EXPECT_EQ(qd::bound2(3), 6.25);
  qd::wvdw = 0.0;
  setlev();
  EXPECT_EQ(qd::nvdw, 0);
}

TEST_F(TargetLists, PairsOrderedByUnit) {
  line();
  // The atom with the lower unit number is listed first: 0 against 3 turns the stored 2-4 into
  // 4-2.
  qd::iaunit(4) = 0;
  qd::iaunit(2) = 3;
  restraint({{2, 4}}, 5.0);
  setlev();
  EXPECT_EQ(qd::ia1(1), 4);
  EXPECT_EQ(qd::ia2(1), 2);
}

TEST_F(TargetLists, StartResetsCountersAndPermutation) {
  line();
  restraint({{1, 2}}, 3.0);
  qd::iswap = 0;
  qd::ias(1) = 2;
  qd::ias(2) = 1;
  qd::nfcn = 7;
  inifcn(1);
  EXPECT_EQ(qd::nfcn, 0);
  EXPECT_EQ(qd::ias(1), 1);
  EXPECT_EQ(qd::ias(2), 2);
  EXPECT_EQ(qd::nupl, 1);
}

TEST_F(TargetLists, BundleListsLeaveOutAtomsMissingInOneStructure) {
  // Two stored structures like the current one, atom 3 missing in the
  // second: the restraint 2-3 and the pair 3-4 are measured in no structure
  // of the bundle, 1-2 and 4-5 in all; a start on the current structure
  // alone takes them all again.
  line();
  restraint({{1, 2}}, 3.0);
  restraint({{2, 3}}, 3.0);
  short_range({{3, 4, 2.5}, {4, 5, 2.5}}, 0);
  const int nsstr = qd::nsstr;
  Array<int> isstr;
  isstr.swap(qd::isstr);
  Array2<double> current = qd::coo;
  // Atom a of slot s is column 5 * s + a, slot 0 being the current structure, so three slots end
  // at 15.
  qd::coo.allocate(1, 3, 0, 15);
  for (int s = 0; s <= 2; ++s)
    for (int a = 1; a <= 5; ++a)
      for (int k = 1; k <= 3; ++k) qd::coo(k, 5 * s + a) = current(k, a);
  qd::coo(1, 10 + 3) = quarndata::undefined_coordinate;
  qd::isstr.allocate(1, 2);
  qd::isstr(1) = 1;
  qd::isstr(2) = 2;
  qd::nsstr = 2;
  inifcn(2);
  EXPECT_EQ(qd::nupl, 1);
  EXPECT_EQ(qd::ia2(1), 2);
  // nvdw is the last list position, not a count of van der Waals pairs: one upper limit plus the
  // pair 4-5 gives 2.
  EXPECT_EQ(qd::nvdw, 2);
  EXPECT_EQ(qd::ia1(2), 4);
  inifcn(1);
  EXPECT_EQ(qd::nupl, 2);
  EXPECT_EQ(qd::nvdw, 4);
  // The fixture's TearDown does not cover nsstr and isstr, so they are put back here.
  qd::nsstr = nsstr;
  isstr.swap(qd::isstr);
}

TEST(RandomSubset, ExactCount) {
  // Requests outside 0 to 10 are clamped: -1 sets nothing, 12 sets all ten.
  for (int k : {-1, 0, 3, 10, 12}) {
    Array<int> mask(1, 10);
    int n = 10;
    ransel(mask, n, k);
    int set = 0;
    for (int i = 1; i <= 10; ++i) set += mask(i);
    EXPECT_EQ(set, std::max(0, std::min(k, 10))) << k;
  }
}

}  // namespace
}  // namespace quarn::tftest
