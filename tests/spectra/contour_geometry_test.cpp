#include "spectra/contour_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quarn::pikpeak {
namespace {

Polygon polygon(std::initializer_list<std::pair<double, double>> points) {
  Polygon p;
  for (auto [x, y] : points) {
    p.x.push_back(x);
    p.y.push_back(y);
  }
  return p;
}

Polygon circle(double r, int n) {
  Polygon p;
  for (int i = 0; i <= n; ++i) {
    const double a = 2.0 * std::numbers::pi * (i % n) / n;
    p.x.push_back(r * std::cos(a));
    p.y.push_back(r * std::sin(a));
  }
  return p;
}

TEST(PolygonMeasures, EdgeTestTable) {
  struct Case {
    double ax, ay, bx, by;
    int result;
  };
  const Case cases[] = {{1, -1, 1, 1, -1}, {-1, -1, -1, 1, 1}, {1, 1, 1, -1, -1}, {0, -1, 0, 1, 0},
                        {-1, 0, 1, 0, 0},  {1, 0, 2, 0, 1},    {1, 0, 1, 2, 1},   {1, -2, 1, 0, -1}};
  for (const Case& c : cases) {
    double ax = c.ax, ay = c.ay, bx = c.bx, by = c.by;
    EXPECT_EQ(local_max_in_poly(0, 0, ax, ay, bx, by), c.result) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
  }
  double ax = 1, ay = 1, bx = 1, by = -1;
  local_max_in_poly(0, 0, ax, ay, bx, by);
  EXPECT_EQ(ay, -1.0);
  EXPECT_EQ(by, 1.0);
}

TEST(PolygonMeasures, UnitSquareBothWays) {
  const Polygon ccw = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  EXPECT_FLOAT_EQ(get_circumference(ccw), 4.0f);
  EXPECT_FLOAT_EQ(get_area(ccw), 2.0f);
  std::vector<double> angles, turns;
  double mean = 0.0;
  get_scalarproduct(ccw, angles);
  check_convexity(ccw, turns, mean);
  ASSERT_EQ(angles.size(), 4u);
  for (double a : angles) EXPECT_NEAR(a, 90.0, 1e-4);
  for (double t : turns) EXPECT_DOUBLE_EQ(t, -1.0);
  EXPECT_DOUBLE_EQ(mean, -1.0);
  const Polygon cw = polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
  EXPECT_FLOAT_EQ(get_area(cw), -2.0f);
  mean = 0.0;
  check_convexity(cw, turns, mean);
  for (double t : turns) EXPECT_DOUBLE_EQ(t, 1.0);
  EXPECT_EQ(inside_product(ccw, 0.5, 0.5), 1);
  EXPECT_EQ(inside_product(ccw, 1.5, 0.5), -1);
  EXPECT_EQ(inside_product(ccw, 1.0, 0.5), 0);
  // One point: nothing measured.
  const Polygon one = polygon({{3, 4}});
  EXPECT_EQ(get_circumference(one), 0.0f);
  EXPECT_EQ(get_area(one), 0.0f);
  get_scalarproduct(one, angles);
  EXPECT_TRUE(angles.empty());
}

TEST(PolygonMeasures, RoundnessOfShapes) {
  // A circle gives |A|/2/C^2 = 1/(4 pi); a square 1/16; 2:1 rectangle 1/18.
  const Polygon c = circle(3.0, 720);
  EXPECT_NEAR(std::fabs(get_area(c)) / 2.0, std::numbers::pi * 9.0, 1e-3);
  EXPECT_NEAR(get_circumference(c), 6.0 * std::numbers::pi, 1e-3);
  EXPECT_GT(roundness(get_area(c), get_circumference(c)), 0.99);
  const Polygon sq = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  EXPECT_NEAR(roundness(get_area(sq), get_circumference(sq)), 0.795, 1e-3);
  const Polygon rect = polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}});
  EXPECT_NEAR(roundness(get_area(rect), get_circumference(rect)), 0.639, 1e-3);
  Polygon ellipse = circle(1.0, 2000);
  for (double& x : ellipse.x) x *= 2.0;
  EXPECT_NEAR(roundness(get_area(ellipse), get_circumference(ellipse)), 0.880, 2e-3);
}

TEST(PolygonMeasures, DentFactors) {
  // Five turns of one sign and one dent of the other.
  const std::vector<double> turns = {-1, -1, 1, -1, -1, -1};
  struct Case {
    double angle;
    bool relaxed;
    double d;
  };
  for (const Case& c : {Case{170, false, 0.790}, Case{160, false, 0.605}, Case{80, false, 0.0}, Case{10, true, 0.790},
                        Case{0, true, 1.0}}) {
    std::vector<double> angles(6, 120.0);
    angles[2] = c.angle;
    EXPECT_NEAR(dent_factor(turns, angles, c.relaxed), c.d, 1e-3) << c.angle;
  }
  // One sign throughout, or as many of each: no dent.
  EXPECT_EQ(dent_factor({1, 1, 1}, {10, 10, 10}, false), 1.0);
  EXPECT_EQ(dent_factor({1, -1}, {10, 10}, false), 1.0);
  // A convex line with straight stretches: eight corners of one sign, and
  // twelve vertices of 180 degrees whose turns are rounding noise of the
  // other sign. The straight vertices make no turn, so there is no dent.
  std::vector<double> flat_turns(20, -1.5e-13), flat_angles(20, 180.0);
  for (int j : {0, 1, 5, 6, 10, 11, 15, 16}) flat_turns[static_cast<std::size_t>(j)] = 3.2e-4, flat_angles[static_cast<std::size_t>(j)] = 135.0;
  EXPECT_EQ(dent_factor(flat_turns, flat_angles, false), 1.0);
  EXPECT_EQ(dent_factor(flat_turns, flat_angles, true), 1.0);
  // A true dent among straight vertices still counts.
  flat_turns[3] = 1.0, flat_angles[3] = 170.0;
  flat_turns[8] = 1.0, flat_angles[8] = 170.0;
  for (double& t : flat_turns) t = t == -1.5e-13 ? 1.5e-13 : t == 3.2e-4 ? -3.2e-4 : t;
  EXPECT_NEAR(dent_factor(flat_turns, flat_angles, false), 0.790 * 0.790, 1e-3);
  // The angle at the middle of three collinear points is 180 degrees, also
  // where the rounded cosine of its edges falls just below -1.
  const Polygon straight = polygon({{0.2, 1.4}, {0.1 * 3, 0.7 * 3}, {0.4, 2.8}, {0.0, 3.0}, {0.2, 1.4}});
  std::vector<double> straight_angles;
  get_scalarproduct(straight, straight_angles);
  EXPECT_EQ(straight_angles[1], 180.0);
  // A square with one vertex pushed inwards has one turn of the other sign.
  const Polygon dent = polygon({{0, 0}, {1, 0}, {1, 1}, {0.5, 0.5}, {0, 1}, {0, 0}});
  std::vector<double> t;
  double mean = 0.0;
  check_convexity(dent, t, mean);
  int positive = 0;
  for (double v : t) positive += v > 0.0;
  EXPECT_EQ(positive, 1);
  EXPECT_GT(t[3], 0.0);
}

}  // namespace
}  // namespace quarn::pikpeak
