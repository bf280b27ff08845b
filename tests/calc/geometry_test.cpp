// Geometry routines against hand-computed values.
#include "calc/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <numbers>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "support/single_precision.h"
#include "support/vector_units.h"

namespace quarn {
namespace {

namespace qd = quarndata;
constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180.0;

// Four atoms in two slots: slot 0 a unit square corner set, slot 1 stretched.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qd::na = 4;
    qd::coo.allocate(1, 3, 0, 8);
    qd::coo.fill(0.0);
    const double slot0[4][3] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {3, 4, 12}};
    for (int a = 1; a <= 4; ++a)
      for (int k = 1; k <= 3; ++k) {
        qd::coo(k, a) = slot0[a - 1][k - 1];
        qd::coo(k, 4 + a) = 2.0 * slot0[a - 1][k - 1];
      }
    qd::ias.allocate(1, 8);
    for (int i = 1; i <= 8; ++i) qd::ias(i) = (i - 1) % 4 + 1;
    qd::isstr.allocate(1, 2);
    qd::nsstr = 0;
  }
  void TearDown() override { qd::nsstr = 0; }
};

TEST_F(GeometryTest, Distances) {
  EXPECT_DOUBLE_EQ(cdist(1, 3, 0), 5.0);
  EXPECT_DOUBLE_EQ(cdist2(1, 4, 0), 169.0);
  EXPECT_DOUBLE_EQ(cdist(1, 4, 1), 26.0);

  double mean, sd, dmin, dmax;
  mdist(1, 3, mean, sd, dmin, dmax);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(sd, 0.0);
  EXPECT_EQ(dmin, 1.0000000200408773e20);
  EXPECT_EQ(dmax, 0.0);
  qd::isstr(1) = 0;
  qd::isstr(2) = 1;
  qd::nsstr = 2;
  mdist(1, 3, mean, sd, dmin, dmax);  // 5 and 10
  EXPECT_DOUBLE_EQ(mean, 7.5);
  EXPECT_DOUBLE_EQ(sd, 2.5);
  EXPECT_DOUBLE_EQ(dmin, 5.0);
  EXPECT_DOUBLE_EQ(dmax, 10.0);
}

TEST_F(GeometryTest, R6Sums) {
  const double e = 0.1666666716337204;
  int one[] = {1, 3};
  EXPECT_DOUBLE_EQ(dr6sum(one, 1, 0, false), std::pow(5.0, 6.0 * e));
  EXPECT_NE(dr6sum(one, 1, 0, false), 5.0);
  // Two pairs at 5: the single value times 2^(-1/6).
  int two[] = {1, 3, 3, 1};
  EXPECT_NEAR(dr6sum(two, 2, 0, false), std::pow(5.0, 6.0 * e) * std::pow(2.0, -e), 1e-12);
  // A pair that names one atom twice gives 0; so does no pair.
  int same[] = {1, 3, 2, 2};
  EXPECT_EQ(dr6sum(same, 2, 0, false), 0.0);
  EXPECT_EQ(dr6sum(one, 0, 0, false), 0.0);
  // Through the permutation: atom 3 of slot 1 stands for atom 4.
  qd::ias(4 + 3) = 4;
  EXPECT_NEAR(dr6sum(one, 1, 1, true), std::pow(26.0, 6.0 * e), 1e-9);
  EXPECT_NEAR(dr6sum(one, 1, 1, false), std::pow(10.0, 6.0 * e), 1e-9);
}

