// Finding residues, atoms and dihedral angles by name in a molecule built
// from the standard library: PHE 15, LEU 16, VAL 17, GLY 18.
#include "molecule/lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/tovrakdata.h"
#include "support/fixed_text.h"
#include "standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;
using testing_molecule::ScreenCapture;

class LookupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"PHE", "LEU", "VAL", "GLY"}, {"15", "16", "17", "18"}));
  }
  void SetUp() override { tovrakdata::erflag = false; }
  void TearDown() override { tovrakdata::erflag = false; }
};

// Residue, name as written, expected atom name ("" = not found).
struct AtomCase {
  int r;
  const char* name;
  const char* expected;
};

TEST_F(LookupTest, AtomNameForms) {
  const AtomCase cases[] = {
      {1, "HB2", "HB2"},   {1, "HBx", "HB2"},  {1, "HBy", "HB3"},  {1, "HB", "QB"},
      {1, "HB#", "QB"},    {1, "HB%", "QB"},   {1, "HB*", "QB"},   {1, "HB##", "QB"},
      {1, "QB", "QB"},     {1, "HD", "QD"},    {1, "HDx", "HD1"},  {1, "HDy", "HD2"},
      {1, "C%", "CA"},     {1, "C*", "CA"},    {1, "CD#", "CD1"},  {1, "HB###", ""},
      {2, "HD1", "QD1"},   {2, "HD1#", "QD1"}, {2, "HD", "QQD"},   {2, "QQD", "QQD"},
      {2, "HD2%", "QD2"},  {2, "QD1", "QD1"},  {2, "HD11", "HD11"},
      {3, "QQG", "QQG"},   {3, "HG", "QQG"},   {3, "HG#", "QQG"},  {3, "HG1", "QG1"},
      {3, "HG2x", "HG21"}, {3, "HG2y", "HG23"}, {3, "QGx", "QG1"}, {3, "QGy", "QG2"},
      {4, "HA#", "QA"},    {4, "HAx", "HA2"},  {4, "x", ""},       {4, "hb2", ""},
      // a bare Q or QQ is no pseudo atom of these residues, not the amide H
      {1, "Q", ""},        {1, "QQ", ""},      {4, "QQ", ""},      {4, "H", "H"},
      {2, "QQ%", "QQD"},   {3, "QQ#", "QQG"},
  };
  for (const auto& c : cases) {
    const int k = iatom(c.name, c.r, 2);
    if (*c.expected == '\0') {
      EXPECT_EQ(k, 0) << c.name;
    } else {
      ASSERT_GT(k, 0) << c.name;
      EXPECT_EQ(q::anam(k).str(), c.expected) << c.name;
      EXPECT_EQ(q::iar(k), c.r) << c.name;
    }
  }
  // A one-character y takes the last atom of the residue (empty prefix).
  EXPECT_EQ(iatom("y", 4, 2), q::ifira(5) - 1);
}

TEST_F(LookupTest, ExactNameComesBeforeStereoSuffix) {
  const int ha = atom_named(1, "HA");
  q::anam(ha) = "HBx";
  EXPECT_EQ(iatom("HBx", 1, 2), ha);
  q::anam(ha) = "HA";
}

// Stereo suffixes of nucleotide sugar pairs next to base atoms whose names
// begin with the same stem, imitated by renaming atoms of PHE 15 (HB2/HB3
// form the pair QB, HD1/HD2 the pair QD): x and y land on the two members
// of one pair, never on the atom named the stem.
struct RenameCase {
  std::vector<std::pair<const char*, const char*>> renames;  // PHE name -> new name
  const char* query;
  const char* expected;
};

