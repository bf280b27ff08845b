// The score of an assignment on a tiny problem whose values follow by hand:
// set-up (weights, crowding and random-match probabilities, best score),
// coh and global scores, local score, population bounds and clash lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnlinking.h"
#include "assignment/asnrun.h"
#include "assignment/asnscore.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "asn_problem.h"
#include "asn_score_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;
namespace sc = score_class;
using testing_asn::ScoreProblem;

// The normal distribution function is a rational approximation good to
// about 1e-7, so a perfect fit scores 1 to that accuracy.
constexpr double kFit = 1e-6;

TEST(AsnScore, ScaleOfTheTermsAtOneDeviation) {
  ScoreProblem t;
  EXPECT_NEAR(t.d.cfreq, 0.8711754, 1e-7);
}

TEST(AsnScore, SetUpValues) {
  ScoreProblem t;
  sc::init_score(t.d);
  const auto& s1 = t.d.spec(1);
  EXPECT_DOUBLE_EQ(s1.pexistsum, 1.2);
  EXPECT_EQ(s1.ncoh(1), 2);  // cohs 1 and 3
  EXPECT_EQ(s1.ncoh(2), 2);  // cohs 2 and 3
  EXPECT_EQ(t.d.spec(2).ncoh(1), 1);
  // Alone within ten tolerances: 1 - 0.99; two peaks together: 1 - 0.99^2.
  EXPECT_DOUBLE_EQ(s1.scorefactor(1), 1.0 - 0.99);
  EXPECT_DOUBLE_EQ(s1.scorefactor(3), 1.0 - 0.99 * 0.99);
  EXPECT_DOUBLE_EQ(s1.scorefactor(4), 1.0 - 0.99 * 0.99);
  EXPECT_DOUBLE_EQ(s1.minmaxfreq(1, 1), 1.0);
  EXPECT_DOUBLE_EQ(s1.minmaxfreq(1, 2), 8.0);
  EXPECT_DOUBLE_EQ(s1.prand, 1.0 - std::pow(1.0 - 0.04 * 0.04 / (7.0 * 3.0), 5));
  // Expected peak 4: box of 3 deviations (6.5..9.5, 2.5..5.5) holds (8,4) only.
  EXPECT_DOUBLE_EQ(t.d.exps.exppeaks(4).prand, 1.0 - (1.0 - 0.04 * 0.04 / 9.0));
  EXPECT_DOUBLE_EQ(t.d.minf(1), 1.0);
  EXPECT_DOUBLE_EQ(t.d.maxf(1), 8.0);
  EXPECT_DOUBLE_EQ(t.d.atoms.atomarr1(1), 1.0);
  EXPECT_DOUBLE_EQ(t.d.atoms.atomarr2(1), 8.0);
  // Coh 1: three peaks, coh 2: three, coh 3: two, plus sw each.
  EXPECT_DOUBLE_EQ(t.d.best, 11.0);
  EXPECT_EQ(t.coh(1).emadiff, 0.20000000298023224);
  // One group with the default weight: 1 / auxr1.
  for (int c = 1; c <= 3; ++c) {
    SCOPED_TRACE("coh " + std::to_string(c));
    EXPECT_NEAR(t.coh(c).grpweight(1), 1.0 / t.coh(c).auxr1, 1e-12);
  }
  EXPECT_DOUBLE_EQ(t.coh(1).auxr1, 1.4);
  EXPECT_DOUBLE_EQ(t.coh(1).auxarr(2), 0.5);
}

