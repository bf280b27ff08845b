// Population slots, parent choice, the best assignment and the statistics
// over all expected peaks, on small problems built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "assignment/asndata.h"
#include "assignment/asnpopulation.h"
#include "assignment/asntools/math_class.h"
#include "asn_problem.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
using testing_asn::build;
namespace ad = assigndata_class;
namespace ae = allexppeaks_class;

class AsnPopulationTest : public AssignmentTest {
 protected:
  // Four cohs in two residues; expected peaks 1 (cohs 1, 2) and 2 (3, 4)
  // on measured peaks 5 and 6, expected peak 3 (coh 1 twice) unassigned.
  void problem(ad::assigndata& d, std::int32_t npop) {
    build(d, {8.0, 4.0, 7.9, 3.9}, {{1, 5, {1, 2}}, {1, 6, {3, 4}}, {1, 0, {1, 1}}});
    for (int i = 1; i <= 4; ++i) d.atoms.cohs(i).res = i <= 2 ? 1 : 2;
    d.seq.nres = 2;
    for (auto* a : {&d.seq.resscore, &d.seq.resavg, &d.seq.resconnect}) {
      a->allocate(1, 2);
      a->fill(0.0);
    }
    for (auto& c : d.atoms.cohs) c.measfspec.allocate(1, 1);
    ad::init_populationdata(d, npop);
  }
};

TEST_F(AsnPopulationTest, SaveAssignmentFillsTheSlotAndAveragesOverAllSlots) {
  ad::assigndata d;
  problem(d, 4);
  for (int i = 1; i <= 4; ++i) d.atoms.cohs(i).score = i;  // coh scores 1..4
  d.exps.exppeaks(2).active = false;
  d.exps.exppeaks(1).peakvalue = 0.5;
  d.seq.resscore(2) = 3.0;
  d.seq.resavg(1) = 1.5;
  d.seq.resconnect(2) = 0.25;
  d.totalscore = 10.0;
  double score = 0.0;
  double average = 0.0;
  ad::save_assignment(d, 2, score, average);
  EXPECT_EQ(score, 10.0);
  EXPECT_EQ(average, 2.5);  // 10 / 4 slots: unwritten slots count as 0
  EXPECT_EQ(d.avgscore, 2.5);
  EXPECT_EQ(d.atoms.cohs(3).popfreq(2), 7.9);
  EXPECT_EQ(d.atoms.cohs(3).popscore(2), 3.0);
  EXPECT_EQ(d.exps.exppeaks(1).popass(2), 5);
  EXPECT_EQ(d.exps.exppeaks(1).popvalue(2), 0.5);
  EXPECT_EQ(d.exps.exppeaks(3).popass(2), 0);
  EXPECT_EQ(d.exps.itpos, 4);  // the walk leaves the iterator past the end
  EXPECT_EQ(d.popresscore(2, 2), 3.0);
  EXPECT_EQ(d.popressmooth(2, 1), 1.5);
  EXPECT_EQ(d.popresconn(2, 2), 0.25);
  EXPECT_EQ(d.poppeakscore(2, 1), 3.0);  // cohs 1 + 2
  EXPECT_EQ(d.poppeakscore(2, 2), 0.0);  // inactive
  EXPECT_EQ(d.poppeakscore(2, 3), 2.0);  // coh 1 in both dimensions

  // A second save into the same slot overwrites it completely.
  d.totalscore = 2.0;
  d.exps.exppeaks(1).asspeak = 0;
  d.seq.resscore(2) = 0.0;
  d.atoms.cohs(3).measfreq = no_freq;
  ad::save_assignment(d, 2, score, average);
  ad::save_assignment(d, 4, score, average);
  EXPECT_EQ(average, 1.0);
  EXPECT_EQ(d.exps.exppeaks(1).popass(2), 0);
  EXPECT_EQ(d.popresscore(2, 2), 0.0);
  EXPECT_EQ(d.atoms.cohs(3).popfreq(2), no_freq);
}

TEST_F(AsnPopulationTest, SaveBestKeepsTheMeasuredPeakOfEveryExpectedPeak) {
  ad::assigndata d;
  problem(d, 2);
  ad::save_best(d);
  ASSERT_EQ(d.bestass.extent(1), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d.bestass(i, 1), i);
  EXPECT_EQ(d.bestass(1, 2), 5);
  EXPECT_EQ(d.bestass(2, 2), 6);
  EXPECT_EQ(d.bestass(3, 2), 0);
  d.exps.exppeaks(2).asspeak = 9;
  ad::save_best(d);
  EXPECT_EQ(d.bestass(2, 2), 9);

  ad::assigndata empty;
  ad::save_best(empty);
  EXPECT_TRUE(empty.bestass.allocated());
  EXPECT_EQ(empty.bestass.extent(1), 0);
}

