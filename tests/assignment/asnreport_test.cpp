// Reports on an assignment: clash statistics, distributions, the PEAKLISTS
// table, peak paths, peak deviations, the atom lines and the projection
// comparison, on problems built by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnprojection.h"
#include "assignment/asnreport.h"
#include "assignment/asnspectra.h"
#include "asn_problem.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

namespace ec = eval_class;
using testing_asn::Peak;

class AsnReportTest : public testing_asn::AssignmentTest {
 protected:
  assigndata_class::assigndata d;
  // Spectra named and shaped: positions pos(d, p) = 1 + p / 10 + d, the
  // tolerances 0.02 and 0.4, hydrogen then nitrogen.
  void spectra(const std::vector<std::string>& names) {
    for (int s = 1; s <= d.nspec; ++s) {
      auto& sp = d.spec(s);
      sp.name = names[static_cast<std::size_t>(s - 1)];
      sp.acc.allocate(1, 2);
      sp.acc(1) = 0.02;
      sp.acc(2) = 0.4;
      sp.accdefault = sp.acc;
      sp.element.allocate(1, 2);
      sp.element(1) = 1;
      sp.element(2) = 3;
      sp.iperm.allocate(1, 2);
      sp.iperm(1) = 1;
      sp.iperm(2) = 2;
      sp.ppm.allocate(2, std::max(sp.npeaks, 1));
      sp.npk.allocate(1, std::max(sp.npeaks, 1));
      for (int p = 1; p <= sp.npeaks; ++p) {
        sp.npk(p) = 100 + p;
        for (int k = 1; k <= 2; ++k) sp.ppm(k, p) = 1.0 + p / 10.0 + k;
      }
    }
    d.seq.nres = 1;
    d.seq.resname.allocate(1, 1);
    d.seq.resname(1) = "ALA";
    d.seq.extnr.allocate(1, 1);
    d.seq.extnr(1) = "7";
    for (auto& c : d.atoms.cohs) {
      c.res = 1;
      c.resname = "ALA";
      c.resnum = "7";
      atom_class::init_measfspec(c, d.nspec);
    }
  }
  std::string line_with(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return std::string(trim(l));
    return "<none>";
  }
};

TEST_F(AsnReportTest, ClashShareAndTwins) {
  // Coh 1 has four assigned expected peaks, two of them on the measured
  // peaks of coh 2's only two; both sit at 8.0.
  testing_asn::build(d, {8.0, 8.0, 1.0, 2.0, 3.0, 4.0},
                     {{1, 1, {1, 3}}, {1, 2, {1, 4}}, {1, 3, {1, 5}}, {1, 4, {1, 6}},
                      {1, 1, {2, 3}}, {1, 2, {2, 4}}});
  testing_asn::measured(d, {4});
  for (auto& c : d.atoms.cohs) c.state = 1;
  struct Case {
    bool twins;
    int clash1;
    int clash2;
    const char* count;
  };
  for (const Case& k : {Case{false, 50, 100, "other atoms: 2"}, Case{true, 0, 0, "other atoms: 0"}}) {
    lines_.clear();
    auto& c1 = d.atoms.cohs(1);
    auto& c2 = d.atoms.cohs(2);
    c1.twin = k.twins ? &c2 : nullptr;
    c2.twin = k.twins ? &c1 : nullptr;
    ec::make_clashstatistics(d);
    EXPECT_EQ(c1.nclash, k.clash1) << k.twins;
    EXPECT_EQ(c2.nclash, k.clash2) << k.twins;
    EXPECT_TRUE(printed(k.count)) << k.twins;
  }
  // Equal frequencies of different nuclei are never compared.
  d.atoms.cohs(1).twin = d.atoms.cohs(2).twin = nullptr;
  d.atoms.cohs(2).nucleus = 7;
  ec::make_clashstatistics(d);
  EXPECT_EQ(d.atoms.cohs(1).nclash, 0);
}

