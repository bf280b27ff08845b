/*
 * Checks the numeric and random helpers against reference values, the standard library and their
 * own repeated output. The random functions share generator state that set_randseed resets, so
 * each of these tests seeds before it draws. The histogram tests capture the plot through hist,
 * cut it into rows with lines and compare single rows.
 */
#include "assignment/asntools/math_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quarn::math_class {
namespace {

TEST(MathClass, SeedWordsAreTheDigitsRepeated) {
  // Digits come from the last one and start over when used up, so 90 gives 0, 9, 0, 9. A negative
  // seed gives its signed last digit throughout: -1234 % 10 = -4.
  const struct {
    int seed;
    SeedWords words;
  } cases[] = {
      {7, {7, 7, 7, 7, 7, 7, 7, 7}},  {1234, {4, 3, 2, 1, 4, 3, 2, 1}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},  {-1234, {-4, -4, -4, -4, -4, -4, -4, -4}},
      {90, {0, 9, 0, 9, 0, 9, 0, 9}},
  };
  for (const auto& c : cases) EXPECT_EQ(randseed_words(c.seed), c.words) << c.seed;
}

TEST(MathClass, SameSeedSameStreamForEverySeed) {
  // The smallest int is written as a difference because 2147483648 does not fit in an int literal.
  for (int seed : {7, 1234, 0, -1, -2147483647 - 1, 2147483647}) {
    set_randseed(seed);
    std::vector<double> a;
    for (int i = 0; i < 50; ++i) a.push_back(random_double());
    std::vector<float> af;
    for (int i = 0; i < 50; ++i) af.push_back(random_single());
    // The second pass draws doubles and then floats again; another order could give different
    // values if both advance the same generator.
    set_randseed(seed);
    std::vector<double> b;
    for (int i = 0; i < 50; ++i) b.push_back(random_double());
    std::vector<float> bf;
    for (int i = 0; i < 50; ++i) bf.push_back(random_single());
    EXPECT_EQ(a, b) << seed;
    EXPECT_EQ(af, bf) << seed;
    // a working stream: values in [0, 1), not all alike
    EXPECT_EQ(std::set<double>(a.begin(), a.end()).size(), a.size()) << seed;
    for (double v : a) EXPECT_TRUE(v >= 0.0 && v < 1.0);
    for (float v : af) EXPECT_TRUE(v >= 0.0f && v < 1.0f);
  }
  set_randseed(1);
  const double one = random_double();
  set_randseed(2);
  EXPECT_NE(random_double(), one);
}

TEST(MathClass, GasdevRestartsAfterSeeding) {
  set_randseed(5);
  const double g1 = gasdev();
  const double g2 = gasdev();
  EXPECT_FALSE(gaus_stored);
  // Deviates come in pairs: the first call stores a second one and the next call uses it up. This
  // third call leaves one waiting, and seeding has to drop it or the next gasdev would return it
  // instead of g1.
  gasdev();  // leaves a deviate stored
  EXPECT_TRUE(gaus_stored);
  set_randseed(5);
  EXPECT_FALSE(gaus_stored);
  EXPECT_EQ(gasdev(), g1);
  EXPECT_EQ(gasdev(), g2);
}

// Kolmogorov-Smirnov test of 10^6 deviates against N(0, 1); the critical
// value at the 0.1 % level is 1.95 / sqrt(n).
TEST(MathClass, GasdevIsStandardNormal) {
  set_randseed(314159);
  const int n = 1000000;
  std::vector<double> g(n);
  for (double& v : g) gasdev(v);
  std::sort(g.begin(), g.end());
  double dmax = 0.0;
  for (int i = 0; i < n; ++i) {
    // The empirical distribution jumps from i / n to (i + 1) / n at the i-th sorted value, so the
    // distance is taken on both sides of the step. With a million deviates the bound is 0.00195.
    const double f = 0.5 * std::erfc(-g[static_cast<std::size_t>(i)] / std::sqrt(2.0));
    dmax = std::max({dmax, std::fabs(f - static_cast<double>(i) / n),
                     std::fabs(static_cast<double>(i + 1) / n - f)});
  }
  EXPECT_LT(dmax, 1.95 / std::sqrt(static_cast<double>(n)));
}

TEST(MathClass, CdfAgainstErfc) {
  for (double x = -8.0; x <= 8.0; x += 0.01)
    EXPECT_NEAR(cdf(x, 1.0), 0.5 * std::erfc(-x / std::sqrt(2.0)), 1.2e-7) << x;
  for (double sd : {0.02, 1.0, 40.0}) {
    EXPECT_NEAR(cdf(0.0, sd), 0.5, 1e-7);
    // By symmetry the two values add up to 1. Both carry their own approximation error, hence
    // twice the 1.2e-7 allowed above.
    EXPECT_NEAR(cdf(-0.7 * sd, sd), 1.0 - cdf(0.7 * sd, sd), 2.4e-7);
  }
}

TEST(MathClass, FactorialUpToTheLimit) {
  // 12! is the last factorial that fits in a 32-bit int; 13! = 6227020800 does not, and the
  // expected result is then 0.
  const struct {
    int n, f;
  } cases[] = {{-3, -3}, {0, 0},          {1, 1},  {2, 2}, {3, 6},
               {4, 24},  {12, 479001600}, {13, 0}, {40, 0}};
  for (const auto& c : cases) EXPECT_EQ(factorial(c.n), c.f) << c.n;
}

TEST(MathClass, PermutationsFollowNextPermutation) {
  for (int n : {1, 2, 3, 4, 5}) {
    Array<int> p(1, n);
    std::vector<int> want(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) want[static_cast<std::size_t>(i)] = i + 1;
    // A true flag on entry asks for the first permutation, 1 to n ascending, and comes back false.
    // It turns true again only when a call finds no successor.
    bool flag = true;
    get_permutation(p, flag);
    ASSERT_FALSE(flag);
    int count = 0;
    std::set<std::vector<int>> seen;
    for (;;) {
      std::vector<int> got(p.begin(), p.end());
      ASSERT_EQ(got, want) << n;
      seen.insert(got);
      ++count;
      get_permutation(p, flag);
      const bool more = std::next_permutation(want.begin(), want.end());
      if (!more) {
        EXPECT_TRUE(flag);
        // std::next_permutation wraps to ascending order when it returns false, so reversing gives
        // the last permutation, which p must still hold.
        std::reverse(want.begin(), want.end());
        EXPECT_EQ(std::vector<int>(p.begin(), p.end()), want);  // left at the last one
        break;
      }
      ASSERT_FALSE(flag);
    }
    EXPECT_EQ(count, factorial(n));
    EXPECT_EQ(static_cast<int>(seen.size()), count);
  }
}

TEST(MathClass, Correlation) {
  Array<double> x(1, 4), y(1, 4), z(1, 4);
  const double xs[] = {1, 2, 3, 5}, ys[] = {2, 1, 4, 3};
  for (int i = 1; i <= 4; ++i) {
    x(i) = xs[i - 1];
    y(i) = ys[i - 1];
    // A falling straight line of x, so the correlation is exactly -1 up to rounding.
    z(i) = -2.0 * xs[i - 1] + 1.0;
  }
  EXPECT_NEAR(correlation(x, z), -1.0, 1e-15);
  // sxy = 3.5, sxx = 8.75, syy = 5: 3.5 / sqrt(43.75)
  EXPECT_NEAR(correlation(x, y), 3.5 / std::sqrt(43.75), 1e-15);
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string hist(std::initializer_list<int> c, int h) {
  Array<int> counts(1, static_cast<long>(c.size()));
  std::copy(c.begin(), c.end(), counts.begin());
  std::ostringstream out;
  plot_hist(counts, h, out);
  return out.str();
}

TEST(MathClass, TextHistograms) {
  const std::string rule(80, '_');
  // heights int(1/4 * 30) = 7 and int(2/4 * 30) = 15
  std::vector<std::string> v = lines(hist({1, 1, 2}, 10));
  // Two rules enclose 16 rows. Row r is v[16 - r + 1]; row 1 holds the ticks, so a bar of height
  // 15 fills rows 2 to 16.
  ASSERT_EQ(v.size(), 2u + 16u);
  EXPECT_EQ(v.front(), rule);
  EXPECT_EQ(v.back(), rule);
  EXPECT_EQ(v[1], "     _");           // row 16: only the third bar
  EXPECT_EQ(v[16 - 8 + 1], " _ _ _");  // row 8: all three
  EXPECT_EQ(v[16], " ' ' '");
  int bars[3] = {0, 0, 0};
  // The bounds skip both rules and the tick row. Bar c stands in column 2c + 1, and the size check
  // is needed because a row ends at its last mark.
  for (std::size_t r = 1; r + 2 < v.size(); ++r)
    for (int c = 0; c < 3; ++c)
      bars[c] += v[r].size() > static_cast<std::size_t>(2 * c + 1) &&
                 v[r][static_cast<std::size_t>(2 * c + 1)] == '_';
  EXPECT_EQ(bars[0], 7);
  EXPECT_EQ(bars[1], 7);
  EXPECT_EQ(bars[2], 15);

  // A zero sum draws empty bars instead of dividing by zero.
  v = lines(hist({0, 0, 0}, 10));
  EXPECT_EQ(v, std::vector<std::string>({rule, " ' ' '", rule}));

  // A bar of 24 or more is cut: "_" up to row 24, "+" in row 25, 26 rows.
  v = lines(hist({1, 0}, 20));  // height int(1 * 40) = 40
  ASSERT_EQ(v.size(), 2u + 26u);
  EXPECT_EQ(v[1], "");
  EXPECT_EQ(v[2], " +");
  EXPECT_EQ(v[3], " _");

  // More than 80 counts: one line per count.
  Array<int> many(1, 81);
  std::fill(many.begin(), many.end(), 1);
  many(1) = 20;
  std::ostringstream out;
  plot_hist(many, 10, out);
  v = lines(out.str());
  ASSERT_EQ(v.size(), 83u);
  EXPECT_EQ(v[1], "-" + std::string(79, '|') + "+");  // int(20 / 100 * 810) = 162
  // The counts add up to 20 + 80 = 100, so a count of 1 gives int(1 / 100 * 810) = 8 strokes.
  EXPECT_EQ(v[2], "-||||||||");
}

}  // namespace
}  // namespace quarn::math_class
