// Splitting residue-number texts and residue lists.
#include "molecule/resnum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"

namespace quarn {
namespace {

namespace qd = quarndata;

TEST(Rsplit, Table) {
  struct Case {
    const char* id;
    int mode;
    const char* chain;
    int number;
    const char* insertion;
  };
  const std::vector<Case> cases = {
      {"A12", 0, "A", 12, ""},   {"12", 1, "A", 12, ""},   {"12", 2, ".", 12, ""},
      {"12", 0, "", 12, ""},     {"B_7", 0, "B", 7, ""},   {"-5", 0, "", -5, ""},
      {"-5", 1, "A", -5, ""},    {"ABC", 0, "ABC", 0, ""}, {"", 2, ".", 0, ""},
      {"100AB", 0, "", 100, "AB"},
      // A single insertion character is kept (12A and 12 are different
      // residues).
      {"100A", 0, "", 100, "A"},  {"B102A", 0, "B", 102, "A"},
      // Chains that end in a digit stand before a "_": the whole text
      // before the last "_" that the number follows is the chain.
      {"1_12", 1, "1", 12, ""},   {"B2_1", 0, "B2", 1, ""},  {"12_3", 2, "12", 3, ""},
      {"x_1_1", 0, "x_1", 1, ""}, {"A1_-5", 1, "A1", -5, ""}, {"B2_12A", 0, "B2", 12, "A"},
      {"AB1_", 2, "AB1", 0, ""},  {"_7", 1, "A", 7, ""},
      // An "_" that no number follows belongs to the insertion.
      {"A12_x", 0, "A", 12, "_x"},
  };
  for (const Case& c : cases) {
    Str<5> chain, ins;
    int number = -99;
    rsplit(c.id, chain, number, ins, c.mode);
    EXPECT_EQ(chain.str(), c.chain) << c.id;
    EXPECT_EQ(number, c.number) << c.id;
    EXPECT_EQ(ins.str(), c.insertion) << c.id;
  }
}

// Numbers of up to 9 digits (leading zeros not counted) and chain parts of
// up to 5 characters can be held.
TEST(ResnumOk, Table) {
  const struct {
    const char* id;
    bool ok;
  } cases[] = {
      {"12", true},          {"A999999999", true}, {"-999999999", true}, {"0000000001234", true},
      {"ABC", true},         {"", true},           {"1000000000", false}, {"2147483647", false},
      {"A4294967297", false}, {"-2147483648", false}, {"B_1234567890", false},
      // Chain parts of up to five characters, as the writers keep them.
      {"ABCDE12", true},     {"ABCDEF12", false}, {"XYZW1_101", true}, {"XYZW12_101", false},
  };
  for (const auto& c : cases) EXPECT_EQ(resnum_ok(c.id), c.ok) << c.id;
}

void molecule(const std::vector<std::string>& numbers) {
  qd::nr = static_cast<int>(numbers.size());
  qd::rnum.allocate(1, qd::nr);
  for (int i = 1; i <= qd::nr; ++i) qd::rnum(i) = numbers[static_cast<std::size_t>(i - 1)];
}

std::string selected(const char* list) {
  std::string text = list;
  Array<bool> flags(1, qd::nr);
  flags.fill(false);
  selres(text, flags);
  std::string s;
  for (int i = 1; i <= qd::nr; ++i) s += flags(i) ? '1' : '0';
  return s;
}

TEST(Selres, UnchainedMolecule) {
  std::vector<std::string> numbers;
  for (int i = 1; i <= 10; ++i) numbers.push_back(std::to_string(i));
  molecule(numbers);
  struct Case {
    const char* list;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"", "1111111111"},        {"*", "1111111111"},     {"::", "0000000000"},
      {" : ", "0000000000"},     {"3..7", "0011111000"},  {"3-7", "0011111000"},
      {"5..", "0000111111"},     {"..4", "1111000000"},   {"0..3", "1110000000"},
      {"8..20", "0000000111"},   {"20..30", "0000000000"}, {"1?", "0000000001"},
      {"1, 3", "1010000000"},    {"2,*", "1111111111"},   {"7..3", "0000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(selected(c.list), c.expect) << c.list;
  // Negative numbers are single items.
  molecule({"-3", "-2", "-1", "0", "1"});
  EXPECT_EQ(selected("-2"), "01000");
  EXPECT_EQ(selected("-2..0"), "01110");
}

TEST(Selres, ChainsAndOrderOfTheMolecule) {
  std::vector<std::string> numbers;
  for (const char* ch : {"A", "B"})
    for (int i = 1; i <= 50; ++i) numbers.push_back(ch + std::to_string(i));
  molecule(numbers);
  std::string s = selected("A40..B10");
  EXPECT_EQ(s.find('1'), 39u);
  EXPECT_EQ(s.rfind('1'), 59u);
  EXPECT_EQ(std::count(s.begin(), s.end(), '1'), 21);
  // No chain part sorts before every chain letter: 40..B10 starts at A1.
  s = selected("40..B10");
  EXPECT_EQ(s.find('1'), 0u);
  EXPECT_EQ(s.rfind('1'), 59u);
  EXPECT_EQ(selected("A: 5")[4], '1');
}

TEST(Msplit, ChainsNumbersInsertions) {
  molecule({"1", "2", "3A"});
  Array<Str<5>> chains(1, 3), ins(1, 3);
  Array<int> num(1, 3);
  bool any = true;
  msplit(chains, num, ins, any);
  EXPECT_FALSE(any);
  EXPECT_EQ(num(3), 3);
  EXPECT_EQ(ins(3).str(), "A");
  molecule({"1", "B2", "3"});
  msplit(chains, num, ins, any);
  EXPECT_TRUE(any);
  EXPECT_EQ(chains(2).str(), "B");
  EXPECT_TRUE(chains(1).blank());
  qd::nr = 0;
  msplit(chains, num, ins, any);
  EXPECT_FALSE(any);
}

}  // namespace
}  // namespace quarn