TEST_F(LookupTest, StereoSuffixLandsOnOnePair) {
  using R = std::vector<std::pair<const char*, const char*>>;
  const R pyrimidine_after{{"HB2", "H5'"}, {"HB3", "H5''"}, {"HZ", "H5"}};
  const R pyrimidine_before{{"HA", "H5"}, {"HB2", "H5'"}, {"HB3", "H5''"}};
  const R guanine_dna{{"HB2", "H2'"}, {"HB3", "H2''"}, {"HD1", "H21"}, {"HD2", "H22"}, {"HZ", "H2"}};
  const R adenine_dna{{"HA", "H2"}, {"HB2", "H2'"}, {"HB3", "H2''"}};
  const R guanine_rna{{"HA", "H2'"}, {"HD1", "H21"}, {"HD2", "H22"}};
  const RenameCase cases[] = {
      {pyrimidine_after, "H5x", "H5'"},  {pyrimidine_after, "H5y", "H5''"},
      {pyrimidine_before, "H5x", "H5'"}, {pyrimidine_before, "H5y", "H5''"},
      {guanine_dna, "H2x", "H2'"},       {guanine_dna, "H2y", "H2''"},
      {adenine_dna, "H2x", "H2'"},       {adenine_dna, "H2y", "H2''"},
      {guanine_rna, "H2x", "H21"},       {guanine_rna, "H2y", "H22"},
      {{}, "HEx", "HE1"},                {{}, "HEy", "HE2"},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, std::string>> saved;
    for (const auto& [from, to] : c.renames) {
      const int k = atom_named(1, from);
      ASSERT_GT(k, 0) << from;
      saved.emplace_back(k, from);
      q::anam(k) = to;
    }
    const int k = iatom(c.query, 1, 2);
    const std::string got = k > 0 ? std::string(trimr(q::anam(k).str())) : "";
    for (const auto& [k2, name] : saved) q::anam(k2) = name;
    EXPECT_EQ(got, c.expected) << c.query << " after " << c.renames.size() << " renames";
  }
}

// While a molecule is being built (the covalent links of a NEF molecular
// system are looked up before it is completed) there is no pseudo-atom
// table: the stereo suffix takes the rule by names alone.
TEST_F(LookupTest, StereoSuffixWithoutPseudoAtomTable) {
  Array<int> nqa;
  Array2<int> iqa;
  std::swap(nqa, q::nqa);
  std::swap(iqa, q::iqa);
  const AtomCase cases[] = {{1, "HBx", "HB2"}, {1, "HBy", "HB3"}, {1, "HDx", "HD1"}, {1, "HDy", "HD2"}};
  std::vector<std::string> got;
  for (const auto& c : cases) {
    const int k = iatom(c.name, c.r, 2);
    got.push_back(k > 0 ? std::string(trimr(q::anam(k).str())) : "");
  }
  std::swap(nqa, q::nqa);
  std::swap(iqa, q::iqa);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << cases[i].name;
}

TEST_F(LookupTest, FailureModes) {
  const std::string message = "Illegal atom name \"HZ9\" for residue PHE 15.";
  {
    ScreenCapture screen;
    EXPECT_EQ(iatom("HZ9", 1, 0), 0);
    EXPECT_TRUE(haverr());
    EXPECT_NE(screen.text().find(message), std::string::npos) << screen.text();
  }
  tovrakdata::erflag = false;
  {
    ScreenCapture screen;
    EXPECT_EQ(iatom("HZ9", 1, 1), 0);
    EXPECT_FALSE(haverr());
    EXPECT_NE(screen.text().find(message), std::string::npos) << screen.text();
  }
  {
    ScreenCapture screen;
    EXPECT_EQ(iatom("HZ9", 1, 2), 0);
    EXPECT_EQ(iangle("CHI9", 1, 2), 0);
    EXPECT_EQ(iaxp("resid 99 and name CA", 2), 0);
    EXPECT_FALSE(haverr());
    EXPECT_TRUE(screen.lines.empty());
  }
  {
    // Many silent misses (a file full of unknown names read with
    // unknown=skip) leave nothing pending for the next message.
    ScreenCapture screen;
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(iatom("HZ9", 1, 2), 0);
      EXPECT_EQ(iangle("CHI9", 1, 2), 0);
      EXPECT_EQ(iaxp("resid 99 and name CA", 2), 0);
    }
    EXPECT_EQ(iatom("HZ9", 1, 1), 0);
    EXPECT_NE(screen.text().find(message), std::string::npos) << screen.text();
  }
  {
    ScreenCapture screen;
    EXPECT_EQ(iangle("CHI3", 2, 0), 0);
    EXPECT_TRUE(haverr());
    EXPECT_NE(screen.text().find("Illegal angle name \"CHI3\" for residue LEU 16."), std::string::npos);
  }
}

