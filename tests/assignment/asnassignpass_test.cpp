// The shared steps of an assignment run (commit, assignment pass,
// re-admission, rebuild, release of a coh) and the assignment from given
// frequencies, on small hand-built problems whose counts are recounted by
// brute force after each step.
#include <gtest/gtest.h>

#include <vector>

#include "support/single_precision.h"

#include "assignment/asnassignpass.h"
#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asnfromfreq.h"
#include "assignment/asnlinking.h"
#include "assignment/asnpopulation.h"
#include "assignment/asnrun.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "asn_links.h"
#include "asn_pass_problem.h"
#include "asn_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;
namespace pl = peaklist_class;
using testing_asn::Peak;
using testing_asn::PassProblem;

TEST(AsnAssignPass, CommitQueuesSetAsidePeaksOfACohWithoutFrequency) {
  PassProblem t({{1, 0, {1, 2}}, {1, 0, {1, 3}}, {1, 0, {3, 4}}}, 4, 3);
  ac::init_peaklists(t.a);
  t.e(2).state = 3;
  t.e(3).state = 3;
  ac::commit_peak(t.a, t.e(1), 1);
  EXPECT_EQ(t.e(1).state, 1);
  EXPECT_EQ(t.e(2).state, 2);  // shares coh 1, which had no frequency
  EXPECT_EQ(t.e(3).state, 3);  // shares no coh
  EXPECT_TRUE(pl::in_list(t.a.toassign, 2));
  EXPECT_TRUE(pl::in_list(t.a.assigned, 1));
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnAssignPass, OptionalPeakIsNotPutOnAnOccupiedPeak) {
  struct Case {
    int algo;
    int state;
    int want_state;
    int want_nass;
  };
  for (const Case& c : std::vector<Case>{{0, 2, 2, 1}, {0, 3, 2, 1}, {5, 2, 1, 2}}) {
    PassProblem t({{1, 0, {1, 2}}, {1, 0, {3, 4}}}, 4, 2);
    t.d.algo = c.algo;
    ac::init_peaklists(t.a);
    ac::commit_peak(t.a, t.e(1), 1);
    t.e(2).optional = true;
    t.e(2).state = c.state;
    ac::commit_peak(t.a, t.e(2), 1);
    EXPECT_EQ(t.e(2).state, c.want_state) << "algo " << c.algo;
    EXPECT_EQ(t.d.spec(1).nass(1), c.want_nass) << "algo " << c.algo;
    testing_asn::expect_links_consistent(t.d);
  }
}

TEST(AsnAssignPass, PassAssignsOrSetsAside) {
  PassProblem t({{1, 0, {1, 2}}, {1, 0, {3, 5}}, {1, 0, {1, 4}}}, 5, 3);
  ac::init_peaklists(t.a);
  // Expected peak 2 finds nothing; the others take the peak of their id.
  ac::assign_peaks(t.a, [](ac::assign&, exppeak_class::exppeak& e) { return e.id == 2 ? 0 : e.id; });
  EXPECT_EQ(t.e(1).asspeak, 1);
  EXPECT_EQ(t.e(3).asspeak, 3);
  EXPECT_EQ(t.e(2).state, 3);
  EXPECT_EQ(t.e(2).nsetaside, 1);
  EXPECT_EQ(testing_asn::ids(t.a.rejected), std::vector<int>{2});
  EXPECT_EQ(pl::get_size2(t.a.toassign), 0);
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnAssignPass, ReadmissionAdaptsTheLevel) {
  const double down = widen(0.95f);
  const double up = widen(1.05f);
  struct Case {
    int nrejected;      // set-aside peaks queued
    double pexist0;     // of all but the last
    double last;        // pexist0 of the last
    int want;           // id taken (0 none)
    double factor;      // readmit afterwards
  };
  const std::vector<Case> cases = {
      {0, 0.0, 0.0, 0, 1.0},        // empty list
      {1, 0.0, 1.0, 1, up},         // taken at once
      {5, -1.0, 1.0, 5, 1.0},       // taken after 4 pass-overs
      {12, -1.0, 1.0, 12, down},    // taken after 11 pass-overs
      {120, -1.0, 1.0, 0, down},    // 100 pass-overs
  };
  for (const Case& c : cases) {
    std::vector<Peak> peaks;
    for (int k = 0; k < std::max(c.nrejected, 1); ++k) peaks.push_back({1, 0, {1, 2}});
    PassProblem t(peaks, 2, 1);
    ac::init_peaklists(t.a);
    pl::del_allpeaks(t.a.toassign);
    for (int k = 1; k <= c.nrejected; ++k) {
      t.e(k).state = 3;
      t.e(k).pexist0 = k == c.nrejected ? c.last : c.pexist0;
      pl::add_peak(t.a.rejected, k);
    }
    const int got = ac::get_rejexppeak(t.a);
    EXPECT_EQ(got, c.want) << c.nrejected;
    EXPECT_DOUBLE_EQ(t.d.readmit, c.factor) << c.nrejected;
  }
}

