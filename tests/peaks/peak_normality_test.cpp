// Matching of peaks to expected peaks on cost levels, and the normality
// report on a hand-built store.
#include "peaks/peak_normality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "data/pointers.h"
#include "support/hungar.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Cost level m: (1 - exp(-0.2 m)) / (1 - exp(-2)).
double level(int m) { return (1.0 - std::exp(-0.2 * m)) / (1.0 - std::exp(-2.0)); }

// Each case runs pnmat on one small list. With spread 1 the scaled distance is the plain
// difference between centre and point. The total adds up the cost levels of the matched pairs,
// while the score adds up exp(-z^2/2) of their exact distances, so a pair can cost a full level
// and still score almost 1.
TEST(Pnmat, CostLevelsAndScore) {
  struct Case {
    std::vector<double> centres, points;  // one dimension, spread 1
    double total, score;
    // Indexed by expected peak, holding the 1-based number of its point, or 0 if it has none. {2,
    // 3, 1} pairs centre 1.0 with the second point.
    std::vector<int> assign;
  };
  const double e05 = std::exp(-0.5);
  // The last case shows that an unmatched peak adds nothing to either sum: only the pair 4.0 and
  // 4.2 counts, with level 1 and exp(-0.02).
  const std::vector<Case> cases = {
      // Points at the centres: the smallest level each, full score.
      {{1.0, 5.0, 9.0}, {9.0, 1.0, 5.0}, 3 * level(1), 3.0, {2, 3, 1}},
      // Distance 1: miss 0.393 lies between levels 2 and 3.
      {{0.0}, {1.0}, level(3), e05, {1}},
      // Distance 0.6 (below 0.686) still costs level 1.
      {{0.0}, {0.6}, level(1), std::exp(-0.18), {1}},
      // Far away: the top level.
      {{0.0}, {10.0}, level(10), std::exp(-50.0), {1}},
      // Fewer points than expected peaks: one stays unmatched.
      {{0.0, 4.0}, {4.2}, level(1), std::exp(-0.02), {0, 1}},
  };
  for (const Case& c : cases) {
    const int p = static_cast<int>(c.centres.size()), k = static_cast<int>(c.points.size());
    // The columns must hold the larger of both counts, since either side may be the longer one:
    // two centres and one point need a 2 x 2 cost.
    Array2<double> centre(1, p), spread(1, p), points(1, k), cost(p, std::max(p, k));
    Array<int> assign(1, std::max(p, k));
    for (int i = 1; i <= p; ++i) {
      centre(1, i) = c.centres[i - 1];
      spread(1, i) = 1.0;
    }
    for (int j = 1; j <= k; ++j) points(1, j) = c.points[j - 1];
    double total = 0, score = 0;
    pnmat(centre, spread, p, points, k, 1, cost, assign, total, score);
    EXPECT_NEAR(total, c.total, 1e-12) << c.points[0];
    EXPECT_NEAR(score, c.score, 1e-12) << c.points[0];
    for (int i = 1; i <= p; ++i) EXPECT_EQ(assign(i), c.assign[i - 1]) << c.points[0];
  }
  // The totals wanted above come from level() itself, so a wrong formula there needs these decimal
  // values to show up.
  EXPECT_NEAR(level(1), 0.2096, 1e-4);
  EXPECT_NEAR(level(5), 0.7311, 1e-4);
  EXPECT_NEAR(level(9), 0.9653, 1e-4);
}

// The matching done the plain way: every pair's miss raised to its level
// with the exponentials evaluated at every pair, then the dense solver.
void reference_pnmat(const Array2<double>& centre, const Array2<double>& spread, int p,
                     const Array2<double>& points, int k, int d, Array<int>& assign, double& total,
                     double& score) {
  // Only the first k columns are filled below; with fewer points than peaks the remaining ones
  // belong to no point.
  Array2<double> cost(std::max(p, 1), std::max(std::max(p, k), 1));
  auto dist = [&](int r, int j) {
    double s = 0.0;
    for (int i = 1; i <= d; ++i) {
      const double z = (centre(i, r) - points(i, j)) / spread(i, r);
      s += z * z;
    }
    return std::sqrt(s);
  };
  for (int j = 1; j <= k; ++j) {
    for (int r = 1; r <= p; ++r) {
      const double x = dist(r, j);
      const double w = 1.0 - std::exp(-0.5 * x * x);
      // A miss not above level(1) keeps this cost, so even a perfect match costs about 0.21, never
      // 0.
      double c = level(1);
      // Searching from the top finds the highest level below the miss, and the cost is the next
      // one up. At distance 1 the miss 0.393 fails against level(3) = 0.522 but exceeds level(2) =
      // 0.381, giving level(3). A miss equal to a level stays on that level, because the
      // comparison is strict.
      for (int m = 9; m >= 1; --m) {
        if (w > level(m)) {
          c = level(m + 1);
          break;
        }
      }
      cost(r, j) = c;
    }
  }
  hungar(1, cost, p, k, assign, total);
  score = 0.0;
  // Peaks without a partner hold 0, which is no valid point number, and must be skipped before
  // dist is called. The terms are added in peak order; another order could change the last bit,
  // which the comparison below would notice.
  for (int r = 1; r <= p; ++r)
    if (assign(r) > 0) score += std::exp(-0.5 * dist(r, assign(r)) * dist(r, assign(r)));
}

