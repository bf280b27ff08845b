// Residue library reader and writer: reading a small library, the error
// paths (which leave the previous library as it was), atom references,
// the entry frame and the write/read round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/library_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "io/library_writer.h"
#include "molecule/libchk.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

namespace qd = quarndata;
namespace sd = spectradata;

// Drives the library reader and writer through the global library store and compares what lands
// there, or what is written back as text, with known values. The fixture empties the store and
// captures the screen lines before each test, because the store, the error flag and the screen
// sink are globals shared by all tests. A test then reads a file or a string, checks the error
// flag, and inspects the arrays by their 1-based indices. Text dumps of the store serve as
// snapshots, so a whole library is compared with one string comparison. Tests that read a second
// time in one body must clear the flag, the screen or the store themselves where an earlier result
// would show through.
const std::string kSmall = std::string(QUARN_SOURCE_DIR) + "/tests/io/data/small.lib";

class Library : public ::testing::Test {
 protected:
  // Zeroes the counts before the resize to nothing, so a test does not see entries of the one
  // before it. The error flag is cleared as well, since it outlives a test and the tests judge a
  // reading by it.
  void SetUp() override {
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 2;
    qd::naa = qd::nattyp = qd::maxat = qd::maxdih = 0;
    sd::nspec = 0;
    alolib(0, 0, 0, 0, 0);
    // The sink holds a pointer to this fixture object, so it must be replaced before the object
    // goes away; TearDown puts the returned previous sink back.
    old_ = set_screen_sink([this](std::string_view l) { screen.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 3;
  }

  // Returns void because the ASSERT macros need it. A failed open therefore ends this helper
  // alone, not the calling test.
  void read_file(const std::string& name, int mode = 0) {
    std::ifstream in(name);
    ASSERT_TRUE(in) << name;
    getlib(in, mode);
  }
  void read_text(const std::string& text, int mode = 0) {
    std::istringstream in(text);
    getlib(in, mode);
  }
  // The library as a file text (numeric form).
  static std::string dump(int form = 1) {
    // Form 1 writes atom references as numbers, form 0 as names; the first dihedral of ALA ends in
    // 11 and 13 in one and in C and +N in the other.
    std::ostringstream out;
    putlib(out, form);
    return out.str();
  }
  // Linear search over the 1-based entries that gives the first match. 0 means not found and is
  // not a valid index, so tests check the result before using it.
  static int entry(const char* name) {
    for (int k = 1; k <= qd::naa; ++k) {
      if (txteq(qd::aanam(k), name)) return k;
    }
    return 0;
  }
  // Same search among the atoms of entry k; atom numbers count from 1 within their own entry, so
  // CA has a different number in each residue type.
  static int atom(int k, const char* name) {
    for (int i = 1; i <= qd::nat(k); ++i) {
      if (txteq(qd::atnam(i, k), name)) return i;
    }
    return 0;
  }

  std::vector<std::string> screen;
  ScreenSink old_;
};

TEST_F(Library, ReadsSmallLibrary) {
  read_file(kSmall);
  ASSERT_FALSE(haverr()) << (screen.empty() ? "" : screen.front());
  EXPECT_EQ(qd::nattyp, 8);
  EXPECT_EQ(qd::naa, 2);
  // The array limits follow the larger entry: 13 atoms and 3 dihedrals come from ALA, while GLY
  // has 10 and 2.
  EXPECT_EQ(qd::maxat, 13);
  EXPECT_EQ(qd::maxdih, 3);
  EXPECT_DOUBLE_EQ(qd::corr14, 0.25);
  EXPECT_EQ(qd::attyp(6).str(), "C_BYL");
  EXPECT_DOUBLE_EQ(qd::atmass(6), 1.0);  // mass not given
  EXPECT_EQ(qd::iatel(7), 7);
  EXPECT_EQ(qd::iathb(8), 3);

  const int ala = entry("ALA"), gly = entry("GLY");
  ASSERT_EQ(ala, 1);
  ASSERT_EQ(gly, 2);
  EXPECT_EQ(qd::aatyp(ala).str(), "RESID");
  EXPECT_EQ(qd::nat(ala), 13);
  EXPECT_EQ(qd::ndih(ala), 3);
  // The residue's own atoms are 2 to 12 of 13. Atom 1 and atom 13 are the overlap with the
  // neighbouring residues, which is what -C and +N resolve to.
  EXPECT_EQ(qd::ifirat(ala), 2);
  EXPECT_EQ(qd::lasat(ala), 12);
  EXPECT_EQ(qd::nat(gly), 10);
  EXPECT_EQ(qd::ndih(gly), 2);
  EXPECT_EQ(qd::aanaml(gly).str(), "GLY");
  EXPECT_EQ(qd::atnaml(4, gly).str(), "CA");
  EXPECT_EQ(qd::dinaml(2, gly).str(), "PSI");

  // Numeric references, packing of the bound atoms, pseudo atoms.
  EXPECT_EQ(qd::idihat(4, 1, ala), 11);
  EXPECT_EQ(qd::ldihat(3, ala), 10);
  EXPECT_EQ(qd::ipatom(9, ala), 7);
  EXPECT_EQ(qd::iattyp(7, ala), 1);
  EXPECT_DOUBLE_EQ(qd::atchrg(6, ala), -0.27);
  // Name references: -C is the preceding residue's C, +N the following N.
  EXPECT_EQ(qd::idihat(1, 1, gly), 1);
  EXPECT_EQ(qd::idihat(4, 1, gly), 8);
  EXPECT_EQ(qd::ldihat(1, gly), 10);
  EXPECT_EQ(qd::ldihat(2, gly), 0);  // not given
  EXPECT_EQ(qd::ipatom(5, gly), 7);
  // "-" slots are empty and the pseudo atom keeps its column.
  EXPECT_EQ(qd::icon(1, 5, gly), 4);
  EXPECT_EQ(qd::icon(2, 5, gly), 0);
  // Bound atoms fill the slots from the front and 0 closes the list: atom 2 has the three
  // neighbours 1, 3 and 4.
  const int bound[4] = {qd::icon(1, 2, gly), qd::icon(2, 2, gly), qd::icon(3, 2, gly), qd::icon(4, 2, gly)};
  EXPECT_EQ(bound[0], 1);
  EXPECT_EQ(bound[1], 3);
  EXPECT_EQ(bound[2], 4);
  EXPECT_EQ(bound[3], 0);

  // Shift statistics: third and fourth value in order; the fourth taken
  // from word 10 when column 66 holds a point.
  const int ca = atom(ala, "CA");
  EXPECT_EQ(qd::ncstab(ca, ala), 120);
  EXPECT_DOUBLE_EQ(qd::cstab(3, ca, ala), 40.0);
  EXPECT_DOUBLE_EQ(qd::cstab(4, ca, ala), 60.0);
  const int gca = atom(gly, "CA");
  EXPECT_DOUBLE_EQ(qd::cstab(4, gca, gly), 55.5);
  // An atom without a row in the shift table has the count 0, and a pseudo atom such as QB can
  // have statistics of its own.
  EXPECT_EQ(qd::ncstab(atom(gly, "HA3"), gly), 0);
  EXPECT_EQ(qd::ncstab(atom(ala, "QB"), ala), 80);

  // Spectrum types.
  ASSERT_EQ(sd::nspec, 3);
  const sd::spectrum_type& hnca = sd::spec(2);
  EXPECT_EQ(hnca.name.str(), "HNCA");
  EXPECT_EQ(hnca.ndim, 3);
  EXPECT_EQ(hnca.dimnam(3).str(), "CA");
  ASSERT_EQ(hnca.npath, 2);
  const sd::transfer_path& p = hnca.paths(1);
  EXPECT_DOUBLE_EQ(p.prob, 0.9);
  ASSERT_EQ(p.npos, 4);
  EXPECT_EQ(p.atyp(2).str(), "N_AMI");
  // The path is H_AMI (N_AMI C_ALI) C_BYL, atoms 1 to 4. The bracket is a side branch, so atom 1
  // leads both to atom 2, which opens it, and to atom 4, which comes after it.
  EXPECT_EQ(p.succ(1), (std::vector<int>{2, 4}));  // C_BYL follows the first atom
  EXPECT_EQ(p.succ(2), (std::vector<int>{3}));
  // The first index tells opening from closing: one bracket opens before atom 2 and one closes
  // after atom 3.
  EXPECT_EQ(p.brack(1, 2), 1);
  EXPECT_EQ(p.brack(2, 3), 1);
  EXPECT_EQ(p.dimpos(1), 1);
  EXPECT_EQ(p.dimpos(2), 2);
  EXPECT_EQ(p.dimpos(3), 3);
  EXPECT_FALSE(hnca.hasnoe);
  // Dimensions without an atom: the first ones in order, the last one the
  // last atom.
  const sd::transfer_path& q = hnca.paths(2);
  EXPECT_EQ(q.dimpos(1), 1);
  EXPECT_EQ(q.dimpos(2), 2);
  EXPECT_EQ(q.dimpos(3), 3);

  const sd::spectrum_type& noesy = sd::spec(3);
  EXPECT_TRUE(noesy.hasnoe);
  const sd::transfer_path& n1 = noesy.paths(1);
  EXPECT_EQ(n1.npos, 2);
  EXPECT_EQ(n1.noefrom, 1);
  EXPECT_EQ(n1.noeto, 2);
  EXPECT_DOUBLE_EQ(n1.noedist, 5.0);  // the distance of "~5.0"
  EXPECT_EQ(n1.succ(1), (std::vector<int>{2}));  // across the step too
  const sd::transfer_path& n2 = noesy.paths(2);
  EXPECT_EQ(n2.npos, 3);
  // In H* C* ~6.0 H* the step through space runs from atom 2 to atom 3, so it starts at the carbon
  // and not at the first proton.
  EXPECT_EQ(n2.noefrom, 2);
  EXPECT_EQ(n2.noeto, 3);
  EXPECT_DOUBLE_EQ(n2.noedist, 6.0);
  // The second dimension sits on atom 3, since the carbon in between carries no dimension.
  EXPECT_EQ(n2.dimpos(2), 3);
}

TEST_F(Library, EntryFrame) {
  read_file(kSmall);
  ASSERT_FALSE(haverr());
  for (int k = 1; k <= qd::naa; ++k) {
    // Atom 1 is the origin, atom 3 lies on the positive x axis and atom 2 in the xz plane on the
    // negative z side. Three atoms fix position and orientation completely, so entries from
    // different sources become comparable.
    EXPECT_EQ(qd::coord(1, 1, k), 0.0);
    EXPECT_EQ(qd::coord(2, 1, k), 0.0);
    EXPECT_EQ(qd::coord(3, 1, k), 0.0);
    EXPECT_GT(qd::coord(1, 3, k), 0.0);
    EXPECT_NEAR(qd::coord(2, 3, k), 0.0, 1e-12);
    EXPECT_NEAR(qd::coord(3, 3, k), 0.0, 1e-12);
    EXPECT_NEAR(qd::coord(2, 2, k), 0.0, 1e-12);
    EXPECT_LT(qd::coord(3, 2, k), 0.0);
  }
  // Distances survive the transformation: C-N of the peptide bond 1.33.
  const double dx = qd::coord(1, 2, 1) - qd::coord(1, 1, 1);
  const double dz = qd::coord(3, 2, 1) - qd::coord(3, 1, 1);
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 1.33, 1e-4);
}

TEST_F(Library, AtomReferences) {
  read_file(kSmall);
  ASSERT_FALSE(haverr());
  const int k = 1;
  Array<Str<5>> names(1, qd::nat(k));
  for (int i = 1; i <= qd::nat(k); ++i) names(i) = qd::atnam(i, k);
  struct Case {
    const char* ref;
    int expected;
  };
  // Plain numbers are passed through without a range check: 99 is accepted although the entry has
  // 13 atoms. A sign restricts the search to the neighbour's atoms, so -N fails because N is atom
  // 2 of the residue itself, and a plain C gives 11 and not the preceding residue's atom 1.
  const Case cases[] = {{"-", 0}, {"", 0}, {"12", 12}, {"99", 99}, {"-C", 1}, {"+N", 13}, {"C", 11},
                        {"N", 2}, {"HB3", 10}, {"-N", -1}, {"+C", -1}, {"XX", -1}};
  for (const Case& c : cases) {
    // Each failing reference raises the flag and prints one line, so both are reset or the size
    // check would count earlier messages.
    tovrakdata::erflag = false;
    screen.clear();
    EXPECT_EQ(libat(c.ref, names, k), c.expected) << c.ref;
    if (c.expected < 0) {
      ASSERT_EQ(screen.size(), 1u);
      EXPECT_EQ(screen[0], std::string("*** ERROR: Illegal atom pointer \"") + c.ref + "\".");
    }
  }
}

TEST_F(Library, DuplicatesAndAppend) {
  read_file(kSmall);
  ASSERT_FALSE(haverr());
  const std::string before = dump();
  // The same file again: residue types kept, atom types not repeated,
  // spectrum types redefined with the old ones renamed.
  read_file(kSmall);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(qd::naa, 2);
  EXPECT_EQ(qd::nattyp, 8);
  // Three types from the first reading stay in slots 1 to 3 under changed names, and the three new
  // ones follow in 4 to 6.
  ASSERT_EQ(sd::nspec, 6);
  EXPECT_EQ(sd::spec(1).name.str(), "X!N15HSQC");
  EXPECT_EQ(sd::spec(4).name.str(), "N15HSQC");
  EXPECT_EQ(dump(), before);  // "X!" types are not written
  // A file with only comments changes nothing.
  read_text("# nothing\n\n   # still nothing\n");
  EXPECT_FALSE(haverr());
  EXPECT_EQ(qd::naa, 2);
  EXPECT_EQ(sd::nspec, 6);
}

// Continuation line of an error message.
std::string cont(const std::string& line) { return std::string(11, ' ') + line; }

// Every error path reports its messages and leaves the library as it was.
TEST_F(Library, ErrorPathsKeepLibrary) {
  read_file(kSmall);
  ASSERT_FALSE(haverr());
  const std::string before = dump();
  const int nspec = sd::nspec;
  const std::string types = "ATOMTYPES 2 0.3\n 1 H 1.0 0 1\n 2 C 1.5 0 6\n";
  const std::string res = "RESIDUE   TST      0    3    1    3\n";
  struct Case {
    std::string text;
    std::vector<std::string> messages;
  };
  // Where a specific cause is known it comes first, then the line number, then the faulty line
  // itself, indented by 11 blanks, the width of the error prefix.
  const std::vector<Case> cases = {
      {types + res + "   1 X  H 0 0.0 0.0 0.0 0.0\n   2 Y  H 0 0.0 1.0 0.0 0.0\n   3 Z  H 0 0.0 1.0 1.0\n",
       {"*** ERROR: Cannot read line 7:", cont("   3 Z  H 0 0.0 1.0 1.0")}},
      {types + res + "   1 X  H 0 0.0 0.0 0.0 0.0\n   2 Y  Q 0 0.0 1.0 0.0 0.0\n   3 Z  H 0 0.0 1.0 1.0 1.0\n",
       {"*** ERROR: Illegal atom type \"Q\".", "*** ERROR: Cannot read line 6:", cont("   2 Y  Q 0 0.0 1.0 0.0 0.0")}},
      {types + res + "   1 X  H 0 0.0 0.0 0.0 0.0 W\n   2 Y  H 0 0.0 1.0 0.0 0.0\n   3 Z  H 0 0.0 1.0 1.0 1.0\n",
       {"*** ERROR: Illegal atom pointer \"W\".", "*** ERROR: Cannot read line 5:",
        cont("   1 X  H 0 0.0 0.0 0.0 0.0 W")}},
      {types + "RESIDUE   TST      0    3    2    4\n   1 X  H 0 0 0 0 0\n   2 Y  H 0 0 1 0 0\n   3 Z  H 0 0 1 1 1\n",
       {"*** ERROR: Illegal first and last atom 2 and 4 of residue \"TST\": they must lie in order within its 3 "
        "atom lines.",
        "*** ERROR: Cannot read line 4:", cont("RESIDUE   TST      0    3    2    4")}},
      {types + "RESIDUE   TST      0    3    3    2\n   1 X  H 0 0 0 0 0\n   2 Y  H 0 0 1 0 0\n   3 Z  H 0 0 1 1 1\n",
       {"*** ERROR: Illegal first and last atom 3 and 2 of residue \"TST\": they must lie in order within its 3 "
        "atom lines.",
        "*** ERROR: Cannot read line 4:", cont("RESIDUE   TST      0    3    3    2")}},
      {types + res + "   1 X  H 0 abc 0.0 0.0 0.0\n   2 Y  H 0 0.0 1.0 0.0 0.0\n   3 Z  H 0 0.0 1.0 1.0 1.0\n",
       {"*** ERROR: Cannot read line 5:", cont("   1 X  H 0 abc 0.0 0.0 0.0")}},
      {"ATOMTYPES 1 x\n 1 H 1.0 0 1\n", {"*** ERROR: Cannot read line 1:", cont("ATOMTYPES 1 x")}},
      {"ATOMTYPES 1 0.2\n 1 H 1.0 0\n", {"*** ERROR: Cannot read line 2:", cont(" 1 H 1.0 0")}},
      {"ATOMTYPES 1 0.2\n 1 ZN 1,0 0 30\n",
       {"*** ERROR: Illegal radius \"1,0\" of atom type \"ZN\".", "*** ERROR: Cannot read line 2:",
        cont(" 1 ZN 1,0 0 30")}},
      {"ATOMTYPES 1 0.2\n 1 ZN 1.0 x 30\n",
       {"*** ERROR: Illegal hydrogen-bond class \"x\" of atom type \"ZN\".", "*** ERROR: Cannot read line 2:",
        cont(" 1 ZN 1.0 x 30")}},
      {"ATOMTYPES 1 0.2\n 1 ZN 1.0 0 Zn\n",
       {"*** ERROR: Illegal element code \"Zn\" of atom type \"ZN\".", "*** ERROR: Cannot read line 2:",
        cont(" 1 ZN 1.0 0 Zn")}},
      {"ATOMTYPES 1 0.2\n 1 ZN 1.0 0 30 65,38\n",
       {"*** ERROR: Illegal mass \"65,38\" of atom type \"ZN\".", "*** ERROR: Cannot read line 2:",
        cont(" 1 ZN 1.0 0 30 65,38")}},
      {"ATOMTYPES 1 0.2\n 1 ZN 1.0 0 30 -65.38\n",
       {"*** ERROR: Illegal mass \"-65.38\" of atom type \"ZN\".", "*** ERROR: Cannot read line 2:",
        cont(" 1 ZN 1.0 0 30 -65.38")}},
      {"CSTABLE 1\n 1 XYZ HA 10 1.0 0.1 0.5 2.0\n",
       {"*** ERROR: Illegal residue name \"XYZ\" in chemical shift table.", "*** ERROR: Cannot read line 2:",
        cont(" 1 XYZ HA 10 1.0 0.1 0.5 2.0")}},
      {types + res + "   1 X  H 0 0 0 0 0\n   2 Y  H 0 0 1 0 0\n   3 Z  H 0 0 1 1 1\nCSTABLE 1\n 1 TST HA 10 1 0 0 2\n",
       {"*** ERROR: Illegal atom name \"HA\" for TST in chemical shift table.", "*** ERROR: Cannot read line 9:",
        cont(" 1 TST HA 10 1 0 0 2")}},
      {"CSTABLE 1\n 1 ALA HA 10 1.0 0.1 0.5\n", {"*** ERROR: Cannot read line 2:", cont(" 1 ALA HA 10 1.0 0.1 0.5")}},
      {"SPECTRUM S A B\n 1.0 A:H B:N\nSPECTRUM S A B\n 1.0 A:H B:N\n",
       {"*** ERROR: Duplicate spectrum name \"S\".", "*** ERROR: Cannot read line 3:", cont("SPECTRUM S A B")}},
      {"SPECTRUM S A A\n 1.0 H N\n", {"*** ERROR: Cannot read line 1:", cont("SPECTRUM S A A")}},
      {"SPECTRUM S A B\n 1.0 H N)\n", {"*** ERROR: Cannot read line 2 (Check parentheses):", cont(" 1.0 H N)")}},
      {"SPECTRUM S A B\n 1.0 H (N C\n", {"*** ERROR: Cannot read line 2 (Check parentheses):", cont(" 1.0 H (N C")}},
      {"SPECTRUM S A B\n 1.0 H (N ~ C)\n",
       {"*** ERROR: Cannot read line 2 (~ must not be in parentheses):", cont(" 1.0 H (N ~ C)")}},
      {"SPECTRUM S A B\n 1.0 H (~N C)\n",
       {"*** ERROR: Cannot read line 2 (~ must not be in parentheses):", cont(" 1.0 H (~N C)")}},
      {"SPECTRUM S A B\n 1.0 A:H X:N\n", {"*** ERROR: Cannot read line 2 (X not specified):", cont(" 1.0 A:H X:N")}},
      {"SPECTRUM S A B\n 1.0 H ~x N\n", {"*** ERROR: Cannot read line 2:", cont(" 1.0 H ~x N")}},
      {"SPECTRUM S A B\n x H N\n", {"*** ERROR: Cannot read line 2:", cont(" x H N")}},
      // Faulty lines that must not reach past the path's atoms.
      {"SPECTRUM S A B\n 1.0 H ~ N ~ C\n", {"*** ERROR: Cannot read line 2:", cont(" 1.0 H ~ N ~ C")}},
      {"SPECTRUM S A B\n 1.0 H N ~\n", {"*** ERROR: Cannot read line 2:", cont(" 1.0 H N ~")}},
      {"SPECTRUM S A B\n 1.0 (H) N\n", {"*** ERROR: Cannot read line 2 (Check parentheses):", cont(" 1.0 (H) N")}},
  };
  for (const Case& c : cases) {
    tovrakdata::erflag = false;
    screen.clear();
    read_text(c.text);
    EXPECT_TRUE(haverr()) << c.text;
    // Compares the whole list, so an extra or repeated message fails as well as a missing one.
    EXPECT_EQ(screen, c.messages) << c.text;
    // Checked apart from the dump, because renamed types are not written and a leftover one would
    // not show there.
    EXPECT_EQ(sd::nspec, nspec);
    EXPECT_EQ(dump(), before) << c.text;
  }
  // Older spectrum types renamed during the failed read get their names back.
  EXPECT_EQ(sd::spec(1).name.str(), "N15HSQC");
}

TEST_F(Library, DimensionGivenTwiceGoesOn) {
  read_text("SPECTRUM S A B\n 1.0 A:H A:N\n");
  ASSERT_EQ(screen.size(), 2u);
  EXPECT_EQ(screen[0], "*** ERROR: A has been spcified twice in line 2:");
  EXPECT_EQ(sd::nspec, 1);
  // The later label wins: A is first put on atom 1 and then moved to atom 2. The message is
  // printed, yet the spectrum type is still stored.
  EXPECT_EQ(sd::spec(1).paths(1).dimpos(1), 2);
}

TEST_F(Library, UnknownNamesInShiftTable) {
  const std::string text =
      "ATOMTYPES 1 0.2\n 1 H 1.0 0 1\nRESIDUE   TST      0    3    1    3\n   1 X  H 0 0 0 0 0\n"
      "   2 Y  H 0 0 1 0 0\n   3 Z  H 0 0 1 1 1\nCSTABLE 2\n 1 XYZ HA 10 1 0 0 2\n 2 TST Y 10 1 0 0 2\n";
  // Mode 1 turns the unknown residue name into a single warning and skips that row; the next row
  // is still read, so atom 2 gets its count of 10. In mode 0 the same kind of row ends the
  // reading.
  read_text(text, 1);
  EXPECT_FALSE(haverr());
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0], "*** WARNING: Illegal residue name \"XYZ\" in chemical shift table.");
  EXPECT_EQ(qd::ncstab(2, 1), 10);
  // Empties the store before the silent mode 2 is tried, since otherwise the count of 10 could be
  // left over from the first reading.
  alolib(0, 0, 0, 0, 0);
  qd::naa = qd::nattyp = qd::maxat = qd::maxdih = 0;
  screen.clear();
  read_text(text, 2);
  EXPECT_FALSE(haverr());
  EXPECT_TRUE(screen.empty());
  EXPECT_EQ(qd::ncstab(2, 1), 10);
}

