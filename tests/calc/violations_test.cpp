// Violations of hand-placed structures: classes, effective distances of
// ambiguous restraints, caps, populations and the violation values.
#include "calc/violations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "target_test_data.h"

namespace quarn::tftest {
namespace {

using Violations = TargetTest;

TEST_F(Violations, NoActivePairs) {
  molecule({{0, 0, 0}, {5, 0, 0}}, {1, 2});
  setlev();
  violat();
  // No violation entries (the work arrays keep their room from earlier
  // evaluations).
  EXPECT_EQ(qd::jupl1 + qd::jupl + qd::jlol1 + qd::jlol + qd::jvdw, 0);
}

TEST_F(Violations, ClassesInOrderAndBoundsNotViolated) {
  // Atoms along x; every distance exact in binary.
  molecule({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {8, 0, 0}}, {1, 2, 3, 4});
  const int u1 = restraint({{1, 3}}, 3.0);    // 4 A against 3: violated
  restraint({{1, 2}}, 2.0);                   // exactly at its bound
  const int l1 = restraint({{2, 4}}, -7.0);   // 6 A against 7: violated
  restraint({{3, 4}}, -4.0);                  // exactly at its bound
  short_range({{1, 2, 2.5}, {2, 3, 2.0}}, 0);  // 2 A against 2.5; at the limit
  qd::modetf = 2;
  setlev();
  violat();
  ASSERT_EQ(qd::jupl1, 1);
  ASSERT_EQ(qd::jupl, 1);
  ASSERT_EQ(qd::jlol1, 2);
  ASSERT_EQ(qd::jlol, 2);
  ASSERT_EQ(qd::jvdw, 3);
  EXPECT_EQ(qd::idco(qd::iviol(1)), u1);
  EXPECT_EQ(qd::viol(1), 1.0);
  EXPECT_EQ(qd::sviol(1), 4.0);
  EXPECT_EQ(qd::idco(qd::iviol(2)), l1);
  EXPECT_EQ(qd::viol(2), -1.0);
  EXPECT_EQ(qd::viol(3), -0.5);
}

// Violation values of one upper limit of 3 A at 4 A in each form
// (tf_asymptote 2, tf_offset 5).
struct FormCase {
  int tf_type;
  double viol, sviol;
};
class ViolationForms : public TargetTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ViolationForms, Values) {
  molecule({{0, 0, 0}, {4, 0, 0}}, {1, 2});
  restraint({{1, 2}}, 3.0);
  qd::modetf = GetParam().tf_type;
  qd::tfasym = 2.0;
  setlev();
  violat();
  ASSERT_EQ(qd::jvdw, 1);
  EXPECT_NEAR(qd::viol(1), GetParam().viol, 1e-15);
  if (GetParam().tf_type != 1) {
    EXPECT_NEAR(qd::sviol(1), GetParam().sviol, 1e-15);
  }
  if (GetParam().tf_type == 5) {
    EXPECT_NEAR(qd::qviol(1), std::sqrt(5.0), 1e-15);   // sqrt(a^2 + v^2)
    EXPECT_NEAR(qd::tviol(1), 10.0 / 11.0, 1e-15);      // 2c / (v^2 + 2c)
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ViolationForms,
    ::testing::Values(FormCase{1, 7.0 / 6.0, 0.0},                          // (16 - 9) / 6
                      FormCase{2, 1.0, 4.0},                                 // d - b, d
                      FormCase{3, 7.0 / 9.0, std::sqrt(1.0 + 49.0 / 324.0)},  // d^2/b^2 - 1
                      FormCase{4, 1.0 / 3.0, std::sqrt(1.0 + 1.0 / 36.0)},    // d/b - 1
                      FormCase{5, 1.0, 0.25}));                              // v, v/d

TEST_F(Violations, Type5VanDerWaalsUsesType1Form) {
  molecule({{0, 0, 0}, {2, 0, 0}}, {1, 2});
  short_range({{1, 2, 2.5}}, 0);
  qd::modetf = 5;
  setlev();
  violat();
  ASSERT_EQ(qd::jvdw, 1);
  EXPECT_NEAR(qd::viol(1), (4.0 - 6.25) / 5.0, 1e-15);
}

TEST_F(Violations, AmbiguousEffectiveDistance) {
  // Pairs at 4 and 6 A against 3.9 A: (4^-6 + 6^-6)^(-1/3), about 15.56 A^2
  // (the exponent taken in single precision), violated.
  molecule({{0, 0, 0}, {4, 0, 0}, {0, 6, 0}}, {1, 2, 3});
  restraint({{1, 2}, {1, 3}}, 3.9);
  setlev();
  violat();
  const int k = qd::iac(1);
  const double expected = std::pow(std::pow(4.0, -6) + std::pow(6.0, -6), static_cast<double>(-1.0f / 3.0f));
  EXPECT_NEAR(qd::dsq(k), expected, 1e-12);
  EXPECT_NEAR(qd::dsq(k), 15.56, 0.005);
  EXPECT_EQ(qd::dsq0(k), 16.0);
  ASSERT_EQ(qd::jupl, 1);
  EXPECT_EQ(qd::iviol(1), k);
}

TEST_F(Violations, SatisfiedAmbiguousRestraintHoldsItsBound) {
  // The same pairs against 5 A: satisfied, its power not formed.
  molecule({{0, 0, 0}, {4, 0, 0}, {0, 6, 0}}, {1, 2, 3});
  restraint({{1, 2}, {1, 3}}, 5.0);
  setlev();
  violat();
  const int k = qd::iac(1);
  EXPECT_EQ(qd::jupl, 0);
  EXPECT_EQ(qd::dsq(k), 25.0);
  EXPECT_EQ(qd::dsq0(k), 16.0);
  // Formed when asked for.
  allow_power_shortcut(false);
  violat();
  allow_power_shortcut(true);
  EXPECT_NEAR(qd::dsq(k), 15.56, 0.005);
  EXPECT_EQ(qd::jupl, 0);
}

TEST_F(Violations, CapKeepsViolationBelowIt) {
  molecule({{0, 0, 0}, {10, 0, 0}}, {1, 2});
  restraint({{1, 2}}, 3.0);
  qd::viocap = 0.5;
  setlev();
  violat();
  EXPECT_EQ(qd::mupl1, 0);
  ASSERT_EQ(qd::jupl, 1);
  const double d = std::sqrt(qd::dsq(qd::iviol(1)));
  EXPECT_LT(d, 3.5);
  EXPECT_GT(d, 3.49);
  EXPECT_EQ(qd::jupl1, 0);
}

TEST_F(Violations, PopulationScalesAmbiguousRestraint) {
  molecule({{0, 0, 0}, {4, 0, 0}, {0, 6, 0}}, {1, 2, 3});
  const int r = restraint({{1, 2}, {1, 3}}, 3.0);
  setlev();
  violat();
  const double plain = std::sqrt(qd::dsq(qd::iac(1)));
  qd::dcopop(r) = 0.5;
  qd::dcopop(r + 1) = 0.5;
  qd::indpop = true;
  violat();
  EXPECT_NEAR(std::sqrt(qd::dsq(qd::iac(1))) / plain, std::pow(0.5, -1.0 / 6.0), 1e-6);
}

TEST_F(Violations, StereoPermutationAppliesToRestraintsOnly) {
  molecule({{0, 0, 0}, {2, 0, 0}, {6, 0, 0}}, {1, 2, 3});
  restraint({{1, 2}}, 3.0);
  short_range({{1, 2, 2.5}}, 0);
  qd::ias(2) = 3;  // atom 3 stands for atom 2 in the restraint
  qd::modetf = 2;
  setlev();
  violat();
  ASSERT_EQ(qd::jupl, 1);
  EXPECT_EQ(qd::viol(1), 3.0);   // 6 - 3
  ASSERT_EQ(qd::jvdw, 2);
  EXPECT_EQ(qd::viol(2), -0.5);  // 2 - 2.5 on the plain atoms
}

}  // namespace
}  // namespace quarn::tftest
