// Overlap factors from shift statistics and the refusal of zero widths.
#include "peaks/peak_overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/pointers.h"

namespace quarn {
namespace {

namespace q = quarndata;

class Overlap : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // Atoms H (1), HA (2), N (3) of one residue; means 8.0, 8.1, 120.0.
    q::na = 3;
    q::nr = 1;
    q::anam.allocate(1, 3);
    q::iar.allocate(1, 3);
    q::iael.allocate(1, 3);
    q::rnam.allocate(1, 1);
    q::rnum.allocate(1, 1);
    q::rnam(1) = "ALA";
    q::rnum(1) = "5";
    const char* names[3] = {"H", "HA", "N"};
    const int elements[3] = {1, 1, 7};
    const double means[3] = {8.0, 8.1, 120.0};
    q::cstat.allocate(4, 3);
    for (int a = 1; a <= 3; ++a) {
      q::anam(a) = names[a - 1];
      q::iar(a) = 1;
      q::iael(a) = elements[a - 1];
      q::cstat(1, a) = means[a - 1];
      q::cstat(2, a) = 0.1;
    }
    // No shift list: no atom is measured (a column that an earlier test
    // left for fewer atoms would be read past).
    q::iprot.deallocate();
    q::npkl = 1;
    q::ndim.allocate(1, 1);
    q::ndim(1) = 2;
    alopik(2, 0);
    for (int e = 1; e <= 2; ++e) {
      inipik(e);
      q::npk(e) = e;
      q::ipkl(e) = 1;
      q::psel(e) = true;
    }
    q::ipa(1, 1) = 1;
    q::ipa(2, 1) = 3;
    q::ipa(1, 2) = 2;
    q::ipa(2, 2) = 0;
    q::npeaks = 2;
    pikpoi();
  }
  void TearDown() override {
    q::npeaks = q::npkl = q::na = q::nr = 0;
    q::cstat.deallocate();
    InterpreterTest::TearDown();
  }
};

TEST_F(Overlap, FactorsAndProbabilities) {
  // Equal spreads 0.1, tolerance 0.03: s = sqrt(0.02 + 0.0009).
  const double s = std::sqrt(0.02 + 0.0009);
  EXPECT_NEAR(overlap::pdeg(1, 1, 0.03), 0.03 / s, 1e-15);
  const double u = -0.1 / s;
  EXPECT_NEAR(overlap::pdeg(1, 2, 0.03), 0.03 / s * std::exp(-0.5 * u * u), 1e-15);
  // Peak 2 has dimension 2 unassigned: only dimension 1 counts.
  EXPECT_NEAR(overlap::pdegn(1, 2, 0.03, 0.3), overlap::pdeg(1, 2, 0.03), 1e-15);
  // A repeated atom of the peer contributes once.
  const int pa[2] = {1, 3}, pb[2] = {2, 2};
  EXPECT_NEAR(overlap::pdeg2(pa, pb, 2, 0.03, 0.3), overlap::pdeg(1, 2, 0.03), 1e-15);
  overlap::ovrlap("pdeg", 0.03, 0.3);
  EXPECT_FALSE(haverr());
  bool dash = false;
  for (const std::string& l : lines_) dash = dash || l.find("HA   ALA  5 - pdeg=") != std::string::npos;
  EXPECT_TRUE(dash);
}

TEST_F(Overlap, UnassignedPeerLeftOut) {
  // Peak 2 without any assignment: nothing to compare, in either direction.
  q::ipa(1, 2) = 0;
  EXPECT_EQ(overlap::pdegn(1, 2, 0.03, 0.3), 0.0);
  EXPECT_EQ(overlap::pdegn(2, 2, 0.03, 0.3), 0.0);
  // Assigned only in dimensions the other peak leaves open: 0 as well.
  q::ipa(2, 2) = 2;
  q::ipa(2, 1) = 0;
  const int pa[2] = {1, 0}, pb[2] = {0, 2};
  EXPECT_EQ(overlap::pdeg2(pa, pb, 2, 0.03, 0.3), 0.0);
  EXPECT_EQ(overlap::pdeg2(pa, pb, 0, 0.03, 0.3), 1.0);
}

TEST_F(Overlap, ZeroWidthRefused) {
  q::cstat(2, 1) = 0.0;
  overlap::ovrlap("pdeg", 0.0, 0.3);
  EXPECT_TRUE(haverr());
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.back().find("Tolerance 0 and no shift spread for atom H     ALA    5."),
            std::string::npos);
}

TEST_F(Overlap, NegativeOrInfiniteToleranceRefused) {
  const double bad[][2] = {{-0.03, 0.3}, {0.03, -0.3}, {INFINITY, 0.3}, {0.03, NAN}};
  for (const auto& t : bad) {
    lines_.clear();
    tovrakdata::erflag = false;
    overlap::ovrlap("pdeg", t[0], t[1]);
    EXPECT_TRUE(haverr());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("Tolerances must be finite and not negative."), std::string::npos);
  }
  // The other sub-action does not look at the tolerances.
  lines_.clear();
  tovrakdata::erflag = false;
  overlap::ovrlap("sim", -1.0, -1.0);
  EXPECT_FALSE(haverr());
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace quarn
