// Scoring and linking on a problem of real size: the 2kpu problem with one
// measured peak per expected peak near its true position. The true
// assignment must outscore assignments with a tenth of their links moved,
// random link and unlink steps must keep every count right, and the
// reference marks must agree with a scan of the reference boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnexpected.h"
#include "assignment/asnlinking.h"
#include "assignment/asnrun.h"
#include "assignment/asnscore.h"
#include "assignment/asnscore_ref.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "asn_2kpu.h"
#include "asn_links.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

namespace ac = assign_class;
namespace sc = score_class;
using testing_asn::AssignmentTest;

// Accuracy of a dimension by the coh's element (first letter of its name).
double accuracy(const atom_class::coh& c) {
  // An empty name counts as hydrogen, and so does any first letter other than N or C: "N" gives
  // 0.4, "CA" 0.2 and "HA" 0.02.
  const char first = c.name.str().empty() ? 'H' : c.name.str()[0];
  return first == 'N' ? 0.4 : first == 'C' ? 0.2 : 0.02;
}

// The destructor body runs before the base is destroyed, so the problem data that the assignment
// was set up on still exists when it is released.
struct Scored : testing_asn::Problem {
  std::vector<int> truth;  // true measured peak per expected peak
  ac::assign a;
  ~Scored() { ac::del_assign(a); }
};

// Measured peak j of spectrum s is the j-th expected peak of s, placed
// within a quarter of the accuracy of its true position.
void make_scored(Scored& p) {
  // A fatal assertion leaves only the function it stands in, so the failure flag is tested here
  // and again by each test after calling this function.
  testing_asn::make_2kpu(p);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  auto& d = p.d;
  std::mt19937 gen(2);
  std::uniform_real_distribution<double> jitter(-0.25, 0.25);
  // Expected peak ids start at 1, hence the extra element; entry 0 stays unused.
  p.truth.assign(static_cast<std::size_t>(d.exps.npeaks + 1), 0);
  for (auto& c : d.atoms.cohs) {
    c.tol = accuracy(c);
    const double f = c.measfreq;
    // The expected frequency stays within 0.05 tolerances of the true one (0.2 times a jitter of
    // at most 0.25), 0.02 for a nitrogen of tolerance 0.4.
    c.expfreq = {f + 0.2 * c.tol * jitter(gen), 25.0 * c.tol, true};
    atom_class::init_measfspec(c, d.nspec);
    c.grpweight.allocate(1, 1);
  }
  for (int si = 1; si <= d.nspec; ++si) {
    auto& s = d.spec(si);
    std::int32_t first = 0;
    std::int32_t last = 0;
    allexppeaks_class::get_specpos(d.exps, si, first, last);
    s.ndim = d.exps.exppeaks(first).nrdim;
    // The expected peaks of a spectrum have consecutive ids. With first 11 and last 15 there are 5
    // measured peaks, and peak 3 belongs to id 13.
    s.npeaks = last - first + 1;
    s.selmode = 1;
    s.asslist.allocate(1, s.npeaks);
    s.nass.allocate(1, s.npeaks);
    s.nass.fill(0);
    for (auto& l : s.asslist) peaklist_class::init_peaklist(l);
    for (auto* x : {&s.acc, &s.accdefault}) x->allocate(1, s.ndim);
    s.element.allocate(1, s.ndim);
    s.element.fill(1);
    s.ppm.allocate(s.ndim, s.npeaks);
    s.sortidx.allocate(s.ndim, s.npeaks);
    s.minmaxfreq.allocate(s.ndim, 2);
    s.npk.allocate(1, s.npeaks);
    s.refexppeak.allocate(1, s.npeaks);
    s.resclass.allocate(s.npeaks, s.ndim);
    s.resclass.fill(0);
    s.classkind.allocate(s.npeaks, s.ndim);
    s.classkind.fill(1);
    for (int k = 1; k <= s.ndim; ++k) {
      // One accuracy serves the whole dimension and is taken from the spectrum's first expected
      // peak, so its coh there stands for the element of the entire column.
      s.accdefault(k) = accuracy(d.atoms.cohs(d.exps.exppeaks(first).cohs(k)));
      s.acc(k) = s.accdefault(k);
    }
    for (int j = 1; j <= s.npeaks; ++j) {
      const auto& e = d.exps.exppeaks(first + j - 1);
      p.truth[static_cast<std::size_t>(e.id)] = j;
      s.npk(j) = j;
      for (int k = 1; k <= s.ndim; ++k) {
        s.ppm(k, j) = d.atoms.cohs(e.cohs(k)).reffreq.val + s.accdefault(k) * jitter(gen);
        // The index starts as the identity permutation, a valid list of all peaks, before sorting.
        s.sortidx(k, j) = j;
      }
    }
    spec_class::sort_peaks(s);
    spec_class::build_rangetree(s);
  }
  for (auto& e : d.exps.exppeaks) {
    e.dimscore.allocate(1, e.nrdim);
    e.doublecoh.allocate(1, e.nrdim);
    e.doublecoh.fill(false);
  }
  const int nres = d.seq.nres;
  for (auto* x : {&d.seq.resscore, &d.seq.resconnect, &d.seq.resema, &d.seq.resvar,
                  &d.seq.resavg}) {
    x->allocate(1, nres);
    x->fill(0.0);
  }
  d.ngroups = 1;
  d.groupweight.allocate(1, 1);
  d.groupweight.fill(1.0);
  d.groupcount.allocate(1, 0);
  d.groupowner.allocate(1, 0);
  d.sw = 1.0;
  // Twice the cdf value must lie between 0 and 1: its logarithm is then negative and the minus
  // sign makes the constant positive.
  d.cfreq = -1.0 / std::log(2.0 * math_class::cdf(-1.0, 1.0));
  d.cpeak = d.cfreq;
  sc::init_score(d);
  ac::init_assign(p.a, d);
}

