// Evolutionary peak choice: the residue weight of a parent, inheritance of
// a parent's peak, and the cases that give no peak.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assignment/asnevol.h"
#include "assignment/asnexpected.h"

#include "asn_pass_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;
using testing_asn::PassProblem;

TEST(AsnEvol, ResidueWeight) {
  assigndata_class::assigndata d;
  d.popressmooth.allocate(4, 1);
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
    d.popressmooth(3, 1) = c.v;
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
    d.popressmooth.allocate(2, 2);
    d.popressmooth.fill(0.0);
    d.resmin.allocate(2);
    d.resmin.fill(0.0);
    d.resmax.allocate(2);
    d.resmax.fill(0.0);
    for (auto& e : d.exps.exppeaks) {
      e.popass.allocate(2);
      e.popass.fill(0);
    }
    a.mode = 2;
  }
};

TEST(AsnEvol, InheritsTheParentsFreePeak) {
  Parents t;
  t.e(1).popass(1) = 3;
  t.e(1).popass(2) = 3;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(ac::get_evolpeak(t.a, t.e(1)), 3);
  // A parent's peak outside the window of the anchored coh is not taken.
  t.e(1).popass.fill(1);
  t.a.temp = 0.0;
  EXPECT_EQ(ac::get_evolpeak(t.a, t.e(1)), 0);
}

TEST(AsnEvol, TakenPeakInheritedOnlyBelowTheScale) {
  Parents t;
  t.e(1).popass(1) = 3;
  t.d.spec(1).nass(3) = 1;
  t.d.spec(1).selflag = true;
  t.e(1).pexist0 = 1.0;
  t.a.temp = 0.0;
  t.a.equivscale = 1.0e-9;  // pexist0 above any draw
  EXPECT_EQ(ac::get_evolpeak(t.a, t.e(1)), 3);
  t.a.equivflag = true;  // only a full keep mask would take it
  EXPECT_EQ(ac::get_evolpeak(t.a, t.e(1)), 0);
}

// The population statistics of algorithm 1: each strategy that gives a
// peak counts one choice in its own counter, and a hit when the peak lies
// at the reference position of the expected peak.
TEST(AsnEvol, ChoicesCountedPerStrategyWithAlgorithm1) {
  using allexppeaks_class::choice_count;
  using allexppeaks_class::allexppeaks;
  struct Case {
    const char* what;
    int algo;
    bool improve;       // the improvement chooser instead of the pass chooser
    bool anchored2;     // coh 2 has a position too (held for the improvement)
    bool coh1;          // coh 1 has a position
    int parentpeak;     // peak of e(1) in the parent, 0 none
    int memberpeak;     // peak of the class member e(2), 0 no class
    double temp;
    int refhit;         // measured peak at e(1)'s reference position
    choice_count allexppeaks::*counter;  // the one counter expected to move, null none
    int want;           // the peak chosen; -1 any, 0 whatever comes
  };
  const std::vector<Case> cases = {
      {"parent", 1, false, false, true, 3, 0, 0.0, 3, &allexppeaks::evolcnt, 3},
      {"parent, other peak at the reference", 1, false, false, true, 3, 0, 0.0, 2, &allexppeaks::evolcnt, 3},
      {"parent, algorithm 0", 0, false, false, true, 3, 0, 0.0, 3, nullptr, 3},
      {"every dimension anchored", 1, false, true, true, 0, 0, 0.0, 3, &allexppeaks::othercnt, 3},
      {"class member, one open", 1, false, false, true, 0, 3, 50.0, 3, &allexppeaks::equ1cnt, 3},
      {"class member, two open", 1, false, false, false, 0, 3, 50.0, 3, &allexppeaks::equcnt, 3},
      {"window, one open", 1, false, false, true, 0, 0, 50.0, 0, &allexppeaks::sel1cnt, -1},
      {"window, two open: not counted", 1, false, false, false, 0, 0, 50.0, 0, nullptr, 0},
      {"improvement: parent", 1, true, true, true, 3, 0, 0.0, 3, &allexppeaks::evolbadcnt, 3},
      {"improvement: class member, one open", 1, true, true, true, 0, 3, 50.0, 3, &allexppeaks::bad1cnt, 3},
      {"improvement: class member, two open", 1, true, false, true, 0, 3, 50.0, 3, &allexppeaks::equbadcnt, 3},
      {"improvement: window, one open", 1, true, true, true, 0, 0, 50.0, 3, &allexppeaks::selbadcnt, 3},
  };
  for (const Case& c : cases) {
    Parents t;
    t.d.algo = c.algo;
    auto& s = t.d.spec(1);
    s.refexppeak.allocate(1, s.npeaks);
    s.refexppeak.fill(0);
    if (c.refhit != 0) s.refexppeak(c.refhit) = 1;
    auto& c1 = t.d.atoms.cohs(1);
    auto& c2 = t.d.atoms.cohs(2);
    value_class::init_value(c1.expfreq, 2.0, 0.5);
    if (!c.coh1) {
      c1.state = 2;
      c1.measfreq = no_freq;
    }
    if (c.anchored2) {
      c2.state = 1;
      c2.measfreq = 12.0;
      c2.fixedpeak = -1;  // held: only coh 1 may switch
    }
    t.e(1).popass(1) = c.parentpeak;
    if (c.memberpeak != 0) {
      exppeak_class::add_equiv(t.e(1), t.e(2));
      t.e(2).popass(1) = c.memberpeak;
    }
    t.a.temp = c.temp;
    t.d.switchlevel = 1.0e6;  // a coh with a position falls behind and may switch
    const int p = c.improve ? ac::get_evolbadpeak(t.a, t.e(1)) : ac::get_evolpeak(t.a, t.e(1));
    if (c.want > 0) {
      EXPECT_EQ(p, c.want) << c.what;
    } else if (c.want < 0) {
      EXPECT_NE(p, 0) << c.what;
    }
    allexppeaks want;
    if (c.counter != nullptr) want.*c.counter = {1, p == c.refhit ? 1 : 0};
    const auto& st = t.d.exps;
    for (const auto m : {&allexppeaks::evolcnt, &allexppeaks::evolbadcnt, &allexppeaks::othercnt,
                         &allexppeaks::sel1cnt, &allexppeaks::selbadcnt, &allexppeaks::bad1cnt,
                         &allexppeaks::equcnt, &allexppeaks::equ1cnt, &allexppeaks::equbadcnt}) {
      EXPECT_EQ((st.*m).n, (want.*m).n) << c.what;
      EXPECT_EQ((st.*m).good, (want.*m).good) << c.what;
    }
  }
}

}  // namespace
}  // namespace quarn
