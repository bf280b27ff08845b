// Reading upper and lower distance-limit files into the restraint store.
#include "io/distance_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "writer_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Residues 1 GLY, 2 ALA, 3 LYS, 4 ALA of the standard library.
class DistanceReader : public ::testing::Test {
 protected:
  // The sink goes in before the molecule is built and lines_ is emptied last, so whatever the
  // build prints is captured and then dropped; a test sees only the output of its own reads.
  void SetUp() override {
    previous_sink_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
    writertest::make_molecule("GLY 1\nALA\nLYS\nALA\n");
    saved_ndcl_ = q::ndcl;
    // The restraint store is global, so each test starts it empty with class number 1, the value
    // that idcl then shows for entries read here.
    q::ndco = 0;
    q::ndcl = 1;
    q::indcap = false;
    q::indpop = false;
    lines_.clear();
  }
  // The sink lambda holds this fixture's address, so the earlier sink has to be back before the
  // fixture is destroyed. The error flag, store and tag flags are global too and would otherwise
  // leak into the next test.
  void TearDown() override {
    set_screen_sink(previous_sink_);
    tovrakdata::erflag = false;
    q::ndco = 0;
    q::ndcl = saved_ndcl_;
    q::indcap = false;
    q::indpop = false;
  }

  // Reads append to the store, so calling this twice tests a second file on top of the first. A
  // kind of 1 means upper limits and -1 lower limits. On an unknown atom, mode 0 stops with an
  // error, mode 1 warns and skips, and mode 2 skips silently.
  void read(const std::string& text, int kind = 1, int mode = 0, bool ordered = false, bool add = false) {
    std::istringstream in(text);
    getdco(in, kind, mode, ordered, add);
  }

  // Atom number of name in residue r.
  static int atom(int r, const std::string& name) {
    // The atoms of residue r run from ifira(r) up to, but not including, ifira(r + 1). A name that
    // is absent gives 0, which is no atom number.
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (q::anam(a) == name) return a;
    return 0;
  }

  std::string screen() const {
    std::string t;
    for (const auto& l : lines_) t += l + "\n";
    return t;
  }

  // Filled by the sink for as long as the fixture lives; tests that read several times clear it
  // between reads.
  std::vector<std::string> lines_;

 private:
  ScreenSink previous_sink_;
  int saved_ndcl_ = 0;
};

TEST_F(DistanceReader, AmbiguousRestraintGroupsItsPairs) {
  read("1 GLY HA2 2 ALA H 4.5 #peak 7 #QF 0.5\n"
       "1 GLY HA3 2 ALA H #peak 9 #QF 0.9\n"
       "1 GLY HA2 2 ALA HA 0.0\n"
       "2 ALA H 3 LYS H 5.0 2.0\n");
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::ndco, 4);
  // The first pair of a restraint holds the number of its pairs, and each further pair holds the
  // negative distance back to it. Entry 3 holds -2 and so leads to entry 1; entry 4 stands alone
  // and holds 1.
  const std::vector<int> pointers = {3, -1, -2, 1};
  const std::vector<double> bounds = {4.5, 0.0, 0.0, 5.0};
  for (int e = 1; e <= 4; ++e) {
    EXPECT_EQ(q::indco(e), pointers[e - 1]) << e;
    EXPECT_DOUBLE_EQ(q::dco(e), bounds[e - 1]) << e;
  }
  // Further pairs take identifier, peak and quality of the first line.
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(q::idcoid(e), 1);
    EXPECT_EQ(q::idcpk(e), 7);
    EXPECT_DOUBLE_EQ(q::qfdco(e), 0.5);
  }
  // The identifier is the entry index of the first pair, not a count of restraints: the second
  // restraint gets 4 because the first fills entries 1 to 3.
  EXPECT_EQ(q::idcoid(4), 4);
  // The number after the bound is the weight, which is 1.0 when left out.
  EXPECT_DOUBLE_EQ(q::weidco(4), 2.0);
  EXPECT_DOUBLE_EQ(q::weidco(1), 1.0);
  EXPECT_EQ(q::idcl(4), 1);
  EXPECT_EQ(q::idcoa(1, 1), atom(1, "HA2"));
  EXPECT_EQ(q::idcoa(2, 1), atom(2, "H"));
}