// pnmat against the plain matching on random lists: the same pairs, the
// same total and score to the last bit, including where many optima tie.
TEST(Pnmat, SameMatchingAsThePlainWay) {
  struct Case {
    const char* name;
    int p, k, d;
    double width;   // centres spread over [0, width] in every dimension
    int style;      // 0: points near the centres, 1: copies of a few positions,
                    // 2: points at scaled distance 2.4 .. 2.8 (around the top level),
                    // 3: anywhere
  };
  const std::vector<Case> cases = {
      {"one peak, one point", 1, 1, 2, 1.0, 0},
      {"no points", 3, 0, 2, 1.0, 0},
      {"more points than peaks", 20, 35, 2, 3.0, 0},
      {"fewer points than peaks", 40, 25, 2, 3.0, 0},
      {"square, dense", 60, 60, 2, 1.0, 0},
      {"square, sparse", 80, 80, 2, 20.0, 0},
      {"identical positions", 30, 30, 2, 2.0, 1},
      {"identical positions, fewer points", 30, 12, 1, 2.0, 1},
      {"around the top level", 50, 50, 1, 10.0, 2},
      {"around the top level, 3-D", 40, 45, 3, 10.0, 2},
      {"anywhere", 70, 50, 2, 5.0, 3},
  };
  // One generator serves all cases in turn, so adding, removing or resizing a case changes the
  // random lists of those after it.
  std::mt19937 gen(20270101);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (const Case& c : cases) {
    const int p = c.p, k = c.k, d = c.d;
    // With no points the array still gets one column, which is never filled.
    Array2<double> centre(d, p), spread(d, p), points(d, std::max(k, 1));
    for (int r = 1; r <= p; ++r) {
      for (int i = 1; i <= d; ++i) {
        centre(i, r) = c.width * unit(gen);
        spread(i, r) = 0.05 + 0.25 * unit(gen);
      }
    }
    for (int j = 1; j <= k; ++j) {
      // The product truncates to 0 .. p-1, and the remainder catches a product rounded up to p.
      // For p = 20, a draw of 0.97 gives 19 and thus r = 20.
      const int r = 1 + static_cast<int>(unit(gen) * p) % p;
      const double t = 2.4 + 0.4 * unit(gen);
      for (int i = 1; i <= d; ++i) {
        switch (c.style) {
          case 0: points(i, j) = centre(i, r) + spread(i, r) * normal(gen); break;
          // Points cycle through centres 2, 3 and 1, so 30 points make ten copies at each place
          // and many matchings cost the same. This needs at least three peaks.
          case 1: points(i, j) = centre(i, 1 + j % 3); break;
          // Dividing by sqrt(d) makes the d equal shares add up to scaled distance t. The top
          // level starts near 2.59, where the miss passes level(9), so t falls on both sides of
          // it.
          case 2: points(i, j) = centre(i, r) + spread(i, r) * t / std::sqrt(static_cast<double>(d)); break;
          default: points(i, j) = c.width * unit(gen); break;
        }
      }
    }
    Array2<double> cost(std::max(p, 1), std::max(std::max(p, k), 1));
    Array<int> assign(1, std::max(p, k)), want(1, std::max(p, k));
    // The different starting values keep results that neither function wrote from comparing equal.
    double total = -1.0, score = -1.0, want_total = -2.0, want_score = -2.0;
    pnmat(centre, spread, p, points, k, d, cost, assign, total, score);
    reference_pnmat(centre, spread, p, points, k, d, want, want_total, want_score);
    // Exact equality is intended: among tied optima, a tolerance would hide a different order of
    // summation.
    EXPECT_EQ(total, want_total) << c.name;
    EXPECT_EQ(score, want_score) << c.name;
    for (int r = 1; r <= std::max(p, k); ++r) EXPECT_EQ(assign(r), want(r)) << c.name << ", peak " << r;
  }
}