TEST(AsnAssignPass, ReadmissionDropsPeaksNoLongerSetAside) {
  PassProblem t({{1, 0, {1, 2}}, {1, 0, {1, 2}}}, 2, 1);
  ac::init_peaklists(t.a);
  t.e(1).state = 2;
  t.e(2).state = 3;
  t.e(2).pexist0 = 1.0;
  pl::add_peak(t.a.rejected, 1);
  pl::add_peak(t.a.rejected, 2);
  EXPECT_EQ(ac::get_rejexppeak(t.a), 2);
  EXPECT_EQ(pl::get_size2(t.a.rejected), 0);
}

TEST(AsnAssignPass, RebuildRestoresTheTableAndCommitsFixedPeaksOnce) {
  PassProblem t({{1, 0, {1, 2}}, {1, 0, {3, 4}}, {1, 0, {1, 4}}, {1, 0, {2, 3}}}, 4, 4);
  t.e(4).active = false;
  t.e(4).givenpeak = 4;
  ac::init_peaklists(t.a);
  ac::commit_peak(t.a, t.e(1), 2);
  ac::commit_peak(t.a, t.e(3), 3);
  assigndata_class::save_best(t.d);
  ac::reset_allpeakass(t.a);
  for (auto& e : t.d.exps.exppeaks) ac::reset_peakass(t.a, e);
  ac::commit_peak(t.a, t.e(2), 1);  // a different current assignment
  ac::rebuild_assignment(t.a);
  EXPECT_EQ(t.e(1).asspeak, 2);
  EXPECT_EQ(t.e(2).asspeak, 0);
  EXPECT_EQ(t.e(2).state, 2);
  EXPECT_EQ(t.e(3).asspeak, 3);
  EXPECT_EQ(t.e(4).asspeak, 4);
  EXPECT_EQ(t.d.spec(1).nass(4), 1);  // not twice
  EXPECT_EQ(t.d.atoms.cohs(2).fixedpeak, -1);
  EXPECT_EQ(t.d.atoms.cohs(1).fixedpeak, 0);
  testing_asn::expect_links_consistent(t.d);
}

// An optional expected peak (2) came onto measured peak 1 first and
// expected peak 1 joined it there; the rebuild puts both back, whatever the
// row order (in row order 1 would take the peak first and keep 2 out).
TEST(AsnAssignPass, RebuildRestoresAnOptionalPeakSharingItsPeak) {
  for (const int algo : {0, 5}) {
    PassProblem t({{1, 0, {1, 2}}, {1, 0, {1, 2}}, {1, 0, {3, 4}}}, 4, 2);
    t.d.algo = algo;
    t.e(2).optional = true;
    ac::init_peaklists(t.a);
    ac::commit_peak(t.a, t.e(2), 1);
    ac::commit_peak(t.a, t.e(1), 1);
    ac::commit_peak(t.a, t.e(3), 2);
    ASSERT_EQ(t.d.spec(1).nass(1), 2);
    assigndata_class::save_best(t.d);
    ac::reset_allpeakass(t.a);
    ac::rebuild_assignment(t.a);
    EXPECT_EQ(t.e(1).asspeak, 1) << algo;
    EXPECT_EQ(t.e(2).asspeak, 1) << algo;
    EXPECT_EQ(t.e(2).state, 1) << algo;
    EXPECT_EQ(t.e(3).asspeak, 2) << algo;
    EXPECT_EQ(t.d.spec(1).nass(1), 2) << algo;
    testing_asn::expect_links_consistent(t.d);
  }
}