class AsnScore2kpuTest : public AssignmentTest {};

TEST_F(AsnScore2kpuTest, TrueAssignmentOutscoresMovedLinks) {
  Scored p;
  make_scored(p);
  ASSERT_FALSE(HasFatalFailure());
  auto& d = p.d;
  ASSERT_GT(d.exps.npeaks, 400);
  for (auto& e : d.exps.exppeaks) ac::set_peakass(p.a, e, p.truth[static_cast<std::size_t>(e.id)]);
  double truth = 0.0;
  sc::score_ass(d, truth);
  EXPECT_GT(truth, 0.5);
  std::mt19937 gen(47);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int trial = 0; trial < 100; ++trial) {
    // Every trial starts from an empty assignment, so moved links do not pile up from one trial to
    // the next.
    ac::reset_allpeakass(p.a);
    for (auto& e : d.exps.exppeaks) {
      int peak = p.truth[static_cast<std::size_t>(e.id)];
      // A redraw may hit the true peak again, so slightly fewer than a tenth really move. A trial
      // that moved none would tie and fail the strict comparison, which is practically excluded
      // with more than 400 expected peaks.
      if (u(gen) < 0.1)
        peak = std::uniform_int_distribution<int>(1, d.spec(e.specid).npeaks)(gen);
      ac::set_peakass(p.a, e, peak);
    }
    double score = 0.0;
    sc::score_ass(d, score);
    ASSERT_LT(score, truth) << "trial " << trial;
  }
}

TEST_F(AsnScore2kpuTest, RandomLinkStepsKeepTheRecords) {
  Scored p;
  make_scored(p);
  ASSERT_FALSE(HasFatalFailure());
  auto& d = p.d;
  std::mt19937 gen(5);
  for (int step = 0; step < 100000; ++step) {
    auto& e = d.exps.exppeaks(std::uniform_int_distribution<int>(1, d.exps.npeaks)(gen));
    // State 1 means linked, so a link is set only on an expected peak that has none. Targets are
    // drawn independently, so several expected peaks can share one measured peak.
    if (e.state == 1)
      ac::reset_peakass(p.a, e);
    else
      ac::set_peakass(p.a, e, std::uniform_int_distribution<int>(1, d.spec(e.specid).npeaks)(gen));
  }
  testing_asn::expect_links_consistent(d);
}

TEST_F(AsnScore2kpuTest, ReferenceMarksMatchAScanOfTheBoxes) {
  Scored p;
  make_scored(p);
  ASSERT_FALSE(HasFatalFailure());
  auto& d = p.d;
  // Done after the set-up, which places the measured peaks from the reference values. Every
  // expected peak containing this coh loses its complete reference, so the branch without
  // reference is reached.
  d.atoms.cohs(d.exps.exppeaks(1).cohs(1)).reffreq.valset = false;  // a coh without reference
  eval_class::set_expformeas(d);
  int marked = 0;
  int noref = 0;
  for (int si = 1; si <= d.nspec; ++si) {
    const auto& s = d.spec(si);
    std::vector<int> refexp(static_cast<std::size_t>(s.npeaks + 1), 0);
    std::int32_t first = 0;
    std::int32_t last = 0;
    allexppeaks_class::get_specpos(d.exps, si, first, last);
    for (int id = first; id <= last; ++id) {
      const auto& e = d.exps.exppeaks(id);
      bool allref = true;
      for (int k = 1; k <= e.nrdim; ++k) allref = allref && d.atoms.cohs(e.cohs(k)).reffreq.valset;
      ASSERT_EQ(e.allref, allref) << "expected peak " << id;
      if (!allref) {
        ++noref;
        EXPECT_FALSE(e.refmeas);
        continue;
      }
      // Exhaustive search: a peak must lie inside the box in all dimensions, then the smallest sum
      // of squared scaled deviations wins. Deviations 0.01 and 0.2 at accuracies 0.02 and 0.4 give
      // 0.25 + 0.25 = 0.5. On a tie the lower peak number stays.
      int nearest = 0;
      double best = 0.0;
      for (int j = 1; j <= s.npeaks; ++j) {
        double sum = 0.0;
        bool inside = true;
        for (int k = 1; k <= s.ndim; ++k) {
          const double dev = s.ppm(k, j) - d.atoms.cohs(e.cohs(k)).reffreq.val;
          inside = inside && std::abs(dev) <= s.accdefault(k);
          sum += (dev / s.acc(k)) * (dev / s.acc(k));
        }
        if (inside && (nearest == 0 || sum < best)) {
          nearest = j;
          best = sum;
        }
      }
      EXPECT_EQ(e.refmeas, nearest != 0) << "expected peak " << id;
      // Expected peaks sharing a nearest measured peak overwrite each other in id order, so the
      // highest id is the one the mark must carry.
      if (nearest != 0) refexp[static_cast<std::size_t>(nearest)] = id;
    }
    for (int j = 1; j <= s.npeaks; ++j) {
      EXPECT_EQ(s.refexppeak(j), refexp[static_cast<std::size_t>(j)]) << "spectrum " << si;
      if (s.refexppeak(j) != 0) ++marked;
    }
  }
  // These counts keep the comparison from passing on empty marks alone.
  EXPECT_GT(marked, 300);
  EXPECT_GT(noref, 0);
}

}  // namespace
}  // namespace quarn
