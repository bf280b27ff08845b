// The atoms command: select, count and list, saved selections and the
// actions that are not part of the program yet, on a molecule built from
// the standard library (PHE 1, LEU 2).
#include "molecule/atoms_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/tovrakdata.h"
#include "standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;
using testing_molecule::ScreenCapture;

class AtomsCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"PHE", "LEU"}, {"1", "2"}));
  }
  void SetUp() override {
    tovrakdata::erflag = false;
    q::asel.fill(true);
  }
  void TearDown() override { tovrakdata::erflag = false; }

  // Runs the command with the given parameters; returns the screen lines.
  static std::vector<std::string> run(const std::vector<std::string>& words) {
    Array<Str<1000>> p(1, 20);
    int n = static_cast<int>(words.size());
    for (int i = 1; i <= n; ++i) p(i) = words[i - 1];
    ScreenCapture screen;
    atoms(p, n);
    return screen.lines;
  }
  static int selected() {
    int c = 0;
    for (int a = 1; a <= q::na; ++a) c += q::asel(a) ? 1 : 0;
    return c;
  }
  static int named(const char* name) {
    int c = 0;
    for (int a = 1; a <= q::na; ++a) c += q::anam(a) == name ? 1 : 0;
    return c;
  }
};

std::string counted(int c, int n) { return "    " + std::to_string(c) + " out of " + std::to_string(n) + " atoms selected."; }

TEST_F(AtomsCommandTest, SelectAndCount) {
  const int n = q::na;
  EXPECT_EQ(run({"select", "HA"}), std::vector<std::string>{counted(named("HA"), n)});
  EXPECT_EQ(selected(), 2);
  // count reports without changing the current selection.
  EXPECT_EQ(run({"count", "CA"}), std::vector<std::string>{counted(2, n)});
  EXPECT_EQ(selected(), 2);
  // The command word alone keeps the current selection.
  EXPECT_EQ(run({}), std::vector<std::string>{counted(2, n)});
  // An abbreviated action.
  EXPECT_EQ(run({"co", "*"}), std::vector<std::string>{counted(n, n)});
  EXPECT_EQ(run({"select", "-*"}), std::vector<std::string>{counted(0, n)});
  EXPECT_EQ(selected(), 0);
  EXPECT_FALSE(haverr());
}

TEST_F(AtomsCommandTest, ResidueLinesFromInformationLevelFour) {
  tovrakdata::infos = 4;
  const std::vector<std::string> lines = run({"count", "CA C 1 + HA 2"});
  tovrakdata::infos = 3;
  const std::vector<std::string> expected = {"    PHE      1: CA C", "    LEU      2: HA",
                                             counted(3, q::na)};
  EXPECT_EQ(lines, expected);
}

TEST_F(AtomsCommandTest, SavedSelections) {
  run({"select", "CA", "save=core"});
  run({"select", "*"});
  EXPECT_EQ(run({"count", "core"}), std::vector<std::string>{counted(2, q::na)});
  EXPECT_EQ(selected(), q::na);
  // A name longer than a saved name can hold is refused, nothing changed.
  const std::vector<std::string> lines = run({"select", "HA", "save=a_name_of_21_chars_xx"});
  EXPECT_TRUE(haverr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Selection name \"a_name_of_21_chars_xx\" is longer than 20 characters."),
            std::string::npos) << lines[0];
  EXPECT_EQ(selected(), q::na);
  tovrakdata::erflag = false;
  run({"count", "HA", "save=a_name_of_20_chars_x"});
  EXPECT_EQ(run({"count", "a_name_of_20_chars_x"}), std::vector<std::string>{counted(2, q::na)});
}

TEST_F(AtomsCommandTest, ListLayout) {
  const int ca = atom_named(2, "CA");
  q::achrg(ca) = -0.125;
  q::anam(ca) = "CAX";
  const std::vector<std::string> lines = run({"list", "HB2 1 + CAX 2"});
  q::anam(ca) = "CA";
  q::achrg(ca) = 0.0;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "    Atom  Residue   Lib    Stereo Pseudo Heavy  Type   Radius    Mass  Charge   Shift     Calib");
  // Columns: descriptor 1-14, library name 17-21, partner 24-28, pseudo
  // atom 31-35, heavy atom 38-42, type 45-49, radius 52-57, mass 58-65,
  // charge 66-73. The heavy atom of CA is itself.
  EXPECT_EQ(lines[1].substr(4, 49), "HB2   PHE    1         HB3    QB     CB     H_ALI");
  EXPECT_EQ(lines[1].substr(4 + 57, 8), "    1.01");
  EXPECT_EQ(lines[2].substr(4, 49), "CAX   LEU    2  CA                   CAX    C_ALI");
  EXPECT_EQ(lines[2].substr(4 + 57, 16), "   12.01  -0.125");
  EXPECT_EQ(lines[3], "    2 atoms listed.");
  // No selected atom: no header.
  EXPECT_EQ(run({"list", "-*"}), std::vector<std::string>{"    0 atoms listed."});
}

