// Target-function terms of one grid-search step: agreement with the target
// function on the same pairs, the early returns and the rejection value.
#include "calc/fragment_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/quarndata_results.h"
#include "target_test_data.h"

namespace quarn::tftest {
namespace {

class FragmentTerms : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    nfa_ = griddata::nfa;
  }
  void TearDown() override {
    griddata::nfa = nfa_;
    TargetTest::TearDown();
  }

  // The coordinates of the current structure as block `block` of x (the
  // blocks before it hold garbage), nfa = na.
  void blocks(int block) {
    griddata::nfa = qd::na;
    const int n = 3 * qd::na;
    x.allocate(1, n * block);
    x.fill(-77.0);
    for (int a = 1; a <= qd::na; ++a)
      for (int k = 1; k <= 3; ++k) x(n * (block - 1) + 3 * (a - 1) + k) = qd::coo(k, a);
  }
  // One step (step 1) holding every pair of the active list.
  void whole_list() {
    upper = {qd::nupl, 0};
    lower = {qd::nlol, qd::nupl};
    vdw = {qd::nvdw, qd::nlol};
    map.allocate(1, std::max(qd::nvdw, 1));
    for (int p = 1; p <= qd::nvdw; ++p) map(p) = p;
  }

  Array<double> x;
  Array<int> map;
  std::vector<int> upper, lower, vdw;

 private:
  int nfa_ = 0;
};

// One-pair restraints of both kinds and van der Waals pairs, violated and
// not: the sum of the step equals the target function of the structure for
// every form (form 5 without van der Waals pairs, whose power form the
// target function keeps).
TEST_F(FragmentTerms, EqualsTargetFunctionOnSinglePairs) {
  for (int type = 1; type <= 5; ++type) {
    SCOPED_TRACE(type);
    molecule({{0, 0, 0}, {1.5, 0, 0}, {3.0, 1.0, 0}, {4.0, 3.0, 1.0}, {6.0, 3.0, 2.0}, {2.0, 4.0, 0.5}},
             {1, 1, 2, 3, 4, 4});
    qd::ndco = 0;
    restraint({{1, 4}}, 3.5, 2.0);
    restraint({{2, 3}}, 2.0);
    restraint({{1, 5}}, 3.0, 0.5);
    restraint({{2, 6}}, -5.0);
    restraint({{1, 2}}, -1.0);
    if (type != 5) {
      short_range({{3, 4, 2.6}, {4, 6, 2.0}, {2, 3, 2.0}}, 0);
    } else {
      qd::nsvw = qd::nsvw0 = 0;
    }
    qd::modetf = type;
    qd::nvpowr = 3;
    qd::wlol = 0.7;
    setlev();
    double tf = 0.0;
    fcn(tf);
    ASSERT_GT(tf, 0.0);
    blocks(2);
    whole_list();
    double acc = 0.25;
    tfadd(1, x, 2, upper, lower, vdw, map, 1.0e30, acc);
    EXPECT_NEAR(acc, 0.25 + tf, 1e-12);
  }
}

// Upper pair 1-2 (bound 1, weight 0.8) and 1-3 (bound 2, weight 0.8), both
// violated by 0.5 A: 0.2 each in tf_type 2. Step 2 holds pair 2 only, step
// 1 pair 1: upper = {2, 1, 0}.
TEST_F(FragmentTerms, StopsAtTheLimit) {
  molecule({{0, 0, 0}, {1.5, 0, 0}, {0, 2.5, 0}}, {1, 2, 3});
  restraint({{1, 2}}, 1.0, 0.8);
  restraint({{1, 3}}, 2.0, 0.8);
  qd::modetf = 2;
  setlev();
  ASSERT_EQ(qd::nupl, 2);
  blocks(1);
  whole_list();
  double acc = 0.9;
  tfadd(1, x, 1, upper, lower, vdw, map, 1.0, acc);
  EXPECT_NEAR(acc, 1.1, 1e-12);  // returned after the first pair
  acc = 0.0;
  tfadd(1, x, 1, upper, lower, vdw, map, 1.0, acc);
  EXPECT_NEAR(acc, 0.4, 1e-12);

  // Steps: pair 2 in step 1 (positions 2..2), pair 1 in step 2 (1..1).
  const std::vector<int> steps = {2, 1, 0}, none = {0, 0, 0};
  acc = 0.0;
  tfadd(2, x, 1, steps, none, none, map, 1.0, acc);
  EXPECT_NEAR(acc, 0.2, 1e-12);
  const double before = acc;
  tfadd(2, x, 1, none, none, none, map, 0.0, acc);  // a step without pairs
  EXPECT_EQ(acc, before);

  // Limit 0: nothing violated leaves acc alone; a violation rejects.
  qd::coo(1, 2) = 0.5;
  qd::coo(2, 3) = 1.0;
  blocks(1);
  acc = 3.0;
  tfadd(1, x, 1, upper, lower, vdw, map, 0.0, acc);
  EXPECT_EQ(acc, 3.0);
  qd::coo(1, 2) = 1.5;
  blocks(1);
  tfadd(1, x, 1, upper, lower, vdw, map, 0.0, acc);
  EXPECT_EQ(acc, 1.0000000200408773e20);
}

// A lower limit or van der Waals pair exactly at its bound is violated
// (with limit 0 it rejects) but adds nothing.
TEST_F(FragmentTerms, AtTheBoundAddsNothing) {
  for (int type = 1; type <= 5; ++type) {
    SCOPED_TRACE(type);
    molecule({{0, 0, 0}, {2.0, 0, 0}, {0, 3.0, 0}}, {1, 2, 3});
    qd::ndco = 0;
    restraint({{1, 2}}, -2.0);
    short_range({{1, 3, 3.0}}, 0);
    qd::modetf = type;
    setlev();
    blocks(1);
    whole_list();
    double acc = 0.5;
    tfadd(1, x, 1, upper, lower, vdw, map, 10.0, acc);
    EXPECT_EQ(acc, 0.5);
    tfadd(1, x, 1, upper, lower, vdw, map, 0.0, acc);
    EXPECT_EQ(acc, 1.0000000200408773e20);
  }
}

// tf_type 5, tf_asymptote 1, tf_offset 5: an upper pair violated by 1 A
// adds 0.5 (5/11 + sqrt 2); a van der Waals pair 1 A too close adds the
// same times weight_vdw (2), in this form rather than the power form.
TEST_F(FragmentTerms, SmoothForm) {
  molecule({{0, 0, 0}, {3.0, 0, 0}, {0, 2.0, 0}}, {1, 2, 3});
  restraint({{1, 2}}, 2.0);
  short_range({{1, 3, 3.0}}, 0);
  qd::modetf = 5;
  qd::tfasym = 1.0;
  qd::tfoffs = 5.0;
  setlev();
  blocks(1);
  whole_list();
  const double one = 0.5 * (5.0 / 11.0 + std::sqrt(2.0));
  double acc = 0.0;
  tfadd(1, x, 1, upper, lower, vdw, map, 100.0, acc);
  EXPECT_NEAR(acc, one + qd::wvdw * one, 1e-14);
}

}  // namespace
}  // namespace quarn::tftest
