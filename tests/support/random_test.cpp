#include "support/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace quarn {
namespace {

// Runs a check in a fresh copy of the test program, whose generator is in
// its start-up state (no draw made yet).
class FreshProcess {
 public:
  FreshProcess() : saved_(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  ~FreshProcess() { GTEST_FLAG_SET(death_test_style, saved_); }

 private:
  std::string saved_;
};

TEST(Random, KnownSequencesAfterRestart) {
  struct Case {
    std::int32_t seed;
    double expect[3];
  };
  const Case cases[] = {
      {-1, {0.2853808990946861, 0.2533581892659171, 0.09346853100919404}},
      {-3771, {0.290327805875737, 0.4135114742203035, 0.21237254564262292}},
  };
  for (const Case& c : cases) {
    std::int32_t seed = c.seed;
    for (double e : c.expect) {
      EXPECT_DOUBLE_EQ(ran1(seed), e) << "seed " << c.seed;
      EXPECT_GE(seed, 1);
      EXPECT_LE(seed, 2147483562);
    }
  }
}

TEST(Random, NonPositiveSeedsRestartAlike) {
  // The hidden state is shared: draw each sequence on its own.
  auto sequence = [](std::int32_t seed) {
    std::vector<double> r;
    for (int i = 0; i < 50; ++i) r.push_back(ran1(seed));
    r.push_back(seed);
    return r;
  };
  const std::vector<double> ref = sequence(-1);
  EXPECT_EQ(sequence(0), ref);
  EXPECT_EQ(sequence(std::numeric_limits<std::int32_t>::min()), ref);
}

TEST(Random, PositiveSeedAtStartUsesEmptyTable) {
  FreshProcess fresh;
  EXPECT_EXIT(
      {
        std::int32_t seed = 3771;
        std::exit(ran1(seed) == 0.6554163483485531 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Random, NormalDeviatesAndSavedValue) {
  std::int32_t seed = -3771;
  EXPECT_DOUBLE_EQ(gasdev(seed), -0.6780731381562541);
  std::int32_t before = seed;
  EXPECT_DOUBLE_EQ(gasdev(seed), -1.643837507602909);
  EXPECT_EQ(seed, before);  // the saved deviate consumes no draw

  // A seed of 0 returns a saved deviate; a negative seed drops it.
  seed = -3771;
  gasdev(seed);
  std::int32_t zero = 0;
  EXPECT_DOUBLE_EQ(gasdev(zero), -1.643837507602909);
  seed = -3771;
  gasdev(seed);
  seed = -3771;
  EXPECT_DOUBLE_EQ(gasdev(seed), -0.6780731381562541);
}

TEST(Random, StatePutBackRepeatsTheDraws) {
  // A caller that puts the hidden state back (with its own seed) draws the
  // same numbers again, the saved normal deviate included, whatever was
  // drawn in between.
  std::int32_t seed = -17;
  ran1(seed);
  gasdev(seed);  // leaves a saved deviate
  const RandomState state = random_state();
  const std::int32_t at = seed;
  std::vector<double> first;
  for (int i = 0; i < 5; ++i) first.push_back(i % 2 ? ran1(seed) : gasdev(seed));
  std::int32_t other = -99;
  for (int i = 0; i < 40; ++i) gasdev(other);
  set_random_state(state);
  seed = at;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(i % 2 ? ran1(seed) : gasdev(seed), first[static_cast<std::size_t>(i)]) << i;
}

TEST(Random, NormalDrawsShareTheUniformSequence) {
  // A drawing call of gasdev takes uniform draws in pairs until the point
  // lies inside the unit circle.
  std::int32_t seed = -17;
  double g1 = gasdev(seed);
  std::int32_t after_gauss = seed;
  double next_gauss = ran1(seed);

  std::int32_t ref = -17;
  double x, y, r;
  do {
    x = 2.0 * ran1(ref) - 1.0;
    y = 2.0 * ran1(ref) - 1.0;
    r = x * x + y * y;
  } while (r >= 1.0);
  EXPECT_DOUBLE_EQ(g1, y * std::sqrt(-2.0 * std::log(r) / r));
  EXPECT_EQ(after_gauss, ref);
  EXPECT_EQ(next_gauss, ran1(ref));
}

TEST(Random, Moments) {
  std::int32_t seed = -99;
  const int n = 200000;
  double su = 0, sg = 0, sg2 = 0, lo = 1, hi = 0;
  for (int i = 0; i < n; ++i) {
    double u = ran1(seed);
    su += u;
    lo = std::fmin(lo, u);
    hi = std::fmax(hi, u);
    double g = gasdev(seed);
    sg += g;
    sg2 += g * g;
  }
  EXPECT_NEAR(su / n, 0.5, 0.005);
  EXPECT_GT(lo, 0.0);
  EXPECT_LT(hi, 1.0);
  EXPECT_NEAR(sg / n, 0.0, 0.01);
  EXPECT_NEAR(sg2 / n, 1.0, 0.02);
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// A modulus as the seed: its first step is 0, which the congruential
// component keeps for ever. The seed -2147483563 returned 0 (outside
// 1..2147483562), its second draw restarted from that 0 and the rest was
// the sequence of seed -1; with -2147483399 the second component stayed 0.
// Now the modulus starts its component from 1 (the other component keeps
// the seed). Expected values from an independent transcription of the
// generator in Python, which reproduces the sequence of seed -1 above.
TEST(Random, ModulusSeedsDoNotDegenerate) {
  struct Case {
    std::int32_t seed;
    double expect[3];
    std::int32_t state[3];
  };
  const Case cases[] = {
      {-2147483563,
       {0.2822922626486245, 0.5705543037024866, 0.515845141767914},
       {1454538876, 819059838, 1113702789}},
      {-2147483399,
       {0.7941025386092793, 0.42336487536598666, 0.42985586521110897},
       {1973783392, 965651037, 2036329022}},
  };
  for (const Case& c : cases) {
    std::int32_t seed = c.seed;
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(ran1(seed), c.expect[k]) << "seed " << c.seed << " draw " << k;
      EXPECT_EQ(seed, c.state[k]) << "seed " << c.seed << " draw " << k;
    }
  }
  // Passed on as it stands, the modulus goes on from 1 as well.
  std::int32_t seed = -1;
  ran1(seed);
  seed = 2147483563;
  ran1(seed);
  EXPECT_EQ(seed, 40014);
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// A whole number in 1..n from one draw. Counts over 60000 draws of seed -7
// for n = 3 and the values of the largest n, from an independent
// transcription of the generator in Python; rounding 2 times a draw to the
// nearest integer gave 14774, 30043 and 15183, the ends half the middle.
TEST(Random, WholeNumbersTakeBothEndsAlike) {
  std::int32_t seed = -7;
  int count[4] = {};
  for (int i = 0; i < 60000; ++i) {
    const int k = ranint(seed, 3);
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 3);
    ++count[k];
  }
  EXPECT_EQ(count[1], 19756);
  EXPECT_EQ(count[2], 19996);
  EXPECT_EQ(count[3], 20248);
  EXPECT_EQ(seed, 319842563);  // one draw of ran1 a number

  seed = -11;
  for (int e : {298908013, 2017739151, 1958791705, 360567968, 2067507291})
    EXPECT_EQ(ranint(seed, std::numeric_limits<int>::max()), e);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ranint(seed, 1), 1);
}

}  // namespace
}  // namespace quarn