TEST_F(AsnPopulationTest, ParentPositionFollowsThePowerRule) {
  struct Case {
    double r;
    double power;
    int count;
    int expected;
  };
  const Case cases[] = {
      {0.0, 2.0, 10, 10},     // a random number of 0: the best slot
      {0.3, 2.0, 10, 10},     // 0.09 x 10 < 1
      {0.32, 2.0, 10, 9},     // 0.1024 x 10 = 1.024
      {0.999, 2.0, 10, 1},    // the worst slot
      {0.7, 1.0, 10, 3},      // 7 + 1 = 8 places from the top
      {0.5, 2.0, 1, 1},       // a block of one slot
  };
  for (const auto& c : cases)
    EXPECT_EQ(ad::parent_position(c.r, c.power, c.count), c.expected) << c.r << " " << c.count;
}

TEST_F(AsnPopulationTest, ParentSelectionPrefersTheBestSlotsOfTheBlock) {
  ad::assigndata d;
  problem(d, 12);
  // Block 2..11 with scores rising to slot 7 and falling after it.
  for (int s = 1; s <= 12; ++s) d.popscore(s) = -std::abs(s - 7);
  math_class::set_randseed(4711);
  const int n = 100000;
  ad::select_activeasn(d, n, 2, 11, 2.0);
  ASSERT_EQ(d.parents.size(), n);
  int best = 0;
  int next = 0;
  for (int i = 1; i <= n; ++i) {
    ASSERT_GE(d.parents(i), 2);
    ASSERT_LE(d.parents(i), 11);
    best += d.parents(i) == 7 ? 1 : 0;
    next += d.parents(i) == 6 || d.parents(i) == 8 ? 1 : 0;
  }
  EXPECT_NEAR(best / double(n), std::sqrt(0.1), 0.01);
  // The next two (equal scores) share sqrt(0.3) - sqrt(0.1).
  EXPECT_NEAR(next / double(n), std::sqrt(0.3) - std::sqrt(0.1), 0.01);

  // A block of one slot gives that slot; no parents leave an empty array.
  ad::select_activeasn(d, 5, 9, 9, 2.0);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(d.parents(i), 9);
  ad::select_activeasn(d, 0, 1, 12, 2.0);
  EXPECT_TRUE(d.parents.allocated());
  EXPECT_EQ(d.parents.size(), 0);

  // The same seed gives the same parents.
  math_class::set_randseed(3);
  ad::select_activeasn(d, 20, 1, 12, 2.0);
  const Array<std::int32_t> first = d.parents;
  math_class::set_randseed(3);
  ad::select_activeasn(d, 20, 1, 12, 2.0);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(d.parents(i), first(i));
}

TEST_F(AsnPopulationTest, OptionalPassesSwitchAndKeepPeaks) {
  ad::assigndata d;
  problem(d, 1);
  d.exps.exppeaks(2).optional = true;
  d.exps.exppeaks(3).active = false;  // e.g. a peak with a given measured peak
  d.exps.exppeaks(3).keptpeak = 4;
  ae::turnoff_optional(d.exps);
  EXPECT_TRUE(d.exps.exppeaks(1).active);
  EXPECT_FALSE(d.exps.exppeaks(2).active);
  EXPECT_TRUE(d.exps.exppeaks(3).active);
  EXPECT_EQ(d.exps.exppeaks(3).keptpeak, 0);
  d.exps.exppeaks(3).asspeak = 7;  // assigned in the first pass
  ae::activate_optional(d.exps);
  EXPECT_FALSE(d.exps.exppeaks(1).active);
  EXPECT_EQ(d.exps.exppeaks(1).keptpeak, 5);
  EXPECT_TRUE(d.exps.exppeaks(2).active);
  EXPECT_FALSE(d.exps.exppeaks(3).active);
  EXPECT_EQ(d.exps.exppeaks(3).keptpeak, 7);
}

TEST_F(AsnPopulationTest, CountsOfAssignedExpectedPeaks) {
  ad::assigndata d;
  problem(d, 1);
  d.exps.exppeaks(1).peakscore = 0.0;  // assigned, not scored
  d.exps.exppeaks(2).peakscore = 1.5;
  std::int32_t nall = 0;
  std::int32_t nass = 0;
  std::int32_t nscored = 0;
  ae::count_asspeaks(d.exps, nall, nass, nscored);
  EXPECT_EQ(nall, 3);
  EXPECT_EQ(nass, 2);
  EXPECT_EQ(nscored, 1);

  // Per spectrum: assigned, matching, long-range, long-range matching.
  for (int i = 1; i <= 4; ++i) value_class::init_value(d.atoms.cohs(i).reffreq, 0.0, 0.02);
  for (int i = 1; i <= 4; ++i) d.atoms.cohs(i).measfreq = 0.0, d.atoms.cohs(i).state = 1;
  d.exps.exppeaks(1).state = 1;
  d.exps.exppeaks(1).resspan = 3;  // residues 10 and 13
  d.exps.exppeaks(2).state = 1;
  d.exps.exppeaks(2).resspan = 2;  // residues 10 and 12
  d.exps.exppeaks(3).state = 2;    // active but not assigned
  Array2<std::int32_t> counts(1, 4);
  counts.fill(7);
  ae::check_peakassspec(d.exps, counts);
  EXPECT_EQ(counts(1, 1), 2);
  EXPECT_EQ(counts(1, 2), 2);
  EXPECT_EQ(counts(1, 3), 1);
  EXPECT_EQ(counts(1, 4), 1);
  d.atoms.cohs(4).measfreq = 5.0;  // peak 2 no longer matches
  d.atoms.cohs(1).measfreq = 5.0;  // nor peak 1
  ae::check_peakassspec(d.exps, counts);
  EXPECT_EQ(counts(1, 1), 2);
  EXPECT_EQ(counts(1, 2), 0);
  EXPECT_EQ(counts(1, 3), 1);
  EXPECT_EQ(counts(1, 4), 0);
}