// Algorithm 5: the table holds expected peak 1 on measured peak 1; a later
// child's second run left it held on peak 2 (its kept peak). The rebuild
// makes the table current, not the kept peak.
TEST(AsnAssignPass, RebuildOfAlgorithm5TakesTheTableOverKeptPeaks) {
  PassProblem t({{1, 0, {1, 2}}, {1, 0, {3, 4}}}, 4, 2);
  t.d.algo = 5;
  t.e(2).optional = true;
  allexppeaks_class::turnoff_optional(t.d.exps);
  ac::init_peaklists(t.a);
  ac::commit_peak(t.a, t.e(1), 1);
  ac::commit_peak(t.a, t.e(2), 2);
  assigndata_class::save_best(t.d);
  ac::reset_allpeakass(t.a);
  ac::commit_peak(t.a, t.e(1), 2);
  allexppeaks_class::activate_optional(t.d.exps);
  ASSERT_EQ(t.e(1).keptpeak, 2);
  ac::rebuild_assignment(t.a);
  EXPECT_EQ(t.e(1).asspeak, 1);
  EXPECT_EQ(t.e(2).asspeak, 2);
  EXPECT_EQ(t.d.spec(1).nass(1), 1);
  EXPECT_EQ(t.d.spec(1).nass(2), 1);
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnAssignPass, RebuildIgnoresRowsOutOfRange) {
  PassProblem t({{1, 0, {1, 2}}, {1, 0, {3, 4}}}, 4, 2);
  t.d.bestass.allocate(2, 2);
  t.d.bestass(1, 1) = 1;
  t.d.bestass(1, 2) = 9;
  t.d.bestass(2, 1) = 7;
  t.d.bestass(2, 2) = 1;
  ac::rebuild_assignment(t.a);
  EXPECT_EQ(t.e(1).state, 2);
  EXPECT_EQ(t.e(2).state, 2);
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnAssignPass, ResetCohStrictOnlyForThatCall) {
  // Coh 1 (residue 1) is in expected peak 1 (residue 1) and 2 (residue 2).
  PassProblem t({{1, 0, {1, 3}}, {1, 0, {2, 1}}}, 3, 2);
  ac::init_peaklists(t.a);
  ac::commit_peak(t.a, t.e(1), 1);
  ac::commit_peak(t.a, t.e(2), 2);
  t.given(1, 1.0);
  ac::reset_coh(t.a, 1, "STRICT");
  EXPECT_EQ(t.e(1).state, 2);
  EXPECT_EQ(t.e(2).state, 1);
  EXPECT_FALSE(t.d.atoms.cohs(1).assfreq.valset);
  ac::reset_coh(t.a, 1);
  EXPECT_EQ(t.e(2).state, 2);
  testing_asn::expect_links_consistent(t.d);
}

