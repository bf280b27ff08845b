// Linking expected peaks to measured peaks: the counts, lists, positions,
// link groups and coh frequencies after sequences of links and unlinks,
// recounted by brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnlinking.h"
#include "assignment/asnrun.h"
#include "asn_links.h"
#include "asn_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;
using testing_asn::Peak;

// Five cohs in two 2-dimensional spectra; spectrum 1 has 4 measured peaks,
// spectrum 2 has 3. Expected peak 5 holds coh 3 in both dimensions.
// Measured peak 1 of spectrum 1 is in link group 1 (dimension 1, bound to a
// residue) and peak 2 of spectrum 2 in group 2 (dimension 2, bound to a coh).
struct LinkProblem {
  assigndata_class::assigndata d;
  ac::assign a;
  LinkProblem() {
    testing_asn::build(d, {8.0, 4.0, 1.0, 2.0, 3.0},
                       {{1, 0, {1, 2}}, {1, 0, {2, 3}}, {1, 0, {1, 4}},
                        {2, 0, {4, 5}}, {2, 0, {3, 3}}, {2, 0, {1, 5}}});
    testing_asn::measured(d, {4, 3});
    for (auto& c : d.atoms.cohs) {
      atom_class::init_measfspec(c, d.nspec);
      c.res = c.id <= 2 ? 1 : 2;
    }
    for (auto& e : d.exps.exppeaks) e.firstres = d.atoms.cohs(e.cohs(1)).res;
    for (auto& s : d.spec) {
      testing_asn::link_arrays(s, 0.05);
      for (int p = 1; p <= s.npeaks; ++p) {
        s.ppm(1, p) = 1.0 * p + 0.1 * s.id;
        s.ppm(2, p) = 2.0 * p - 0.3 * s.id;
      }
    }
    d.spec(1).resclass(1, 1) = 1;
    d.spec(2).resclass(2, 2) = 2;
    d.spec(2).classkind(2, 2) = 2;
    d.maxgroup = 2;
    d.groupcount.allocate(1, 2);
    d.groupcount.fill(0);
    d.groupowner.allocate(1, 2);
    d.groupowner.fill(0);
    ac::init_assign(a, d);
  }
  ~LinkProblem() { ac::del_assign(a); }
  exppeak_class::exppeak& e(int id) { return d.exps.exppeaks(id); }
};

// A step: link expected peak e to measured peak p, or unlink it (p = 0).
struct Step {
  int e;
  int p;
};

TEST(AsnLinking, SequencesKeepEveryCountConsistent) {
  const std::vector<std::vector<Step>> cases = {
      {{1, 1}},                                   // link group bound
      {{1, 1}, {1, 0}},                           // only peak unlinked: count 0, group freed
      {{1, 1}, {3, 1}, {1, 0}},                   // two on one peak, first unlinked
      {{1, 1}, {3, 1}, {2, 1}, {3, 0}, {1, 0}},   // middle then first of three
      {{4, 2}, {6, 2}, {4, 0}},                   // group used twice keeps its binding
      {{5, 3}, {5, 0}},                           // coh in two dimensions
      {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 2}, {6, 3}, {2, 0}, {5, 0}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    LinkProblem t;
    for (const Step& s : cases[i]) {
      if (s.p != 0)
        ac::set_peakass(t.a, t.e(s.e), s.p);
      else
        ac::reset_peakass(t.a, t.e(s.e));
      testing_asn::expect_links_consistent(t.d);
    }
    ac::reset_allpeakass(t.a);
    testing_asn::expect_links_consistent(t.d);
    for (const auto& e : t.d.exps.exppeaks) EXPECT_EQ(e.state, 2);
  }
}

TEST(AsnLinking, UnlinkingFirstOfTwoMovesTheSecond) {
  LinkProblem t;
  ac::set_peakass(t.a, t.e(1), 1);
  ac::set_peakass(t.a, t.e(3), 1);
  EXPECT_EQ(t.d.spec(1).nass(1), 2);
  EXPECT_EQ(testing_asn::ids(t.d.spec(1).asslist(1)), (std::vector<int>{1, 3}));
  EXPECT_EQ(t.d.groupcount(1), 2);
  EXPECT_EQ(t.d.groupowner(1), 1);  // residue of coh 1
  ac::reset_peakass(t.a, t.e(1));
  EXPECT_EQ(testing_asn::ids(t.d.spec(1).asslist(1)), (std::vector<int>{3}));
  EXPECT_EQ(t.e(3).asslink, 1);
  EXPECT_EQ(t.d.groupowner(1), 1);
  ac::reset_peakass(t.a, t.e(3));
  EXPECT_EQ(t.d.spec(1).nass(1), 0);
  EXPECT_EQ(t.d.groupcount(1), 0);
  EXPECT_EQ(t.d.groupowner(1), 0);
}

TEST(AsnLinking, CohBoundGroupAndFrequencies) {
  LinkProblem t;
  ac::set_peakass(t.a, t.e(4), 2);  // dimension 2 is coh 5, bound to the coh
  EXPECT_EQ(t.d.groupowner(2), 5);
  EXPECT_DOUBLE_EQ(t.d.atoms.cohs(5).measfreq, t.d.spec(2).ppm(2, 2));
  EXPECT_DOUBLE_EQ(t.d.atoms.cohs(5).measfspec(2), t.d.spec(2).ppm(2, 2));
  EXPECT_EQ(t.d.atoms.cohs(5).measfspec(1), no_freq);
  EXPECT_EQ(t.e(4).state, 1);
}

