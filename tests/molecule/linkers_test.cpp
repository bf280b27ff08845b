// Linker residues between the chains of a sequence (insert_linkers) and in
// the built molecule (linker_residue), with the standard library.
#include "molecule/linkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "molecule/standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Sets the sequence (names and numbers) without building it.
void set_sequence(const std::vector<std::string>& names, const std::vector<std::string>& numbers) {
  q::nr = static_cast<int>(names.size());
  q::rnam.allocate(1, q::nr);
  q::rnum.allocate(1, q::nr);
  q::cis.allocate(1, q::nr);
  for (int i = 1; i <= q::nr; ++i) {
    q::rnam(i) = names[static_cast<std::size_t>(i - 1)];
    q::rnum(i) = numbers[static_cast<std::size_t>(i - 1)];
    q::cis(i) = false;
  }
}

std::vector<std::string> sequence() {
  std::vector<std::string> s;
  for (int i = 1; i <= q::nr; ++i) s.push_back(std::string(q::rnam(i)) + " " + std::string(q::rnum(i)));
  return s;
}

class Linkers : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    ASSERT_TRUE(testing_library::read_standard_library());
  }
  void TearDown() override { tovrakdata::erflag = false; }
};

TEST_F(Linkers, KindsAndNumbersInTheBreaks) {
  struct Case {
    std::vector<std::string> names, numbers, chains;
    std::vector<bool> starts;
    int count;
    std::vector<std::string> expected;
    int breaks;
  };
  const Case cases[] = {
      // Two protein chains: LL, numbered on from the highest number of
      // the chain before the break (A7 is taken, so A8 follows A6).
      {{"ALA", "GLY", "ALA", "SER", "VAL"},
       {"A5", "A3", "A7", "B1", "B2"},
       {"A", "A", "A", "B", "B"},
       {false, false, false, true, false},
       2,
       {"ALA A5", "GLY A3", "ALA A7", "LL A8", "LL A9", "SER B1", "VAL B2"},
       1},
      // DNA to protein: LN, the last one LNA; protein to DNA: LL, then LAN.
      {{"DA", "DC", "ALA", "DG"},
       {"1_1", "1_2", "2_1", "3_1"},
       {"1_", "1_", "2_", "3_"},
       {false, false, true, true},
       2,
       {"DA 1_1", "DC 1_2", "LN 1_3", "LNA 1_4", "ALA 2_1", "LL 2_2", "LAN 2_3", "DG 3_1"},
       2},
      // A break that a linker residue bridges already gets none.
      {{"ALA", "LL", "SER"}, {"A1", "A2", "B1"}, {"A", "A", "B"}, {false, false, true}, 3,
       {"ALA A1", "LL A2", "SER B1"}, 0},
  };
  for (const Case& c : cases) {
    set_sequence(c.names, c.numbers);
    LinkerCount added;
    ASSERT_TRUE(insert_linkers(c.starts, c.chains, c.count, added));
    EXPECT_EQ(sequence(), c.expected);
    EXPECT_EQ(added.breaks, c.breaks);
    EXPECT_EQ(added.residues, static_cast<int>(c.expected.size() - c.names.size()));
  }
}

TEST_F(Linkers, WithoutLinkersTheChainsAreJoinedWithAWarning) {
  testing_molecule::ScreenCapture screen;
  set_sequence({"ALA", "SER"}, {"A1", "B1"});
  LinkerCount added;
  ASSERT_TRUE(insert_linkers({false, true}, {"A", "B"}, 0, added));
  EXPECT_EQ(sequence(), (std::vector<std::string>{"ALA A1", "SER B1"}));
  EXPECT_EQ(added.breaks, 0);
  EXPECT_NE(screen.text().find("Chains joined without linker residues between residues A1 and B1."),
            std::string::npos)
      << screen.text();
}

TEST_F(Linkers, ANumberTooLargeIsAnErrorAndLeavesTheSequence) {
  testing_molecule::ScreenCapture screen;
  set_sequence({"ALA", "SER"}, {"A999999999", "B1"});
  LinkerCount added;
  EXPECT_FALSE(insert_linkers({false, true}, {"A", "B"}, 2, added));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(sequence(), (std::vector<std::string>{"ALA A999999999", "SER B1"}));
  EXPECT_NE(screen.text().find("Illegal residue number"), std::string::npos) << screen.text();
}

TEST_F(Linkers, LinkerResiduesOfTheBuiltMolecule) {
  ASSERT_TRUE(testing_molecule::build_standard({"ALA", "LL", "LL", "TEN", "SER"}, {"1", "2", "3", "4", "5"}));
  std::vector<bool> linker;
  for (int r = 1; r <= q::nr; ++r) linker.push_back(linker_residue(r));
  EXPECT_EQ(linker, (std::vector<bool>{false, true, true, true, false}));
}

}  // namespace
}  // namespace quarn
