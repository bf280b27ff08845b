// Sines and cosines of many angles against the functions in extended
// precision (within one unit in the last place), in the AVX2 and the
// portable form (the same values bit for bit), near the multiples of pi/2,
// at zero of either sign, and beyond the range of the reduction.
#include "support/sine_cosine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "support/vector_units.h"

namespace quarn {
namespace {

// Error of v in units in the last place of the exact value.
double ulps(double v, long double exact) {
  const double rounded = static_cast<double>(exact);
  const double ulp = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
  return static_cast<double>(std::fabs(v - exact)) / ulp;
}

std::vector<double> angles() {
  std::vector<double> x;
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> torsion(-4.0, 4.0), wide(-2000.0, 2000.0), far(-9.9e4, 9.9e4);
  for (int i = 0; i < 20000; ++i) x.push_back(torsion(gen));
  for (int i = 0; i < 5000; ++i) x.push_back(wide(gen));
  for (int i = 0; i < 1000; ++i) x.push_back(far(gen));
  // Close to the multiples of pi/2, where the reduction cancels.
  for (int k = -40; k <= 40; ++k) {
    const double m = k * std::numbers::pi / 2;
    x.push_back(m);
    x.push_back(std::nextafter(m, 1e9));
    x.push_back(std::nextafter(m, -1e9));
  }
  for (double v : {0.0, -0.0, 1e-300, -1e-300, 1e-9, std::numbers::pi / 4}) x.push_back(v);
  return x;
}

TEST(SineCosine, WithinOneUnitOfTheFunctions) {
  const std::vector<double> x = angles();
  const int n = static_cast<int>(x.size());
  std::vector<double> s(x.size()), c(x.size());
  sine_cosine(x.data(), n, s.data(), c.data());
  double worst = 0.0;
  for (int i = 0; i < n; ++i) {
    const long double xl = x[static_cast<std::size_t>(i)];
    worst = std::max({worst, ulps(s[static_cast<std::size_t>(i)], std::sin(xl)),
                      ulps(c[static_cast<std::size_t>(i)], std::cos(xl))});
  }
  EXPECT_LT(worst, 1.0);
  // Zero keeps its sign in the sine.
  const double zeros[2] = {0.0, -0.0};
  double zs[2], zc[2];
  sine_cosine(zeros, 2, zs, zc);
  EXPECT_FALSE(std::signbit(zs[0]));
  EXPECT_TRUE(std::signbit(zs[1]));
  EXPECT_EQ(zc[0], 1.0);
  EXPECT_EQ(zc[1], 1.0);
}

TEST(SineCosine, BothFormsGiveTheSameValues) {
  const std::vector<double> x = angles();
  const int n = static_cast<int>(x.size());
  std::vector<double> s1(x.size()), c1(x.size()), s2(x.size()), c2(x.size());
  allow_avx2(false);
  sine_cosine(x.data(), n, s1.data(), c1.data());
  allow_avx2(true);
  sine_cosine(x.data(), n, s2.data(), c2.data());
  int differ = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    differ += std::bit_cast<std::uint64_t>(s1[i]) != std::bit_cast<std::uint64_t>(s2[i]) ||
              std::bit_cast<std::uint64_t>(c1[i]) != std::bit_cast<std::uint64_t>(c2[i]);
  EXPECT_EQ(differ, 0);
}

TEST(SineCosine, OutsideTheReductionTheLibrary) {
  const double x[5] = {1e5, -3e7, 1e300, INFINITY, NAN};
  double s[5], c[5];
  sine_cosine(x, 5, s, c);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s[i], std::sin(x[i]));
    EXPECT_EQ(c[i], std::cos(x[i]));
  }
  EXPECT_TRUE(std::isnan(s[3]) && std::isnan(c[3]) && std::isnan(s[4]) && std::isnan(c[4]));
}

}  // namespace
}  // namespace quarn
