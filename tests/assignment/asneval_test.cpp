// Evaluation against the reference shifts and the residue maps (agreement,
// connection), on a small chain assigned by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnconnect.h"
#include "assignment/asneval.h"
#include "assignment/asnneighbours.h"
#include "assignment/asnreport.h"
#include "asn_problem.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

namespace ec = eval_class;
using testing_asn::Peak;

// Four residues (ALA GLY ALA ALA, numbers 1..4) with the backbone cohs H
// and N each (cohs 2r-1 and 2r). Spectrum 1 holds the intra-residue peaks
// (H_r, N_r), r = 1..4, and the sequential peaks (H_2, N_1) and (H_3, N_2);
// every expected peak sits alone on its own measured peak. Cohs 1..6 have
// their frequency as reference, coh 7 a different one, coh 8 none.
class AsnEvalTest : public testing_asn::AssignmentTest {
 protected:
  assigndata_class::assigndata d;
  void SetUp() override {
    AssignmentTest::SetUp();
    testing_asn::build(d, {8.1, 120.1, 8.2, 120.2, 8.3, 120.3, 8.4, 120.4},
                       {{1, 1, {1, 2}}, {1, 2, {3, 4}}, {1, 3, {5, 6}}, {1, 4, {7, 8}},
                        {1, 5, {3, 2}}, {1, 6, {5, 4}}});
    testing_asn::measured(d, {6});
    d.spec(1).refexppeak.allocate(1, 6);
    d.spec(1).refexppeak.fill(0);
    sequence({"ALA", "GLY", "ALA", "ALA"});
    for (auto& c : d.atoms.cohs) {
      const double f = c.measfreq;
      atom_class::init_measfspec(c, 1);
      atom_class::add_freq(c, f, 1);
      c.res = (c.id + 1) / 2;
      c.name = c.id % 2 == 1 ? "H" : "N";
      if (c.id <= 6) atom_class::set_reffreq(c, c.measfreq);
    }
    atom_class::set_reffreq(d.atoms.cohs(7), 9.0);
    for (auto& e : d.exps.exppeaks) e.firstres = d.atoms.cohs(e.cohs(2)).res;
    d.haveref = true;
    d.seq.seqint2.allocate(1, 4);
    for (int r = 1; r <= 4; ++r) d.seq.seqint2(r) = r < 4 ? 2 : 1;
    d.seq.seqint3.allocate(1, 4);
    d.seq.seqint3.fill(0);
  }
  void sequence(const std::vector<std::string>& names) {
    const long n = static_cast<long>(names.size());
    d.seq.nres = static_cast<int>(n);
    d.seq.resname.allocate(1, n);
    d.seq.extnr.allocate(1, n);
    for (long r = 1; r <= n; ++r) {
      d.seq.resname(r) = names[static_cast<std::size_t>(r - 1)];
      d.seq.extnr(r) = std::to_string(r);
    }
  }
  // The printed line that contains text, from the first "[" or ":" on.
  std::string line_with(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return l;
    return "<none>";
  }
  // The lines that follow the line containing text.
  std::vector<std::string> after(const std::string& text, int n) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].find(text) != std::string::npos)
        return std::vector<std::string>(lines_.begin() + static_cast<long>(i) + 1,
                                         lines_.begin() + static_cast<long>(i) + 1 + n);
    return {};
  }
};

std::string trimmed(const std::string& s) { return std::string(trim(s)); }

TEST_F(AsnEvalTest, SummaryMarksAndAgreementMap) {
  ec::eval_assignment(d, nullptr, false, true);
  // R = 7 referenced cohs; 6 agree: 600 / 7 = 85.7 per cent.
  EXPECT_TRUE(printed("ALL: REFERENCES(2):7 CHEMICALSHIFTS(1):8 (1)and(2):7 MATCH:6(85.7% of (2))"))
      << line_with("ALL:");
  EXPECT_EQ(d.aux7, 6);
  EXPECT_NEAR(d.refagree, 85.714, 1e-3);
  // Five of the six expected peaks are right.
  EXPECT_NEAR(d.exps.pcorrect, 83.333, 1e-3);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(d.atoms.cohs(c).evalletter.str(), "T") << c;
  EXPECT_EQ(d.atoms.cohs(7).evalletter.str(), "F");
  EXPECT_EQ(d.atoms.cohs(8).evalletter.str(), "N");
  EXPECT_EQ(d.atoms.cohs(7).evalflag, 0);
  EXPECT_EQ(d.atoms.cohs(8).evalflag, -2);
  // Backbone complete in residues 1..3, missing in 4; no side chains.
  const auto map = after("sc: no reference(*)", 4);
  ASSERT_EQ(map.size(), 4U);
  EXPECT_EQ(trimmed(map[1]), "[");
  EXPECT_EQ(trimmed(map[2]), "[___.");
  EXPECT_EQ(trimmed(map[3]), "[****");
  EXPECT_TRUE(printed("CORRECTNESS OF ASSIGNMENT"));
}