TEST(AsnReportBins, FractionsAndBins) {
  struct Case {
    double dterm;
    int bin;
  };
  for (const Case& k : {Case{-3.0, 1}, Case{-5.0, 1}, Case{0.0, 10}, Case{3.0, 20}, Case{7.5, 20}})
    EXPECT_EQ(ec::mdb(ec::mdc(k.dterm, 3.0), 20), k.bin) << k.dterm;
  EXPECT_DOUBLE_EQ(ec::mdc(1.5, 3.0), 0.75);
}

TEST_F(AsnReportTest, DistributionTakesLocalScoresAboveOne) {
  testing_asn::build(d, {8.0, 120.0}, {{1, 1, {1, 2}}});
  testing_asn::measured(d, {1});
  for (auto& c : d.atoms.cohs) {
    atom_class::set_reffreq(c, c.measfreq);
    c.state = 1;
    c.locscore = 2.5;  // a sum over expected peaks
    c.connect = 1.0;
  }
  d.useshifts = true;
  ::testing::internal::CaptureStdout();
  ec::make_distribution(d);
  ec::make_distribution(d);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" Local Match 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" Dev Match 2 10\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("no Match"), std::string::npos);  // given shifts: match histograms only
  EXPECT_EQ(out.substr(0, out.size() / 2), out.substr(out.size() / 2));
}

TEST_F(AsnReportTest, PeakListTable) {
  testing_asn::build(d, {8.0, 120.0, 8.5},
                     {{1, 1, {1, 2}}, {1, 2, {3, 2}}, {1, 0, {3, 1}}, {2, 0, {1, 3}}});
  testing_asn::measured(d, {3, 0});
  spectra({"hsqc", "noesy"});
  d.spec(1).nexppeaks = 3;
  d.spec(2).nexppeaks = 1;
  ec::make_statisticsasspeaks(d);
  EXPECT_TRUE(printed("Lists    #Expected     Assigned       #Measured     Assigned   exp/meas Assigned"))
      << line_with("Lists");
  EXPECT_EQ(line_with("hsqc"), "hsqc             3       2 ( 66.67%)       3       2 ( 66.67%)   1.0");
  // No measured peaks: percentages and ratio over nothing are 0.
  EXPECT_EQ(line_with("noesy"), "noesy            1       0 (  0.00%)       0       0 (  0.00%)   0.0");
  EXPECT_EQ(line_with("ALL"), "ALL              4       2 ( 50.00%)       3       2 ( 66.67%)   1.0");
  EXPECT_FALSE(printed("noRef"));
  EXPECT_FALSE(printed("Longrange"));
  // The evaluation columns: noRef and noPeak with references, Match unless
  // the shifts were given.
  struct Case {
    bool useshifts;
    bool match;
  };
  for (const Case& k : {Case{false, true}, Case{true, false}}) {
    lines_.clear();
    d.evalmode = d.haveref = true;
    d.useshifts = k.useshifts;
    d.exps.exppeaks(1).resspan = 3;  // one assigned long-range peak
    ec::make_statisticsasspeaks(d);
    EXPECT_TRUE(printed("noRef: Number of expected peaks")) << k.useshifts;
    EXPECT_EQ(printed("Match: Number of assigned peaks"), k.match) << k.useshifts;
    const std::string lr = line_with("Longrange");
    EXPECT_EQ(lr.substr(0, 52), "Longrange        1       1       0       1 (100.00%)") << lr;
  }
}

TEST_F(AsnReportTest, PeakPaths) {
  std::vector<Peak> peaks;
  for (int i = 1; i <= 12; ++i) peaks.push_back({1, i <= 9 ? i : 0, {1, 2}, i == 1 ? 0.95 : 0.5});
  testing_asn::build(d, {8.0, 120.0}, peaks);
  testing_asn::measured(d, {9});
  spectra({"hnca"});
  for (auto& e : d.exps.exppeaks) e.pathnr = 2;
  ec::print_peakpaths(d);
  EXPECT_TRUE(printed("Path   1 (0.00):              0            0.00"));
  EXPECT_TRUE(printed("Path   2 (0.95):             12           75.00"));
}

