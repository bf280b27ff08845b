// Pointers of the peak and restraint stores, assignment expansion and the
// equality of peaks and restraints.
#include "data/pointers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../io/writer_molecule.h"
#include "data/quarndata.h"
#include "data/quarndata_peaks.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/restraint_store.h"

namespace quarn {
namespace {

namespace q = quarndata;

using Pairs = std::vector<std::pair<int, int>>;

// Turns the first n columns of p into a list of pairs, so one comparison checks both the number of
// pairs and their order. Columns beyond n are not looked at.
Pairs columns(const Array2<int>& p, int n) {
  Pairs v;
  for (int k = 1; k <= n; ++k) v.emplace_back(p(1, k), p(2, k));
  return v;
}

// Peak and restraint rows set up directly; the stores are restored after
// each test.
class Pointers : public ::testing::Test {
 protected:
  // Whole arrays are copied, not just their values, because set_peaks allocates the global ones
  // anew; copying them back restores their sizes too.
  void SetUp() override {
    npeaks_ = q::npeaks;
    npk_ = q::npk;
    ipkl_ = q::ipkl;
    ipa_ = q::ipa;
    volcon_ = q::volcon;
    inpk_ = q::inpk;
    iexpnd_ = q::iexpnd;
  }
  void TearDown() override {
    q::npeaks = npeaks_;
    q::npk = npk_;
    q::ipkl = ipkl_;
    q::ipa = ipa_;
    q::volcon = volcon_;
    q::inpk = inpk_;
    q::iexpnd = iexpnd_;
    q::ndco = 0;
  }

  // Peak rows (number, list, atom 1, atom 2, atom 3, volume contribution).
  struct Row {
    int number, list, a1, a2, a3;
    double vol;
  };
  // inpk is allocated but not filled here, so a test has to call pikpoi before it uses the
  // pointers. Rows of one peak must be given next to each other.
  static void set_peaks(const std::vector<Row>& rows) {
    const int n = static_cast<int>(rows.size());
    q::npeaks = n;
    q::npk.allocate(1, n);
    q::ipkl.allocate(1, n);
    q::ipa.allocate(1, 8, 1, n);
    q::volcon.allocate(1, n);
    q::inpk.allocate(1, n);
    for (int k = 1; k <= n; ++k) {
      const Row& r = rows[k - 1];
      q::npk(k) = r.number;
      q::ipkl(k) = r.list;
      // Dimensions 4 to 8 have no member in Row and stay 0; the first three are overwritten just
      // below.
      for (int d = 1; d <= 8; ++d) q::ipa(d, k) = 0;
      q::ipa(1, k) = r.a1;
      q::ipa(2, k) = r.a2;
      q::ipa(3, k) = r.a3;
      q::volcon(k) = r.vol;
    }
  }

  // Restraint rows (bound, atom 1, atom 2).
  static void set_restraints(const std::vector<std::tuple<double, int, int>>& rows) {
    const int n = static_cast<int>(rows.size());
    alodco(n, 0);
    for (int k = 1; k <= n; ++k) {
      // inidco gives the row its defaults, so it has to run before the bound and the atoms are
      // written.
      inidco(k);
      q::dco(k) = std::get<0>(rows[k - 1]);
      q::idcoa(1, k) = std::get<1>(rows[k - 1]);
      q::idcoa(2, k) = std::get<2>(rows[k - 1]);
    }
    q::ndco = n;
  }