TEST_F(DistanceReader, LowerLimitsAreStoredNegated) {
  read("1 GLY HA2 2 ALA H 1.8\n2 ALA H 2 ALA QB 0\n", -1);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::ndco, 2);
  // Bounds of both kinds share dco, and the sign tells a lower limit from an upper one.
  EXPECT_DOUBLE_EQ(q::dco(1), -1.8);
  EXPECT_DOUBLE_EQ(q::dco(2), 0.0);
  EXPECT_EQ(q::indco(1), 2);
}

TEST_F(DistanceReader, FirstResidueIsCarriedToShortLines) {
  read("4 ALA\n"
       "HA 3 LYS H 4.0\n"        // after a two-word line
       "3 LYS HA 4 ALA H 3.0\n"
       "HB2 4 ALA H 4.5 1.5\n");  // after a restraint line: 3 LYS
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::ndco, 3);
  const std::vector<std::pair<int, int>> pairs = {
      {atom(3, "H"), atom(4, "HA")}, {atom(3, "HA"), atom(4, "H")}, {atom(3, "HB2"), atom(4, "H")}};
  for (int e = 1; e <= 3; ++e) {
    // Without the ordered flag the test does not rely on which atom is stored first, so both sides
    // are sorted before they are compared.
    const int lo = std::min(q::idcoa(1, e), q::idcoa(2, e));
    const int hi = std::max(q::idcoa(1, e), q::idcoa(2, e));
    EXPECT_EQ(lo, std::min(pairs[e - 1].first, pairs[e - 1].second)) << e;
    EXPECT_EQ(hi, std::max(pairs[e - 1].first, pairs[e - 1].second)) << e;
  }
  EXPECT_DOUBLE_EQ(q::weidco(3), 1.5);
}

TEST_F(DistanceReader, OrderedKeepsTheWrittenOrder) {
  read("4 ALA HA 3 LYS H 4.0\n", 1, 0, true);
  ASSERT_EQ(q::ndco, 1);
  EXPECT_EQ(q::idcoa(1, 1), atom(4, "HA"));
  EXPECT_EQ(q::idcoa(2, 1), atom(3, "H"));
}

TEST_F(DistanceReader, CommentsAndTags) {
  struct Case {
    std::string tail;
    std::string comment;
    int peak;
    int list;
    double support;
    double qf;
    double cap;
    double pop;
  };
  // Tags are taken off the tail and the rest becomes the comment. #plist counts as a tag only
  // after #peak: alone, it ends up as the comment text "plist 2" and the list number stays 0.
  const Case cases[] = {
      {"# strong", "strong", 0, 0, 0.0, 1.0, q::no_cap, 1.0},
      {"#peak 17 #SUP 0.8 ## strong", "strong", 17, 0, 0.8, 1.0, q::no_cap, 1.0},
      {"#plist 2", "plist 2", 0, 0, 0.0, 1.0, q::no_cap, 1.0},
      {"#peak 3 #plist 2 #QF 0.5 #CAP 2.5 #POP 0.7", "", 3, 2, 0.0, 0.5, 2.5, 0.7},
      {"", "", 0, 0, 0.0, 1.0, q::no_cap, 1.0},
  };
  for (const Case& c : cases) {
    q::ndco = 0;
    read("1 GLY HA2 2 ALA H 4.5 " + c.tail + "\n");
    ASSERT_FALSE(haverr()) << c.tail << screen();
    ASSERT_EQ(q::ndco, 1) << c.tail;
    EXPECT_EQ(std::string(q::dcocmt(1)), c.comment) << c.tail;
    EXPECT_EQ(q::idcpk(1), c.peak) << c.tail;
    EXPECT_EQ(q::idcpkl(1), c.list) << c.tail;
    EXPECT_DOUBLE_EQ(q::supdco(1), c.support) << c.tail;
    EXPECT_DOUBLE_EQ(q::qfdco(1), c.qf) << c.tail;
    EXPECT_DOUBLE_EQ(q::dcocap(1), c.cap) << c.tail;
    EXPECT_DOUBLE_EQ(q::dcopop(1), c.pop) << c.tail;
    EXPECT_EQ(q::indcap, c.cap < 1e10) << c.tail;
    // The flags are not reset between cases, so the last case, which has no tags, also checks that
    // a read clears the indpop set by the #POP case before it.
    EXPECT_EQ(q::indpop, c.pop != 1.0) << c.tail;
  }
}

