// Expected peaks against the reference: the reference marks, the listing
// line of an expected peak and the selection-factor test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asnlinking.h"
#include "assignment/asnrun.h"
#include "assignment/asnscore_ref.h"
#include "assignment/asnspectra.h"
#include "asn_problem.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

namespace ac = assign_class;
namespace ec = eval_class;

// Cohs H (8.0), HA (4.0) and HB (1.0) of ALA 1 on atoms 10, 20, 30; H and
// HA have reference shifts. Spectrum "tocsy" (accuracy 0.04) with expected
// peaks 1 (H HA), 2 (H HB), 3 (HB HA) and measured peaks (8,4) (8.02,4)
// (5,5).
class AsnReferenceTest : public testing_asn::AssignmentTest {
 protected:
  assigndata_class::assigndata d;
  ac::assign a;
  void SetUp() override {
    AssignmentTest::SetUp();
    testing_asn::build(d, {8.0, 4.0, 1.0},
                       {{1, 0, {1, 2}, 0.6}, {1, 0, {1, 3}, 0.3}, {1, 0, {3, 2}, 0.3}});
    testing_asn::measured(d, {3});
    auto& s = d.spec(1);
    s.name = "tocsy";
    s.accdefault.allocate(1, 2);
    s.accdefault.fill(0.04);
    s.acc = s.accdefault;
    s.ppm.allocate(2, 3);
    const double pos[] = {8.0, 4.0, 8.02, 4.0, 5.0, 5.0};
    for (int p = 1; p <= 3; ++p)
      for (int k = 1; k <= 2; ++k) s.ppm(k, p) = pos[2 * p + k - 3];
    s.refexppeak.allocate(1, 3);
    s.npk.allocate(1, 3);
    spec_class::build_rangetree(s);
    const char* names[] = {"H", "HA", "HB"};
    for (auto& c : d.atoms.cohs) {
      c.name = names[c.id - 1];
      c.resname = "ALA";
      c.resnum = "1";
      c.res = 1;
      if (c.id <= 2) atom_class::set_reffreq(c, c.measfreq);
      atom_class::init_measfspec(c, 1);
    }
    for (auto& e : d.exps.exppeaks) e.firstres = 1;
    d.seq.nres = 2;
    ac::init_assign(a, d);
  }
  void TearDown() override {
    ac::del_assign(a);
    AssignmentTest::TearDown();
  }
};

TEST_F(AsnReferenceTest, MarksAndListing) {
  ec::set_expformeas(d);
  EXPECT_TRUE(d.exps.exppeaks(1).allref);
  EXPECT_TRUE(d.exps.exppeaks(1).refmeas);
  EXPECT_FALSE(d.exps.exppeaks(2).allref);
  EXPECT_FALSE(d.exps.exppeaks(2).refmeas);
  EXPECT_EQ(d.spec(1).refexppeak(1), 1);  // the closer of the two peaks in the box
  EXPECT_EQ(d.spec(1).refexppeak(2), 0);
  ac::set_peakass(a, d.exps.exppeaks(1), 1);
  Array<bool> selected(1, 30);
  selected.fill(false);
  selected(10) = true;  // coh H: expected peaks 1 and 2
  ec::print_exppeaks(d, selected);
  EXPECT_TRUE(printed("H(ALA 1) HA(ALA 1) 0.60    0.00   E2A1   ="));
  EXPECT_TRUE(printed("H(ALA 1) HB(ALA 1) 0.30   ?"));
  EXPECT_FALSE(printed("HB(ALA 1) HA(ALA 1)"));
  lines_.clear();
  Array<Str<200>> only(1, 1);
  only(1) = "other";
  ec::print_exppeaks(d, selected, only);
  EXPECT_FALSE(printed("tocsy"));
  EXPECT_FALSE(printed("H(ALA 1)"));
}

TEST_F(AsnReferenceTest, SelectionFactorTest) {
  ec::set_expformeas(d);
  ac::set_peakass(a, d.exps.exppeaks(1), 1);
  d.exps.exppeaks(1).pnew = 0.2;   // decile 2: stays
  d.exps.exppeaks(2).pnew = 0.19;  // decile 1: leaves the search
  d.exps.exppeaks(3).pnew = 1.0;
  testing::internal::CaptureStdout();
  ec::test_newpexist(d);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(d.exps.exppeaks(1).active);
  EXPECT_FALSE(d.exps.exppeaks(2).active);
  EXPECT_EQ(d.exps.exppeaks(2).state, 2);
  EXPECT_NE(out.find(" 1 1 0 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 2 0 0 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 10 1 0 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 1 0.463333\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 2 0\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace quarn