TEST_F(GeometryTest, R6SumsOverTheSelectedStructures) {
  const double e = 0.1666666716337204;
  const int expand_before = qd::iexpnd;
  qd::iexpnd = 0;  // the pair itself, no pseudo-atom or stereo expansion
  Array<double> values(1, 2);
  values.fill(-1.0);
  double mean = -1, sd = -1, dmin = -1, dmax = -1;
  distab(1, 3, values, mean, sd, dmin, dmax);  // no selected structure
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(dmax, 0.0);
  EXPECT_EQ(values(1), -1.0);
  qd::isstr(1) = 0;
  qd::isstr(2) = 1;
  qd::nsstr = 2;
  distab(1, 1, values, mean, sd, dmin, dmax);  // one atom with itself
  EXPECT_EQ(values(1), -1.0);
  EXPECT_EQ(sd, 0.0);
  distab(1, 3, values, mean, sd, dmin, dmax);  // 5 and 10 in the two slots
  const double v1 = std::pow(5.0, 6.0 * e), v2 = std::pow(10.0, 6.0 * e);
  EXPECT_DOUBLE_EQ(values(1), v1);
  EXPECT_DOUBLE_EQ(values(2), v2);
  EXPECT_DOUBLE_EQ(mean, (v1 + v2) / 2);
  EXPECT_NEAR(sd, (v2 - v1) / 2, 1e-12);
  EXPECT_DOUBLE_EQ(dmin, v1);
  EXPECT_DOUBLE_EQ(dmax, v2);
  qd::iexpnd = expand_before;
}

// The mean-distance forms: the plain mean of the pair distances (not the
// r^-6 sum) per structure, with the same statistics and the same zeros.
TEST_F(GeometryTest, MeanPairDistancesOverTheSelectedStructures) {
  Array2<int> pairs(2, 2);
  pairs(1, 1) = 1;
  pairs(2, 1) = 3;
  pairs(1, 2) = 3;
  pairs(2, 2) = 1;
  EXPECT_DOUBLE_EQ(daverage(pairs, 1, 0, false), 5.0);
  EXPECT_DOUBLE_EQ(daverage(pairs, 2, 0, false), 5.0);
  EXPECT_EQ(daverage(pairs, 0, 0, false), 0.0);
  pairs(1, 2) = 2;
  pairs(2, 2) = 2;
  EXPECT_EQ(daverage(pairs, 2, 0, false), 0.0);  // a pair naming one atom twice
  qd::ias(4 + 3) = 4;                             // atom 3 of slot 1 stands for atom 4
  EXPECT_NEAR(daverage(pairs, 1, 1, true), 26.0, 1e-9);
  EXPECT_NEAR(daverage(pairs, 1, 1, false), 10.0, 1e-9);
  qd::ias(4 + 3) = 3;

  const int expand_before = qd::iexpnd;
  qd::iexpnd = 0;
  Array<double> values(1, 2);
  values.fill(-1.0);
  double mean = -1, sd = -1, dmin = -1, dmax = -1;
  distabave(1, 3, values, mean, sd, dmin, dmax);  // no selected structure
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(values(1), -1.0);
  qd::isstr(1) = 0;
  qd::isstr(2) = 1;
  qd::nsstr = 2;
  distabave(1, 3, values, mean, sd, dmin, dmax);  // 5 and 10 in the two slots
  EXPECT_DOUBLE_EQ(values(1), 5.0);
  EXPECT_DOUBLE_EQ(values(2), 10.0);
  EXPECT_DOUBLE_EQ(mean, 7.5);
  EXPECT_DOUBLE_EQ(sd, 2.5);
  EXPECT_DOUBLE_EQ(dmin, 5.0);
  EXPECT_DOUBLE_EQ(dmax, 10.0);
  qd::iexpnd = expand_before;
}

TEST_F(GeometryTest, BondAngles) {
  EXPECT_NEAR(bang(1, 2, 3, 0), pi / 2, 1e-15);
  EXPECT_NEAR(bang(2, 1, 3, 0), std::atan2(4.0, 3.0), 1e-15);
  EXPECT_EQ(bangle({0, 0, 0}, {0, 0, 0}, {1, 0, 0}), 1e10);
  EXPECT_EQ(bangle({-1, 0, 0}, {0, 0, 0}, {2, 0, 0}), pi);
}