// A store of one residue with four atoms and two 2-D lists: list 1 supplies the assignments, list
// 2 the measured positions.
class Normality : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::npkl = 2;
    q::ndim.allocate(1, 2);
    q::ndim.fill(2);
    q::ipel.allocate(8, 2);
    q::ipel.fill(1);
    q::na = 4;
    q::nr = 1;
    q::anam.allocate(1, 4);
    q::iar.allocate(1, 4);
    q::rnam.allocate(1, 1);
    q::rnum.allocate(1, 1);
    q::rnam(1) = "ALA";
    q::rnum(1) = "7";
    const char* names[4] = {"H", "N", "HA", "CA"};
    for (int a = 1; a <= 4; ++a) {
      q::anam(a) = names[a - 1];
      q::iar(a) = 1;
    }
    q::cstat.allocate(4, 4);
    for (int a = 1; a <= 4; ++a) {
      q::cstat(1, a) = 1.0 + a;  // means 2, 3, 4, 5
      q::cstat(2, a) = 0.1;
    }
    // List 1: atoms (1, 2), (3, 4) and one unassigned entry; list 2: the
    // means of both expected peaks and a stray peak.
    alopik(6, 0);
    const int lists[6] = {1, 1, 1, 2, 2, 2};
    // Entry 3 lacks an atom in its first dimension, so only entries 1 and 2 give expected peaks,
    // at (2, 3) and (4, 5). Their partners are stored in reverse order, as entries 5 and 4.
    const int atoms[6][2] = {{1, 2}, {3, 4}, {0, 2}, {0, 0}, {0, 0}, {0, 0}};
    const double pos[6][2] = {{0, 0}, {0, 0}, {0, 0}, {4.0, 5.0}, {2.0, 3.0}, {9.0, 9.0}};
    for (int e = 1; e <= 6; ++e) {
      inipik(e);
      q::npk(e) = e;
      q::ipkl(e) = lists[e - 1];
      q::ipa(1, e) = atoms[e - 1][0];
      q::ipa(2, e) = atoms[e - 1][1];
      q::ppm(1, e) = pos[e - 1][0];
      q::ppm(2, e) = pos[e - 1][1];
    }
    q::npeaks = 6;
    pikpoi();
  }
  // The store is global and outlives the test, so the counts return to 0 and the statistics are
  // released.
  void TearDown() override {
    q::npeaks = 0;
    q::npkl = 0;
    q::na = q::nr = 0;
    q::cstat.deallocate();
    InterpreterTest::TearDown();
  }
};

TEST_F(Normality, ExpectedPeaksAtTheirMeans) {
  tovrakdata::infos = 4;
  Array<bool> all(1, 6);
  all.fill(true);
  pnorm(all);
  ASSERT_FALSE(haverr());
  // Both pairs lie at distance 0 and cost level 1 each: 2 x 0.2096 = 0.42.
  std::vector<std::string> wanted = {"    Peak list 1: 2 peaks", "    Peak list 2: 3 peaks",
                                     "    Sum of scaled peak distances: 0.42"};
  ASSERT_GE(lines_.size(), 6u);
  for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(lines_[i], wanted[i]);
  EXPECT_EQ(lines_[4].substr(0, 32), "         1      5     0.00  1.00");
  EXPECT_EQ(lines_[5].substr(0, 32), "         2      4     0.00  1.00");
  bool found = false;
  for (const std::string& l : lines_)
    if (l.find("True positives TP          :      2.000") != std::string::npos) found = true;
  EXPECT_TRUE(found);
}

TEST_F(Normality, RefusedInput) {
  Array<bool> all(1, 6);
  all.fill(true);
  // Atom 3 is HA, used by the second expected peak, and its spread is a divisor of the scaled
  // distance.
  q::cstat(2, 3) = 0.0;
  pnorm(all);
  EXPECT_TRUE(haverr());
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.back().find("No chemical shift spread for atom HA    ALA    7."), std::string::npos);
  // The spread is restored first, so that the second call gets as far as the nuclei: dimension 2
  // then has 7 in list 2 but 1 in list 1.
  q::cstat(2, 3) = 0.1;
  q::ipel(2, 2) = 7;
  lines_.clear();
  pnorm(all);
  EXPECT_TRUE(haverr());
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.back().find("Different nuclei in the same dimension."), std::string::npos);
}

}  // namespace
}  // namespace quarn