TEST_F(AsnEvalTest, ShareOfPeaksAndAgreementByWeight) {
  ec::eval_assignment(d, nullptr, false, false);
  ec::eval_asspeaks(d);
  EXPECT_TRUE(printed("PEAKS: ASS 100.000 MATCH 83.333")) << line_with("PEAKS");
  // Backbone cohs by freqweight class: 1 (0.95), 2 (0.7), 5 (0.05).
  d.evalmode = d.useshifts = true;
  for (auto& c : d.atoms.cohs) c.freqweight = c.id <= 2 ? 0.95 : c.id <= 6 ? 0.7 : 0.05;
  ::testing::internal::CaptureStdout();
  ec::eval_converge(d);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "1     2 100.000\n2     4 100.000\n3     0   0.000\n4     0   0.000\n5     2   0.000\n");
  // Cohs with a reference but no assigned position.
  d.atoms.cohs(7).state = 2;
  ec::print_unassignedatoms(d);
  EXPECT_TRUE(printed("ALA 4 H"));
}

TEST_F(AsnEvalTest, WrongPeakGradedByTheReferencePeakOnIt) {
  // The measured peak of the wrong expected peak 4 (residue 4) is the
  // reference peak of expected peak g.
  struct Case {
    int g;
    int grade;
    const char* letter;
  };
  for (const Case& k : {Case{4, 4, "M"}, Case{1, 3, "F"}, Case{2, 1, "F"}}) {
    lines_.clear();
    d.spec(1).refexppeak(4) = k.g;
    ec::eval_assignment(d, nullptr, false, false);
    EXPECT_EQ(d.atoms.cohs(7).evalflag, k.grade) << k.g;
    EXPECT_EQ(d.atoms.cohs(8).evalflag, -2) << k.g;  // no reference overrides the grade
    EXPECT_EQ(d.atoms.cohs(7).evalletter.str(), k.letter) << k.g;
  }
}

TEST_F(AsnEvalTest, SelectionGivenShiftsAndNoReference) {
  Array<bool> selected(1, 80);
  selected.fill(false);
  selected(70) = selected(80) = true;  // cohs 7 and 8
  d.atoms.cohit = 2;                   // two referenced atoms without a coh
  ec::eval_assignment(d, &selected, false, false, std::string("res4"));
  EXPECT_TRUE(printed("res4: REFERENCES(2):3 NOEXPECTEDPEAKS:2 CHEMICALSHIFTS(1):2 "
                      "(1)and(2):1 MATCH:0(0.0% of (2))"))
      << line_with("res4:");
  // Nothing selected, nothing extra: a percentage over no reference is 0.
  lines_.clear();
  selected.fill(false);
  d.atoms.cohit = 0;
  ec::eval_assignment(d, &selected, false, false);
  EXPECT_TRUE(printed("MATCH:0(0.0% of (2))")) << line_with("ALL:");
  // Without references the line ends with the missing count.
  lines_.clear();
  d.haveref = false;
  d.atoms.cohs(8).state = 2;
  ec::eval_assignment(d, nullptr, false, true);
  EXPECT_TRUE(printed("ALL: CHEMICALSHIFTS(1):7 MISSING: 1")) << line_with("ALL:");
  EXPECT_FALSE(printed("CORRECTNESS OF ASSIGNMENT"));
}

TEST_F(AsnEvalTest, SideChainMarks) {
  // Residue r gets S(r) referenced side-chain cohs of which s(r) agree.
  struct Case {
    int referenced;
    int agreeing;
    char mark;
  };
  const std::vector<Case> cases = {{3, 1, '\''}, {3, 2, '!'}, {3, 3, '|'}, {1, 1, '|'}, {2, 0, ' '}};
  for (const Case& k : cases) {
    lines_.clear();
    d.seq.seqint3(1) = k.referenced;
    for (int c = 1; c <= 2; ++c) d.atoms.cohs(c).depth = c <= k.agreeing ? 2 : 0;
    // A third agreeing side-chain coh is lent from residue 2.
    d.atoms.cohs(3).res = k.agreeing == 3 ? 1 : 2;
    d.atoms.cohs(3).depth = k.agreeing == 3 ? 2 : 0;
    ec::display_ass(d);
    const auto map = after("sc: no reference(*)", 4);
    ASSERT_EQ(map.size(), 4U);
    EXPECT_EQ(trimmed(map[3]).substr(0, 2), std::string("[") + k.mark) << k.referenced << k.agreeing;
  }
}