TEST_F(LookupTest, Angles) {
  const int k = iangle("CHI2", 2, 0);
  ASSERT_GT(k, 0);
  EXPECT_EQ(q::dnam(k).str(), "CHI2");
  EXPECT_EQ(q::idr(k), 2);
  EXPECT_EQ(iangle("CHI2", 3, 2), 0);
  // No wildcard or suffix rule for angles.
  EXPECT_EQ(iangle("CHI*", 2, 2), 0);
}

TEST_F(LookupTest, ResiduesAndTheirWarnings) {
  EXPECT_EQ(iresid("16", "LEU", 0), 2);
  EXPECT_EQ(iresid("A16", "*", 0), 2);
  EXPECT_EQ(iresid("B16", "*", 2), 0);
  EXPECT_FALSE(haverr());

  auto warns = [](const char* text, const char* name, int mode) {
    ScreenCapture screen;
    iresid(text, name, mode);
    return screen.text();
  };
  const std::string wrong = "Wrong name \"ALA\" for residue LEU 16.";
  EXPECT_NE(warns("16", "ALA", 1).find(wrong), std::string::npos);
  EXPECT_EQ(warns("16", "ALA", 1), "");  // same text and name: no repetition
  EXPECT_EQ(warns("17", "VAL", 1), "");
  EXPECT_NE(warns("16", "ALA", 0).find(wrong), std::string::npos);
  EXPECT_EQ(warns("16", "ALA", 2), "");
  EXPECT_FALSE(haverr());

  // Missing numbers: mode 1 warns once per text, mode 0 every time.
  EXPECT_NE(warns("99", "*", 1).find("Illegal residue number 99."), std::string::npos);
  EXPECT_EQ(warns("99", "*", 1), "");
  EXPECT_FALSE(haverr());
  EXPECT_NE(warns("99", "*", 0).find("Illegal residue number 99."), std::string::npos);
  EXPECT_TRUE(haverr());
}

// A residue index gives what the scan of the residues gives; a residue
// renumbered while it lives is noticed on a hit; an index turned off
// leaves the scan, and the outer index is remade after it.
TEST_F(LookupTest, ResidueIndexAgreesWithTheScan) {
  const std::vector<std::string> texts = {"15", "16", "A16", "B16", "99", "16  ", "", "A", "1"};
  const Str<10> saved = q::rnum(4);
  q::rnum(4) = "16";  // a repeated number: the first residue wins
  std::vector<int> scan;
  for (const std::string& t : texts) scan.push_back(iresid(t, "*", 2));
  EXPECT_EQ(scan, (std::vector<int>{1, 2, 2, 0, 0, 2, 0, 0, 0}));
  {
    ResidueIndex index;
    std::vector<int> indexed;
    for (const std::string& t : texts) indexed.push_back(iresid(t, "*", 2));
    EXPECT_EQ(indexed, scan);
    q::rnum(2) = "99";
    EXPECT_EQ(iresid("16", "*", 2), 4);
    EXPECT_EQ(iresid("99", "*", 2), 2);
    {
      ResidueIndex off(false);
      q::rnum(2) = "16";
      EXPECT_EQ(iresid("16", "*", 2), 2);
    }
    EXPECT_EQ(iresid("99", "*", 2), 0);
    EXPECT_EQ(iresid("16", "*", 2), 2);
  }
  q::rnum(4) = saved;
  EXPECT_EQ(iresid("18", "*", 2), 4);
  EXPECT_FALSE(haverr());
}