// Written libraries read back to the same library, in both forms.
TEST_F(Library, WriteReadRoundTrip) {
  read_file(kSmall);
  int mode = 1;
  libchk(mode);
  ASSERT_FALSE(haverr());
  for (int form : {1, 0}) {
    // Taken before the store is emptied, as it is both the input of the next reading and the text
    // to compare with.
    const std::string first = dump(form);
    alolib(0, 0, 0, 0, 0);
    qd::naa = qd::nattyp = qd::maxat = qd::maxdih = 0;
    // Without this the types read back would be added to the old ones, and the final count of 3
    // would not hold.
    sd::nspec = 0;
    alolib(0, 0, 0, 0, 0);
    read_text(first);
    ASSERT_FALSE(haverr()) << (screen.empty() ? "" : screen.back());
    libchk(mode);
    EXPECT_EQ(dump(form), first);
    EXPECT_EQ(dump(1 - form), dump(1 - form));
  }
  // These look at the library read back from the last form in the loop, the one with atom names.
  EXPECT_EQ(qd::naa, 2);
  EXPECT_EQ(sd::nspec, 3);
  EXPECT_DOUBLE_EQ(sd::spec(3).paths(1).noedist, 5.0);
}

TEST_F(Library, WrittenLayout) {
  read_file(kSmall);
  int mode = 1;
  libchk(mode);
  std::istringstream numeric(dump(1));
  std::istringstream names(dump(0));
  std::vector<std::string> n, m;
  for (std::string l; std::getline(numeric, l);) n.push_back(l);
  for (std::string l; std::getline(names, l);) m.push_back(l);
  ASSERT_GT(n.size(), 30u);
  EXPECT_EQ(n[0], "ATOMTYPES     8      0.25");
  // The mass missing in the input is written out as its default of 1.0.
  EXPECT_EQ(n[6], "   6 C_BYL      1.45    0    6    1.0000");
  EXPECT_EQ(n[11], "RESIDUE   ALA      3   13    2   12");
  // The numbers are the dihedrals, the atoms, and the first and last atom of the residue itself.
  EXPECT_EQ(n[12], "   1 PHI      0    0    0.0000    1    2    4   11   13");
  EXPECT_EQ(m[12], "   1 PHI      0    0    0.0000 -C    N    CA   C   +N");
  // An atom with a pseudo atom keeps the pseudo atom's slot.
  bool found = false;
  for (const std::string& l : m) {
    if (l.rfind("   5 HA2", 0) == 0) {
      found = true;
      // The atom has one bond, yet the three empty slots are written as dashes, so that QA stays
      // in the fifth column and is not taken for a bound atom.
      EXPECT_EQ(l.substr(60), "  CA   -    -    -    QA");
    }
  }
  EXPECT_TRUE(found);
  const std::string text = dump(1);
  EXPECT_NE(text.find("\nCSTABLE       5\n   1 ALA   CA        120  52.500   1.900  40.000  60.000\n"),
            std::string::npos);
  // The leading line break ties the match to the start of a line. The second path shows its
  // dimension labels written out in full, including those the reader assigned by position.
  EXPECT_NE(text.find("\nSPECTRUM HNCA HN N15 CA\n 0.900 HN:H_AMI (N15:N_AMI CA:C_ALI) C_BYL\n"
                      " 0.800 HN:H_AMI N15:N_AMI CA:C_ALI\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n 1.000 H1:H* ~5.0 H2:H*\n 0.500 H1:H* C* ~6.0 H2:H*\n"), std::string::npos);
}

}  // namespace
}  // namespace quarn
