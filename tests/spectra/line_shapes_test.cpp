// Medians, line shapes, rescaling and penalty curves against closed forms.
#include "spectra/line_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarn::spectrum_util {
namespace {

TEST(Medians, SortedCopyLeavesTheCallersValues) {
  std::vector<double> v{4, 1, 3, 2};
  EXPECT_DOUBLE_EQ(median_sort(4, v.data()), 2.5);
  EXPECT_EQ(v, (std::vector<double>{4, 1, 3, 2}));
  const std::vector<double> odd{3, 1, 2};
  EXPECT_DOUBLE_EQ(median_sort(3, odd.data()), 2.0);
  // The presorted members read the middle positions as they stand.
  EXPECT_DOUBLE_EQ(median_r12(3, odd.data()), 1.0);
}

TEST(Medians, EveryMemberOfTheFamily) {
  const float f[] = {1.0f, 2.0f};
  EXPECT_EQ(median_real(2, f), 1.5f);
  EXPECT_EQ(median_wrapper_to_r12(2, f), 1.5f);
  const std::int32_t i2[] = {1, 2}, i3[] = {1, 2, 5};
  EXPECT_DOUBLE_EQ(median_integer(2, i2), 1.5);
  EXPECT_DOUBLE_EQ(median_integer(3, i3), 2.0);
  const double one = 7.25;
  const float onef = 7.25f;
  const std::int32_t onei = 7;
  EXPECT_DOUBLE_EQ(median_sort(1, &one), 7.25);
  EXPECT_DOUBLE_EQ(median_r12(1, &one), 7.25);
  EXPECT_EQ(median_real(1, &onef), 7.25f);
  EXPECT_DOUBLE_EQ(median_integer(1, &onei), 7.0);
  // No values: "not set", nothing read.
  EXPECT_DOUBLE_EQ(median_sort(0, nullptr), -999.0);
  EXPECT_DOUBLE_EQ(median_r12(0, nullptr), -999.0);
}

TEST(LineShapes, HalfHeight) {
  EXPECT_DOUBLE_EQ(lorentz(3.0, 3.0, 0.2), 1.0);
  EXPECT_NEAR(lorentz(3.2, 3.0, 0.2), 0.5, 1e-15);
  EXPECT_NEAR(lorentz(2.8, 3.0, 0.2), 0.5, 1e-15);
  EXPECT_DOUBLE_EQ(gauss(3.0, 3.0, 0.2), 1.0);
  // The Gauss width is the full width: half height at w / 2.
  EXPECT_NEAR(gauss(3.1, 3.0, 0.2), 0.5000000094, 2e-9);
  EXPECT_NEAR(gauss(2.9, 3.0, 0.2), 0.5000000094, 2e-9);
  // Closed form at an arbitrary point.
  const double s = 0.2 / static_cast<double>(2.35482f);
  EXPECT_NEAR(gauss(3.3, 3.0, 0.2), std::exp(-0.5 * (0.3 / s) * (0.3 / s)), 1e-16);
  // Widths whose square overflows: a flat line of height 1, not a NaN.
  EXPECT_DOUBLE_EQ(lorentz(3.3, 3.0, 1e300), 1.0);
  EXPECT_DOUBLE_EQ(lorentz(3.0, 3.0, 1e300), 1.0);
  EXPECT_DOUBLE_EQ(gauss(3.3, 3.0, 1e300), 1.0);
}

TEST(Rescaling, MapsTheRangeAndKeepsTheOrder) {
  std::vector<double> a{1, 2, 3};
  scale_values(a.data(), 3, {0.0, 1.0});
  EXPECT_EQ(a, (std::vector<double>{0.0, 0.5, 1.0}));
  std::vector<double> b{3, 1, 2};
  scale_values(b.data(), 3, {10.0, 20.0});
  EXPECT_EQ(b, (std::vector<double>{20.0, 10.0, 15.0}));
  std::vector<double> c{4, 4};
  scale_values(c.data(), 2, {1.0, 2.0});  // no spread: all at the lower end
  EXPECT_EQ(c, (std::vector<double>{1.0, 1.0}));
}

struct PenaltyCase {
  const char* kind;
  double lower, rate, x, expected, tolerance;
};

TEST(Penalties, ClosedForms) {
  const PenaltyCase cases[] = {
      {"abs", 0, 0, -2.5, 2.5, 0},
      {"sat1", 0.01, 3.5, 0.0, 0.01, 1e-15},
      {"sat1", 0.01, 3.5, 20.0, 1.0, 1e-12},
      {"sat2", 0.005, 3.2, 1.0, 1.0 / (1.0 + std::exp(-3.2) * 199.0), 1e-15},
      {"pol4", 0, 0, 4.0, 1.0, 0},
      {"pol4", 0, 0, 2.0, 0.5, 0},
      {"pol6", 0, 0, 6.0, 1.0000000745, 1e-10},
      {"pol6 ", 0, 0, 6.0, 1.0000000745, 1e-10},
      {"pol5", 0, 0, 3.0, 0.0, 0},
      {"lin4", 0, 0, 6.0, 1.5, 0},
      {"lin6", 0, 0, 6.0, 1.0, 0},
      {"log4", 0, 0, 4.0, 0.99999996963, 1e-10},
      {"log4", 0, 0, 0.0, 0.0, 0},
      {"one", 0, 0, 17.0, 1.0, 0},
      {"xyz", 0, 0, 3.0, 0.0, 0},
  };
  for (const PenaltyCase& c : cases)
    EXPECT_NEAR(error_function(c.lower, c.rate, 1.0, c.x, c.kind), c.expected, c.tolerance) << c.kind << " " << c.x;
}

}  // namespace
}  // namespace quarn::spectrum_util