// A leading "A" is dropped only when no residue has the text itself: in a
// molecule of chains A and AA (more chains than letters), AA1 is residue
// AA1 and not A1, by the scan and by the index alike.
TEST_F(LookupTest, ExactResidueTextComesBeforeDroppedChainA) {
  const Str<10> saved1 = q::rnum(1), saved2 = q::rnum(2), saved3 = q::rnum(3);
  q::rnum(1) = "A1";
  q::rnum(2) = "AA1";
  q::rnum(3) = "B1";
  const std::vector<std::string> texts = {"AA1", "A1", "AB1", "AAA1", "1", "AB2"};
  const std::vector<int> expected = {2, 1, 3, 2, 0, 0};
  std::vector<int> scan, indexed;
  for (const std::string& t : texts) scan.push_back(iresid(t, "*", 2));
  {
    ResidueIndex index;
    for (const std::string& t : texts) indexed.push_back(iresid(t, "*", 2));
  }
  q::rnum(1) = saved1;
  q::rnum(2) = saved2;
  q::rnum(3) = saved3;
  EXPECT_EQ(scan, expected);
  EXPECT_EQ(indexed, expected);
  EXPECT_FALSE(haverr());
}

TEST_F(LookupTest, XplorSelections) {
  struct Case {
    const char* text;
    int r;
    const char* expected;
  };
  const Case cases[] = {
      {"( resid 15 and name HB* )", 1, "QB"},
      {"( resid 15 and name HB2 )", 1, "HB2"},
      {"(resid 15 and name hb#)", 1, "QB"},
      {"( segid \"\" and resid 15 and name HB3 )", 1, "HB3"},
      {"( segid \"A\" and residue 16 and name HD1% )", 2, "QD1"},
      {"( resid 16 and (name HD1# or name HD2#) )", 2, "QQD"},
      {"((resid 16 and name HD1#) or (resid 16 and name HD2#))", 2, "QQD"},
      {"((segid \"A\" and resid 15 and name HB2) or (segid \"A\" and resid 15 and name HB3))", 1, "QB"},
      {"( resid 17 and name HG1+ )", 3, "QG1"},
      {"( resid 15 and name CA )", 1, "CA"},
      {"( resid 16 and name HN )", 2, "H"},  // the X-PLOR name of the amide proton
      {"( resid 16 and name hn )", 2, "H"},
      {"( resid 15 and name HB2 and name HA )", 0, ""},
      {"( resid 15A and name CA )", 0, ""},
      // Atoms of two residues or two chains are no atom of one residue.
      {"((resid 15 and name HB2) or (resid 16 and name HB2))", 0, ""},
      {"((segid \"A\" and resid 15 and name CA) or (segid \"B\" and resid 15 and name CA))", 0, ""},
      {"( segid \"B\" and resid 15 and name CA )", 0, ""},
      // Atoms left out or a range of residues: not the atoms listed.
      {"( resid 15 and name HB* and not name HB3 )", 0, ""},
      {"( resid 15 and not (name HB2) and name HB* )", 0, ""},
      {"( resid 15 : 16 and name CA )", 0, ""},
      {"( resid 15 )", 0, ""},
      {"( name CA )", 0, ""},
      {"( resid 15 and name XX )", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    const int k = iaxp(c.text, 2);
    if (c.r == 0) {
      EXPECT_EQ(k, 0) << c.text;
    } else {
      ASSERT_GT(k, 0) << c.text;
      EXPECT_EQ(q::anam(k).str(), c.expected) << c.text;
      EXPECT_EQ(q::iar(k), c.r) << c.text;
    }
  }
  ScreenCapture screen;
  EXPECT_EQ(iaxp("( resid 15 and name XX )", 1), 0);
  EXPECT_NE(screen.text().find("Illegal atom selection \"( resid 15 and name XX )\"."), std::string::npos);
  EXPECT_FALSE(haverr());
}

}  // namespace
}  // namespace quarn

// Names given by the user are stored as their first 5 characters; a blank
// or control character inside those would split the name in every file.
TEST(OneWordName, BlanksInsideTheStoredNameAreRefused) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"HA", true},      {"HB2", true},       {"ALA+", true},    {"HXABCD E", true},
      {"H A", false},    {"S R", false},      {"H\tA", false},   {"  CA  ", true},
      {"ABCD E", true},  {"AB DE", false},    {"*", true},       {"H'5", true},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(quarn::one_word_name(name), ok) << name;
}