TEST(AsnScore, GroupWeights) {
  struct Case {
    std::int32_t typeweight, depth, nucleus;
    bool byfactor;  // group factors from the group weights, else 1
  };
  const std::vector<Case> cases = {{0, 5, 1, true}, {1, 0, 1, true}, {1, 2, 6, true},
                                   {1, 2, 1, false}, {1, 3, 6, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE("typeweight " + std::to_string(k.typeweight) + " depth " +
                 std::to_string(k.depth) + " nucleus " + std::to_string(k.nucleus));
    ScoreProblem t(2);
    t.d.specgroup.allocate(1, 2);
    t.d.specgroup(1) = 1;
    t.d.specgroup(2) = 2;
    t.d.groupweight(2) = 3.0;
    t.d.typeweight = k.typeweight;
    t.coh(1).depth = k.depth;
    t.coh(1).nucleus = k.nucleus;
    sc::init_score(t.d);
    // Coh 1: 0.9 in spectrum 1 (group 1, E 1.2), 0.5 in spectrum 2 (group 2, E 0.5).
    const double u1 = k.byfactor ? 0.25 / 1.2 : 1.0;
    const double u2 = k.byfactor ? 0.75 / 0.5 : 1.0;
    const double total = 0.9 * u1 + 0.5 * u2;
    EXPECT_NEAR(t.coh(1).grpweight(1), u1 / total, 1e-12);
    EXPECT_NEAR(t.coh(1).grpweight(2), u2 / total, 1e-12);
    EXPECT_NEAR(0.9 * t.coh(1).grpweight(1) + 0.5 * t.coh(1).grpweight(2), 1.0, 1e-12);
  }
}

TEST(AsnScore, PerfectAssignmentScoresOne) {
  ScoreProblem t;
  sc::init_score(t.d);
  t.perfect();
  double score = 0.0;
  sc::score_ass(t.d, score);
  EXPECT_NEAR(score, 1.0, kFit);
  EXPECT_NEAR(t.coh(1).dterm, 3.0, kFit);
  EXPECT_NEAR(t.coh(1).fterm, 1.0, kFit);
  EXPECT_EQ(t.coh(1).nasspeaks, 3);
  EXPECT_NEAR(t.d.exps.exppeaks(1).peakscore, 2.0, kFit);
  EXPECT_NEAR(t.d.avgdev, 8.0 / 3.0, kFit);
  double again = 0.0;
  sc::score_ass(t.d, again);
  EXPECT_EQ(again, score);
  // A given peak adds its terms to the sum but not to the best score.
  ScoreProblem g;
  g.d.exps.exppeaks(4).active = false;
  sc::init_score(g.d);
  EXPECT_DOUBLE_EQ(g.d.best, 9.0);
  g.perfect();
  sc::score_ass(g.d, score);
  EXPECT_NEAR(score, 11.0 / 9.0, kFit);
}

TEST(AsnScore, SharedPeakHalvesItsTerm) {
  ScoreProblem t;
  sc::init_score(t.d);
  t.link(1, 1);
  t.link(2, 1);  // coh 3 then sits at 4.0, coh 1 at 8.0 in both
  double score = 0.0;
  sc::score_ass(t.d, score);
  EXPECT_NEAR(t.d.exps.exppeaks(1).dimscore(1), 0.5, kFit);
  EXPECT_NEAR(t.coh(1).dterm, 1.0, kFit);
  EXPECT_EQ(t.coh(1).ndegen, 2);
}

TEST(AsnScore, DeviationOfOneWidthGivesZero) {
  ScoreProblem t;
  sc::init_score(t.d);
  // Coh 1 (tolerance 0.02, peak width 0.005) at 8.0 from 8.005 and 7.995.
  t.d.spec(1).ppm(1, 1) = 8.005;
  t.d.spec(1).ppm(1, 2) = 7.995;
  t.link(1, 1);
  t.link(2, 2);
  double score = 0.0;
  sc::score_ass(t.d, score);
  EXPECT_NEAR(t.d.exps.exppeaks(1).dimscore(1), 0.0, 1e-9);
  EXPECT_NEAR(t.d.exps.exppeaks(2).dimscore(1), 0.0, 1e-9);
  // Far off: the floor of the tail probability.
  t.d.spec(1).ppm(1, 1) = 9.0;
  sc::score_ass(t.d, score);
  EXPECT_NEAR(t.d.exps.exppeaks(1).dimscore(1), 1.0 + t.d.cpeak * std::log(1.0000000031710769e-30),
              1e-9);
}

TEST(AsnScore, CohWithoutFrequencyScoresZero) {
  ScoreProblem t;
  sc::init_score(t.d);
  t.link(1, 1);
  double score = 0.0;
  sc::score_ass(t.d, score);
  EXPECT_EQ(t.coh(3).score, 0.0);
  EXPECT_EQ(t.coh(3).fterm, 0.0);
  t.d.algo = 10;  // normalised by the number of cohs, coh 3 included
  sc::score_ass(t.d, score);
  EXPECT_NEAR(score, (t.coh(1).score + t.coh(2).score) / 3.0, 1e-12);
}

TEST(AsnScore, FixedFrequencyAndBonus) {
  ScoreProblem t;
  sc::init_score(t.d);
  t.link(1, 1);
  t.coh(1).expfreq.val = 8.5;  // one deviation off: frequency term 0
  t.d.bonus = 2.0;
  double score = 0.0;
  sc::score_ass(t.d, score);
  // 0 plus the bonus 2 exp(-0.5 (0.5 / 0.02)^2), which is negligible.
  EXPECT_NEAR(t.coh(1).fterm, 0.0, 1e-9);
  t.coh(1).expfreq.val = 8.0;
  sc::score_ass(t.d, score);
  EXPECT_NEAR(t.coh(1).fterm, 3.0, kFit);  // 1 plus the full bonus
  // A fixed window wins, with a quarter of its width and no bonus.
  t.coh(1).fixfreq = {8.1, 0.4, true};
  sc::score_ass(t.d, score);
  EXPECT_NEAR(t.coh(1).fterm, 0.0, 1e-9);
}

TEST(AsnScore, ScoreAllStatisticsAndWarning) {
  ScoreProblem t;
  sc::init_score(t.d);
  t.perfect();
  for (int c = 1; c <= 3; ++c) sc::update_localscore(t.d, c);
  t.coh(1).nupdate = 0;
  t.coh(1).emaloc = 0.5;
  t.coh(1).nreset = 2;
  double score = 0.0;
  testing::internal::CaptureStdout();
  sc::score_all(t.d, score);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NEAR(score, 1.0, kFit);
  const double a = static_cast<double>(0.8f);
  EXPECT_DOUBLE_EQ(t.coh(1).emaloc, (1.0 - a) * 1.0 + a * 0.5);
  EXPECT_DOUBLE_EQ(t.coh(1).emareset, (1.0 - a) * 2.0);
  EXPECT_EQ(t.coh(1).nreset, 0);
  EXPECT_EQ(t.coh(1).prevfreq, 8.0);
  EXPECT_NEAR(t.d.seq.resscore(1), 11.0, kFit);
  // A very narrow peak width drives a score below -999: reported, and the
  // scoring goes on.
  t.d.cpeak = 100.0;
  t.d.spec(1).ppm(1, 1) = 9.0;
  testing::internal::CaptureStdout();
  sc::score_all(t.d, score);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" atom causes problem "), std::string::npos);
  EXPECT_NE(out.find(" F "), std::string::npos);
  EXPECT_LT(score, 0.0);
}