// The alternative choosers on one queue of set-aside expected peaks: ids
// 1..5 queued in that order; 2 is no longer set aside; pexist0 of 4 is
// 0.9, of the others 0.5; nsetaside of 5 is 1, of the others 2.
TEST(AsnAssignPass, AlternativeChoosers) {
  const double down = widen(0.95f);
  const double up = widen(1.05f);
  struct Case {
    const char* name;
    std::int32_t (*choose)(ac::assign&);
    int want;        // 0: any set-aside one
    double factor;   // readmit afterwards, 0: not checked
  };
  const std::vector<Case> cases = {
      {"12", ac::get_rejexppeak_12, 1, 1.0},
      {"1", ac::get_rejexppeak1, 1, 1.0},
      {"2", ac::get_rejexppeak2, 0, 1.0},
      {"8", ac::get_rejexppeak8, 4, 1.0},
      {"9", ac::get_rejexppeak9, 5, up},
      {"10", ac::get_rejexppeak10, 0, 1.0},
      {"6", ac::get_rejexppeak6, 0, 0.0},
      {"7", ac::get_rejexppeak7, 0, 0.0},
      {"4", ac::get_rejexppeak4, 0, 0.0},
      {"11", ac::get_rejexppeak11, 0, 0.0},
      {"3", ac::get_rejexppeak3, 0, 0.0},
  };
  for (const Case& c : cases) {
    PassProblem t({{1, 0, {1, 2}}, {1, 0, {1, 2}}, {1, 0, {1, 2}}, {1, 0, {1, 2}}, {1, 0, {1, 2}}}, 2, 1);
    ac::init_peaklists(t.a);
    pl::del_allpeaks(t.a.toassign);
    for (int k = 1; k <= 5; ++k) {
      t.e(k).state = k == 2 ? 2 : 3;
      t.e(k).pexist0 = k == 4 ? 0.9 : 0.5;
      t.e(k).nsetaside = k == 5 ? 1 : 2;
      pl::add_peak(t.a.rejected, k);
    }
    const int got = c.choose(t.a);
    if (c.want != 0) {
      EXPECT_EQ(got, c.want) << c.name;
    } else {
      EXPECT_TRUE(got == 1 || got == 3 || got == 4 || got == 5) << c.name << " gave " << got;
    }
    if (c.factor != 0.0) {
      EXPECT_DOUBLE_EQ(t.d.readmit, c.factor) << c.name;
    }
    EXPECT_TRUE(t.d.readmit == 1.0 || t.d.readmit == up || t.d.readmit == down) << c.name;
  }
}

TEST(AsnAssignPass, KeptCohScoresComeBack) {
  PassProblem t({{1, 0, {1, 2}}}, 3, 1);
  pl::peaklist list;
  pl::add_peak(list, 1);
  pl::add_peak(list, 3);
  for (auto& c : t.d.atoms.cohs) c.score = c.id;
  ac::save_mutinf(t.a, list);
  for (auto& c : t.d.atoms.cohs) c.score = -1.0;
  ac::recall_mutinf(t.a, list);
  EXPECT_EQ(t.d.atoms.cohs(1).score, 1.0);
  EXPECT_EQ(t.d.atoms.cohs(2).score, -1.0);
  EXPECT_EQ(t.d.atoms.cohs(3).score, 3.0);
  EXPECT_EQ(t.a.savedinfo(3), 0.0);
}

// Assignment from given frequencies: expected peaks on cohs (2k-1, 2k).
struct FreqCase {
  const char* what;
  std::vector<std::pair<double, double>> pos;  // measured peaks
  std::vector<std::pair<double, double>> freq;  // given frequencies per expected peak
  std::vector<int> want;                       // measured peak per expected peak
};