TEST_F(AsnPopulationTest, IntersectionOfProjectedExpectedPeaks) {
  ad::assigndata d;
  // Spectrum 1: cohs (5, 1), (12, 2), (7, 3); spectrum 2: (5, 4), (12, 4),
  // (9, 4); projected onto their first dimension.
  std::vector<double> freqs(350, 1.0);
  build(d, freqs,
        {{1, 0, {5, 1}}, {1, 0, {12, 2}}, {1, 0, {7, 3}}, {2, 0, {5, 4}}, {2, 0, {12, 4}},
         {2, 0, {9, 4}}, {2, 0, {9, 3}}});
  Array<std::int32_t> spectra(1, 2);
  spectra(1) = 1;
  spectra(2) = 2;
  Array2<std::int32_t> dims(2, 1);
  dims.fill(1);
  Array2<std::int32_t> counts(2, 2);
  ae::get_intersectionprojection(d.exps, spectra, dims, 350, counts);
  EXPECT_EQ(counts(1, 2), 2);
  EXPECT_EQ(counts(1, 1), 2);
  EXPECT_EQ(counts(2, 1), 0);
  EXPECT_EQ(counts(2, 2), 0);

  // Both dimensions: no pair of cohs in common.
  Array2<std::int32_t> both(2, 2);
  for (int j = 1; j <= 2; ++j) both(j, 1) = 1, both(j, 2) = 2;
  ae::get_intersectionprojection(d.exps, spectra, both, 350, counts);
  EXPECT_EQ(counts(1, 2), 0);

  // Keys beyond 32 bits: three dimensions of 5-digit coh ids are compared
  // exactly; more than 18 digits are refused.
  Array2<std::int32_t> three(2, 3);
  for (int j = 1; j <= 2; ++j) three(j, 1) = 1, three(j, 2) = 1, three(j, 3) = 1;
  ae::get_intersectionprojection(d.exps, spectra, three, 99999, counts);
  EXPECT_EQ(counts(1, 2), 2);
  EXPECT_EQ(counts(1, 1), 2);
  Array2<std::int32_t> four(2, 4);
  four.fill(1);
  ae::get_intersectionprojection(d.exps, spectra, four, 99999, counts);
  EXPECT_EQ(counts(1, 1), 0);
  EXPECT_TRUE(printed("cannot be compared"));
}

TEST_F(AsnPopulationTest, BlockStatisticsPrintDefinedValuesAndAppendOneLine) {
  namespace fs = std::filesystem;
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("asnpop_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  ad::assigndata d;
  problem(d, 1);
  d.exps.exppeaks(2).inpop = true;
  auto& st = d.exps;
  st.equcnt = {4, 1};
  st.evolcnt = {8, 2};
  ae::eval_solinpop(d.exps);
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], "    Avg perc of match   0.000");  // level-1 indent
  EXPECT_EQ(lines_[1], "    Avg perc of mutation   0.000");
  EXPECT_EQ(lines_[2], "      25.000     4   0.000     0");
  ae::reset_solinpop(d.exps);
  EXPECT_EQ(st.equcnt.n, 0);
  EXPECT_EQ(st.evolcnt.good, 0);
  EXPECT_TRUE(d.exps.exppeaks(2).inpopold);
  EXPECT_FALSE(d.exps.exppeaks(2).inpop);
  ae::eval_solinpop(d.exps);
  std::ifstream in("inpop.txt");
  std::vector<std::string> file;
  for (std::string l; std::getline(in, l);) file.push_back(l);
  fs::current_path(old);
  fs::remove_all(dir);
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0],
            "match  0.000 Evol 25.000       8 EvolBad  0.000       0 Equ 25.000       4 "
            "Equ1  0.000       0 EquBad  0.000       0 Sel1  0.000       0 SelBad  0.000       0 "
            "Bad1  0.000       0 ");
  EXPECT_EQ(file[1].substr(0, 24), "match  0.000 Evol  0.000");
}

}  // namespace
}  // namespace quarn