TEST_F(AsnReportTest, PeakDeviations) {
  // Peaks 1 (2.1, 3.1) and 2 (2.2, 3.2); coh 1 (H) is assigned to both,
  // coh 2 (N) has one position only.
  testing_asn::build(d, {8.0, 120.0}, {{1, 1, {1, 2}}, {1, 2, {1, 2}}});
  testing_asn::measured(d, {2});
  spectra({"hsqc"});
  auto& c1 = d.atoms.cohs(1);
  auto& c2 = d.atoms.cohs(2);
  c2.element = 3;
  atom_class::add_freq(c1, 2.1, 1);
  atom_class::add_freq(c1, 2.2, 1);
  atom_class::add_freq(c2, 3.1, 1);
  atom_class::set_assfreq(c1, 2.1, 0.0);
  atom_class::set_assfreq(c2, 3.1, 0.0);
  ec::calc_specdeviation(d);
  EXPECT_FALSE(printed("PEAKDEVIATION"));  // only for an assignment from given shifts
  d.useshifts = true;
  ec::calc_specdeviation(d);
  // Peak 1 fits the given shifts; peak 2 misses them by 5 and 0.25
  // tolerances: sqrt((25 + 0.0625) / 2).
  EXPECT_TRUE(printed("All lists 3.540")) << line_with("All lists");
  EXPECT_TRUE(printed("hsqc 3.540"));
  // H: the two positions of coh 1 lie 0.05 from its mean; N: coh 2 with
  // one position does not count.
  EXPECT_TRUE(printed("H 0.050 1")) << line_with("H ");
  EXPECT_TRUE(printed("N 0.000 0")) << line_with("N ");
  EXPECT_NEAR(c1.devsq, 2 * 0.05 * 0.05, 1e-12);
  EXPECT_EQ(c2.devsq, 0.0);
  const std::vector<std::string> first = lines_;
  lines_.clear();
  ec::calc_specdeviation(d);
  ASSERT_LE(lines_.size(), first.size());
  EXPECT_EQ(lines_, std::vector<std::string>(first.end() - static_cast<long>(lines_.size()), first.end()));
}

TEST_F(AsnReportTest, AtomLines) {
  testing_asn::build(d, {8.0, 120.0, 4.0}, {{1, 1, {1, 2}}, {1, 1, {1, 3}}});
  testing_asn::measured(d, {1});
  spectra({"hsqc"});
  const char* names[] = {"H", "N", "HA"};
  for (auto& c : d.atoms.cohs) c.name = names[c.id - 1];
  auto& c1 = d.atoms.cohs(1);
  atom_class::add_freq(c1, 8.0, 1);
  atom_class::set_reffreq(c1, 8.0);
  c1.npeaks = 2;
  c1.nasspeaks = 2;
  c1.ndegen = 2;   // both peaks shared: 100 per cent
  c1.cluster = 6;  // isolated
  // HA has no frequency: counts the scorer left from an earlier assignment
  // are not shown.
  auto& c3 = d.atoms.cohs(3);
  c3.npeaks = 1;
  c3.nasspeaks = 1;
  c3.ndegen = 1;
  ec::print_atominfo(d);
  EXPECT_TRUE(printed(":     1 H    7     ALA     8.00   8.00 =   | |*|**|  100  100      6      1    0.00"))
      << line_with(":     1");
  EXPECT_TRUE(printed(":     3 HA   7     ALA   999.00 999.00 -   | | |  |    0    0      0      0    0.00"))
      << line_with(":     3");
  ec::print_atomassignment(d);
  EXPECT_TRUE(printed("hsqc: H(ALA 7) N(ALA 7) 101"));
  EXPECT_TRUE(printed("hsqc: H(ALA 7) HA(ALA 7) 101"));
}

