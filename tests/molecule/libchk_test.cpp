// Residue-library consistency check: a consistent library, every error
// kind, the geometry warnings and the repairs of the correcting mode.
#include "molecule/libchk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/library_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

namespace qd = quarndata;

const std::string kSmall = std::string(QUARN_SOURCE_DIR) + "/tests/io/data/small.lib";

// Atom types for hand-made entries.
const std::string kTypes = "ATOMTYPES 4 0.2\n 1 H 1.0 0 1\n 2 C 1.5 0 6\n 3 Q 0.0 0 0\n 4 S 1.8 0 16\n";

// Each test gets an empty library and a screen sink that collects output lines in `screen`. A test
// then loads entries through read or read_small, may alter qd::coord directly, and calls check.
// The library, the error flag and the information levels are globals shared with other tests, so
// SetUp and TearDown set them explicitly.
class LibChk : public ::testing::Test {
 protected:
  void SetUp() override {
    empty_library();
    old_ = set_screen_sink([this](std::string_view l) { screen.emplace_back(l); });
  }
  // Separate from SetUp because tests with several cases call it between rounds: the entries there
  // are all named X, and each round must judge its own entry alone.
  void empty_library() {
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 2;
    qd::naa = qd::nattyp = qd::maxat = qd::maxdih = 0;
    spectradata::nspec = 0;
    alolib(0, 0, 0, 0, 0);
  }
  // The sink installed by SetUp captures this fixture, so the previous one has to be put back
  // before the fixture is destroyed.
  void TearDown() override {
    set_screen_sink(old_);
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 3;
  }
  // Clears the screen after loading, so that messages of the reader do not mix with those of the
  // check. A failed assertion leaves only this helper; the calling test continues.
  void read(const std::string& text) {
    std::istringstream in(text);
    getlib(in, 0);
    ASSERT_FALSE(haverr()) << (screen.empty() ? "" : screen.back());
    screen.clear();
  }
  void read_small() {
    std::ifstream in(kSmall);
    std::stringstream ss;
    ss << in.rdbuf();
    read(ss.str());
  }
  // Clears the lines and the error flag first, so the returned lines, haverr() and `severe` all
  // describe this one call. Mode 1 runs the basic checks, mode 2 adds residue headings and
  // geometry, and mode 3 also corrects the coordinates.
  std::vector<std::string> check(int mode) {
    screen.clear();
    tovrakdata::erflag = false;
    severe = libchk(mode);
    return screen;
  }
  bool severe = false;  // the last check found an error that makes building unsafe
  // Exchanges positions only. Names, bonds and pseudo atom pointers stay with their atom numbers,
  // so the entry remains consistent while the geometry no longer fits the names.
  static void swap_atoms(int a, int b, int k) {
    for (int m = 1; m <= 3; ++m) std::swap(qd::coord(m, a, k), qd::coord(m, b, k));
  }

  std::vector<std::string> screen;
  ScreenSink old_;
};

using Lines = std::vector<std::string>;

TEST_F(LibChk, ConsistentLibrary) {
  read_small();
  EXPECT_EQ(check(1), Lines{});
  EXPECT_FALSE(haverr());
  // Mode 2 prints an empty line and a heading for every residue, even when there is nothing to
  // report.
  EXPECT_EQ(check(2), (Lines{"", "    Residue ALA:", "", "    Residue GLY:"}));
  EXPECT_FALSE(haverr());
}

// A C-H bond of 1.30 A is unusual (more than 20 % off 1.08 A), one of
// 1.29 A is not; S-S bonds have no reference length.
TEST_F(LibChk, BondLengths) {
  for (const char* d : {"1.30", "1.29"}) {
    empty_library();
    // C1 lies at the origin and H1 on the x axis, so the inserted text is the bond length itself.
    // The limit is 1.2 * 1.08 = 1.296 A, which lies between the two values. S1 and S2 are about
    // 9.2 A apart and still give no warning.
    read(kTypes + "RESIDUE   X        0    4    1    4\n"
                  "   1 C1   C  0 0.0   0.0 0.0 0.0   2 3\n"
                  "   2 H1   H  0 0.0   " + std::string(d) + " 0.0 0.0   1\n"
                  "   3 S1   S  0 0.0   -0.5 1.4 0.0   1 4\n"
                  "   4 S2   S  0 0.0   -1.5 3.0 9.0   3\n");
    const Lines out = check(2);
    if (std::string(d) == "1.30") {
      EXPECT_EQ(out, (Lines{"", "    Residue X:", "*** WARNING: Unusual bond length C1-H1 = 1.30 A"}));
    } else {
      EXPECT_EQ(out, (Lines{"", "    Residue X:"}));
    }
    // No geometry in the basic mode.
    EXPECT_EQ(check(1), Lines{});
  }
}