// swap of the methyl groups of LEU 2: the protons HD1k and HD2k exchange
// their shifts with the pseudo atoms QD1, QD2 and the carbons CD1, CD2
// (the protons kept theirs, while restraints and peaks on them moved).
TEST_F(AtomsCommandTest, SwapMovesMethylProtonShifts) {
  for (int a = 1; a <= q::na; ++a) {
    q::shift(a, 1) = a;
    q::iprot(a, 1) = a;
  }
  EXPECT_EQ(run({"swap", "HD12 2"}), std::vector<std::string>{"    1 diastereotopic pair swapped."});
  const char* one[] = {"HD11", "HD12", "HD13", "QD1", "CD1"};
  const char* two[] = {"HD21", "HD22", "HD23", "QD2", "CD2"};
  for (int k = 0; k < 5; ++k) {
    const int x = atom_named(2, one[k]), y = atom_named(2, two[k]);
    EXPECT_EQ(q::shift(x, 1), y) << one[k];
    EXPECT_EQ(q::shift(y, 1), x) << two[k];
    EXPECT_EQ(q::iprot(x, 1), y) << one[k];
  }
  // The other atoms keep their shifts.
  const int hg = atom_named(2, "HG");
  EXPECT_EQ(q::shift(hg, 1), hg);
  for (int a = 1; a <= q::na; ++a) {
    q::shift(a, 1) = 999.0;
    q::iprot(a, 1) = -999999;
  }
  EXPECT_FALSE(haverr());
}

// shift= numbers the protons of the atoms without one: the atom's own
// number, or one above the largest when another atom holds it; numbers
// given earlier in the pass count for the later atoms.
TEST_F(AtomsCommandTest, ShiftNumbersProtons) {
  for (int a = 1; a <= q::na; ++a) q::asel(a) = a <= 6;
  q::iprot(3, 1) = 5;
  run({"set", "shift=7.5"});
  EXPECT_FALSE(haverr());
  const int expected[] = {1, 2, 5, 4, 6, 7};
  for (int a = 1; a <= 6; ++a) EXPECT_EQ(q::iprot(a, 1), expected[a - 1]) << a;
  EXPECT_EQ(q::shift(4, 1), 7.5);
  EXPECT_EQ(q::iprot(7, 1), -999999);
  for (int a = 1; a <= q::na; ++a) {
    q::shift(a, 1) = 999.0;
    q::iprot(a, 1) = -999999;
  }
}

// calibrate with a range of peak lists that holds none (no list is read
// here) stored the constant for no atom and said it was set; it is
// refused with nothing changed.
TEST_F(AtomsCommandTest, CalibrateOutsideThePeakLists) {
  const double before = q::calcon;
  for (const char* lists : {"peaklists=2..3", "peaklists=0..0", "peaklists=-2..-1"}) {
    const std::vector<std::string> lines = run({"calibrate", "constant=2.5e6", lists});
    EXPECT_TRUE(haverr()) << lists;
    ASSERT_EQ(lines.size(), 1u) << lists;
    EXPECT_NE(lines[0].find("No peak list in the range "), std::string::npos) << lines[0];
    EXPECT_EQ(q::calcon, before) << lists;
    tovrakdata::erflag = false;
  }
  EXPECT_EQ(run({"calibrate", "constant=2.5e6", "peaklists=1..4"}),
            std::vector<std::string>{"    Calibration constant 2.50E+06 set for " + std::to_string(q::na) + " atoms."});
  EXPECT_EQ(q::acal(1, 1), 2.5e6);
  q::calcon = before;
  for (int a = 1; a <= q::na; ++a) q::acal(a, 1) = 0.0;
}

TEST_F(AtomsCommandTest, ActionOptionErrors) {
  // Each action parses its own options: an unknown option is an error.
  for (const char* action : {"list", "set", "stereo", "swap", "stavex", "calibrate", "observable",
                             "attach", "substitute", "gyration", "accessibility"}) {
    run({action, "bogus=1"});
    EXPECT_TRUE(haverr()) << action;
    tovrakdata::erflag = false;
  }
}

}  // namespace
}  // namespace quarn
