// Per-residue target function: the shares of every violated restraint add
// up to the target function, ambiguous restraints and OR groups of angle
// restraints spread over their residues, and the restraint counts.
#include "calc/residue_target.h"

#include <gtest/gtest.h>

#include <numeric>

#include "calc/restraint_violations.h"
#include "support/single_precision.h"
#include "target_test_data.h"

namespace quarn::tftest {
namespace {

double sum(const Array<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

class ResidueTarget : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    nd_ = qd::nd, waco_ = qd::waco, nactyp_ = qd::nactyp;
    dval_.swap(qd::dval), idr_.swap(qd::idr), ida_.swap(qd::ida);
  }
  void TearDown() override {
    qd::naco = 0;
    aloaco(0, 0);
    qd::jaco = 0;
    qd::nd = nd_, qd::waco = waco_, qd::nactyp = nactyp_;
    dval_.swap(qd::dval), idr_.swap(qd::idr), ida_.swap(qd::ida);
    TargetTest::TearDown();
  }

  // nd angles, angle k in residue res[k-1] at the value 0, defined by
  // atom 1 (placed) in all four positions.
  void angles(const std::vector<int>& res) {
    qd::nd = static_cast<int>(res.size());
    qd::dval.allocate(-6, qd::nd);
    qd::dval.fill(0.0);
    qd::ida.allocate(1, 4, -1, qd::nd);
    qd::ida.fill(1);
    qd::idr.allocate(1, qd::nd);
    for (int k = 1; k <= qd::nd; ++k) qd::idr(k) = res[static_cast<std::size_t>(k - 1)];
  }

  // One OR group of angle restraints on the given angles, each allowing
  // lo..hi (radians).
  void angle_group(const std::vector<int>& on, double lo, double hi) {
    const int n = static_cast<int>(on.size());
    const int first = qd::naco + 1;
    qd::naco += n;
    aloaco(qd::naco, 10);
    for (int m = first; m <= qd::naco; ++m) {
      qd::iacod(m) = on[static_cast<std::size_t>(m - first)];
      qd::aco(1, m) = lo;
      qd::aco(2, m) = hi;
      qd::inaco(m) = m == first ? n : first - m;
      qd::acowid(m) = 2.0 / (hi - lo);
      qd::weiaco(m) = 1.0;
      qd::iactyp(m) = 1;
    }
  }

  static double target() {
    double tf = 0.0;
    fcn(tf);
    return tf;
  }