// Atoms 1 and 2 are both named C1, so the two connectivity messages mean different atoms: C3 lists
// atom 2, which does not list it back, and H5 lists atom 1, which does not either. The pseudo atom
// pointer of H5 is 3, a carbon. The second entry adds only the duplicate residue name.
TEST_F(LibChk, ErrorsOfNamesConnectivityAndPseudoAtoms) {
  read(kTypes +
       "RESIDUE   X        2    6    1    6\n"
       "   1 A1    0 0 0.0 1 2 3 4 6\n"
       "   2 A1    0 0 0.0 2 1 3 4 5\n"
       "   1 C1   C  0 0.0   0.0 0.0 0.0   2 3\n"
       "   2 C1   C  0 0.0   1.5 0.0 0.0   1\n"
       "   3 C3   C  0 0.0   -0.5 1.4 0.0   1 2\n"
       "   4 Q1   Q  0 0.0   0.0 0.0 0.0\n"
       "   5 H5   H  0 0.0   0.0 0.0 1.0   1 0 0 0 3\n"
       "   6 Q2   Q  0 0.0   0.0 0.0 0.0\n"
       "RESIDUE   X        0    3    1    3\n"
       "   1 C1   C  0 0.0   0.0 0.0 0.0\n"
       "   2 C2   C  0 0.0   1.5 0.0 0.0\n"
       "   3 C3   C  0 0.0   -0.5 1.4 0.0\n");
  const Lines out = check(1);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(out, (Lines{
                     "*** ERROR: Duplicate residue name X.",
                     "*** ERROR: Duplicate angle name A1 in residue X.",
                     "*** ERROR: Duplicate atom name C1 in residue X.",
                     "*** ERROR: Angle A1 in residue X affects preceding angle(s).",
                     "*** ERROR: Inconsistent connectivities for atoms C3 and C1 in residue X.",
                     "*** ERROR: Inconsistent connectivities for atoms H5 and C1 in residue X.",
                     "*** ERROR: Wrong pseudoatom pointer for atom H5 in residue X.",
                     "*** ERROR: Pseudo atom Q1 in residue X does not represent other atoms.",
                     "*** ERROR: Pseudo atom Q2 in residue X does not represent other atoms.",
                 }));
  // The pseudo atoms without members keep their positions.
  EXPECT_EQ(qd::coord(3, 4, 1), 0.0);
  // Correction moves a pseudo atom according to its members; Q1, atom 4 of entry 1, has none. A
  // NaN coordinate would fail the comparison below as well.
  check(3);
  EXPECT_EQ(qd::coord(3, 4, 1), 0.0);
}

TEST_F(LibChk, NumbersOutsideTheEntry) {
  read(kTypes + "RESIDUE   X        0    3    1    3\n"
                "   1 C1   C  0 0.0   0.0 0.0 0.0   2 9\n"
                "   2 C2   C  0 0.0   1.5 0.0 0.0   1\n"
                "   3 C3   C  0 0.0   -0.5 1.4 0.0\n");
  // The entry has 3 atoms, so 9 is reported once, as out of range, and not a second time as a
  // one-sided bond.
  EXPECT_EQ(check(2),
            (Lines{"", "    Residue X:", "*** ERROR: Atom number 9 bonded to atom C1 out of range in residue X."}));
  EXPECT_TRUE(severe);
}

// A number outside the entry names the angle or atom whose line holds it.
TEST_F(LibChk, NumbersOutsideTheEntryNamed) {
  // In an atom line the fifth number after the coordinates is the pseudo atom pointer, hence the
  // zeros before the 8. A 0 means no atom and is not reported, as the last number of T1 shows.
  read(kTypes + "RESIDUE   X        1    4    1    4\n"
                "   1 T1       0  0  0.0   1 2 3 7  0\n"
                "   1 C1   C  0 0.0   0.0 0.0 0.0   2\n"
                "   2 C2   C  0 0.0   1.5 0.0 0.0   1 3\n"
                "   3 C3   C  0 0.0   2.0 1.4 0.0   2 4\n"
                "   4 C4   C  0 0.0   3.5 1.4 0.0   3 0 0 0 8\n");
  const Lines out = check(1);
  EXPECT_EQ(out, (Lines{"*** ERROR: Atom number 7 of angle T1 out of range in residue X.",
                        "*** ERROR: Atom number 8 of the pseudo atom of atom C4 out of range in residue X."}));
  EXPECT_TRUE(severe);
}

