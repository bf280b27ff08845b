// Target function of hand-placed structures against values computed
// independently from the coordinates and the limits.
#include "calc/target_function.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "target_test_data.h"

namespace quarn::tftest {
namespace {

class TargetFunction : public TargetTest {};

// Values from a short script: the squared distances of the coordinates,
// (sum d^-6)^(-1/3) for the ambiguous restraint, then the forms of each
// tf_type with tf_asymptote 1, tf_offset 5, vdw_power 2 and the default
// weights (upl 1, lol 1, vdw 2).
struct KnownValue {
  int tf_type;
  double value;
};
class KnownStructure : public TargetFunction, public ::testing::WithParamInterface<KnownValue> {};

TEST_P(KnownStructure, EqualsIndependentValue) {
  known_structure();
  qd::modetf = GetParam().tf_type;
  setlev();
  double tf = 0.0;
  fcn(tf);
  EXPECT_NEAR(tf, GetParam().value, 1e-12);
  EXPECT_EQ(qd::tf, tf);
  EXPECT_EQ(qd::nfcn, 1);
}

INSTANTIATE_TEST_SUITE_P(TfTypes, KnownStructure,
                         ::testing::Values(KnownValue{1, 8.59364213556083},
                                           KnownValue{2, 6.155328796082354},
                                           KnownValue{3, 0.5596945373825503},
                                           KnownValue{4, 5.90528936931426},
                                           KnownValue{5, 5.157868920590489}));

TEST_F(TargetFunction, WeightsScaleTheirTerms) {
  known_structure();
  qd::modetf = 2;
  qd::wlol = 0.5;
  qd::wvdw = 4.0;
  setlev();
  double tf = 0.0;
  fcn(tf);
  // U + 0.5 L + 4 V of the tf_type 2 terms of the script.
  EXPECT_NEAR(tf, 5.1524192460631655 + 0.5 * 0.8798079768201977 + 4.0 * 0.06155078659949542,
              1e-12);
}

TEST_F(TargetFunction, EmptyStructureIsZeroAndCounted) {
  molecule({{0, 0, 0}, {5, 0, 0}}, {1, 2});
  setlev();
  double tf = 1.0;
  fcn(tf);
  fcn(tf);
  EXPECT_EQ(tf, 0.0);
  EXPECT_EQ(qd::nfcn, 2);
}

TEST_F(TargetFunction, DefaultUpperAndVanDerWaalsContributions) {
  // Upper limit 3 A at 3.5 A: 0.25; van der Waals limit 2.2 A at 2.0 A:
  // 2 * 0.04.
  molecule({{0, 0, 0}, {3.5, 0, 0}, {0, 2.0, 0}, {0, 10, 0}}, {1, 2, 3, 4});
  restraint({{1, 2}}, 3.0);
  short_range({{1, 3, 2.2}}, 0);
  qd::modetf = 2;
  setlev();
  double tf = 0.0;
  fcn(tf);
  EXPECT_NEAR(tf, 0.25 + 2.0 * 0.04, 1e-12);
}

// An odd vdw_power must not reward deeper overlaps: the power is taken of
// the magnitude of the violation.
struct PowerCase {
  int power;
  double depth1, depth2;  // overlaps in A, depth2 > depth1
};
class VdwPower : public TargetFunction, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(VdwPower, DeeperOverlapRaisesValue) {
  const PowerCase c = GetParam();
  qd::modetf = 2;
  qd::nvpowr = c.power;
  auto value = [&](double depth) {
    molecule({{0, 0, 0}, {3.0 - depth, 0, 0}}, {1, 2});
    short_range({{1, 2, 3.0}}, 0);
    setlev();
    double tf = 0.0;
    fcn(tf);
    return tf;
  };
  const double t1 = value(c.depth1), t2 = value(c.depth2);
  EXPECT_NEAR(t1, 2.0 * std::pow(c.depth1, c.power), 1e-12);
  EXPECT_NEAR(t2, 2.0 * std::pow(c.depth2, c.power), 1e-12);
  EXPECT_GT(t2, t1);
}

INSTANTIATE_TEST_SUITE_P(Powers, VdwPower,
                         ::testing::Values(PowerCase{1, 0.1, 0.3}, PowerCase{2, 0.1, 0.3},
                                           PowerCase{3, 0.2, 0.4}, PowerCase{5, 0.2, 0.5}));

TEST_F(TargetFunction, Type3SmallViolation) {
  // d^2/b^2 - 1 = 0.1 with weight 3: 3 (sqrt(1.01) - 1) / 2.
  const double b = 2.0, d = b * std::sqrt(1.1);
  molecule({{0, 0, 0}, {d, 0, 0}}, {1, 2});
  restraint({{1, 2}}, b, 3.0);
  qd::modetf = 3;
  setlev();
  double tf = 0.0;
  fcn(tf);
  EXPECT_NEAR(tf, 3.0 * (std::sqrt(1.01) - 1.0) / 2.0, 1e-12);
}

int calls = 0;
double counted_one() {
  ++calls;
  return 1.0;
}
bool always() { return true; }

TEST_F(TargetFunction, PotentialsFollowTheirConditions) {
  molecule({{0, 0, 0}, {5, 0, 0}}, {1, 2});
  setlev();
  const double whbond = qd::whbond, wdpot = qd::wdpot;
  target_hooks::hbond = {always, counted_one};
  target_hooks::distpot = {always, counted_one};
  calls = 0;
  qd::whbond = 0.0;
  qd::wdpot = 0.0;
  double tf = 0.0;
  fcn(tf);
  EXPECT_EQ(calls, 1);  // the distance potential only, multiplied by 0
  EXPECT_EQ(tf, 0.0);
  qd::whbond = 0.5;
  qd::wdpot = 2.0;
  calls = 0;
  fcn(tf);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(tf, 2.5);
  target_hooks::hbond = {};
  target_hooks::distpot = {};
  qd::whbond = whbond;
  qd::wdpot = wdpot;
}

TEST(IntegerPower, MatchesRepeatedProduct) {
  EXPECT_EQ(ipow(0.5, 0), 1.0);
  EXPECT_EQ(ipow(-0.2, 2), (-0.2) * (-0.2));
  EXPECT_EQ(ipow(2.0, 10), 1024.0);
  EXPECT_EQ(ipow(2.0, -3), 0.125);
  EXPECT_NEAR(ipow(-0.2, 3), -0.008, 1e-15);
}

using TargetFunctionDeath = TargetFunction;

TEST_F(TargetFunctionDeath, IllegalTfTypeIsFatal) {
  molecule({{0, 0, 0}, {5, 0, 0}}, {1, 2});
  setlev();
  for (int mode : {0, 6}) {
    qd::modetf = mode;
    double tf = 0.0;
    // Messages go to standard output; the death test reads standard error.
    EXPECT_EXIT((dup2(2, 1), fcn(tf)), ::testing::ExitedWithCode(1),
                "Illegal target function mode " + std::to_string(mode) + "\\.");
  }
}

}  // namespace
}  // namespace quarn::tftest