TEST_F(DistanceReader, BadLinesStopWithTheLineShown) {
  struct Case {
    std::string text;
    std::string first_message;  // empty: only the read error
    int line;
  };
  const Case cases[] = {
      {"1 GLY HA2 2 ALA H\n", "Illegal ambiguous distance restraint.", 1},
      {"1 GLY HA2 2 ALA H 0.0\n", "Illegal ambiguous distance restraint.", 1},
      {"1 GLY HA2 2 ALA H 4.5\n1 GLY HA2 2 ALA H -1.0\n", "Negative distance bound.", 2},
      {"1 GLY HA2 2 ALA H 4.5 1.0 extra\n", "", 1},
      {"1 GLY HA2\n", "", 1},
      {"\n1 GLY HA2 2 ALA\n", "", 2},
      {"HA2 2 ALA H 4.5\n", "", 1},  // five words without a first residue
      {"1 GLY HA2 2 ALA H four\n", "", 1},
      {"1 GLY HA2 2 ALA H 4.5 heavy\n", "", 1},
      {"1 GLY HA2 2 ALA H 4.5 #peak x\n", "", 1},
      // Numbers that the store cannot hold (they came back as others).
      {"1 GLY HA2 2 ALA H 4.5 #peak 99999999999\n", "", 1},
      {"1 GLY HA2 2 ALA H 4.5 #peak 3 #plist 4294967295\n", "", 1},
      {"1 GLY HA2 2 ALA H 4.5\n1 GLY HX 2 ALA H 3.0\n", "Illegal atom name", 2},
  };
  for (const Case& c : cases) {
    q::ndco = 0;
    lines_.clear();
    // The error flag stays set after a failed read, so it is cleared here to make the check below
    // speak for this case alone.
    tovrakdata::erflag = false;
    read(c.text);
    EXPECT_TRUE(haverr()) << c.text;
    EXPECT_EQ(q::ndco, 0) << c.text;
    const std::string s = screen();
    EXPECT_NE(s.find("Cannot read line " + std::to_string(c.line) + ":"), std::string::npos) << c.text << s;
    if (!c.first_message.empty()) {
      EXPECT_NE(s.find(c.first_message), std::string::npos) << c.text << s;
    }
  }
  tovrakdata::erflag = false;
}

TEST_F(DistanceReader, WeightWithComparisonSignIsIgnored) {
  // A word starting with a comparison sign may stand in the weight's place and leaves the default
  // weight, whereas a plain word such as "heavy" there is an error.
  read("1 GLY HA2 2 ALA H 4.5 <3\n");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_DOUBLE_EQ(q::weidco(1), 1.0);
}

// An unknown atom on the first line of an ambiguous restraint drops the
// whole restraint: its further pairs never join the restraint before it.
TEST_F(DistanceReader, UnknownAtomSkipsTheWholeRestraint) {
  const std::string text =
      "1 GLY HA2 2 ALA H 4.5\n"
      "2 ALA HX 4 ALA H 6.0\n"
      "2 ALA HA 4 ALA QB\n"
      "2 ALA HA 4 ALA H 0.0\n"
      "3 LYS HA 4 ALA H 3.0\n"
      "3 LYS HA 4 ALA HX\n"   // unknown further pair: dropped alone
      "3 LYS HA 4 ALA QB\n";
  for (int mode : {1, 2}) {
    q::ndco = 0;
    lines_.clear();
    read(text, 1, mode);
    ASSERT_FALSE(haverr()) << mode << screen();
    ASSERT_EQ(q::ndco, 3) << mode;
    EXPECT_EQ(q::indco(1), 1) << mode;
    EXPECT_EQ(q::indco(2), 2) << mode;
    EXPECT_EQ(q::indco(3), -1) << mode;
    EXPECT_DOUBLE_EQ(q::dco(2), 3.0) << mode;
    const std::string s = screen();
    EXPECT_EQ(s.find("*** WARNING: Illegal atom name \"HX\"") != std::string::npos, mode == 1) << s;
    EXPECT_EQ(s.find("ERROR"), std::string::npos) << s;
  }
}

