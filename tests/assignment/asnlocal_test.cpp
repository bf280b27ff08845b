// Local improvement: the switch mask and level, the failed attempt, the
// keep mask, and whole plain runs whose lists and counts are recounted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "assignment/asnassignpass.h"
#include "assignment/asnlinking.h"
#include "assignment/asnevol.h"
#include "assignment/asnlocal.h"
#include "assignment/asnscore.h"
#include "assignment/asnsearch.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "support/single_precision.h"

#include "asn_links.h"
#include "asn_problem.h"
#include "asn_score_problem.h"
#include "common/interpreter_fixture.h"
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
    for (auto& e : t.d.exps.exppeaks) e.pexist0 = 1.0;
    ac::run(t.a, iterations);
    EXPECT_EQ(t.a.bestscore, -999.0);
    testing_asn::expect_links_consistent(t.d);
    for (const auto& e : t.d.exps.exppeaks) {
      if (e.state == 1)
        EXPECT_NE(e.asspeak, 0) << e.id;
      else
        EXPECT_EQ(e.state, 3) << e.id;
    }
  }
}

// The switch level moves towards each z by the rate a = switchquant x 0.05
// when z lies above it and 0.05 - a otherwise, so it settles where the
// pulls balance: a E[(z - T)+] = (0.05 - a) E[(T - z)+], the
// switchquant-expectile of the z values. For z uniform on [lo, hi] that is
// lo + (hi - lo) sqrt(q) / (sqrt(q) + sqrt(1 - q)). (Their 20 % quantile,
// which the level is often said to track, lies lower: 0.2 on [0, 1] against
// 1/3.)
TEST(AsnLocal, SwitchLevelSettlesAtTheExpectileOfZ) {
  struct Case {
    double q, lo, hi;
  };
  for (const Case& c : std::vector<Case>{{0.2, 0.0, 1.0}, {0.2, -3.0, 1.0}, {0.5, -2.0, 2.0}, {0.8, 0.0, 1.0}}) {
    PassProblem t({{1, 0, {1, 2}}}, 2, 1);
    t.a.switchquant = c.q;
    // No frequency: local score 0; frozen running mean -z and variance 1
    // make each dimension's z the value fed.
    for (auto& coh : t.d.atoms.cohs) {
      coh.nupdate = 10;
      coh.emavar = 1.0;
    }
    math_class::set_randseed(5);
    t.d.switchlevel = c.lo;
    Array<bool> mask;
    const int n = 100000;
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      for (auto& coh : t.d.atoms.cohs) coh.emaloc = -(c.lo + (c.hi - c.lo) * math_class::random_double());
      (void)ac::switch_coh(t.a, t.e(1), mask);
      if (k >= n / 2) sum += t.d.switchlevel;
    }
    const double want = c.lo + (c.hi - c.lo) * std::sqrt(c.q) / (std::sqrt(c.q) + std::sqrt(1.0 - c.q));
    EXPECT_NEAR(sum / (n - n / 2), want, 0.01 * (c.hi - c.lo)) << "q " << c.q << " on " << c.lo << ".." << c.hi;
  }
}

// Expected peaks e(k) = cohs (k, k + 1) of a chain, measured peak k at
// (k, k + 1); the one parent slot gave e(k) peak k.
struct Chain : PassProblem {
  static std::vector<testing_asn::Peak> links(int n, int n2) {
    std::vector<testing_asn::Peak> v;
    for (int k = 1; k <= n; ++k) v.push_back({1, 0, {k, k + 1}});
    // a second chain on cohs of its own
    for (int k = 1; k <= n2; ++k) v.push_back({1, 0, {n + 1 + k, n + 2 + k}});
    return v;
  }
  static std::vector<std::pair<double, double>> places(int n, int n2) {
    std::vector<std::pair<double, double>> v;
    for (int k = 1; k <= n; ++k) v.emplace_back(k, k + 1);
    for (int k = 1; k <= n2; ++k) v.emplace_back(n + 1 + k, n + 2 + k);
    return v;
  }
  Chain(int n, int n2) : PassProblem(links(n, n2), n2 > 0 ? n + n2 + 2 : n + 1, n + n2, places(n, n2)) {
    for (auto& c : d.atoms.cohs) value_class::init_value(c.expfreq, c.id, 5.0);
    d.parents.allocate(1);
    d.parents(1) = 1;
    for (auto* x : {&d.resmin, &d.resmax}) {
      x->allocate(2);
      x->fill(0.0);
    }
    d.popressmooth.allocate(1, 2);
    d.popressmooth.fill(0.0);
    for (auto& e : d.exps.exppeaks) {
      e.popass.allocate(1);
      e.popass(1) = e.id;
    }
    a.mode = 2;
    a.temp = 0.0;
  }
};