// The inverse axis lengths in both forms are 1 / sqrt of the square,
// each rounded once, bit for bit, and the fallback where the length is
// not positive (zero, not a number); lengths from 1e-150 to 1e150 and
// counts that leave every remainder of four.
TEST(InverseLengths, BothFormsRoundOnce) {
  std::mt19937 gen(23);
  std::uniform_real_distribution<double> exponent(-300.0, 300.0);
  for (int n : {0, 1, 3, 4, 5, 8, 37}) {
    std::vector<double> sq(static_cast<std::size_t>(n)), fallback(sq.size()), want(sq.size());
    for (std::size_t k = 0; k < sq.size(); ++k) {
      sq[k] = std::pow(10.0, exponent(gen));
      fallback[k] = 0.5 + static_cast<double>(k);
    }
    if (n > 4) {
      sq[2] = 0.0;
      sq[4] = std::numeric_limits<double>::quiet_NaN();
      sq[1] = 1.0;
    }
    for (std::size_t k = 0; k < sq.size(); ++k) {
      const double len = std::sqrt(sq[k]);
      want[k] = len > 0.0 ? 1.0 / len : fallback[k];
    }
    for (bool avx2 : {false, true}) {
      allow_avx2(avx2);
      std::vector<double> inv(sq.size(), -1.0);
      inverse_lengths(sq.data(), fallback.data(), inv.data(), n);
      EXPECT_EQ(inv, want) << n << (avx2 ? "" : " portable");
    }
    allow_avx2(true);
  }
}

TEST(Torsion, HandComputedValues) {
  const Vec3 p1{1, 1, 0}, p2{0, 0, 0}, p3{0, 0, 1};
  struct Case {
    Vec3 p4;
    double expect;
  };
  // p1 lies at 45 degrees in the x-y plane; p4 at angle t gives t - 45.
  const std::vector<Case> cases = {
      {{1, 1, 1}, 0.0},                 // cis
      {{-1, -1, 2}, pi},                // trans
      {{0, 1, 1}, 45.0 * deg},          // turned right-handed about p2->p3
      {{1, 0, 1}, -45.0 * deg},
      {{-1, 0, 3}, 135.0 * deg},
  };
  for (const Case& c : cases) {
    double t = tor(p1, p2, p3, c.p4);
    EXPECT_NEAR(std::cos(t - c.expect), 1.0, 1e-12) << c.expect;
    EXPECT_NEAR(std::sin(t - c.expect), 0.0, 1e-12) << c.expect;
    EXPECT_LE(std::fabs(t), pi);
  }
}

TEST(Calang, SubstitutesUndefinedAndOffsets) {
  qd::na = 5;
  qd::nd = 3;
  qd::ndfree = 3;
  qd::coo.allocate(1, 3, 0, 5);
  const double x[6][3] = {{1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}};
  for (int a = 0; a <= 5; ++a)
    for (int k = 1; k <= 3; ++k) qd::coo(k, a) = x[a][k - 1];
  qd::ida.allocate(1, 4, -1, 3);
  const int def[3][4] = {{0, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 6}};
  for (int t = 1; t <= 3; ++t)
    for (int k = 1; k <= 4; ++k) qd::ida(k, t) = def[t - 1][k - 1];
  qd::ida1 = 1;
  qd::ida4 = 5;
  qd::dcorr1 = 0.1;
  qd::dcorr4 = 0.2;
  EXPECT_NEAR(calang(1, 0), 45.0 * deg - 0.1, 1e-12);  // atom 0 replaced by ida1
  EXPECT_NEAR(calang(2, 0), 45.0 * deg, 1e-12);
  EXPECT_NEAR(calang(3, 0), -45.0 * deg - 0.2, 1e-12);  // atom 6 > na replaced by ida4
  qd::coo(1, 3) = 1e10;
  EXPECT_EQ(calang(2, 0), 1e10);
}

