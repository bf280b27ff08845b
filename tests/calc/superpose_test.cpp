// Least-squares superposition: exact fits, the moved point set, mirror
// images, too few atoms and planar sets. The comparison with an independent
// Kabsch fit is made on real data by tests/tools/check_coordinates.py.
#include "calc/superpose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interpreter/tovrakdata.h"

namespace quarn {
namespace {

Array2<double> points() {
  const double p[6][3] = {{0, 0, 0}, {1.5, 0.2, -0.3}, {2.1, 1.4, 0.5},
                          {0.4, 2.2, 1.1}, {-1.0, 1.0, 2.0}, {0.3, -1.2, 0.8}};
  Array2<double> a(3, 6);
  for (int j = 1; j <= 6; ++j) {
    for (int l = 1; l <= 3; ++l) a(l, j) = p[j - 1][l - 1];
  }
  return a;
}

// Turns a about the axis (1, 2, 2)/3 by 1.1 rad and shifts it.
Array2<double> moved(const Array2<double>& a) {
  const double u[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  const double t = 1.1, c = std::cos(t), s = std::sin(t);
  Array2<double> b(3, a.ubound(2));
  for (int j = 1; j <= a.ubound(2); ++j) {
    const double v[3] = {a(1, j), a(2, j), a(3, j)};
    const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                          u[0] * v[1] - u[1] * v[0]};
    const double shift[3] = {4.0, -1.0, 2.5};
    for (int l = 0; l < 3; ++l) {
      b(l + 1, j) = v[l] * c + cr[l] * s + u[l] * dot * (1 - c) + shift[l];
    }
  }
  return b;
}

TEST(Superpose, RigidMotionGivesZeroAndMovesPointsOntoTarget) {
  Array2<double> y = points();
  Array2<double> x = moved(y);
  Array2<double> z = x;  // all points follow the fit
  EXPECT_NEAR(rmsd(x, y, 6, 1, z, 6), 0.0, 1e-10);
  for (int j = 1; j <= 6; ++j) {
    for (int l = 1; l <= 3; ++l) EXPECT_NEAR(z(l, j), y(l, j), 1e-10);
  }
  Array2<double> x2 = moved(y);
  Array2<double> none;
  EXPECT_NEAR(rmsd(x2, y, 6, -1, none, 0), 0.0, 1e-10);
  EXPECT_NEAR(x2(2, 4), y(2, 4), 1e-10);  // x overwritten with the fit
}

TEST(Superpose, ModeZeroAndTooFewAtomsChangeNothing) {
  Array2<double> y = points();
  Array2<double> x = moved(y);
  Array2<double> z = x;
  const double before = x(1, 2);
  EXPECT_EQ(rmsd(x, y, 3, 1, z, 6), 0.0);
  EXPECT_EQ(z(1, 2), before);
  rmsd(x, y, 6, 0, z, 6);
  EXPECT_EQ(x(1, 2), before);
  EXPECT_EQ(z(1, 2), before);
}

TEST(Superpose, MirrorImageIsNotFittedByAReflection) {
  Array2<double> y = points();
  Array2<double> x = y;
  for (int j = 1; j <= 6; ++j) x(3, j) = -x(3, j);
  Array2<double> none;
  EXPECT_GT(rmsd(x, y, 6, 0, none, 0), 0.1);
}

// A perturbed copy: the returned value is the RMSD of the moved points.
TEST(Superpose, ReturnedValueIsRmsdOfMovedPoints) {
  Array2<double> y = points();
  Array2<double> x = moved(y);
  const double noise[6][3] = {{0.1, -0.05, 0.02}, {-0.03, 0.08, 0.0}, {0.02, 0.02, -0.1},
                              {0.0, -0.07, 0.04}, {0.05, 0.0, 0.03}, {-0.06, 0.03, 0.0}};
  for (int j = 1; j <= 6; ++j) {
    for (int l = 1; l <= 3; ++l) x(l, j) += noise[j - 1][l - 1];
  }
  Array2<double> z = x;
  const double r = rmsd(x, y, 6, 1, z, 6);
  // RMSD of the moved points themselves equals the returned value.
  double ss = 0.0;
  for (int j = 1; j <= 6; ++j) {
    for (int l = 1; l <= 3; ++l) ss += (z(l, j) - y(l, j)) * (z(l, j) - y(l, j));
  }
  EXPECT_NEAR(std::sqrt(ss / 6), r, 1e-12);
  EXPECT_GT(r, 0.01);
  EXPECT_LT(r, 0.1);
}

TEST(Superpose, CoplanarSetWarnsAndStillFits) {
  tovrakdata::erflag = false;
  Array2<double> y(3, 4);
  const double p[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int j = 1; j <= 4; ++j) {
    y(1, j) = p[j - 1][0];
    y(2, j) = p[j - 1][1];
    y(3, j) = 0.0;
  }
  Array2<double> x = y;
  Array2<double> none;
  testing::internal::CaptureStdout();
  EXPECT_NEAR(rmsd(x, y, 4, 0, none, 0), 0.0, 1e-10);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("detu="), std::string::npos);
}

// A planar ring of six atoms superposed on a turned and shifted copy, with
// an atom above the ring moved along: it must land above the ring of the
// target, not below. The determinant of the covariance of a planar set is
// rounding noise of either sign, and its sign chose whether the smallest
// axis was inverted: some of these turns mirrored the atom through the ring.
TEST(Superpose, PlanarSetMovesOtherAtomsWithoutMirroring) {
  for (int turn = 0; turn < 24; ++turn) {
    Array2<double> x(3, 6), z(3, 7);
    for (int j = 1; j <= 6; ++j) {
      const double t = (j - 1) * std::acos(-1.0) / 3.0 + 0.1 * turn;
      x(1, j) = 1.4 * std::cos(t) + 0.05 * turn;
      x(2, j) = 1.4 * std::sin(t) - 0.2;
      x(3, j) = 0.3 * turn;
    }
    for (int j = 1; j <= 6; ++j)
      for (int l = 1; l <= 3; ++l) z(l, j) = x(l, j);
    z(1, 7) = 0.05 * turn, z(2, 7) = -0.2, z(3, 7) = 0.3 * turn + 2.0;  // above the centre
    Array2<double> all(3, 7);
    for (int j = 1; j <= 7; ++j)
      for (int l = 1; l <= 3; ++l) all(l, j) = z(l, j);
    // The target: the ring and the atom above it turned about an axis that
    // changes with the case.
    const double ax[3] = {std::cos(0.7 * turn), std::sin(0.7 * turn), 0.5};
    const double nrm = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    const double u[3] = {ax[0] / nrm, ax[1] / nrm, ax[2] / nrm};
    const double t = 0.4 + 0.25 * turn, c = std::cos(t), sn = std::sin(t);
    Array2<double> target(3, 7);
    for (int j = 1; j <= 7; ++j) {
      const double v[3] = {all(1, j), all(2, j), all(3, j)};
      const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
      const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                            u[0] * v[1] - u[1] * v[0]};
      for (int l = 0; l < 3; ++l)
        target(l + 1, j) = v[l] * c + cr[l] * sn + u[l] * dot * (1 - c) + 1.5 * l;
    }
    Array2<double> y(3, 6);
    for (int j = 1; j <= 6; ++j)
      for (int l = 1; l <= 3; ++l) y(l, j) = target(l, j);
    testing::internal::CaptureStdout();
    EXPECT_NEAR(rmsd(x, y, 6, 1, z, 7), 0.0, 1e-9) << "turn " << turn;
    testing::internal::GetCapturedStdout();
    for (int j = 1; j <= 7; ++j)
      for (int l = 1; l <= 3; ++l)
        EXPECT_NEAR(z(l, j), target(l, j), 1e-9) << "turn " << turn << " atom " << j;
  }
  tovrakdata::erflag = false;
}

}  // namespace
}  // namespace quarn