 private:
  int npeaks_ = 0;
  Array<int> npk_, ipkl_, inpk_;
  Array2<int> ipa_;
  Array<double> volcon_;
  int iexpnd_ = 1;
};

TEST_F(Pointers, PeakPointersFollowNumberAndList) {
  set_peaks({{5, 1, 0, 0, 0, 1}, {5, 1, 0, 0, 0, 1}, {5, 2, 0, 0, 0, 1},
             {7, 2, 0, 0, 0, 1}, {7, 2, 0, 0, 0, 1}, {7, 2, 0, 0, 0, 1}});
  pikpoi();
  // The first row of a peak holds its number of rows, and the further rows hold the negative
  // distance back to it: rows 4 to 6 get 3, -1, -2. Row 3 has the number of rows 1 and 2 but
  // another list, so it is a peak of its own.
  const std::vector<int> expected = {2, -1, 1, 3, -1, -2};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(q::inpk(k), expected[k - 1]) << k;
}

TEST_F(Pointers, SplitRunsAreTwoPeaks) {
  // Rows 1 and 3 agree in number and list, but row 2 lies between them; only adjacent rows are
  // joined.
  set_peaks({{5, 1, 0, 0, 0, 1}, {6, 1, 0, 0, 0, 1}, {5, 1, 0, 0, 0, 1}});
  pikpoi();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(q::inpk(k), 1);
}

TEST_F(Pointers, VolumeContributionsSumToOne) {
  set_peaks({{1, 1, 0, 0, 0, 0.5}, {1, 1, 0, 0, 0, 1.5}, {2, 1, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0},
             {3, 1, 0, 0, 0, 4.0}});
  pikpoi();
  pikvol();
  // Peak 1 sums to 2.0, which gives 0.5 / 2 = 0.25 and 1.5 / 2 = 0.75. Peak 2 sums to zero and
  // keeps its zeros instead of being divided.
  const std::vector<double> expected = {0.25, 0.75, 0.0, 0.0, 1.0};
  for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(q::volcon(k), expected[k - 1]) << k;
}

TEST_F(Pointers, PeakEquality) {
  set_peaks({{1, 1, 3, 7, 0, 1}, {2, 1, 7, 3, 0, 1},                       // (3,7) and (7,3)
             {3, 1, 1, 2, 0, 1}, {3, 1, 1, 3, 0, 1},                       // {(1,2),(1,3)}
             {4, 1, 1, 3, 0, 1}, {4, 1, 2, 1, 0, 1},                       // {(1,3),(2,1)}
             {5, 1, 4, 5, 1, 1}, {6, 1, 4, 5, 2, 1}});                     // differ in dimension 3
  pikpoi();
  EXPECT_TRUE(pikeq(1, 2));
  // The arguments are rows, not peak numbers: 3 and 5 are the first rows of peaks 3 and 4. Neither
  // the order of the assignments nor that of the atoms in a pair matters.
  EXPECT_TRUE(pikeq(3, 5));
  // A row compared with itself counts as not equal.
  EXPECT_FALSE(pikeq(1, 1));
  EXPECT_FALSE(pikeq(1, 3));  // one and two assignments
  EXPECT_FALSE(pikeq(4, 5));  // a further row
  // Only the first two dimensions are compared, so the third atoms 1 and 2 make no difference.
  EXPECT_TRUE(pikeq(7, 8));
}

TEST_F(Pointers, RestraintPointersAfterInsertionAndDeletion) {
  // A nonzero bound of either sign starts a restraint, and 0.0 marks a further pair of the one
  // before. Rows 1 to 3 are therefore one restraint, and rows 4 and 5 are one each.
  set_restraints({{5.0, 1, 2}, {0.0, 1, 3}, {0.0, 1, 4}, {-3.0, 2, 3}, {4.5, 3, 4}});
  dcopoi();
  std::vector<int> expected = {3, -1, -2, 1, 1};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(q::indco(k), expected[k - 1]) << k;

  // Insert a further pair into the last restraint.
  alodco(6, 0);
  inidco(6);
  // The zero bound joins row 6 to the restraint of row 5, whose pointer rises from 1 to 2 while
  // row 6 gets -1.
  q::dco(6) = 0.0;
  q::idcoa(1, 6) = 3;
  q::idcoa(2, 6) = 5;
  q::ndco = 6;
  dcopoi();
  expected = {3, -1, -2, 1, 2, -1};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(q::indco(k), expected[k - 1]) << k;

  // Delete the second row (a further pair of the first restraint).
  for (int k = 3; k <= 6; ++k) copdco(k, k - 1);
  // The rows were moved down in ascending order, so each was read before being overwritten.
  // Lowering the count drops the leftover row 6, and dcopoi then shortens the first restraint from
  // 3 rows to 2.
  q::ndco = 5;
  dcopoi();
  expected = {2, -1, 1, 2, -1};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(q::indco(k), expected[k - 1]) << k;
}

TEST_F(Pointers, RestraintEqualityIgnoresOrderAndBounds) {
  // Rows 1 and 2 hold the pairs (1,2) and (3,4), rows 3 and 4 the same pairs turned round and in
  // reverse order. Rows 5 and 6 are restraints of a single pair.
  set_restraints({{5.0, 1, 2}, {0.0, 3, 4}, {2.0, 4, 3}, {0.0, 2, 1}, {4.0, 1, 2}, {6.0, 2, 1}});
  dcopoi();
  EXPECT_TRUE(dcoeq(1, 3));
  EXPECT_TRUE(dcoeq(5, 6));
  EXPECT_FALSE(dcoeq(1, 5));
  EXPECT_FALSE(dcoeq(1, 1));
  // Both are further rows, not the first rows of their restraints.
  EXPECT_FALSE(dcoeq(2, 4));
}

TEST_F(Pointers, FirstRowWithoutBoundIsFatal) {
  // A zero bound continues the restraint before it, and the first row has none before it.
  set_restraints({{0.0, 1, 2}});
  // The message goes to standard output: send it where the check looks.
  EXPECT_EXIT((dup2(2, 1), dcopoi()), ::testing::ExitedWithCode(1), "Illegal ambiguous distance restraint\\.");
}

class Expansion : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = q::iexpnd;
    writertest::make_molecule("GLY 1\nALA\n");
  }
  void TearDown() override { q::iexpnd = saved_; }
  static int atom(int r, const std::string& name) {
    // The atoms of residue r end just before the first atom of residue r + 1, so that entry is
    // needed for the last residue too.
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (q::anam(a) == name) return a;
    return 0;
  }
  int saved_ = 1;
};

