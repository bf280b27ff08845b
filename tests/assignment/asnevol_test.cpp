// Evolutionary peak choice: the residue weight of a parent, inheritance of
// a parent's peak, and the cases that give no peak.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assignment/asnevol.h"

#include "asn_pass_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;
using testing_asn::PassProblem;

TEST(AsnEvol, ResidueWeight) {
  assigndata_class::assigndata d;
  d.popresavg.allocate(4, 1);
  d.resmin.allocate(1);
  d.resmax.allocate(1);
  struct Case {
    double lo, hi, v, want;
  };
  for (const Case& c : std::vector<Case>{{0.0, 0.0, 0.0, 1.0},  // not yet scored: equal
                                         {0.5, 0.5, 0.5, 1.0},
                                         {0.2, 0.6, 0.2, 0.0001},
                                         {0.2, 0.6, 0.6, 1.0},
                                         {0.2, 0.6, 0.4, std::pow(0.5, 10)}}) {
    d.resmin(1) = c.lo;
    d.resmax(1) = c.hi;
    d.popresavg(3, 1) = c.v;
    EXPECT_NEAR(ac::calc_selprobres(d, 1, 3), c.want, 1e-12) << c.lo << " " << c.hi << " " << c.v;
  }
}

// Expected peak 1 on cohs 1 (anchored at 2.0) and 2; measured peaks 2 and
// 3 lie in the window of coh 1. Two parent slots.
struct Parents : PassProblem {
  Parents() : PassProblem({{1, 0, {1, 2}}, {1, 0, {3, 4}}}, 4, 3,
                          {{1.0, 11.0}, {2.0, 11.0}, {2.05, 12.0}}) {
    auto& c1 = d.atoms.cohs(1);
    c1.state = 1;
    c1.measfreq = 2.0;
    value_class::init_value(d.atoms.cohs(2).expfreq, 12.0, 1.5);
    d.parents.allocate(2);
    d.parents(1) = 1;
    d.parents(2) = 2;
    d.popresavg.allocate(2, 2);
    d.popresavg.fill(0.0);
    d.resmin.allocate(2);
    d.resmin.fill(0.0);
    d.resmax.allocate(2);
    d.resmax.fill(0.0);
    for (auto& e : d.exps.peaks) {
      e.poppeak.allocate(2);
      e.poppeak.fill(0);
    }
    a.mode = 2;
  }
};

TEST(AsnEvol, InheritsTheParentsFreePeak) {
  Parents t;
  t.e(1).poppeak(1) = 3;
  t.e(1).poppeak(2) = 3;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(ac::get_evolpeak(t.a, t.e(1)), 3);
  // A parent's peak outside the window of the anchored coh is not taken.
  t.e(1).poppeak.fill(1);
  t.a.temp = 0.0;
  EXPECT_EQ(ac::get_evolpeak(t.a, t.e(1)), 0);
}

TEST(AsnEvol, TakenPeakInheritedOnlyBelowTheScale) {
  Parents t;
  t.e(1).poppeak(1) = 3;
  t.d.specs(1).nass(3) = 1;
  t.d.specs(1).used = true;
  t.e(1).pexist0 = 1.0;
  t.a.temp = 0.0;
  t.a.equivscale = 1.0e-9;  // pexist0 above any draw
  EXPECT_EQ(ac::get_evolpeak(t.a, t.e(1)), 3);
  t.a.equivflag = true;  // only a full keep mask would take it
  EXPECT_EQ(ac::get_evolpeak(t.a, t.e(1)), 0);
}

}  // namespace
}  // namespace quarn
