// Stereospecific swapping on a constructed molecule: a methylene pair whose
// restraint is met only with the two protons exchanged, and a pair of
// methyl pseudo atoms with their own heavy atoms.
#include "calc/swapping.h"

#include <gtest/gtest.h>

#include <set>

#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/violations.h"
#include "data/peak_store.h"
#include "data/selectdata.h"
#include "target_test_data.h"

namespace quarn::tftest {
namespace {

// Atoms: 1 HB2, 2 HB3, 3 CB (residue 1); 4 H, 5 HA, 6 QG1, 7 QG2, 8 CG1,
// 9 CG2 (residue 2). Groups: {1, 2} represented by 1, {6, 7} by 6.
class Swapping : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    molecule({{0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {0.5, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, 9, 0},
              {11, 5, 0}, {11, 9, 0}},
             {1, 1, 1, 2, 2, 2, 2, 2, 2});
    const char* names[] = {"HB2", "HB3", "CB", "H", "HA", "QG1", "QG2", "CG1", "CG2"};
    qd::anam.allocate(1, 9);
    qd::iap1.allocate(1, 9);
    qd::iapg.allocate(1, 9);
    qd::iah.allocate(1, 9);
    for (int a = 1; a <= 9; ++a) {
      qd::anam(a) = names[a - 1];
      qd::iap1(a) = -a;
      qd::iapg(a) = 0;
      qd::iah(a) = 0;
    }
    group(1, 2);
    group(6, 7);
    qd::iah(1) = qd::iah(2) = 3;
    qd::iah(6) = 8;
    qd::iah(7) = 9;
    qd::ifira.allocate(1, 3);
    qd::ifira(1) = 1;
    qd::ifira(2) = 4;
    qd::ifira(3) = 10;
    qd::rnam.allocate(1, 2);
    qd::rnum.allocate(1, 2);
    qd::rnam(1) = "SER";
    qd::rnam(2) = "VAL";
    qd::rnum(1) = "1";
    qd::rnum(2) = "2";
    qd::iswap = 1;
  }
  void TearDown() override {
    for (Array<int>* a : {&qd::iap1, &qd::iapg, &qd::iah, &qd::ifira, &qd::iaswap, &qd::iacsw, &qd::niacsw})
      a->deallocate();
    qd::tfdiff.deallocate();
    qd::anam.deallocate();
    qd::rnam.deallocate();
    qd::rnum.deallocate();
    qd::naswap = 0;
    TargetTest::TearDown();
  }
  static void group(int a, int b) {
    qd::iap1(a) = qd::iap1(b) = a;
    qd::iapg(a) = b;
    qd::iapg(b) = a;
  }
  static double value() {
    double tf = 0.0;
    fcn(tf);
    return tf;
  }
  static bool swapped(int p) { return qd::ias(p) == qd::iapg(p) && qd::ias(qd::iapg(p)) == p; }
};

TEST_F(Swapping, BetterAssignmentIsKept) {
  // HB3-H at 3.5 A against 2.0 A; HB2 stands 0.5 A from H.
  restraint({{2, 4}}, 2.0);
  qd::tf = 123.0;
  inifcn(1);
  ASSERT_EQ(qd::naswap, 1);
  EXPECT_EQ(qd::iaswap(1), 1);
  EXPECT_TRUE(swapped(1));
  for (int a = 3; a <= 9; ++a) EXPECT_EQ(qd::ias(a), a);
  EXPECT_EQ(qd::nswa, 1);
  EXPECT_EQ(qd::nfcn, 0);           // the tests are not counted
  EXPECT_EQ(qd::tf, 123.0);         // nor do they leave a value
  EXPECT_EQ(qd::jaswap, 0);
  EXPECT_EQ(qd::nvdw, qd::nlol);    // restored (no van der Waals pairs here)
  // Swapped minus unswapped, weighted by its own magnitude: negative.
  EXPECT_LT(qd::tfdiff(1), 0.0);
  EXPECT_EQ(value(), 0.0);
}

struct KeepCase {
  const char* what;
  int a, b;
  double bound;
};
class SwappingKeeps : public Swapping, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(SwappingKeeps, OriginalAssignment) {
  const KeepCase c = GetParam();
  restraint({{c.a, c.b}}, c.bound);
  // The value of the original assignment, from lists of this molecule.
  qd::iswap = 0;
  inifcn(1);
  const double before = value();
  qd::iswap = 1;
  inifcn(1);
  EXPECT_EQ(qd::ias(1), 1) << c.what;
  EXPECT_EQ(qd::ias(2), 2) << c.what;
  EXPECT_EQ(value(), before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SwappingKeeps,
                         ::testing::Values(KeepCase{"met both ways (t0 = 0)", 2, 4, 10.0},
                                           KeepCase{"swap would violate", 1, 4, 2.0},
                                           // HB3-HA 6 A is met, HB2-HA 10 A is not.
                                           KeepCase{"already met, swap worse", 2, 5, 6.0001}));

TEST_F(Swapping, AmbiguousRestraintOfTwoPairsIsJudgedByItsSum) {
  // HB3-HA 6 A | HB3-H 3.5 A against 2.0 A: (6^-6 + 3.5^-6)^(-1/6) = 3.47 A,
  // violated. Swapped, HB2-HA 10 A | HB2-H 0.5 A: 0.49999 A, met, though
  // the first pair alone (10 A) is worse than before (6 A).
  restraint({{2, 5}, {2, 4}}, 2.0);
  inifcn(1);
  ASSERT_EQ(qd::naswap, 1);
  EXPECT_TRUE(swapped(1));
  EXPECT_LT(qd::tfdiff(1), 0.0);
  EXPECT_EQ(value(), 0.0);
}

TEST_F(Swapping, SwitchedOffChangesNothing) {
  restraint({{2, 4}}, 2.0);
  qd::iswap = 0;
  qd::ias(1) = 2;
  qd::ias(2) = 1;
  inifcn(1);
  EXPECT_EQ(qd::nswa, 0);
  for (int a = 1; a <= 9; ++a) EXPECT_EQ(qd::ias(a), a);
  setswa(5);
  EXPECT_EQ(qd::nswa, 0);
  EXPECT_GT(value(), 0.0);
}

TEST_F(Swapping, SingleSweepKeepsEarlierSwaps) {
  // Both assignments meet the restraint equally: a run with n = 1 keeps
  // the permutation as it finds it, a run with |n| > 1 starts from the
  // identity.
  restraint({{2, 4}}, 10.0);
  inifcn(1);
  qd::ias(1) = 2;
  qd::ias(2) = 1;
  setswa(1);
  EXPECT_TRUE(swapped(1));
  setswa(-5);
  EXPECT_EQ(qd::ias(1), 1);
  EXPECT_EQ(qd::ias(2), 2);
  EXPECT_EQ(qd::nswa, 3);
}

TEST_F(Swapping, GroupListsHoldEachRestraintOnce) {
  const int both = restraint({{1, 2}}, 3.0);          // both atoms in group 1
  const int ambig = restraint({{4, 5}, {2, 4}}, 2.0); // second pair in group 1
  restraint({{3, 5}}, 9.0);                           // no group
  restraint({{6, 8}}, 0.5, 0.0);                      // group 6, no weight
  inifcn(1);
  ASSERT_EQ(qd::naswap, 1);
  EXPECT_EQ(qd::iaswap(1), 1);
  std::multiset<int> rows;
  for (int i = qd::niacsw(1); i < qd::niacsw(2); ++i) {
    const int k = qd::iacsw(i);
    EXPECT_GE(qd::inbd(k), 1);  // restraint heads only
    rows.insert(qd::idco(k));
  }
  EXPECT_EQ(rows, (std::multiset<int>{both, ambig}));
  // With the restraint weighted, group 6 takes part too.
  qd::weidco(qd::ndco) = 1.0;
  inifcn(1);
  ASSERT_EQ(qd::naswap, 2);
  EXPECT_EQ(qd::iaswap(2), 6);
}

TEST_F(Swapping, SeliapFlagsWholeGroups) {
  Array<bool> flags(1, 9);
  flags.fill(false);
  flags(2) = true;
  flags(3) = true;  // outside any group
  seliap(flags);
  for (int a = 1; a <= 9; ++a) EXPECT_EQ(flags(a), a == 1 || a == 2) << a;
}

TEST_F(Swapping, SwaconExchangesShiftsRestraintsAndAssignments) {
  restraint({{2, 4}}, 2.0);
  restraint({{7, 5}}, 4.0);
  // One shift list with distinct values per atom.
  qd::shift.allocate(1, 9, 1, 1);
  qd::dshift.allocate(1, 9, 1, 1);
  qd::iprot.allocate(1, 9, 1, 1);
  for (int a = 1; a <= 9; ++a) {
    qd::shift(a, 1) = a;
    qd::dshift(a, 1) = 0.1 * a;
    qd::iprot(a, 1) = 100 + a;
  }
  // One 2D peak assigned to HB3/QG2.
  qd::ndim.allocate(1, 1);
  qd::ndim(1) = 2;
  qd::npeaks = 1;
  alopik(1, -1);
  qd::ipkl(1) = 1;
  for (int d = 1; d <= 8; ++d) qd::ipa(d, 1) = 0;
  qd::ipa(1, 1) = 2;
  qd::ipa(2, 1) = 7;
  qd::ipa(3, 1) = 2;  // beyond the list's dimensions

  delsel("", 0);  // saved-selection stores in use
  Array<bool> flags(1, 9);
  flags.fill(false);
  flags(2) = true;
  flags(7) = true;
  swacon(flags);

  EXPECT_TRUE(flags(2) && flags(7) && !flags(1) && !flags(6));  // caller's flags unchanged
  EXPECT_EQ(qd::idcoa(1, 1) + qd::idcoa(2, 1), 1 + 4);
  EXPECT_EQ(qd::idcoa(1, 2) + qd::idcoa(2, 2), 6 + 5);
  EXPECT_EQ(qd::ipa(1, 1), 1);
  EXPECT_EQ(qd::ipa(2, 1), 6);
  EXPECT_EQ(qd::ipa(3, 1), 2);
  // Methylene: the protons exchange, their common heavy atom stays.
  EXPECT_EQ(qd::shift(1, 1), 2.0);
  EXPECT_EQ(qd::shift(2, 1), 1.0);
  EXPECT_EQ(qd::shift(3, 1), 3.0);
  // Methyl groups: pseudo atoms and heavy atoms exchange.
  EXPECT_EQ(qd::shift(6, 1), 7.0);
  EXPECT_EQ(qd::shift(7, 1), 6.0);
  EXPECT_EQ(qd::shift(8, 1), 9.0);
  EXPECT_EQ(qd::shift(9, 1), 8.0);
  EXPECT_EQ(qd::iprot(8, 1), 109);
  EXPECT_DOUBLE_EQ(qd::dshift(9, 1), 0.8);
  EXPECT_EQ(qd::ias(1), 1);  // the permutation is not touched

  Array<bool> saved(1, 9);
  bool notfound = true;
  recsel("SWAPPED", saved, 1, notfound);
  EXPECT_FALSE(notfound);
  for (int a = 1; a <= 9; ++a) EXPECT_EQ(saved(a), a == 1 || a == 2 || a == 6 || a == 7) << a;
  delsel("", 0);
  selectdata::slinit = true;

  qd::shift.deallocate();
  qd::dshift.deallocate();
  qd::iprot.deallocate();
  qd::ndim.deallocate();
  qd::npeaks = 0;
  alopik(0, -1);
}

}  // namespace
}  // namespace quarn::tftest