TEST_F(AsnEvalTest, RulerOverTwoBlocks) {
  std::vector<std::string> names(81, "ALA");
  sequence(names);
  std::string marks(81, '.');
  marks[9] = '#';    // residue 10
  marks[79] = '$';   // residue 80
  marks[80] = '&';   // residue 81, alone in the second block
  ec::print_resblocks(d.seq, {marks});
  ASSERT_EQ(lines_.size(), 4U);
  const std::string& ruler = lines_[0];
  const std::string& line = lines_[1];
  EXPECT_EQ(ruler.find("10"), line.find('#'));
  EXPECT_EQ(ruler.find("80"), line.find('$'));
  EXPECT_EQ(trimmed(lines_[2]), "[");
  EXPECT_EQ(trimmed(lines_[3]), "[&");
}

TEST_F(AsnEvalTest, DegeneracyMap) {
  // Residue 1: its backbone peak alone on its measured peak; residue 2:
  // shares its peak with the sequential one; residue 3 unassigned.
  d.spec(1).nass(2) = 2;
  d.exps.exppeaks(3).state = 2;
  d.exps.exppeaks(3).asspeak = 0;
  for (auto& e : d.exps.exppeaks) e.bbdistance = 0;
  Array2<std::int32_t> grades;
  ec::count_goodexppeaks(d, grades);
  // Residue 2 owns expected peaks 2 (shared) and 6 (alone): 5 tenths.
  EXPECT_EQ(grades(1, 1), 9);
  EXPECT_EQ(grades(1, 2), 5);
  EXPECT_EQ(grades(1, 3), 0);
  EXPECT_EQ(grades(1, 4), 9);
  EXPECT_EQ(grades(2, 1), 0);
  ec::display_resoverlap(d);
  const auto map = after("sc: 55-100%", 4);
  ASSERT_EQ(map.size(), 4U);
  EXPECT_EQ(trimmed(map[2]), "[_- _");
  EXPECT_EQ(trimmed(map[3]), "[");
}

TEST_F(AsnEvalTest, ConnectionMap) {
  assigndata_class::set_cohneighbours(d);
  ec::calc_connectcoh(d, false);
  // H_2 is tied to N_2 and N_1: both of its candidates.
  EXPECT_DOUBLE_EQ(d.atoms.cohs(3).connect, 1.0);
  ec::cluster_connection(d);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(d.atoms.cohs(c).cluster, 6) << c;
  EXPECT_EQ(d.atoms.cohs(7).cluster, 2);
  const auto map = after("Isolated atoms in residue", 4);
  ASSERT_EQ(map.size(), 4U);
  EXPECT_EQ(trimmed(map[2]), "[>-<.");
  EXPECT_EQ(trimmed(map[3]), "[   +");
  EXPECT_TRUE(printed("Isolated atoms in clusters of size < 5: 2"));
  EXPECT_TRUE(printed("Atoms in small clusters of size 5-20: 6"));
  // Judged against the reference, whatever marks an earlier eval left (none
  // here; coh 7 marked as agreeing): coh 7 disagrees, coh 8 has no reference.
  EXPECT_TRUE(printed("wrong in small cluster of <= 20: 1"));
  EXPECT_TRUE(printed("without reference in small cluster of <= 20: 1"));
  lines_.clear();
  d.atoms.cohs(7).evalflag = -1;
  ec::cluster_connection(d);
  EXPECT_TRUE(printed("wrong in small cluster of <= 20: 1"));
}

TEST_F(AsnEvalTest, ConnectionEnds) {
  assigndata_class::set_cohneighbours(d);
  // Residue 4 without backbone cohs in expected peaks, and one more
  // residue-1 coh with an unassigned neighbour.
  for (int c = 7; c <= 8; ++c) d.atoms.cohs(c).haspeaks = false;
  d.haveref = false;
  ec::calc_connectcoh(d, false);
  ec::cluster_connection(d);
  const auto map = after("Isolated atoms in residue", 4);
  ASSERT_EQ(map.size(), 4U);
  // Cohs 7 and 8 form the label-0 group of size 2.
  EXPECT_EQ(trimmed(map[2]), "[>-<*");
  EXPECT_FALSE(printed("wrong in small cluster"));
  // A coh named HH11 keeps its connectivity.
  d.atoms.cohs(1).name = "HH11";
  d.atoms.cohs(1).connect = 0.25;
  ec::calc_connectcoh(d, false);
  EXPECT_DOUBLE_EQ(d.atoms.cohs(1).connect, 0.25);
}

}  // namespace
}  // namespace quarn