TEST(CircularStatistics, AngaveFindsTwoClusters) {
  Array<double> x(1, 4);
  const double v[] = {10, 20, 190, 200};
  for (int k = 1; k <= 4; ++k) x(k) = v[k - 1] * deg;
  Array<int> icl(1, 4);
  double mean, sd, m1, m2, sd12;
  angave(x, 4, mean, sd, m1, m2, sd12, icl, false);
  EXPECT_NEAR(m1, 15.0 * deg, 1e-12);
  EXPECT_NEAR(m2, -165.0 * deg, 1e-12);
  EXPECT_NEAR(sd12, 5.0 * deg, 1e-12);
  const int expect[] = {1, 1, 2, 2};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(icl(k), expect[k - 1]);
  EXPECT_EQ(x(3), 190.0 * deg);  // not axial: x unchanged

  // All within 45 degrees: no split.
  for (int k = 1; k <= 4; ++k) x(k) = (5.0 * k) * deg;
  angave(x, 4, mean, sd, m1, m2, sd12, icl, false);
  EXPECT_NEAR(mean, 12.5 * deg, 1e-12);
  EXPECT_NEAR(sd, std::sqrt((7.5 * 7.5 + 2.5 * 2.5) / 2.0) * deg, 1e-12);
  EXPECT_EQ(m1, 999.0);
  EXPECT_EQ(m2, 999.0);
  EXPECT_EQ(sd12, 999.0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(icl(k), 0);

  // Axial: opposite directions fold onto the reference.
  for (int k = 1; k <= 4; ++k) x(k) = v[k - 1] * deg;
  angave(x, 4, mean, sd, m1, m2, sd12, icl, true);
  EXPECT_NEAR(x(3), 10.0 * deg, 1e-12);
  EXPECT_NEAR(x(4), 20.0 * deg, 1e-12);
  EXPECT_NEAR(mean, 15.0 * deg, 1e-12);
}

TEST(CircularStatistics, AxialValuesStayInTheHalfOpenCircle) {
  // -pi is the angle pi of (-pi, pi]: axial values come back as pi (the
  // other value, -175 degrees, is within 5 degrees of it and stays).
  Array<double> x(1, 2);
  x(1) = -pi;
  x(2) = -175.0 * deg;
  Array<int> icl(1, 2);
  double mean, sd, m1, m2, sd12;
  angave(x, 2, mean, sd, m1, m2, sd12, icl, true);
  EXPECT_EQ(x(1), pi);
  EXPECT_NEAR(x(2), -175.0 * deg, 1e-12);
  EXPECT_NEAR(std::remainder(mean + 177.5 * deg, 2.0 * pi), 0.0, 1e-12);
}

TEST(CircularStatistics, AngrangeAndAngmod) {
  struct Case {
    std::vector<double> values;
    double start, end;
  };
  const std::vector<Case> cases = {
      {{-179, 179}, 179, 181},
      {{0, 10, 350}, -10, 10},
      {{-170, 100, 110, 120}, 100, 190},
  };
  for (const Case& c : cases) {
    int n = static_cast<int>(c.values.size());
    Array<double> x(1, n);
    for (int k = 1; k <= n; ++k) x(k) = c.values[static_cast<std::size_t>(k - 1)] * deg;
    double s = 0, e = 0;
    angrange(x, n, s, e);
    EXPECT_NEAR(s, c.start * deg, 1e-12);
    EXPECT_NEAR(e, c.end * deg, 1e-12);
  }
  EXPECT_EQ(angmod(pi), -pi);
  EXPECT_NEAR(angmod(3.0 * pi / 2.0), -pi / 2.0, 1e-15);
  EXPECT_NEAR(angmod(-3.0 * pi / 2.0), pi / 2.0, 1e-15);
}

TEST(Vectors, CrossUnitRotmat) {
  Vec3 c = cross({1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(c, (Vec3{0, 0, 1}));
  Vec3 u = unit({3, 0, 4});
  EXPECT_DOUBLE_EQ(u[0], 0.6);
  EXPECT_DOUBLE_EQ(u[2], 0.8);
  // 90 degrees about z takes x to y; column 1 is the image of x.
  std::array<double, 9> r = rotmat({0, 0, 1}, pi / 2);
  EXPECT_NEAR(r[0], 0.0, 1e-15);
  EXPECT_NEAR(r[1], 1.0, 1e-15);
  EXPECT_NEAR(r[3], -1.0, 1e-15);
  EXPECT_NEAR(r[8], 1.0, 1e-15);
}

}  // namespace
}  // namespace quarn