TEST(AsnScore, ListScoreRescoresOnlyTheListedCohs) {
  ScoreProblem t;
  sc::init_score(t.d);
  t.perfect();
  double score = 0.0;
  sc::score_ass(t.d, score);
  t.d.spec(1).ppm(2, 1) = 4.01;  // moves coh 2 in spectrum 1
  peaklist_class::peaklist list;
  peaklist_class::add_peak(list, 3);
  double partial = 0.0;
  sc::score_cohlist(t.d, list, partial);
  EXPECT_EQ(partial, score);  // coh 2 not listed: its stored score counts
  peaklist_class::add_peak(list, 2);
  sc::score_cohlist(t.d, list, partial);
  EXPECT_LT(partial, score);
  EXPECT_EQ(t.d.avgconnpeaks, 0.0);
}

TEST(AsnScore, PallMixesByRatio) {
  EXPECT_DOUBLE_EQ(sc::get_pall(1.0, 0.0, 4.0), 0.25);
  EXPECT_DOUBLE_EQ(sc::get_pall(1.0, 0.0, 0.5), 1.0 / 1.0010000467300415);
}

TEST(AsnLocalScore, SharesDampingAndUpdates) {
  ScoreProblem t;
  sc::init_score(t.d);
  t.perfect();
  sc::update_localscore(t.d, 3);
  EXPECT_NEAR(t.coh(3).locscore, 1.0, 1e-12);
  EXPECT_TRUE(t.coh(3).locset);
  // No damping at upl 0 or at or above the threshold; damping below.
  auto& e2 = t.d.exps.exppeaks(2);
  e2.threshold = 5.0;
  for (double upl : {0.0, 5.0, 6.0}) {
    t.d.spec(1).upl(2) = upl;
    sc::update_localscore(t.d, 3);
    EXPECT_NEAR(t.coh(3).locscore, 1.0, 1e-12) << "upl " << upl;
  }
  t.d.spec(1).upl(2) = 4.2;
  sc::update_localscore(t.d, 3);
  EXPECT_NEAR(t.coh(3).locscore, 0.5 + 0.5 * std::exp(-0.5), 1e-12);
  // Expected peak 1 on a peak shared three ways gives a third of its share.
  ScoreProblem s;
  sc::init_score(s.d);
  s.link(1, 1);
  s.link(2, 1);
  s.link(3, 1);
  sc::update_localscore(s.d, 2);
  EXPECT_NEAR(s.coh(2).locscore, (0.6 / 3 + 0.3 / 3) / 1.4, 1e-12);
  // The tenth update leaves the running values; the eleventh does not move them.
  auto& c = s.coh(2);
  c.nupdate = 9;
  c.emaloc = 0.3;
  c.emavar = 0.1;
  sc::update_localscore(s.d, 2);
  EXPECT_EQ(c.nupdate, 10);
  EXPECT_DOUBLE_EQ(c.emaloc, 0.3);
  EXPECT_DOUBLE_EQ(c.emavar, 0.1);
  // A coh without frequency: 0, but its statistics advance.
  ScoreProblem n;
  sc::update_localscore(n.d, 1);
  EXPECT_EQ(n.coh(1).locscore, 0.0);
  EXPECT_EQ(n.coh(1).nupdate, 1);
  EXPECT_DOUBLE_EQ(n.coh(1).emaloc, 0.82 * 0.5);
}