TEST(AsnLinking, ResetOfSetAsideOnlyChangesState) {
  LinkProblem t;
  ac::reject_peakass(t.a, t.e(2));
  EXPECT_EQ(t.e(2).state, 3);
  EXPECT_EQ(t.e(2).nsetaside, 1);
  EXPECT_EQ(testing_asn::ids(t.a.rejected), (std::vector<int>{2}));
  ac::reset_peakass(t.a, t.e(2));
  EXPECT_EQ(t.e(2).state, 2);
  EXPECT_EQ(testing_asn::ids(t.a.rejected), (std::vector<int>{2}));
}

TEST(AsnLinking, ResetAllClearsFixedPeaks) {
  LinkProblem t;
  t.e(1).active = false;
  ac::set_peakass(t.a, t.e(1), 3);
  EXPECT_EQ(t.d.atoms.cohs(1).fixedpeak, -1);
  ac::reject_peakass(t.a, t.e(2));
  ac::reset_allpeakass(t.a);
  for (const auto& c : t.d.atoms.cohs) EXPECT_EQ(c.fixedpeak, 0);
  for (const auto& e : t.d.exps.exppeaks) EXPECT_EQ(e.state, 2);
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnLinking, RandomLinkAndUnlinkSteps) {
  LinkProblem t;
  std::mt19937 gen(47);
  for (int step = 0; step < 20000; ++step) {
    const int id = std::uniform_int_distribution<int>(1, t.d.exps.npeaks)(gen);
    auto& e = t.e(id);
    if (e.state == 1)
      ac::reset_peakass(t.a, e);
    else
      ac::set_peakass(t.a, e,
                      std::uniform_int_distribution<int>(1, t.d.spec(e.specid).npeaks)(gen));
    if (step % 97 == 0) testing_asn::expect_links_consistent(t.d);
    if (::testing::Test::HasFailure()) return;
  }
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnLinking, InRangeIsInclusiveAndSkipsCohsWithoutFrequency) {
  LinkProblem t;
  // No coh has a frequency: every measured peak is in range.
  for (int p = 1; p <= 4; ++p) EXPECT_TRUE(ac::is_inrange(t.d, t.e(1), p));
  auto& s = t.d.spec(1);
  s.accdefault.fill(0.0625);
  s.ppm(1, 2) = 2.0;
  ac::set_peakass(t.a, t.e(3), 2);  // coh 1 at 2.0; coh 2 still without frequency
  s.ppm(1, 1) = 2.0625;             // exactly the accuracy away
  s.ppm(1, 3) = 1.875;
  EXPECT_TRUE(ac::is_inrange(t.d, t.e(1), 1));
  EXPECT_FALSE(ac::is_inrange(t.d, t.e(1), 3));
}

TEST(AsnLinking, SeedingFromSlotsAndFrequencies) {
  LinkProblem t;
  for (auto& c : t.d.atoms.cohs) {
    c.popfreq.allocate(1, 2);
    c.popfreq.fill(no_freq);
  }
  for (auto& e : t.d.exps.exppeaks) {
    e.popass.allocate(1, 2);
    e.popass.fill(0);
  }
  t.e(1).popass(1) = 2;  // coh 1 is in residue 1, as are expected peaks 1 and 3
  ac::set_cohasspop(t.a, 1, 1);
  EXPECT_EQ(t.e(1).asspeak, 2);
  EXPECT_EQ(testing_asn::ids(t.a.toassign), (std::vector<int>{3, 6}));
  testing_asn::expect_links_consistent(t.d);

  t.d.atoms.cohs(2).popfreq(2) = 4.5;
  ac::set_cohasspopfreq(t.a, 2, 2);
  EXPECT_TRUE(t.d.atoms.cohs(2).assfreq.valset);
  EXPECT_DOUBLE_EQ(t.d.atoms.cohs(2).assfreq.val, 4.5);
  EXPECT_DOUBLE_EQ(t.d.atoms.cohs(2).assfreq.dev, 0.02);
  ac::set_cohasspopfreq(t.a, 2, 1);
  EXPECT_FALSE(t.d.atoms.cohs(2).assfreq.valset);
  ac::set_cohassfreq(t.a, 4, 7.25);
  EXPECT_DOUBLE_EQ(t.d.atoms.cohs(4).assfreq.val, 7.25);
  EXPECT_EQ(testing_asn::ids(t.a.toassign), (std::vector<int>{3, 6, 1, 2, 1, 2, 3, 4}));
}

TEST(AsnRun, Initialisers) {
  assigndata_class::assigndata d;
  d.seq.nres = 3;
  ac::assign a;
  ac::init_assign(a, d);
  EXPECT_EQ(a.mode, 1);
  EXPECT_EQ(a.range, 3.0);
  EXPECT_EQ(a.nseed, 0);
  EXPECT_EQ(a.switchquant, 0.20000000298023224);
  ac::del_assign(a);
  ac::assign b;
  ac::init_assign(b, d, 1.5);
  EXPECT_EQ(b.range, 1.5);
  ac::assign c;
  ac::init_assignevol(c, d, 2.0, 4.0);
  EXPECT_EQ(c.mode, 2);
  EXPECT_EQ(c.nseed, 1);
  EXPECT_EQ(c.temp, 2.0);
  EXPECT_EQ(c.range, 4.0);
  ac::assign r;
  ac::init_assignres(r, d, 5);
  EXPECT_EQ(r.mode, 3);
  ASSERT_TRUE(r.resflags.allocated());
  EXPECT_EQ(r.resflags(3), 5);
  ac::del_assign(r);
  EXPECT_FALSE(r.resflags.allocated());
  EXPECT_EQ(r.data, nullptr);
}

}  // namespace
}  // namespace quarn