 private:
  int nd_ = 0, nactyp_ = 0;
  double waco_ = 0;
  Array<double> dval_;
  Array<int> idr_;
  Array2<int> ida_;
};

// With distance and van der Waals terms only, the shares add up to the
// target function in every form; the call leaves tf and the count alone.
TEST_F(ResidueTarget, SharesAddUpToTheTargetFunction) {
  for (int type = 1; type <= 5; ++type) {
    SCOPED_TRACE(type);
    known_structure();
    qd::modetf = type;
    qd::nvpowr = type == 2 ? 3 : 2;
    setlev();
    const double tf = target();
    ASSERT_GT(tf, 0.0);
    qd::tf = -5.0;
    qd::nfcn = 0;
    Array<double> v;
    gettfr(v, 1);
    ASSERT_EQ(v.size(), 4);
    EXPECT_NEAR(sum(v), tf, 1e-12);
    EXPECT_EQ(qd::tf, -5.0);
    EXPECT_EQ(qd::nfcn, 0);
    gettfr(v, 7);  // any other mode: the sums
    EXPECT_NEAR(sum(v), tf, 1e-12);
    qd::ndco = 0;
  }
}

// An ambiguous restraint over two pairs gives a quarter to the residue of
// each of its four atoms; a restraint within one residue gives it all.
TEST_F(ResidueTarget, SharesOfOneRestraint) {
  molecule({{0, 0, 0}, {0, 4, 0}, {5, 0, 0}, {5, 4, 0}, {9, 0, 0}, {9, 0, 3}},
           {1, 2, 3, 3, 4, 4});
  restraint({{1, 2}, {3, 4}}, 3.0);
  qd::modetf = 2;
  setlev();
  const double c = target();
  ASSERT_GT(c, 0.0);
  Array<double> v;
  gettfr(v, 1);
  EXPECT_NEAR(v(1), 0.25 * c, 1e-14);
  EXPECT_NEAR(v(2), 0.25 * c, 1e-14);
  EXPECT_NEAR(v(3), 0.5 * c, 1e-14);  // holds both atoms of one pair
  EXPECT_EQ(v(4), 0.0);

  restraint({{5, 6}}, 2.0);  // 1 A too long, within residue 4
  setlev();
  gettfr(v, 1);
  EXPECT_NEAR(v(4), 1.0, 1e-14);
}

// Counts: every restraint adds 1, violated or not; van der Waals pairs of
// the active list count. Mode 2 divides the sums by the counts.
TEST_F(ResidueTarget, CountsAndNormalisedValues) {
  known_structure();
  qd::modetf = 2;
  setlev();
  Array<double> n, s, r;
  gettfr(n, 0);
  // Residues of the atoms 1..6: 1 1 2 3 4 4. Upper 1-4: 0.5 to 1 and 3;
  // 2-3: 1 and 2; 1-5 | 3-6: 0.25 to 1, 4, 2, 4; lower 2-6: 1 and 4; 1-2:
  // 1 to residue 1; van der Waals 3-4: 2, 3; 4-6: 3, 4; 2-3: 1, 2.
  const double expected[4] = {0.5 + 0.5 + 0.25 + 0.5 + 1.0 + 0.5, 0.5 + 0.25 + 0.5 + 0.5,
                              0.5 + 0.5 + 0.5, 0.25 + 0.25 + 0.5 + 0.5};
  for (int k = 1; k <= 4; ++k) EXPECT_DOUBLE_EQ(n(k), expected[k - 1]) << k;
  EXPECT_DOUBLE_EQ(sum(n), 8.0);
  gettfr(s, 1);
  gettfr(r, 2);
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(r(k), s(k) / n(k), 1e-14) << k;
}

TEST_F(ResidueTarget, NothingViolatedStillCounts) {
  molecule({{0, 0, 0}, {2, 0, 0}, {20, 0, 0}}, {1, 2, 3});
  restraint({{1, 2}}, 3.0);
  qd::modetf = 2;
  setlev();
  Array<double> v;
  for (int mode : {1, 2}) {
    gettfr(v, mode);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(v(k), 0.0);
  }
  gettfr(v, 0);
  EXPECT_EQ(v(1), 0.5);
  EXPECT_EQ(v(2), 0.5);
  EXPECT_EQ(v(3), 0.0);
}

// An OR group of three violated angle restraints gives a third (single
// precision) of its term to the residue of each angle; with a distance
// restraint beside it the shares still add up to the target function.
TEST_F(ResidueTarget, AngleGroupSharedInThirds) {
  molecule({{0, 0, 0}, {5, 0, 0}, {9, 0, 0}}, {1, 2, 3});
  restraint({{1, 2}}, 4.0);
  angles({1, 2, 3, 3});
  qd::dval(1) = 0.3, qd::dval(2) = 0.2, qd::dval(3) = 0.25;
  angle_group({1, 2, 3}, 1.0, 2.0);
  qd::waco = 2.0;
  qd::modetf = 2;
  setlev();
  const double tf = target();
  ASSERT_EQ(qd::jaco, 1);
  const double c = qd::waco * qd::faco(1);
  ASSERT_GT(c, 0.0);
  Array<double> v;
  gettfr(v, 1);
  const double third = widen(1.0f / 3.0f);
  EXPECT_NEAR(v(1), 0.5 + third * c, 1e-14);
  EXPECT_NEAR(v(2), 0.5 + third * c, 1e-14);
  EXPECT_NEAR(v(3), third * c, 1e-14);
  EXPECT_NEAR(sum(v), tf, 1e-7 * tf);  // three single-precision thirds
  gettfr(v, 0);
  EXPECT_EQ(v(3), third);
  EXPECT_EQ(v(1), 0.5 + third);
}

}  // namespace
}  // namespace quarn::tftest