TEST_F(Expansion, PseudoAtomsAndStereoPartners) {
  const int ha2 = atom(1, "HA2"), ha3 = atom(1, "HA3"), qa = atom(1, "QA");
  const int h = atom(2, "H"), qb = atom(2, "QB");
  const int hb1 = atom(2, "HB1"), hb2 = atom(2, "HB2"), hb3 = atom(2, "HB3");
  // A name that was not found gives 0, which expand treats differently from a real atom, so the
  // test stops here in that case.
  ASSERT_GT(qa, 0);
  ASSERT_EQ(q::iap(ha2), ha3);
  Array2<int> p;
  int n = 0;

  q::iexpnd = 0;
  expand(qa, qb, p, n);
  EXPECT_EQ(columns(p, n), (Pairs{{qa, qb}}));

  // Level 1 replaces a pseudo atom by its atoms, but a pair that contains atom 0 is passed through
  // unexpanded.
  q::iexpnd = 1;
  expand(0, qb, p, n);
  EXPECT_EQ(columns(p, n), (Pairs{{0, qb}}));
  expand(h, qb, p, n);
  EXPECT_EQ(columns(p, n), (Pairs{{h, hb1}, {h, hb2}, {h, hb3}}));
  expand(qb, h, p, n);
  EXPECT_EQ(columns(p, n), (Pairs{{hb1, h}, {hb2, h}, {hb3, h}}));
  expand(qb, qa, p, n);
  // Both sides are expanded, 3 x 2 = 6 pairs, with the second atom running fastest.
  EXPECT_EQ(columns(p, n), (Pairs{{hb1, ha2}, {hb1, ha3}, {hb2, ha2}, {hb2, ha3}, {hb3, ha2}, {hb3, ha3}}));
  expand(ha2, h, p, n);
  EXPECT_EQ(columns(p, n), (Pairs{{ha2, h}}));

  // Level 2 also adds the stereo partner given by iap, on whichever side the atom stands; level 1
  // left ha2 alone.
  q::iexpnd = 2;
  expand(ha2, h, p, n);
  EXPECT_EQ(columns(p, n), (Pairs{{ha2, h}, {ha3, h}}));
  expand(h, ha2, p, n);
  EXPECT_EQ(columns(p, n), (Pairs{{h, ha2}, {h, ha3}}));
  // The partner is the other atom itself: only the pair.
  expand(ha2, ha3, p, n);
  EXPECT_EQ(columns(p, n), (Pairs{{ha2, ha3}}));
}

}  // namespace
}  // namespace quarn
