// Peak choice: the weighted draw, the link test and the point and window
// searches on a small two-dimensional spectrum.
#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "assignment/asnsearch.h"
#include "assignment/asntools/math_class.h"

#include "asn_pass_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;
using testing_asn::PassProblem;

Array<double> weights(const std::vector<double>& w) {
  Array<double> a(static_cast<long>(w.size()));
  for (std::size_t i = 0; i < w.size(); ++i) a(static_cast<long>(i) + 1) = w[i];
  return a;
}

TEST(AsnSearch, SelectDrawsByWeight) {
  math_class::set_randseed(11);
  const std::vector<double> w{1.0, 0.0, 3.0, 6.0};
  const auto a = weights(w);
  std::vector<int> count(4, 0);
  const int n = 100000;
  for (int k = 0; k < n; ++k) ++count[static_cast<std::size_t>(ac::select(a) - 1)];
  for (std::size_t i = 0; i < w.size(); ++i) {
    const double want = w[i] / 10.0;
    // Five binomial standard deviations.
    const double sd = std::sqrt(n * want * (1.0 - want));
    EXPECT_NEAR(count[i], n * want, 5.0 * sd + 0.5) << "entry " << i + 1;
  }
}

TEST(AsnSearch, SelectEdgeCases) {
  EXPECT_EQ(ac::select(Array<double>()), 0);
  EXPECT_EQ(ac::select(weights({0.0})), 1);
  // All weights 0: the first probe hits g = 0.
  EXPECT_EQ(ac::select(weights({0.0, 0.0, 0.0, 0.0, 0.0})), 3);
  EXPECT_EQ(ac::select(weights({0.0, 0.0, 0.0, 0.0})), 2);
}

TEST(AsnSearch, MatchGroup) {
  assigndata_class::assigndata d;
  testing_asn::build(d, {1.0, 2.0}, {{1, 0, {1, 2}}});
  d.atoms.cohs(1).res = 4;
  d.atoms.cohs(2).res = 5;
  d.groupcount.allocate(3);
  d.groupowner.allocate(3);
  d.groupcount(1) = 0;
  d.groupowner(1) = 9;
  d.groupcount(2) = 2;
  d.groupowner(2) = 2;  // kind 2: a coh
  d.groupcount(3) = 1;
  d.groupowner(3) = 4;  // other kinds: a residue
  struct Case {
    int grp, kind, coh;
    bool want;
  };
  for (const Case& c : std::vector<Case>{{0, 2, 1, true},
                                         {1, 2, 1, true},
                                         {2, 2, 2, true},
                                         {2, 2, 1, false},
                                         {3, 1, 1, true},
                                         {3, 1, 2, false}})
    EXPECT_EQ(ac::match_group(d, c.grp, c.kind, c.coh), c.want)
        << c.grp << " " << c.kind << " " << c.coh;
}

// Coh 1 anchored at 2.0 (peak 2 lies at (2, 12)); coh 2 free with a window
// covering peaks 1..4.
struct Anchored : PassProblem {
  Anchored() : PassProblem({{1, 0, {1, 2}}, {1, 0, {3, 4}}}, 4, 4,
                           {{1.0, 11.0}, {2.0, 11.0}, {2.05, 12.0}, {3.0, 13.0}}) {
    auto& c1 = d.atoms.cohs(1);
    c1.state = 1;
    c1.measfreq = 2.0;
    auto& c2 = d.atoms.cohs(2);
    value_class::init_value(c2.fixfreq, 12.0, 1.5);
    value_class::init_value(c2.expfreq, 12.0, 1.5);
  }
};

TEST(AsnSearch, WindowSearchPrefersFreePeaks) {
  Anchored t;
  // Peaks 2 and 3 lie in the window; both free: either may come.
  for (int k = 0; k < 20; ++k) {
    const int p = ac::get_peak(t.a, t.e(1));
    EXPECT_TRUE(p == 2 || p == 3) << p;
  }
  // Peak 2 taken: the one free peak comes without a draw.
  t.d.spec(1).nass(2) = 1;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(ac::get_peak(t.a, t.e(1)), 3);
  // Both taken: one of them still comes.
  t.d.spec(1).nass(3) = 1;
  const int p = ac::get_peak(t.a, t.e(1));
  EXPECT_TRUE(p == 2 || p == 3) << p;
}

TEST(AsnSearch, LinkTestRejectsForeignGroups) {
  Anchored t;
  t.d.groupcount.allocate(1);
  t.d.groupowner.allocate(1);
  t.d.groupcount(1) = 1;
  t.d.groupowner(1) = 99;  // another residue
  t.d.spec(1).classkind.allocate(4, 2);
  t.d.spec(1).classkind.fill(1);
  t.d.spec(1).resclass(3, 1) = 1;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(ac::get_peak(t.a, t.e(1)), 2);
  t.d.spec(1).resclass(2, 2) = 1;
  EXPECT_EQ(ac::get_peak(t.a, t.e(1)), 0);
}

TEST(AsnSearch, NoPeakCases) {
  // Optional with nothing anchored: none unless algo 5.
  {
    PassProblem t({{1, 0, {1, 2}}}, 2, 1, {{1.0, 11.0}});
    for (auto& c : t.d.atoms.cohs) value_class::init_value(c.expfreq, c.id == 1 ? 1.0 : 11.0, 0.5);
    t.e(1).optional = true;
    EXPECT_EQ(ac::get_peak(t.a, t.e(1)), 0);
    t.d.algo = 5;
    EXPECT_EQ(ac::get_peak(t.a, t.e(1)), 1);  // point search finds the only peak
  }
  // The same coh in both dimensions without a frequency: none.
  {
    PassProblem t({{1, 0, {1, 1}}}, 1, 1, {{1.0, 1.0}});
    value_class::init_value(t.d.atoms.cohs(1).expfreq, 1.0, 0.5);
    t.e(1).doublecoh.allocate(2);
    t.e(1).doublecoh.fill(true);
    EXPECT_EQ(ac::get_peak(t.a, t.e(1)), 0);
  }
}

}  // namespace
}  // namespace quarn
