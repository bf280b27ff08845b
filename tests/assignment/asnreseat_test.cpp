// Given neighbour frequencies, expected peaks out of range and the
// nearest-peak pass on a small problem built by hand.
#include <gtest/gtest.h>

#include <sstream>

#include "assignment/asncohs.h"
#include "assignment/asnlinking.h"
#include "assignment/asnpermute.h"
#include "assignment/asnreseat.h"
#include "assignment/asnrun.h"
#include "assignment/asntools/peaklist_class.h"
#include "assignment/asnvalues.h"
#include "asn_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;
namespace pl = peaklist_class;

// Three cohs (tolerance 0.25, no frequency after the run set-up) in one 2-dimensional spectrum of 2 measured
// peaks at (1.0, 2.0) and (3.0, 4.0); expected peak 1 holds cohs 1 and 2,
// expected peak 2 cohs 2 and 3.
struct Problem {
  assigndata_class::assigndata d;
  ac::assign a;
  Problem() {
    testing_asn::build(d, {1.0, 2.0, no_freq}, {{1, 0, {1, 2}}, {1, 0, {2, 3}}});
    testing_asn::measured(d, {2});
    for (auto& c : d.atoms.cohs) {
      atom_class::init_measfspec(c, d.nspec);
      c.tol = 0.25;
      c.res = 1;
    }
    auto& s = d.spec(1);
    testing_asn::link_arrays(s, 0.25);
    for (int p = 1; p <= s.npeaks; ++p) {
      s.ppm(1, p) = 2.0 * p - 1.0;
      s.ppm(2, p) = 2.0 * p;
    }
    ac::init_assign(a, d);
  }
  ~Problem() { ac::del_assign(a); }
};

TEST(AsnReseat, NeighbourFrequenciesKeptAndFreed) {
  Problem t;
  auto& cohs = t.d.atoms.cohs;
  cohs(2).measfreq = 2.0;
  pl::add_peak(cohs(1).allneigh, 2);
  pl::add_peak(cohs(1).allneigh, 3);
  value_class::set_val(cohs(3).assfreq, 5.0);
  value_class::set_dev(cohs(3).assfreq, 0.1);
  ac::keep_neighfreqs(t.a, 1);
  EXPECT_TRUE(value_class::isset(cohs(2).assfreq));
  EXPECT_DOUBLE_EQ(cohs(2).assfreq.val, 2.0);
  EXPECT_DOUBLE_EQ(cohs(2).assfreq.dev, 0.25);
  // no frequency: the earlier given frequency stays
  EXPECT_DOUBLE_EQ(cohs(3).assfreq.val, 5.0);
  EXPECT_FALSE(value_class::isset(cohs(1).assfreq));
  ac::free_neighfreqs(t.a, 1);
  EXPECT_FALSE(value_class::isset(cohs(2).assfreq));
  EXPECT_FALSE(value_class::isset(cohs(3).assfreq));
}

TEST(AsnReseat, PeaksOutOfRange) {
  // offset of coh 1 from its peak position: exactly tol, or beyond it
  struct Case {
    double offset;
    bool shown;
    bool reset;
  };
  for (const Case c : {Case{0.0, false, false}, Case{0.25, true, false}, Case{0.5, true, true}}) {
    Problem t;
    ac::set_peakass(t.a, t.d.exps.exppeaks(1), 1);
    ASSERT_EQ(t.d.exps.exppeaks(1).state, 1);
    auto& coh = t.d.atoms.cohs(1);
    coh.measfreq = 1.0 + c.offset;
    std::ostringstream out;
    ac::show_peaksoutofrange(t.d, 1, out);
    EXPECT_EQ(out.str().find("peak out of range") != std::string::npos, c.shown) << c.offset;
    ac::reset_peaksoutofrange(t.d);
    const auto& e = t.d.exps.exppeaks(1);
    EXPECT_EQ(e.state, c.reset ? 2 : 1) << c.offset;
    EXPECT_EQ(e.asspeak, c.reset ? 0 : 1) << c.offset;
    EXPECT_EQ(t.d.spec(1).nass(1), c.reset ? 0 : 1) << c.offset;
    // never queued
    EXPECT_EQ(pl::get_size2(t.a.toassign), 0);
    // the expected peak without a measured peak is left alone
    EXPECT_EQ(t.d.exps.exppeaks(2).state, 2);
  }
}

TEST(AsnReseat, NearestPeakPassSetsAsideWithoutFrequency) {
  Problem t;
  // coh 3 has neither a position nor a given frequency
  std::int32_t p = -1;
  ac::get_closepeak(t.a, t.d.exps.exppeaks(2), p);
  EXPECT_EQ(p, 0);
  pl::add_peak(t.a.toassign, 2);
  ac::fill_ass(t.a);
  const auto& e = t.d.exps.exppeaks(2);
  EXPECT_EQ(e.state, 3);
  EXPECT_EQ(e.nsetaside, 1);
  EXPECT_TRUE(pl::in_list(t.a.rejected, 2));
  EXPECT_EQ(pl::get_size2(t.a.toassign), 0);
}

TEST(AsnReseat, SortTwinsWithoutScoredBlockDoesNothing) {
  Problem t;
  auto& cohs = t.d.atoms.cohs;
  cohs(1).twinid = 2;
  cohs(2).twinid = 1;
  cohs(1).measfreq = 1.0;
  cohs(2).measfreq = 2.0;
  ac::sort_twinatoms(t.a);
  EXPECT_DOUBLE_EQ(cohs(1).measfreq, 1.0);
  EXPECT_DOUBLE_EQ(cohs(2).measfreq, 2.0);
}

}  // namespace
}  // namespace quarn
