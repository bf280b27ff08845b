// The fixed leucine permutation test on a hand-built leucine whose CG/HG
// and CD1/QD1 frequencies were exchanged by the search.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asnlinking.h"
#include "assignment/asnpermute.h"
#include "assignment/asnscore.h"
#include "assignment/asnvalues.h"

#include "asn_score_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;

// Cohs 1 CG, 2 CD1, 3 CD2, 4 HG, 5 QD1, 6 QD2 of residue 1; statistics at
// the true shifts. Spectrum 1 (C, H) holds the three pairs at their true
// positions; spectrum 2 one peak CD1-HG at (24.7, 1.60), the one expected
// peak whose cohs differ when HG's pair is exchanged with a methyl pair.
// The search gave CG/HG the peak of CD1/QD1 and the other way round.
struct Leucine {
  assigndata_class::assigndata d;
  ac::assign a;
  static constexpr double kTrue[6] = {26.8, 24.7, 23.6, 1.60, 0.90, 0.75};
  explicit Leucine(const std::string& resname = "LEU") {
    testing_asn::build(d, std::vector<double>(kTrue, kTrue + 6),
                       {{1, 0, {1, 4}}, {1, 0, {2, 5}}, {1, 0, {3, 6}}, {2, 0, {2, 4}}});
    testing_asn::measured(d, {3, 1});
    testing_asn::make_scorable(d, {{26.8, 1.60, 24.7, 0.90, 23.6, 0.75}, {24.7, 1.60}}, 0.05, 1.0);
    const char* names[6] = {"CG", "CD1", "CD2", "HG", "QD1", "QD2"};
    for (auto& c : d.atoms.cohs) {
      const auto i = static_cast<std::size_t>(c.id - 1);
      c.name = names[i];
      value_class::init_value(c.reffreq, kTrue[i], 0.02);
      if (c.id > 3) {
        c.aux1 = c.id - 3;
        c.expfreq.dev = 0.2;
      } else {
        c.aux3[0] = c.id + 3;
      }
      c.measfreq = no_freq;
    }
    d.haveref = true;
    d.seq.resname.allocate(1, 1);
    d.seq.resname(1) = resname;
    d.seq.irlib.allocate(1, 1);
    d.seq.irlib(1) = 11;
    score_class::init_score(d);
    ac::init_assign(a, d);
    ac::reset_allpeakass(a);
    ac::set_peakass(a, d.exps.exppeaks(1), 2);
    ac::set_peakass(a, d.exps.exppeaks(2), 1);
    ac::set_peakass(a, d.exps.exppeaks(3), 3);
    double score = 0.0;
    score_class::score_ass(d, score);
  }
  ~Leucine() { ac::del_assign(a); }
  std::string run() {
    std::ostringstream out;
    ac::permute_leu(a, out);
    return out.str();
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

TEST(AsnPermute, LeucineFindsTheExchangedPairs) {
  Leucine t;
  const std::string text = t.run();
  const auto lines = lines_of(text);
  SCOPED_TRACE(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], " LEU 1");
  EXPECT_EQ(lines[1], " atoms  1 2 3 4 5 6");
  // The six orders in lexicographic order; only the third, which gives
  // each pair back its own frequencies, puts the carbons at their
  // references, and only there the watched CD1-HG peak finds its peak.
  std::vector<std::string> perms;
  std::vector<int> correct_after;
  std::vector<std::string> watched;
  double best = -1e300;
  std::string bestperm;
  std::string current;
  for (const auto& l : lines) {
    if (l.find(" perm ") != std::string::npos) {
      current = l.substr(l.find(" perm ") + 6);
      perms.push_back(current);
    }
    if (l == " 4 T" || l == " 4 F") watched.push_back(current + ":" + l.substr(3));
    if (l.rfind("Score ", 0) == 0) {
      ASSERT_EQ(l.size(), 22u) << l;  // "Score " and two F8.3 fields
      const double res = std::stod(l.substr(6, 8));
      if (res > best) {
        best = res;
        bestperm = current;
      }
    }
    if (l == " CORRECT") correct_after.push_back(static_cast<int>(perms.size()));
  }
  EXPECT_EQ(perms, (std::vector<std::string>{"1 2 3", "1 3 2", "2 1 3", "2 3 1", "3 1 2", "3 2 1"}));
  EXPECT_EQ(correct_after, std::vector<int>{3});
  EXPECT_EQ(watched, (std::vector<std::string>{"1 2 3:F", "1 3 2:F", "2 1 3:T", "2 3 1:F", "3 1 2:F",
                                               "3 2 1:F"}));
  EXPECT_EQ(bestperm, "2 1 3");
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{" max in  2 1 3", " *** Inf correct", " *** freq correct",
                                            " *** ass correct"}));
  // The residue keeps the frequencies it had: CG/HG on the CD1/QD1 peak.
  EXPECT_EQ(t.d.exps.exppeaks(1).asspeak, 2);
  EXPECT_EQ(t.d.exps.exppeaks(2).asspeak, 1);
  EXPECT_EQ(t.d.exps.exppeaks(3).asspeak, 3);
  EXPECT_NEAR(t.d.atoms.cohs(1).measfreq, 24.7, 1e-9);
  EXPECT_NEAR(t.d.atoms.cohs(2).measfreq, 26.8, 1e-9);
}

TEST(AsnPermute, LeucineTestSkipsOtherAndIncompleteResidues) {
  {
    Leucine t("ILE");
    EXPECT_EQ(t.run(), "");
  }
  {
    // QD2 without a frequency: not tested, nothing moved.
    Leucine t;
    ac::reset_peakass(t.a, t.d.exps.exppeaks(3));
    EXPECT_EQ(t.run(), "");
    EXPECT_EQ(t.d.exps.exppeaks(1).asspeak, 2);
    EXPECT_EQ(t.d.atoms.cohs(6).measfreq, no_freq);
  }
}

// A carbon held only by its given frequency (its pair released) passes
// that frequency on; the exchange of CG and CD1 (with their protons) puts
// both pairs back on their own peaks.
TEST(AsnPermute, GivenFrequencyTakesPartInThePermutation) {
  Leucine t;
  ac::reset_peakass(t.a, t.d.exps.exppeaks(1));
  value_class::init_value(t.d.atoms.cohs(1).assfreq, 24.7, 0.02);
  value_class::init_value(t.d.atoms.cohs(4).assfreq, 0.90, 0.02);
  ASSERT_EQ(t.d.atoms.cohs(1).measfreq, no_freq);
  Array<Str<5>> names(1, 2);
  names(1) = "CG";
  names(2) = "CD1";
  ac::permute_atoms(t.a, 11, names, 1);
  EXPECT_EQ(t.d.exps.exppeaks(1).asspeak, 1);
  EXPECT_EQ(t.d.exps.exppeaks(2).asspeak, 2);
  EXPECT_NEAR(t.d.atoms.cohs(2).assfreq.val, 24.7, 1e-9);
  EXPECT_NEAR(t.d.atoms.cohs(5).assfreq.val, 0.90, 1e-9);
}

}  // namespace
}  // namespace quarn