TEST_F(AsnReportTest, ProjectionMatchesInPasses) {
  // List a: t = (1.0, 1.0) and u = (1.12, 1.0); list b: (1.04, 1.0) at 0.4
  // tolerances from t and (1.0, 1.09) at 0.9 (tolerances 0.1). u's only
  // candidate is the nearer one of t.
  testing_asn::build(d, {1.0}, {});
  testing_asn::measured(d, {2, 2});
  spectra({"a", "b"});
  d.exps.specpos.allocate(1, 2);
  d.exps.specpos.fill(0);
  const double pos[2][2][2] = {{{1.0, 1.0}, {1.12, 1.0}}, {{1.04, 1.0}, {1.0, 1.09}}};
  for (int s = 1; s <= 2; ++s) {
    auto& sp = d.spec(s);
    sp.acc.fill(0.1);
    sp.atomtype.allocate(1, 2);
    sp.atomtype(1) = 1;
    sp.atomtype(2) = 7;
    sp.sortidx.allocate(2, 2);
    for (int p = 1; p <= 2; ++p)
      for (int k = 1; k <= 2; ++k) {
        sp.ppm(k, p) = pos[s - 1][p - 1][k - 1];
        sp.sortidx(k, p) = p;
      }
    spec_class::sort_peaks(sp);
  }
  Array<Str<200>> names(1, 2);
  names(1) = "b";  // the order of the names does not matter
  names(2) = "a";
  Array2<std::int32_t> dims(2, 2);
  dims(1, 1) = dims(2, 1) = 1;
  dims(1, 2) = dims(2, 2) = 2;
  ec::compare_listprojection(d, names, dims, 1.0);
  EXPECT_FALSE(haverr());
  const std::string line = line_with("a  - b");
  EXPECT_EQ(line.substr(0, 28), "a  - b                 : 2 0") << line;
  // u takes (1.04, 1.0) in the first pass, t then (1.0, 1.09).
  EXPECT_EQ(line.substr(28), "% ( 100%, 0.080, 0.080 | 0%, -.090, 0.090 )") << line;
  EXPECT_TRUE(printed("Peak overlap of all: 2  0%")) << line_with("overlap");
  // A single list projected onto N: its two peaks merge into one point, and
  // that one point is the overlap (not its two measured peaks).
  lines_.clear();
  Array<Str<200>> one(1, 1);
  one(1) = "a";
  Array2<std::int32_t> ndim(1, 1);
  ndim(1, 1) = 2;
  ec::compare_listprojection(d, one, ndim, 1.0);
  EXPECT_TRUE(printed("a: projection of 2 to 1 peaks ( N )")) << line_with("a:");
  EXPECT_TRUE(printed("Peak overlap of all: 1  0%")) << line_with("overlap");
  // A name that names no list compares nothing.
  lines_.clear();
  names(1) = "c";
  ec::compare_listprojection(d, names, dims, 1.0);
  EXPECT_TRUE(printed("Peak list \"c\" not found."));
  EXPECT_FALSE(printed("PROJECTION"));
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

TEST_F(AsnReportTest, ScoreDiagnostics) {
  // Without any histogram count every share is 0.
  const std::string dir = ::testing::TempDir();
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  score_class::write_plotdata(d);
  d.plothist[0] = 1;
  d.plothist[9] = 3;
  std::filesystem::rename("plotdev.txt", "plotdev0.txt");
  score_class::write_plotdata(d);
  std::ifstream zero("plotdev0.txt");
  std::ifstream some("plotdev.txt");
  std::string l0, l1;
  std::getline(zero, l0);
  std::getline(some, l1);
  EXPECT_EQ(l0, "    1    0    0");
  EXPECT_EQ(l1, "    1    1   25");
  std::filesystem::remove("plotdev.txt");
  std::filesystem::remove("plotdev0.txt");
  std::filesystem::current_path(here);
  // A correlation line after every 1000 pairs.
  ::testing::internal::CaptureStdout();
  for (int i = 1; i <= 1001; ++i) score_class::corr_score(i, 2.0 * i + 1.0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CORR   1.000\n");
}

}  // namespace
}  // namespace quarn