// Distance of expected peak id from the nearest of the seeds along its
// chain (peaks of the other chain are far).
int chain_distance(int id, const std::vector<int>& seeds, int n) {
  int best = 1 << 20;
  for (const int s : seeds)
    if ((id <= n) == (s <= n)) best = std::min(best, std::abs(id - s));
  return best;
}

TEST(AsnLocal, SeedingGrowsBreadthFirstFromTheSeeds) {
  struct Case {
    int n, n2, nseed;
  };
  for (const Case& c : std::vector<Case>{{9, 0, 1}, {9, 0, 2}, {6, 5, 1}}) {
    for (int seed = 1; seed <= 8; ++seed) {
      Chain t(c.n, c.n2);
      t.a.nseed = c.nseed;
      math_class::set_randseed(seed);
      ac::run(t.a, 0);
      const std::string what = "n " + std::to_string(c.n) + "+" + std::to_string(c.n2) + " nseed " +
                               std::to_string(c.nseed) + " seed " + std::to_string(seed);
      // Everything placed on its own peak, each committed once, in the
      // order of the assigned list.
      const auto order = testing_asn::ids(t.a.assigned);
      ASSERT_EQ(order.size(), static_cast<std::size_t>(c.n + c.n2)) << what;
      for (const auto& e : t.d.exps.exppeaks) {
        EXPECT_EQ(e.state, 1) << what;
        EXPECT_EQ(e.asspeak, e.id) << what;
      }
      EXPECT_EQ(pl::get_size2(t.a.front), 0) << what;
      EXPECT_EQ(t.a.equivscale, 3.0) << what;
      testing_asn::expect_links_consistent(t.d);
      // A pass starts from nseed seeds and grows through the cohs it fixes:
      // the distance from the pass's seeds never falls within a pass, and
      // a pass covers whole chains (a second chain only from a new seed).
      std::vector<int> seeds(order.begin(), order.begin() + c.nseed);
      int last = 0;
      for (std::size_t k = 0; k < order.size(); ++k) {
        int dist = chain_distance(order[k], seeds, c.n);
        if (dist > (1 << 19)) {  // the other chain: the next pass
          ASSERT_EQ(c.nseed, 1) << what;
          seeds = {order[k]};
          dist = 0;
          last = 0;
          // the first chain is complete
          for (std::size_t i = 0; i < k; ++i) EXPECT_EQ(order[i] <= c.n, order[0] <= c.n) << what;
        }
        EXPECT_GE(dist, last) << what << " at " << k;
        last = dist;
      }
    }
  }
}

// Whether every active expected peak is queued in the list of its state.
void expect_lists_consistent(const PassProblem& t, const std::string& when) {
  for (const auto& e : t.d.exps.exppeaks) {
    if (!e.active) continue;
    const auto& list = e.state == 1 ? t.a.assigned : e.state == 2 ? t.a.toassign : t.a.rejected;
    EXPECT_TRUE(pl::in_list(list, e.id)) << when << ": expected peak " << e.id << " state " << e.state;
  }
  testing_asn::expect_links_consistent(t.d);
}

