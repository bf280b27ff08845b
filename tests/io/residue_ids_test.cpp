// PDB residue fields and composed residue-number texts.
#include "io/residue_ids.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ResidueIds, PdbResidueField) {
  struct Case {
    const char* id;
    int n;
    const char* field;
  } cases[] = {
      {"A12", 6, "A  12 "},   {"1234", 6, "A1234 "}, {"12345", 6, "12345 "},
      {"AB7", 6, "AB  7 "},   {"12", 6, "A  12 "},   {"B105XY", 6, "B 105X"},
      {"100AB", 10, "A 100AB   "}, {"100A", 6, "A 100A"}, {"-5", 5, "A  -5"},
      {"B_7", 6, "B   7 "},
  };
  for (const Case& c : cases) EXPECT_EQ(pdbrid(c.id, c.n), c.field) << c.id;
}

TEST(ResidueIds, TooShortFieldStops) {
  EXPECT_DEATH(pdbrid("A12", 4), "");
}

TEST(ResidueIds, PdbResidueNameKeepsTheComponent) {
  struct Case {
    const char* name;
    const char* pdb;
  } cases[] = {
      {"ALA+", "ALA"}, {"HISD+", "HIS"}, {"CYSS", "CYS"}, {"GLY", "GLY"}, {"DA+", "DA "}, {"DT-", "DT "},
      {"DC", "DC "},   {"G+", "G  "},    {"U-", "U  "},   {"A", "A  "},   {"LN", "LN "}, {"+X", "+X "},
  };
  for (const Case& c : cases) EXPECT_EQ(pdb_resnam(c.name), c.pdb) << c.name;
}

// Columns 13-16 of a PDB record: a leading digit goes to the end of the
// name, as the coordinate and the sequence readers both take it.
TEST(ResidueIds, PdbAtomNameMovesALeadingDigit) {
  EXPECT_EQ(pdb_atom_name("1HB "), "HB1");
  EXPECT_EQ(pdb_atom_name("2HD1"), "HD12");
  EXPECT_EQ(pdb_atom_name(" CA "), "CA");
  EXPECT_EQ(pdb_atom_name("HO5'"), "HO5'");
  EXPECT_EQ(pdb_atom_name("1H"), "H1");
  EXPECT_EQ(pdb_atom_name(""), "");
}

TEST(ResidueIds, ComposedIdentifier) {
  EXPECT_EQ(genid('A', 12), "A12");
  EXPECT_EQ(genid('1', 12), "1_12");
  EXPECT_EQ(genid(' ', 7), "7");
}

}  // namespace
}  // namespace quarn