TEST_F(DistanceReader, UnknownAtomOnTheFirstRestraintOfTheFile) {
  // The second line has no bound and no stored restraint before it, so it must be skipped with the
  // first line and not reported as an illegal ambiguous restraint.
  read("2 ALA HX 4 ALA H 6.0\n2 ALA HA 4 ALA QB\n3 LYS HA 4 ALA H 3.0\n", 1, 2);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::ndco, 1);
  EXPECT_DOUBLE_EQ(q::dco(1), 3.0);
}

TEST_F(DistanceReader, AddDropsRepeatsOfTheSameKind) {
  const std::string upl = "1 GLY HA2 2 ALA H 4.5\n1 GLY HA3 2 ALA H\n3 LYS HA 4 ALA H 3.0\n";
  read(upl);
  ASSERT_EQ(q::ndco, 3);
  // Same pairs in another order, other bounds: dropped; one new restraint kept.
  read("2 ALA H 1 GLY HA3 5.5\n2 ALA H 1 GLY HA2\n2 ALA HA 3 LYS H 4.0\n3 LYS HA 4 ALA H 9.0\n", 1, 0, false,
       true);
  ASSERT_FALSE(haverr()) << screen();
  // Only 2 ALA HA to 3 LYS H is new. The repeats do not update the stored bounds either: 4.5 and
  // 3.0 stay, not 5.5 and 9.0.
  ASSERT_EQ(q::ndco, 4);
  EXPECT_DOUBLE_EQ(q::dco(1), 4.5);
  EXPECT_DOUBLE_EQ(q::dco(3), 3.0);
  EXPECT_DOUBLE_EQ(q::dco(4), 4.0);
  EXPECT_EQ(q::indco(4), 1);
  // Reading the same file again with add leaves the store unchanged.
  read(upl, 1, 0, false, true);
  EXPECT_EQ(q::ndco, 4);
  // Lower limits with the same pairs are of the other kind: added.
  read("1 GLY HA2 2 ALA H 1.8\n", -1, 0, false, true);
  ASSERT_EQ(q::ndco, 5);
  EXPECT_DOUBLE_EQ(q::dco(5), -1.8);
}

TEST_F(DistanceReader, AddComparesWithTheStoredRestraintsOnly) {
  read("1 GLY HA2 2 ALA H 4.5\n1 GLY HA3 2 ALA H\n");
  read("2 ALA HA 3 LYS H 1.8\n", -1);
  ASSERT_EQ(q::ndco, 3);
  // New restraints that repeat each other but nothing stored are both kept,
  // every copy of a stored one is dropped, and an upper limit on the pair of
  // a stored lower limit is added.
  read("3 LYS HA 4 ALA H 3.0\n2 ALA H 1 GLY HA3 5.0\n2 ALA H 1 GLY HA2\n3 LYS HA 4 ALA H 3.5\n"
       "1 GLY HA3 2 ALA H 6.0\n1 GLY HA2 2 ALA H\n2 ALA HA 3 LYS H 2.0\n",
       1, 0, false, true);
  ASSERT_FALSE(haverr()) << screen();
  // Three stored entries plus the bounds 3.0, 3.5 and 2.0; both copies of the two-pair restraint,
  // with 5.0 and 6.0, are gone.
  ASSERT_EQ(q::ndco, 6);
  EXPECT_DOUBLE_EQ(q::dco(1), 4.5);
  EXPECT_DOUBLE_EQ(q::dco(3), -1.8);
  EXPECT_DOUBLE_EQ(q::dco(4), 3.0);
  EXPECT_DOUBLE_EQ(q::dco(5), 3.5);
  EXPECT_DOUBLE_EQ(q::dco(6), 2.0);
  EXPECT_EQ(q::indco(6), 1);
}

TEST_F(DistanceReader, AppendKeepsWhatIsStored) {
  read("1 GLY HA2 2 ALA H 4.5\n");
  // The class number in force at the time of a read marks its entries. Without add, the identical
  // restraint is stored a second time.
  q::ndcl = 2;
  read("1 GLY HA2 2 ALA H 4.5\n");
  ASSERT_EQ(q::ndco, 2);
  EXPECT_EQ(q::idcl(1), 1);
  EXPECT_EQ(q::idcl(2), 2);
  EXPECT_EQ(q::idcoid(2), 2);
}

}  // namespace
}  // namespace quarn
