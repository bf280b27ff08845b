#include "support/numint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numerics_test_util.h"

namespace quarn {
namespace {

// Simplex of ndim + 1 vertices given by rows, with the values filled in.
void make_simplex(Array2<double>& p, Array<double>& y, int ndim,
                  std::initializer_list<double> coords, const SimplexFunction& f) {
  p.allocate(ndim + 1, ndim);
  y.allocate(ndim + 1);
  auto c = coords.begin();
  Array<double> pt(ndim);
  for (int i = 1; i <= ndim + 1; ++i) {
    for (int j = 1; j <= ndim; ++j) p(i, j) = pt(j) = *c++;
    y(i) = f(pt);
  }
}

TEST(Simplex, FindsRosenbrockMinimum) {
  int calls = 0;
  SimplexFunction rosen = [&](const Array<double>& x) {
    ++calls;
    double a = 1.0 - x(1), b = x(2) - x(1) * x(1);
    return 1.0 + a * a + 100.0 * b * b;  // minimum 1 at (1, 1)
  };
  Array2<double> p;
  Array<double> y;
  make_simplex(p, y, 2, {-1.2, 1.0, -1.0, 1.0, -1.2, 1.2}, rosen);
  calls = 0;
  std::int32_t iter;
  amoeba(p, y, 3, 2, 2, 1e-12, rosen, iter);
  EXPECT_NEAR(p(1, 1), 1.0, 1e-4);
  EXPECT_NEAR(p(1, 2), 1.0, 1e-4);
  EXPECT_NEAR(y(1), 1.0, 1e-8);
  for (int i = 2; i <= 3; ++i) EXPECT_GE(y(i), y(1));
  EXPECT_EQ(iter, calls);
  EXPECT_LT(iter, 10000);

  // Four dimensions: a shifted quadratic bowl.
  SimplexFunction bowl = [](const Array<double>& x) {
    double s = 1.0;
    for (int j = 1; j <= 4; ++j) s += j * (x(j) - j) * (x(j) - j);
    return s;
  };
  make_simplex(p, y, 4, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, bowl);
  amoeba(p, y, 5, 4, 4, 1e-14, bowl, iter);
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(p(1, j), j, 1e-4);
}

TEST(Simplex, EndsAtOnceOrAtTheLimit) {
  SimplexFunction flat = [](const Array<double>&) { return 2.0; };
  Array2<double> p;
  Array<double> y;
  make_simplex(p, y, 2, {0, 0, 1, 0, 0, 1}, flat);
  std::int32_t iter = -1;
  amoeba(p, y, 3, 2, 2, 1e-6, flat, iter);
  EXPECT_EQ(iter, 0);
  // Equal lowest values: the last such vertex is the best.
  EXPECT_EQ(p(1, 1), 0.0);
  EXPECT_EQ(p(1, 2), 1.0);

  // Best and worst both 0: the spread is not a number and never small
  // enough; the search stops at the evaluation limit without a message.
  SimplexFunction zero = [](const Array<double>&) { return 0.0; };
  make_simplex(p, y, 2, {0, 0, 1, 0, 0, 1}, zero);
  amoeba(p, y, 3, 2, 2, 1e-6, zero, iter);
  EXPECT_GE(iter, 10000);
  EXPECT_LE(iter, 10000 + 2 + 2);
}

TEST(Romberg, KnownIntegrals) {
  struct Case {
    RealFunction f;
    double a, b, expect;
  };
  const Case cases[] = {
      {[](double x) { return std::sin(x); }, 0.0, std::numbers::pi, 2.0},
      {[](double x) { return std::exp(x); }, 0.0, 1.0, std::numbers::e - 1.0},
      {[](double x) { return 1.0 / x; }, 1.0, 2.0, std::numbers::ln2},
      {[](double x) { return x * x * x; }, -1.0, 3.0, 20.0},
      {[](double x) { return 1.0 / (1.0 + x * x); }, 0.0, 1.0, std::numbers::pi / 4},
  };
  for (const Case& c : cases) {
    double ss = 0.0;
    qromo(c.f, c.a, c.b, ss);
    EXPECT_NEAR(ss, c.expect, 1e-7 * std::fabs(c.expect)) << c.a << " " << c.b;
  }
  // The open rule never evaluates the end points.
  double ss;
  qromo([](double x) { return x == 0.0 || x == 1.0 ? NAN : 3.0 * x * x; }, 0.0, 1.0, ss);
  EXPECT_NEAR(ss, 1.0, 1e-7);
}

TEST(Romberg, PolintReproducesPolynomials) {
  Array<double> xa(4), ya(4);
  const double xs[] = {-1.0, 0.5, 2.0, 3.5};
  auto poly = [](double x) { return 2.0 - x + 0.5 * x * x - 0.25 * x * x * x; };
  for (int i = 1; i <= 4; ++i) {
    xa(i) = xs[i - 1];
    ya(i) = poly(xa(i));
  }
  for (double x : {-2.0, 0.0, 1.25, 3.5, 5.0}) {
    double y, dy;
    polint(xa, ya, 4, x, y, dy);
    EXPECT_NEAR(y, poly(x), 1e-12) << "x = " << x;
  }
}

TEST(Elliptic, AgainstLibrary) {
  for (double k : {0.0, 0.3, 0.7, 0.95}) {
    for (double phi : {0.1, 0.8, 1.3, std::numbers::pi / 2}) {
      double ref = std::ellint_1(k, phi);
      EXPECT_NEAR(ellf(phi, k), ref, 1e-7 * ref) << "k " << k << " phi " << phi;
    }
  }
  EXPECT_NEAR(rf(1.0, 1.0, 1.0), 1.0, 1e-12);
  EXPECT_NEAR(rf(0.0, 1.0, 1.0), std::numbers::pi / 2, 1e-7);
}

TEST(NumintDeathTest, FatalFailures) {
  Array<double> xa(3), ya(3);
  xa(1) = 0.0, xa(2) = 1.0, xa(3) = 1.0;
  ya.fill(1.0);
  double y, dy;
  EXPECT_FATAL(polint(xa, ya, 3, 0.5, y, dy), "Failure in polint.");
  EXPECT_FATAL(rf(-1.0, 1.0, 1.0), "Invalid arguments in rf.");
  EXPECT_FATAL(rf(0.0, 0.0, 1.0), "Invalid arguments in rf.");
  double ss;
  // A non-smooth integrand that the extrapolation cannot settle.
  EXPECT_FATAL(qromo([](double x) { return std::sin(1.0 / x) / x; }, 0.0, 1.0, ss),
               "Too many steps in qromo.");
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// An objective without a lower bound (a plane, which the expansions follow
// until the values overflow) and one that is not a number away from the
// start: the search still ends at the evaluation limit, the best vertex
// in row 1 and no better value lost.
TEST(Simplex, UnboundedAndNotANumberObjectivesEndAtTheLimit) {
  SimplexFunction plane = [](const Array<double>& x) { return x(1) + 2.0 * x(2); };
  Array2<double> p;
  Array<double> y;
  make_simplex(p, y, 2, {0, 0, 1, 0, 0, 1}, plane);
  std::int32_t iter = -1;
  amoeba(p, y, 3, 2, 2, 1e-6, plane, iter);
  EXPECT_GE(iter, 10000);
  EXPECT_LE(iter, 10000 + 2 + 2);
  EXPECT_LT(y(1), -1e300);  // far down the plane, or -infinity
  for (int i = 2; i <= 3; ++i) EXPECT_FALSE(y(i) < y(1));

  // Not a number outside the unit square: such trial points are never
  // taken, and the best vertex stays a true value.
  SimplexFunction island = [](const Array<double>& x) {
    return std::fabs(x(1)) > 1.0 || std::fabs(x(2)) > 1.0 ? NAN : (x(1) - 0.3) * (x(1) - 0.3) + x(2) * x(2) + 1.0;
  };
  make_simplex(p, y, 2, {0, 0, 0.5, 0, 0, 0.5}, island);
  amoeba(p, y, 3, 2, 2, 1e-10, island, iter);
  EXPECT_LE(iter, 10000 + 2 + 2);
  EXPECT_FALSE(std::isnan(y(1)));
  EXPECT_NEAR(p(1, 1), 0.3, 1e-3);
  EXPECT_NEAR(p(1, 2), 0.0, 1e-3);
  EXPECT_NEAR(y(1), 1.0, 1e-6);
}

}  // namespace
}  // namespace quarn