TEST(AsnFromFreq, GreedyMatching) {
  const std::vector<FreqCase> cases = {
      {"two share one single candidate: both end on it",
       {{1.0, 11.0}}, {{1.0, 11.0}, {1.02, 11.02}}, {1, 1}},
      {"one candidate against two: the single one chooses first",
       {{1.0, 11.0}, {1.15, 11.0}}, {{1.0, 11.0}, {1.07, 11.0}}, {1, 2}},
      {"nearest first when nobody competes",
       {{1.0, 11.0}, {1.04, 11.0}}, {{1.03, 11.0}, {5.0, 15.0}}, {2, 0}},
      {"no candidate anywhere", {{3.0, 13.0}}, {{1.0, 11.0}, {1.0, 11.0}}, {0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<Peak> peaks;
    for (std::size_t k = 0; k < c.freq.size(); ++k)
      peaks.push_back({1, 0, {static_cast<int>(2 * k + 1), static_cast<int>(2 * k + 2)}});
    PassProblem t(peaks, static_cast<int>(2 * c.freq.size()), static_cast<int>(c.pos.size()), c.pos);
    for (std::size_t k = 0; k < c.freq.size(); ++k) {
      t.given(static_cast<int>(2 * k + 1), c.freq[k].first);
      t.given(static_cast<int>(2 * k + 2), c.freq[k].second);
    }
    ac::assign_fromfreq(t.a);
    for (std::size_t k = 0; k < c.want.size(); ++k) {
      EXPECT_EQ(t.e(static_cast<int>(k + 1)).asspeak, c.want[k]) << c.what << ", expected peak " << k + 1;
      EXPECT_EQ(t.e(static_cast<int>(k + 1)).state, c.want[k] != 0 ? 1 : 2) << c.what;
    }
    testing_asn::expect_links_consistent(t.d);
  }
}

TEST(AsnFromFreq, FixedPeaksAndMissingFrequencies) {
  PassProblem t({{1, 0, {1, 2}}, {1, 0, {3, 4}}, {1, 0, {5, 6}}}, 6, 3);
  // Expected peak 1 on its fixed peak 3 (not searched, not doubled);
  // expected peak 2 lacks the frequency of coh 4; 3 finds peak 2.
  t.e(1).active = false;
  t.e(1).givenpeak = 3;
  t.given(1, 1.0);
  t.given(2, 11.0);
  t.given(3, 1.0);
  t.given(5, 2.0);
  t.given(6, 12.0);
  ac::assign_fromfreq(t.a);
  EXPECT_EQ(t.e(1).asspeak, 3);
  EXPECT_EQ(t.d.spec(1).nass(3), 1);
  EXPECT_EQ(t.e(2).state, 2);
  EXPECT_EQ(t.e(3).asspeak, 2);
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnFromFreq, SecondFixedPeakIsNotCommittedTwice) {
  PassProblem t({{1, 0, {1, 2}}}, 2, 1);
  t.e(1).active = false;
  t.e(1).keptpeak = 1;
  t.given(1, 1.0);
  t.given(2, 11.0);
  ac::assign_fromfreq(t.a);
  EXPECT_EQ(t.e(1).asspeak, 1);
  EXPECT_EQ(t.d.spec(1).nass(1), 1);
  EXPECT_EQ(t.d.atoms.cohs(1).nfreq, 1);
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnFromFreq, SpectraOfDifferentDimensions) {
  // Spectrum 1 has two dimensions, spectrum 2 three, both 8 peaks: every
  // search box has the rows of its own spectrum.
  assigndata_class::assigndata d;
  testing_asn::build(d, {no_freq, no_freq, no_freq}, {{1, 0, {1, 2}}, {2, 0, {1, 2, 3}}});
  testing_asn::measured(d, {8, 8});
  d.spec(2).ndim = 3;
  const double where[] = {8.0, 120.0, 55.0};
  for (auto& s : d.spec) {
    s.accdefault.allocate(1, s.ndim);
    s.accdefault.fill(0.1);
    s.acc.allocate(1, s.ndim);
    s.acc.fill(0.05);
    s.ppm.allocate(s.ndim, s.npeaks);
    s.npk.allocate(1, s.npeaks);
    for (int p = 1; p <= s.npeaks; ++p) {
      for (int k = 1; k <= s.ndim; ++k) s.ppm(k, p) = where[k - 1] + 0.5 * (p - 1);
      s.npk(p) = p;
    }
    s.resclass.allocate(s.npeaks, s.ndim);
    s.resclass.fill(0);
    spec_class::build_rangetree(s);
  }
  for (auto& c : d.atoms.cohs) {
    atom_class::init_measfspec(c, d.nspec);
    c.measfreq = no_freq;
    value_class::init_value(c.assfreq, where[c.id - 1], 0.02);
  }
  ac::assign a;
  ac::init_assign(a, d);
  ac::assign_fromfreq(a);
  ac::del_assign(a);
  EXPECT_EQ(d.exps.exppeaks(1).asspeak, 1);
  EXPECT_EQ(d.exps.exppeaks(2).asspeak, 1);
}

}  // namespace
}  // namespace quarn
