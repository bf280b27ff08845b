// Secondary-structure helpers: the psipred translation table, the display
// columns of seqaa, and the elements of a summary (runs of two or more,
// single letters give none).
#include "analysis/secondary_structure.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/pdb_sec_struct.h"

namespace quarn {
namespace {

TEST(SecondaryStructure, PsipredTable) {
  std::string s = " tT35bBHEIGsS";
  translt_psi(" tT35bBHEIGsS", "CCCHCEEHECHCC", s);
  EXPECT_EQ(s, "CCCHCEEHECHCC");
  std::string simple = "GIBEHt";
  translt_psi("GIBE", "35bB", simple);
  EXPECT_EQ(simple, "35bBHt");
}

TEST(SecondaryStructure, DisplayColumns) {
  const int index[] = {0, 3, 1, 4};
  std::string target(5, 'x');
  seqaa("abcd", index, 3, target);
  EXPECT_EQ(target, "cad  ");
}

TEST(SecondaryStructure, ElementsOfSummary) {
  //                      1234567890123456
  const std::string sum = "HHHH E EE tt GG H";
  const auto rows = pdb_sec_struct::analyze_summary(sum);
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(rows[1], (P{{1, 4}}));  // the single H at 17 is none
  EXPECT_EQ(rows[4], (P{{8, 9}}));  // the single E at 6 is none
  EXPECT_EQ(rows[5], (P{{11, 12}}));
  EXPECT_EQ(rows[3], (P{{14, 15}}));
  EXPECT_TRUE(rows[2].empty());
}

}  // namespace
}  // namespace quarn