// Errors that make building unsafe are severe (the library is refused);
// a pseudo atom without members, a duplicate residue name and a wrong angle
// order are errors the library is kept with.
TEST_F(LibChk, SevereErrors) {
  const std::string two = "   1 C1   C  0 0.0   0.0 0.0 0.0   2\n"
                          "   2 C2   C  0 0.0   1.5 0.0 0.0   1\n";
  // The header announces three atoms, so each case that uses this text has to append exactly one
  // atom line.
  const std::string three = "RESIDUE   X        0    3    1    3\n" + two;
  const struct {
    std::string entry;
    bool severe;
  } cases[] = {
      {"RESIDUE   X        0    2    1    2\n" + two, false},
      {three + "   3 Q1   Q  0 0.0   0.0 0.0 0.0\n", false},     // pseudo atom without members
      {three + "   3 C1   C  0 0.0   0.0 0.0 0.0\n", true},      // duplicate atom name
      {three + "   3 H3   H  0 0.0   0.0 0.0 1.0   1\n", true},  // one-sided connectivity
      {three + "   3 H3   H  0 0.0   0.0 0.0 1.0   0 0 0 0 1\n", true},  // pointer to a carbon
      {three + "   3 H3   H  0 0.0   0.0 0.0 1.0   7\n", true},  // atom number out of range
  };
  for (const auto& c : cases) {
    empty_library();
    read(kTypes + c.entry);
    check(1);
    EXPECT_EQ(severe, c.severe) << c.entry;
  }
}

TEST_F(LibChk, MethyleneOrder) {
  read_small();
  // Atoms 5 and 6 of entry 2.
  swap_atoms(5, 6, 2);  // HA2 and HA3 of GLY
  Lines out = check(2);
  EXPECT_FALSE(haverr());
  // Two lines for each of the two headings, then the warning at index 4. It is a warning, so the
  // error flag stays unset.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[4], "*** WARNING: Atoms HA2 and HA3 in residue GLY should be exchanged.");
  out = check(3);
  // Searched for rather than compared as a whole, because mode 3 also prints a line for each
  // methyl group and pseudo atom it treats.
  EXPECT_NE(std::find(out.begin(), out.end(), "*** WARNING: Atoms HA2 and HA3 in residue GLY exchanged."), out.end());
  EXPECT_EQ(check(2), (Lines{"", "    Residue ALA:", "", "    Residue GLY:"}));
}

TEST_F(LibChk, MethylAndPseudoAtomsCorrected) {
  read_small();
  const Lines expected = {"",
                          "    Residue ALA:",
                          "    CH3 group CB in residue ALA symmetrized (deviation 0.000 A).",
                          "    Position of pseudo atom QB in residue ALA corrected (deviation 0.000 A).",
                          "",
                          "    Residue GLY:",
                          "    Position of pseudo atom QA in residue GLY corrected (deviation 0.000 A)."};
  EXPECT_EQ(check(3), expected);
  // A second pass must find the same zero deviations, so correcting an already corrected library
  // does not make it drift.
  EXPECT_EQ(check(3), expected);
  // A displaced hydrogen: reported in mode 2, moved back in mode 3.
  qd::coord(3, 9, 1) += 0.05;
  Lines out = check(2);
  EXPECT_NE(std::find(out.begin(), out.end(), "    CH3 group CB in residue ALA is not symmetric (deviation 0.050 A)."),
            out.end());
  // QB is the mean of three hydrogens, so moving one by 0.050 A shifts it by 0.050 / 3 = 0.017 A.
  EXPECT_NE(std::find(out.begin(), out.end(), "    Position of pseudo atom QB in residue ALA inaccurate (deviation 0.017 A)."),
            out.end());
  check(3);
  EXPECT_EQ(check(2), (Lines{"", "    Residue ALA:", "", "    Residue GLY:"}));
}

TEST_F(LibChk, RoundsCoordinates) {
  read_small();
  qd::coord(1, 4, 1) = 1.23456789;
  qd::coord(2, 4, 1) = -0.00004;
  int mode = 1;
  // Even the basic mode rounds the stored coordinates, to four decimals: 1.23456789 becomes
  // 1.2346, and -0.00004 becomes zero.
  libchk(mode);
  EXPECT_EQ(qd::coord(1, 4, 1), 1.2346);
  EXPECT_EQ(qd::coord(2, 4, 1), 0.0);
}

}  // namespace
}  // namespace quarn