TEST(AsnLocalScore, CohInTwoDimensions) {
  ScoreProblem t;
  auto& e = t.d.exps.exppeaks(3);
  e.cohs(1) = 2;  // coh 2 in both dimensions
  e.doublecoh.fill(true);
  t.coh(2).grpweight(1) = 1.0;
  t.link(3, 1);
  sc::update_localscore(t.d, 2);
  EXPECT_NEAR(t.coh(2).locscore, 0.3, 1e-12);
}

TEST(AsnPopulationBounds, BlocksOfOneSlotAndEmpty) {
  ScoreProblem t;
  t.d.popressmooth.allocate(3, 1);
  t.d.poppeakscore.allocate(3, 4);
  for (int k = 1; k <= 3; ++k) {
    t.d.popressmooth(k, 1) = 0.1 * k;
    for (int i = 1; i <= 4; ++i) t.d.poppeakscore(k, i) = k + 10.0 * i;
  }
  for (auto* x : {&t.d.resmin, &t.d.resmax}) x->allocate(1, 1);
  for (auto* x : {&t.d.expmin, &t.d.expmax}) {
    x->allocate(1, 4);
    x->fill(-1.0);
  }
  t.d.exps.exppeaks(4).active = false;
  sc::score_population(t.d, 2, 2);
  EXPECT_EQ(t.d.blockfirst, 2);
  EXPECT_EQ(t.d.resmin(1), 0.2);
  EXPECT_EQ(t.d.resmax(1), 0.2);
  EXPECT_EQ(t.d.expmin(1), 12.0);
  EXPECT_EQ(t.d.expmax(3), 32.0);
  EXPECT_EQ(t.d.expmin(4), -1.0);  // not counted: keeps its bounds
  sc::score_population(t.d, 1, 3);
  EXPECT_EQ(t.d.resmin(1), 0.1);
  EXPECT_EQ(t.d.resmax(1), 0.1 * 3);
  sc::score_population(t.d, 3, 2);
  constexpr double big = std::numeric_limits<double>::max();
  EXPECT_EQ(t.d.resmin(1), big);
  EXPECT_EQ(t.d.resmax(1), -big);
  EXPECT_EQ(t.d.expmin(2), big);
  EXPECT_EQ(t.d.expmax(2), -big);
}

TEST(AsnClashList, SharedPeaksEntangleCohs) {
  ScoreProblem t;
  peaklist_class::peaklist list;
  sc::make_clashlist(t.d, 1, list);
  EXPECT_TRUE(testing_asn::ids(list).empty());
  t.link(1, 1);
  sc::make_clashlist(t.d, 1, list);
  EXPECT_EQ(testing_asn::ids(list), (std::vector<int>{2}));
  peaklist_class::del_allpeaks(list);
  t.link(3, 1);  // cohs 3 and 2 on the same measured peak
  sc::make_clashlist(t.d, 1, list);
  EXPECT_EQ(testing_asn::ids(list), (std::vector<int>{2, 3, 2}));
  peaklist_class::peaklist res;
  sc::make_clashlistres(t.d, 1, res);
  EXPECT_EQ(testing_asn::ids(res), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace quarn
