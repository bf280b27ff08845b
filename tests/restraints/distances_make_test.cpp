// Rewriting actions of the distances command on hand-built restraints:
// unique keeps the tighter of two duplicates (the later of two equal ones)
// and drops a restraint with a negative weight of its own too, correct
// adds the pseudo-atom corrections to upper limits only, combine leaves
// lower limits alone, set refuses the distance variables without
// structures.
#include "restraints/distances_make.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "restraints/distance_combine.h"
#include "restraints/distances_command.h"
#include "data/pointers.h"

namespace quarn {
namespace {

namespace q = quarndata;

struct Restraint {
  double bound;
  std::vector<std::pair<int, int>> pairs;
  double weight = 1.0;
};

class DistancesMake : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::na = 6;
    q::iaunit.allocate(0, 6);
    q::iaunit.fill(0);
    q::pacorr.allocate(1, 6);
    q::pacorr.fill(0.0);
    q::pacorr(5) = 1.0;
  }
  void TearDown() override {
    q::ndco = 0;
    q::na = 0;
    InterpreterTest::TearDown();
  }
  static void set(const std::vector<Restraint>& rs) {
    int n = 0;
    for (const Restraint& r : rs) n += static_cast<int>(r.pairs.size());
    alodco(n, 0);
    int e = 0;
    for (const Restraint& r : rs) {
      bool first = true;
      for (const auto& [a, b] : r.pairs) {
        inidco(++e);
        q::idcoa(1, e) = a;
        q::idcoa(2, e) = b;
        q::dco(e) = first ? r.bound : 0.0;
        q::weidco(e) = r.weight;
        first = false;
      }
    }
    q::ndco = n;
    dcopoi();
  }
  static void run(void (*action)(Array<Str<1000>>&, int&)) {
    Array<Str<1000>> p(1, 1);
    int n = 0;
    action(p, n);
  }
  static std::vector<std::pair<double, double>> bounds_and_weights() {
    std::vector<std::pair<double, double>> v;
    for (int e = 1; e <= q::ndco; ++e)
      if (q::indco(e) > 0) v.emplace_back(q::dco(e), q::weidco(e));
    return v;
  }
};

TEST_F(DistancesMake, UniqueRemovesDuplicatesAndNegativeWeights) {
  set({{4.0, {{1, 2}}},
       {3.5, {{2, 1}}},            // tighter duplicate of the first
       {5.0, {{1, 3}, {2, 4}}},
       {5.0, {{2, 4}, {1, 3}}, 2.0},  // equal: the later one stays
       {-2.0, {{1, 2}}},           // a lower limit is no duplicate of an upper one
       {3.0, {{3, 4}}, -1.0},      // negative weight, no duplicate: dropped
       {4.5, {{3, 5}, {4, 6}}}});  // after it: moves down whole
  run(distance_unique_action);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(bounds_and_weights(),
            (std::vector<std::pair<double, double>>{{3.5, 1.0}, {5.0, 2.0}, {-2.0, 1.0}, {4.5, 1.0}}));
  EXPECT_EQ(lines_.back(), "    3 duplicate distance restraints deleted.");
  EXPECT_EQ(q::ndco, 6);
  EXPECT_EQ(q::indco(2), 2);
  EXPECT_EQ(q::indco(3), -1);
  EXPECT_EQ(q::indco(5), 2);
  EXPECT_EQ(q::indco(6), -1);
  EXPECT_EQ(q::idcoa(1, 6), 4);
}

TEST_F(DistancesMake, CorrectAddsToUpperLimits) {
  set({{4.0, {{1, 5}}}, {-2.0, {{5, 2}}}, {3.0, {{1, 2}}}});
  run(distance_correct_action);
  EXPECT_EQ(bounds_and_weights(),
            (std::vector<std::pair<double, double>>{{5.0, 1.0}, {-2.0, 1.0}, {3.0, 1.0}}));
  EXPECT_EQ(lines_.back(), "    Pseudo atom corrections added to 1 upper limit.");
}

TEST_F(DistancesMake, SetBoundByDistanceNeedsStructures) {
  set({{4.0, {{1, 2}}}, {3.0, {{3, 4}, {5, 6}}}});
  const int nsstr = q::nsstr;
  q::nsstr = 0;
  const auto distances = [](std::initializer_list<const char*> words) {
    Array<Str<1000>> p(1, 4);
    int n = 0;
    for (const char* w : words) p(++n) = w;
    discon(p, n);
  };
  for (const char* expression : {"bound=distance+1", "bound=max(bound,distmax)"}) {
    distances({"set", expression});
    EXPECT_TRUE(haverr()) << expression;
    EXPECT_EQ(lines_.back(), "*** ERROR: No structures selected.");
    tovrakdata::erflag = false;
    EXPECT_EQ(bounds_and_weights(), (std::vector<std::pair<double, double>>{{4.0, 1.0}, {3.0, 1.0}}));
    EXPECT_EQ(q::indco(3), -1);
  }
  // The bound alone needs none. The further pair has no bound of its own
  // (0 = the one of its restraint): it keeps sharing the restraint's new
  // bound, 4, instead of becoming a restraint of its own with 0+1.
  distances({"set", "bound=bound+1"});
  EXPECT_FALSE(haverr());
  EXPECT_EQ(bounds_and_weights(), (std::vector<std::pair<double, double>>{{5.0, 1.0}, {4.0, 1.0}}));
  EXPECT_EQ(q::indco(3), -1);
  EXPECT_EQ(lines_.back(), "    Bound of 2 distance restraints set.");
  // A bound that is not an expression of bound still gives the further pair
  // a bound, and a restraint, of its own.
  distances({"set", "bound=2.5"});
  EXPECT_FALSE(haverr());
  EXPECT_EQ(bounds_and_weights(), (std::vector<std::pair<double, double>>{{2.5, 1.0}, {2.5, 1.0}, {2.5, 1.0}}));
  q::nsstr = nsstr;
}

TEST_F(DistancesMake, CombineLeavesLowerLimits) {
  // Two upper limits and, between them, a lower limit: only the upper limits
  // are combined (dsum of 3 and 4 A); the lower limit stays as it was.
  set({{3.0, {{1, 2}}}, {-1.8, {{3, 4}}}, {4.0, {{5, 6}}}});
  Array<bool> flags(1, q::ndco);
  flags.fill(true);
  combin(flags, 1, 2, 2, false, 0.0, 1.0e10, -1.0);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(lines_.back(), "    2 restraints: 0 unchanged, 2 combined, 0 deleted.");
  ASSERT_EQ(q::ndco, 3);
  EXPECT_DOUBLE_EQ(q::dco(1), -1.8);
  EXPECT_EQ(q::indco(1), 1);
  EXPECT_EQ(std::pair(q::idcoa(1, 1), q::idcoa(2, 1)), std::pair(3, 4));
  EXPECT_NEAR(q::dco(2), 2.9192079052599196, 1e-12);
  EXPECT_EQ(q::indco(2), 2);
  std::vector<std::pair<int, int>> pairs{{q::idcoa(1, 2), q::idcoa(2, 2)}, {q::idcoa(1, 3), q::idcoa(2, 3)}};
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 2}, {5, 6}}));
}

}  // namespace
}  // namespace quarn