TEST(AsnLocal, ListsAndCountsConsistentAfterEveryPass) {
  // Ten expected peaks on eight cohs and seven measured peaks: conflicts
  // and set-aside peaks arise.
  const std::vector<testing_asn::Peak> peaks = {{1, 0, {1, 2}}, {1, 0, {3, 4}}, {1, 0, {5, 6}}, {1, 0, {7, 8}},
                                               {1, 0, {1, 4}}, {1, 0, {3, 6}}, {1, 0, {5, 8}}, {1, 0, {7, 2}},
                                               {1, 0, {1, 8}}, {1, 0, {3, 2}}};
  const std::vector<std::pair<double, double>> pos = {{1.0, 11.0}, {2.0, 12.0}, {3.0, 13.0}, {4.0, 14.0},
                                                      {1.04, 12.02}, {2.03, 13.05}, {3.02, 14.01}};
  for (const int mode : {1, 2}) {
    PassProblem t(peaks, 8, 7, pos);
    for (auto& c : t.d.atoms.cohs) value_class::init_value(c.expfreq, c.id % 2 ? 2.5 : 12.5, 1.0);
    for (auto& e : t.d.exps.exppeaks) e.pexist0 = 0.3 + 0.07 * e.id;
    const ac::PeakChooser choose = mode == 2 ? ac::PeakChooser(ac::get_evolpeak) : ac::PeakChooser(ac::get_peak);
    if (mode == 1) {
      ac::init_peaklists(t.a);
      expect_lists_consistent(t, "queue set-up");
      ac::assign_peaks(t.a, choose);
      expect_lists_consistent(t, "first pass");
      for (int id = ac::get_rejexppeak(t.a); id != 0; id = ac::get_rejexppeak(t.a)) {
        pl::add_peak(t.a.toassign, id);
        t.e(id).state = 2;
      }
      expect_lists_consistent(t, "re-admission");
      ac::assign_peaks(t.a, choose);
    } else {
      // Parents: the assignment of a plain run.
      ac::run(t.a, 50);
      t.d.parents.allocate(1);
      t.d.parents(1) = 1;
      for (auto& e : t.d.exps.exppeaks) {
        e.popass.allocate(1);
        e.popass(1) = e.asspeak;
      }
      for (auto* x : {&t.d.resmin, &t.d.resmax}) {
        x->allocate(2);
        x->fill(0.0);
      }
      t.d.popressmooth.allocate(1, 2);
      t.d.popressmooth.fill(0.0);
      ac::reset_allpeakass(t.a);
      t.a.mode = 2;
      t.a.temp = 1.0;
      t.a.nseed = 1;
      ac::run(t.a, 0);
    }
    expect_lists_consistent(t, "mode " + std::to_string(mode) + " before improvement");
    for (int l = 1; l <= 400; ++l) {
      ac::improve_assign(t.a);
      expect_lists_consistent(t, "improvement " + std::to_string(l));
      ac::assign_peaks(t.a, choose);
      EXPECT_EQ(pl::get_size2(t.a.toassign), 0);
      expect_lists_consistent(t, "pass " + std::to_string(l));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

class AsnLocalProgress : public testing_interp::InterpreterTest {};

// Algorithm 4 scores and evaluates the assignment after every 500th
// improvement iteration (the evaluation prints its summary line); the line
// "iteration refagree score nfail" appears only outside the temperatures
// 0.3..1.7 (single-precision limits: 0.3 as a double lies below them).
TEST_F(AsnLocalProgress, Algorithm4EvaluatesEvery500Iterations) {
  struct Case {
    int algo, n;
    double temp;
    int evals;
    bool lines;
  };
  const std::vector<Case> cases = {{4, 1000, 2.0, 2, true},         {4, 1000, 1.0, 2, false},
                                   {4, 1000, 0.2, 2, true},         {4, 999, 2.0, 1, true},
                                   {4, 499, 2.0, 0, false},         {0, 1000, 2.0, 0, false},
                                   {4, 1000, widen(1.7f), 2, false}, {4, 1000, widen(0.3f), 2, false},
                                   {4, 1000, 0.3, 2, true}};
  for (const Case& c : cases) {
    const std::string what = "algo " + std::to_string(c.algo) + " n " + std::to_string(c.n) + " temp " +
                             std::to_string(c.temp);
    testing_asn::ScoreProblem t;
    for (auto& coh : t.d.atoms.cohs) {
      value_class::init_value(coh.reffreq, coh.measfreq, 0.02);
      coh.measfreq = no_freq;
    }
    t.d.haveref = true;
    t.d.algo = c.algo;
    score_class::init_score(t.d);
    ac::reset_allpeakass(t.a);
    t.a.temp = c.temp;
    lines_.clear();
    ::testing::internal::CaptureStdout();
    ac::run(t.a, c.n);
    const std::string out = ::testing::internal::GetCapturedStdout();
    int summaries = 0;
    for (const auto& l : lines_)
      if (l.find("ALL:") != std::string::npos) ++summaries;
    EXPECT_EQ(summaries, c.evals) << what;
    std::istringstream in(out);
    std::vector<double> scores;
    int k = 0;
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      int l = 0, nfail = 0;
      double agree = 0.0, score = 0.0;
      ASSERT_TRUE(w >> l >> agree >> score >> nfail) << what << ": " << line;
      EXPECT_EQ(l, 500 * ++k) << what;
      EXPECT_GE(agree, 0.0) << what;
      EXPECT_LE(agree, 100.0) << what;
      EXPECT_GE(nfail, 0) << what;
      scores.push_back(score);
    }
    EXPECT_EQ(k, c.lines ? c.evals : 0) << what;
    if (c.evals == 0) {
      EXPECT_EQ(t.a.bestscore, -999.0) << what;
    } else {
      EXPECT_GT(t.a.bestscore, -999.0) << what;
    }
    if (!scores.empty()) {
      EXPECT_NEAR(t.a.bestscore, *std::max_element(scores.begin(), scores.end()),
                  1e-5 * std::max(1.0, std::abs(t.a.bestscore)))
          << what;
    }
  }
}

// The peaks of every expected peak and its state.
std::vector<std::pair<int, int>> outcome(const PassProblem& t) {
  std::vector<std::pair<int, int>> v;
  for (const auto& e : t.d.exps.exppeaks) v.emplace_back(e.asspeak, e.state);
  return v;
}

TEST(AsnLocal, RunsOfBothModesUnderTheirOwnNames) {
  for (const int iterations : {0, 50}) {
    // The evolutionary run is run in mode 2, step by step the same.
    Chain a(7, 0), b(7, 0);
    math_class::set_randseed(3);
    ac::run(a.a, iterations);
    math_class::set_randseed(3);
    ac::run_evolass(b.a, iterations);
    EXPECT_EQ(outcome(a), outcome(b)) << iterations;
    EXPECT_EQ(b.a.equivscale, 3.0);
    EXPECT_EQ(b.a.bestscore, -999.0);
    // The plain run is run in mode 1, and runs in any mode.
    Chain c(7, 0), e(7, 0);
    c.a.mode = 1;
    e.a.mode = 3;
    math_class::set_randseed(4);
    ac::run(c.a, iterations);
    math_class::set_randseed(4);
    ac::run_init(e.a, iterations);
    EXPECT_EQ(outcome(c), outcome(e)) << iterations;
    for (const auto& x : e.d.exps.exppeaks) EXPECT_NE(x.state, 2) << x.id;
    testing_asn::expect_links_consistent(e.d);
  }
}

TEST(AsnLocal, SeedingAndAssignmentPassAsProcedures) {
  Chain t(6, 0);
  ac::init_peaklists(t.a);
  ac::init_evolass(t.a);
  // The chain grows from its seed onto the peaks of its own links.
  for (const auto& e : t.d.exps.exppeaks) {
    EXPECT_EQ(e.state, 1) << e.id;
    EXPECT_EQ(e.asspeak, e.id) << e.id;
  }
  EXPECT_EQ(pl::get_size2(t.a.front), 0);
  // The assignment pass of the record's mode leaves nothing to assign.
  PassProblem p({{1, 0, {1, 2}}, {1, 0, {3, 4}}, {1, 0, {1, 4}}}, 4, 3, {{1.0, 11.0}, {2.0, 12.0}, {1.02, 12.01}});
  for (auto& c : p.d.atoms.cohs) value_class::init_value(c.expfreq, c.id % 2 ? 1.5 : 11.5, 2.0);
  for (auto& e : p.d.exps.exppeaks) e.pexist0 = 1.0;
  p.a.mode = 1;
  ac::init_peaklists(p.a);
  ac::complete_assign(p.a);
  for (const auto& e : p.d.exps.exppeaks) EXPECT_NE(e.state, 2) << e.id;
  EXPECT_EQ(pl::get_size2(p.a.toassign), 0);
  expect_lists_consistent(p, "after the pass");
}

TEST(AsnLocal, ResetPeaksReleasesTheMaskedDimensions) {
  for (const bool first : {true, false}) {
    Chain t(5, 0);
    ac::run(t.a, 0);
    for (const auto& e : t.d.exps.exppeaks) ASSERT_EQ(e.state, 1);
    pl::del_allpeaks(t.a.toassign);
    // Expected peak 3 links cohs 3 and 4; 2 shares coh 3, 4 shares coh 4.
    Array<bool> mask(1, 2);
    mask(1) = first;
    mask(2) = !first;
    ac::reset_peaks(t.a, t.e(3), mask);
    EXPECT_EQ(t.e(3).state, 2);
    EXPECT_EQ(t.e(3).asspeak, 0);
    EXPECT_FALSE(pl::in_list(t.a.toassign, 3));
    const int released = first ? 2 : 4, kept = first ? 4 : 2;
    EXPECT_EQ(t.e(released).state, 2) << first;
    EXPECT_TRUE(pl::in_list(t.a.toassign, released)) << first;
    EXPECT_EQ(t.e(kept).state, 1) << first;
    EXPECT_EQ(t.e(1).state, 1);
    EXPECT_EQ(t.e(5).state, 1);
    testing_asn::expect_links_consistent(t.d);
  }
  // No dimension released: the expected peak alone.
  Chain t(3, 0);
  ac::run(t.a, 0);
  Array<bool> none(1, 2);
  none.fill(false);
  ac::reset_peaks(t.a, t.e(2), none);
  EXPECT_EQ(t.e(2).state, 2);
  EXPECT_EQ(t.e(1).state, 1);
  EXPECT_EQ(t.e(3).state, 1);
}

TEST(AsnLocal, RunDoesNothingOutsidePlainMode) {
  PassProblem t({{1, 0, {1, 2}}}, 2, 1);
  t.a.mode = 3;
  ac::run(t.a, 10);
  EXPECT_EQ(t.e(1).state, 2);
  EXPECT_EQ(t.e(1).asspeak, 0);
}

}  // namespace
}  // namespace quarn
