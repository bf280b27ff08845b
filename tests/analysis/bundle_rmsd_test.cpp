// RMSD statistics of a bundle of five atoms in three structures against an
// independent Kabsch fit (numpy: SVD of the covariance with the reflection
// guard, mean structure as the average of the structures superimposed on
// the first). The real 2kpu bundle is compared the same way in the
// end-to-end case structure_functions_rmsd.
#include "analysis/bundle_rmsd.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "data/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;

using Points = std::array<std::array<double, 3>, 5>;

const Points S1 = {{{0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}, {2.0, 1.4, 0.0}, {0.5, 2.0, 1.0}, {3.0, 2.5, -1.0}}};
// S1 with atom 3 moved, turned by 30 degrees about z and shifted.
const Points S2 = {{{1.0, 2.0, 3.0},
                    {2.299038105676658, 2.75, 3.0},
                    {2.391858428704209, 4.189230484541326, 3.1},
                    {0.4330127018922195, 3.982050807568877, 4.0},
                    {2.348076211353316, 5.6650635094610955, 2.0}}};
const Points S3 = {{{0.0, 0.0, 0.0}, {1.4, 0.0, 0.2}, {2.0, 1.4, 0.0}, {0.5, 2.0, 1.0}, {3.0, 3.0, -0.6}}};
const Points Current = {{{0.2, 0.0, 0.0}, {1.5, 0.0, 0.0}, {2.0, 1.4, 0.0}, {0.5, 2.0, 1.0}, {3.0, 2.5, -1.0}}};

class BundleRmsd : public ::testing::Test {
 protected:
  void SetUp() override {
    na_ = q::na, nsstr_ = q::nsstr, i0styp_ = q::i0styp;
    coo_.swap(q::coo), isstr_.swap(q::isstr), adisp_.swap(q::adisp), admax_.swap(q::admax);
    q::na = 5;
    q::coo.allocate(1, 3, 0, 5 * 4);
    set(0, Current);
    set(1, S1);
    set(2, S2);
    set(3, S3);
    q::isstr.allocate(1, 3);
    for (int j = 1; j <= 3; ++j) q::isstr(j) = j;
    q::nsstr = 3;
    q::adisp.allocate(1, 5);
    q::admax.allocate(1, 5);
    sel.allocate(1, 5);
    sel.fill(true);
  }
  void TearDown() override {
    q::na = na_, q::nsstr = nsstr_, q::i0styp = i0styp_;
    coo_.swap(q::coo), isstr_.swap(q::isstr), adisp_.swap(q::adisp), admax_.swap(q::admax);
  }
  static void set(int slot, const Points& p) {
    for (int i = 1; i <= 5; ++i)
      for (int k = 1; k <= 3; ++k) q::coo(k, 5 * slot + i) = p[i - 1][k - 1];
  }

  Array<bool> sel;
  int i0styp_ = 1;

 private:
  int na_ = 0, nsstr_ = 0;
  Array2<double> coo_;
  Array<int> isstr_;
  Array<double> adisp_, admax_;
};

struct Expected {
  int mode;
  double mean, stddev, min, max;
  std::array<double, 5> adisp, admax;
};

TEST_F(BundleRmsd, MatchesIndependentKabsch) {
  const std::vector<Expected> cases = {
      {0, 0.11406638574926094, 0.021421206112637863, 0.08802633629286882, 0.14049308699371785,
       {0.03704667614175403, 0.1079004433276181, 0.16030369823915266, 0.08605595384900373, 0.13112480138151603},
       {0.04598666948737269, 0.15644295911795228, 0.19321445272168625, 0.12172623567172593, 0.18060616945205413}},
      {1, 0.15709177652791514, 0.06371473274886987, 0.07225241379656536, 0.22579952842745973,
       {0.16685514342880867, 0.10890387254802793, 0.1881935125957641, 0.09247522566207612, 0.15462257990511802},
       {0.19457242241902953, 0.20452707620961966, 0.3129948587381225, 0.18223316250847266, 0.3101097852264156}},
      {2, 0.1972661972479575, 0.03814069186332588, 0.14710419776152334, 0.2395198182052465,
       {0.06341072020389597, 0.1770731428692529, 0.2771774524689985, 0.14971432583400648, 0.22195845817988294},
       {0.07626450787837324, 0.24555541493935404, 0.32402102446615616, 0.20568213223617984, 0.28188076527094064}},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.mode);
    EXPECT_NEAR(armsd(sel, e.mode), e.mean, 1e-12);
    EXPECT_NEAR(armsd(sel, -1), e.stddev, 1e-12);
    EXPECT_NEAR(armsd(sel, -2), e.min, 1e-12);
    EXPECT_NEAR(armsd(sel, -3), e.max, 1e-12);
    EXPECT_EQ(armsd(sel, -4), 5.0);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(q::adisp(i), e.adisp[i - 1], 1e-12) << i;
      EXPECT_NEAR(q::admax(i), e.admax[i - 1], 1e-12) << i;
    }
  }
  EXPECT_EQ(armsd(sel, -5), 0.0);
  EXPECT_EQ(q::i0styp, i0styp_);  // modes 0..2 leave the current structure alone
}

// An atom without position in one structure leaves the fit; the mean
// structure (mode 3, written to the current structure) has no position for
// it either.
TEST_F(BundleRmsd, UndefinedAtomLeavesTheFit) {
  for (int k = 1; k <= 3; ++k) q::coo(k, 5 * 2 + 5) = 1.0e10;
  EXPECT_NEAR(armsd(sel, 3), 0.07052372245461493, 1e-12);
  EXPECT_NEAR(armsd(sel, -1), 0.020332728923225865, 1e-12);
  EXPECT_EQ(armsd(sel, -4), 4.0);
  EXPECT_EQ(q::i0styp, 2);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(q::coo(k, 5), 1.0e10);
  // The mean lies in the frame of the first structure, near it.
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(q::coo(k, 1), S1[0][k - 1], 0.1);
  // Missing in one structure: no displacement.
  EXPECT_EQ(q::adisp(5), -1.0);
  EXPECT_EQ(q::admax(5), -1.0);
  EXPECT_GT(q::adisp(4), 0.0);
}

TEST_F(BundleRmsd, GivesUpWithTooLittle) {
  // One structure: only the comparison with the current structure runs.
  q::nsstr = 1;
  EXPECT_EQ(armsd(sel, 0), -1.0);
  EXPECT_EQ(armsd(sel, -1), -1.0);
  EXPECT_EQ(armsd(sel, 2), -1.0);
  const double r = armsd(sel, 1);
  EXPECT_GT(r, 0.0);
  EXPECT_EQ(armsd(sel, -2), r);
  EXPECT_EQ(armsd(sel, -1), 0.0);
  // Three atoms: the count is remembered, the statistics are not.
  q::nsstr = 3;
  sel(1) = sel(2) = false;
  EXPECT_EQ(armsd(sel, 0), -1.0);
  EXPECT_EQ(armsd(sel, -4), 3.0);
  EXPECT_EQ(armsd(sel, -3), -1.0);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(q::adisp(i), 0.0);
  q::nsstr = 0;
  sel.fill(true);
  EXPECT_EQ(armsd(sel, 1), -1.0);
}

}  // namespace
}  // namespace quarn
