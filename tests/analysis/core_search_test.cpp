// The core search on a small bundle: eight residues of four atoms in three
// structures, the first six residues rigid (a few hundredths of an
// angstrom apart), chosen residues floppy.
#include "analysis/core_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"

namespace quarn {
namespace {

namespace q = quarndata;

constexpr int kResidues = 8, kPerResidue = 4, kAtoms = kResidues * kPerResidue, kStructures = 3;

class CoreSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    na_ = q::na, nr_ = q::nr, nsstr_ = q::nsstr;
    coo_.swap(q::coo), isstr_.swap(q::isstr), ifira_.swap(q::ifira), asel_.swap(q::asel);
    adisp_.swap(q::adisp), admax_.swap(q::admax);
    q::na = kAtoms, q::nr = kResidues;
    q::ifira.allocate(1, kResidues + 1);
    for (int r = 1; r <= kResidues + 1; ++r) q::ifira(r) = (r - 1) * kPerResidue + 1;
    q::coo.allocate(1, 3, 0, kAtoms * (kStructures + 1));
    q::coo.fill(0.0);
    q::isstr.allocate(1, kStructures);
    for (int s = 1; s <= kStructures; ++s) q::isstr(s) = s;
    q::nsstr = kStructures;
    q::asel.allocate(1, kAtoms);
    q::asel.fill(true);
    fixed.allocate(1, kResidues);
    fixed.fill(false);
    core.allocate(1, kResidues + 1);
    build({});
    sink_ = set_screen_sink([this](std::string_view line) { lines.emplace_back(line); });
    tovrakdata::erflag = false;
  }
  void TearDown() override {
    set_screen_sink(sink_);
    tovrakdata::erflag = false;
    q::na = na_, q::nr = nr_, q::nsstr = nsstr_;
    coo_.swap(q::coo), isstr_.swap(q::isstr), ifira_.swap(q::ifira), asel_.swap(q::asel);
    adisp_.swap(q::adisp), admax_.swap(q::admax);
  }
  // A helical chain; floppy residues move by metres of angstroms per
  // structure, the others by at most 0.03.
  void build(const std::vector<int>& floppy) {
    for (int s = 1; s <= kStructures; ++s)
      for (int a = 1; a <= kAtoms; ++a) {
        const int r = (a - 1) / kPerResidue + 1;
        const double t = 0.6 * a;
        double x[3] = {2.3 * std::cos(t), 2.3 * std::sin(t), 0.5 * a};
        x[(a + s) % 3] += 0.01 * s * ((a % 3) - 1);
        for (int f : floppy)
          if (f == r) x[(s + r) % 3] += 2.5 * s + r, x[(s + 1) % 3] -= 2.0 * (s % 2);
        for (int k = 1; k <= 3; ++k) q::coo(k, kAtoms * s + a) = x[k - 1];
      }
  }
  std::vector<bool> residues_in_core() const {
    std::vector<bool> out;
    for (int r = 1; r <= kResidues; ++r) out.push_back(core(r));
    return out;
  }
  bool atoms_of(int r) const { return q::asel(q::ifira(r)); }
  void run(int gap_width = 3) { ovrlay(fixed, 0.4, 1.2, 1.6, gap_width, core, 0.1); }

  Array<bool> fixed, core;
  std::vector<std::string> lines;

 private:
  int na_ = 0, nr_ = 0, nsstr_ = 0;
  Array2<double> coo_;
  Array<int> isstr_, ifira_;
  Array<bool> asel_;
  Array<double> adisp_, admax_;
  ScreenSink sink_;
};

TEST_F(CoreSearch, Errors) {
  q::nsstr = 0;
  run();
  EXPECT_TRUE(haverr());
  EXPECT_NE(lines.back().find("No structures selected."), std::string::npos);
  tovrakdata::erflag = false;
  q::nsstr = kStructures;
  q::asel.fill(false);
  run();
  EXPECT_TRUE(haverr());
  EXPECT_NE(lines.back().find("No atoms selected."), std::string::npos);
}

TEST_F(CoreSearch, FloppyTailRemoved) {
  build({7, 8});
  run();
  EXPECT_FALSE(haverr());
  EXPECT_EQ(residues_in_core(), std::vector<bool>({true, true, true, true, true, true, false, false}));
  EXPECT_FALSE(core(kResidues + 1));
  for (int r = 1; r <= kResidues; ++r) EXPECT_EQ(atoms_of(r), r <= 6) << r;
}

TEST_F(CoreSearch, EverythingFixedRemovesNothing) {
  build({7, 8});
  fixed.fill(true);
  run();
  EXPECT_EQ(residues_in_core(), std::vector<bool>(kResidues, true));
  for (int a = 1; a <= kAtoms; ++a) EXPECT_TRUE(q::asel(a));
}

TEST_F(CoreSearch, GapNarrowerThanGapWidthIsFilled) {
  // A floppy residue inside the rigid part leaves a gap of one residue.
  build({4, 8});
  run(2);
  EXPECT_EQ(residues_in_core(), std::vector<bool>({true, true, true, true, true, true, true, false}));
  EXPECT_TRUE(atoms_of(4));
  EXPECT_FALSE(atoms_of(8));
  build({4, 8});
  q::asel.fill(true);
  run(1);
  EXPECT_FALSE(core(4));
  EXPECT_FALSE(atoms_of(4));
}

TEST_F(CoreSearch, BelowTheLimitKeepsTheSelection) {
  // Residues 3..5 are not selected: a gap of exactly three is not filled,
  // one of three with a gap width of four is (marked in the core only,
  // since the selection has none of its atoms).
  for (int r = 3; r <= 5; ++r)
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a) q::asel(a) = false;
  const Array<bool> before = q::asel;
  run(3);
  EXPECT_EQ(residues_in_core(), std::vector<bool>({true, true, false, false, false, true, true, true}));
  run(4);
  EXPECT_EQ(residues_in_core(), std::vector<bool>(kResidues, true));
  for (int a = 1; a <= kAtoms; ++a) EXPECT_EQ(q::asel(a), before(a)) << a;
}

TEST_F(CoreSearch, NoRemovalLeavesTooFewAtomsForAnRmsd) {
  // Three atoms each of residues 7 and 8, which move against each other:
  // taking either away leaves three atoms, which have no RMSD. That is no
  // decrease, so both stay (a core of one residue had no RMSD to show).
  build({8});
  q::asel.fill(false);
  for (int r = 7; r <= 8; ++r)
    for (int a = q::ifira(r); a < q::ifira(r) + 3; ++a) q::asel(a) = true;
  run();
  EXPECT_FALSE(haverr());
  EXPECT_EQ(residues_in_core(), std::vector<bool>({false, false, false, false, false, false, true, true}));
  EXPECT_TRUE(atoms_of(7));
  EXPECT_TRUE(atoms_of(8));
}

}  // namespace
}  // namespace quarn
