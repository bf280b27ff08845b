// Local improvement: the switch mask and level, the failed attempt, the
// keep mask, and whole plain runs whose lists and counts are recounted.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assignment/asnassignpass.h"
#include "assignment/asnlinking.h"
#include "assignment/asnlocal.h"
#include "assignment/asntools/peaklist_class.h"
#include "support/single_precision.h"

#include "asn_links.h"
#include "asn_pass_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;
namespace pl = peaklist_class;
using testing_asn::PassProblem;

double z_of(const atom_class::coh& c) { return (c.locscore - c.emaloc) / std::max(std::sqrt(c.emavar), 1.0e-30); }

TEST(AsnLocal, SwitchMaskAndLevel) {
  PassProblem t({{1, 0, {1, 2}}}, 2, 1);
  auto& c1 = t.d.atoms.cohs(1);
  auto& c2 = t.d.atoms.cohs(2);
  c1.state = 1;
  c1.measfreq = 1.0;
  Array<bool> mask;
  // A high level: the coh with positions falls behind and may switch; the
  // coh without positions never does.
  t.d.switchlevel = 1.0e6;
  EXPECT_EQ(ac::switch_coh(t.a, t.e(1), mask), 1);
  EXPECT_FALSE(mask(1));
  EXPECT_FALSE(mask(2));
  // The level moves towards each z at the low rate 0.05 - 0.2 x 0.05.
  {
    t.d.switchlevel = 1.0e6;
    (void)ac::switch_coh(t.a, t.e(1), mask);
    const double r = 0.05 - t.a.switchquant * widen(0.05f);
    double want = 1.0e6 * (1.0 - r) + z_of(c1) * r;
    want = want * (1.0 - r) + z_of(c2) * r;
    EXPECT_NEAR(t.d.switchlevel, want, 1e-6 * std::abs(want));
  }
  // A coh held by a fixed peak never switches.
  t.d.switchlevel = 1.0e6;
  c1.fixedpeak = -1;
  EXPECT_EQ(ac::switch_coh(t.a, t.e(1), mask), 0);
  EXPECT_TRUE(mask(1));
  // A low level: nothing falls behind.
  c1.fixedpeak = 0;
  t.d.switchlevel = -1.0e6;
  EXPECT_EQ(ac::switch_coh(t.a, t.e(1), mask), 0);
  EXPECT_TRUE(mask(1));
}

TEST(AsnLocal, AttemptWithoutSwitchableCohFails) {
  PassProblem t({{1, 0, {1, 2}}, {1, 0, {3, 4}}}, 4, 2);
  ac::init_peaklists(t.a);
  pl::del_allpeaks(t.a.toassign);
  t.e(1).pexist0 = 1.0;
  ac::reject_peakass(t.a, t.e(1));
  t.d.readmit = 1.0;
  ac::improve_assign(t.a);
  EXPECT_EQ(t.a.nfail, 1);
  EXPECT_EQ(t.e(1).state, 2);
  EXPECT_TRUE(pl::in_list(t.a.toassign, 1));
}

TEST(AsnLocal, KeepMask) {
  PassProblem t({{1, 0, {1, 2}}}, 2, 2, {{1.0, 11.0}, {1.5, 11.05}});
  auto& c1 = t.d.atoms.cohs(1);
  c1.state = 1;
  c1.measfreq = 1.0;
  Array<bool> keep;
  ac::check_coh(t.d, t.e(1), 1, keep);
  EXPECT_TRUE(keep(1));
  EXPECT_TRUE(keep(2));  // no positions: kept
  ac::check_coh(t.d, t.e(1), 2, keep);
  EXPECT_FALSE(keep(1));  // 0.5 away, accuracy 0.1
  EXPECT_TRUE(keep(2));
}

TEST(AsnLocal, PlainRunKeepsListsAndCountsConsistent) {
  for (const int iterations : {0, 300}) {
    PassProblem t({{1, 0, {1, 2}}, {1, 0, {3, 4}}, {1, 0, {5, 6}}, {1, 0, {1, 6}}}, 6, 4,
                  {{1.0, 11.0}, {2.0, 12.0}, {3.0, 13.0}, {1.05, 13.02}});
    for (auto& c : t.d.atoms.cohs) value_class::init_value(c.expfreq, c.id % 2 ? 2.0 : 12.0, 1.0);
    for (auto& e : t.d.exps.peaks) e.pexist0 = 1.0;
    ac::run(t.a, iterations);
    EXPECT_EQ(t.a.bestscore, -999.0);
    testing_asn::expect_links_consistent(t.d);
    for (const auto& e : t.d.exps.peaks) {
      if (e.state == 1)
        EXPECT_NE(e.peak, 0) << e.id;
      else
        EXPECT_EQ(e.state, 3) << e.id;
    }
  }
}

TEST(AsnLocal, RunDoesNothingOutsidePlainMode) {
  PassProblem t({{1, 0, {1, 2}}}, 2, 1);
  t.a.mode = 3;
  ac::run(t.a, 10);
  EXPECT_EQ(t.e(1).state, 2);
  EXPECT_EQ(t.e(1).peak, 0);
}

}  // namespace
}  // namespace quarn
