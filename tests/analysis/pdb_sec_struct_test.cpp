// Secondary-structure records against the PDB column definitions (HELIX
// serial 8-10, chain 20, numbers 22-25 and 34-37, class 39-40, length
// 72-76; TURN identifier 12-14; SHEET sense 39-40 and registration atoms
// 42-45 and 57-60), the topology of a two-stranded sheet, and every strand
// in exactly one written sheet.
#include "analysis/pdb_sec_struct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "data/quarndata.h"

namespace quarn {
namespace {

namespace q = quarndata;
using namespace pdb_sec_struct;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Columns a..b (from 1) of a record, blanks past its end.
std::string cols(const std::string& line, int a, int b) {
  std::string padded = line + std::string(80, ' ');
  return padded.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
}

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nr = q::nr;
    rnam.swap(q::rnam);
    rnum.swap(q::rnum);
    q::nr = 400;
    q::rnam.allocate(1, 400);
    q::rnum.allocate(1, 400);
    for (int r = 1; r <= 400; ++r) {
      q::rnam(r) = r % 2 ? "ALA" : "GLY";
      q::rnum(r) = "B" + std::to_string(r + 100);
    }
  }
  void TearDown() override {
    q::nr = nr;
    rnam.swap(q::rnam);
    rnum.swap(q::rnum);
  }
  int nr = 0;
  Array<Str<5>> rnam;
  Array<Str<10>> rnum;
};

TEST_F(RecordTest, HelixColumns) {
  std::ostringstream out;
  write_pdb_helix({{3, 14, 1}, {20, 23, 6}}, &out, true);
  const auto l = lines_of(out.str());
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(cols(l[1], 1, 6), "HELIX ");
  EXPECT_EQ(cols(l[1], 8, 10), "  2");
  EXPECT_EQ(cols(l[1], 12, 14), "  2");
  EXPECT_EQ(cols(l[1], 16, 18), "GLY");
  EXPECT_EQ(cols(l[1], 20, 20), "B");
  EXPECT_EQ(cols(l[1], 22, 25), " 120");
  EXPECT_EQ(cols(l[1], 28, 30), "ALA");
  EXPECT_EQ(cols(l[1], 32, 32), "B");
  EXPECT_EQ(cols(l[1], 34, 37), " 123");
  EXPECT_EQ(cols(l[1], 39, 40), " 6");
  EXPECT_EQ(cols(l[1], 72, 76), "    4");
  EXPECT_EQ(cols(l[0], 39, 40), " 1");
  EXPECT_EQ(l[0].size(), 76u);
}

TEST_F(RecordTest, TurnIdentifiers) {
  std::vector<std::pair<int, int>> turns;
  for (int k = 0; k < 100; ++k) turns.emplace_back(3 * k + 1, 3 * k + 3);
  std::ostringstream out;
  write_pdb_turns(turns, out);
  const auto l = lines_of(out.str());
  ASSERT_EQ(l.size(), 100u);
  EXPECT_EQ(cols(l[0], 1, 14), "TURN     1 T01");
  EXPECT_EQ(cols(l[98], 8, 14), " 99 T99");
  EXPECT_EQ(cols(l[99], 8, 14), "100 100");
  EXPECT_EQ(cols(l[0], 16, 35), "ALA B 101  ALA B 103");
}

TEST_F(RecordTest, SheetSenseAndRegistration) {
  std::vector<Sheet> sheets(2);
  sheets[1].strands = {{2, 5, 0}, {10, 13, -1}};
  std::vector<std::vector<Registration>> reg(2);
  reg[1] = {Registration{}, Registration{11, 4, 'N', 'O'}};
  std::ostringstream out;
  write_pdb_sheet(sheets, reg, &out, true);
  const auto l = lines_of(out.str());
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(cols(l[0], 1, 16), "SHEET    1   A 2");
  EXPECT_EQ(cols(l[0], 39, 40), " 0");
  EXPECT_EQ(l[0].size(), 40u);
  EXPECT_EQ(cols(l[1], 39, 40), "-1");
  EXPECT_EQ(cols(l[1], 42, 45), " N  ");
  EXPECT_EQ(cols(l[1], 46, 54), "ALA B 111");
  EXPECT_EQ(cols(l[1], 57, 60), " O  ");
  EXPECT_EQ(cols(l[1], 61, 69), "GLY B 104");
}

TEST(SecondaryElements, HelixClassFromTheChirality) {
  //                      1234567890
  const std::string chi = " ++-- --+ ";
  // 2..5: two of each (class 1); 5..8: three "-" and no "+" (left-handed);
  // a range without marks is right-handed.
  EXPECT_EQ(get_helix_chirality(chi, {{2, 5}, {5, 8}, {10, 10}}), (std::vector<int>{1, 6, 1}));
  EXPECT_TRUE(get_helix_chirality(chi, {}).empty());
}

TEST(SecondaryElements, NextRangeByStartResidue) {
  const std::vector<Helix> h = {{4, 12, 1}, {20, 24, 5}};
  const std::vector<std::pair<int, int>> strands = {{2, 3}, {20, 22}, {30, 34}};
  struct Case {
    int position, type, start, end;
  };
  // A helix and a strand of one start: the helix, then past both.
  const Case cases[] = {{-1000, 4, 2, 3}, {2, 1, 4, 12}, {4, 5, 20, 24}, {20, 4, 30, 34}, {30, -1000, -1000, -1000}};
  for (const Case& c : cases) {
    int type = 0, start = 0, end = 0;
    get_next_range(h, strands, c.position, type, start, end);
    EXPECT_EQ(type, c.type) << c.position;
    EXPECT_EQ(start, c.start) << c.position;
    EXPECT_EQ(end, c.end) << c.position;
  }
}

TEST(SheetTopology, TwoStrands) {
  SsStrings ss;
  //             1234567890123456
  ss.sheet = " AAAA    AAAA   ";
  ss.bridge[0] = " AAAA    AAAA   ";
  ss.bridge[1] = std::string(16, ' ');
  const auto sheets = get_sheet_topology({{2, 5}, {10, 13}}, ss);
  ASSERT_GE(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].strands.size(), 2u);
  EXPECT_EQ(sheets[0].strands[0].start, 2);
  EXPECT_EQ(sheets[0].strands[0].sense, 0);
  EXPECT_EQ(sheets[0].strands[1].start, 10);
  EXPECT_EQ(sheets[0].strands[1].sense, -1);
  ss.bridge[0] = " aaaa    aaaa   ";
  const auto parallel = get_sheet_topology({{2, 5}, {10, 13}}, ss);
  EXPECT_EQ(parallel[0].strands[1].sense, 1);
  // Every strand inside (letters on both lines): no sheet.
  ss.bridge[1] = " BBBB    BBBB   ";
  const auto none = get_sheet_topology({{2, 5}, {10, 13}}, ss);
  for (const auto& s : none) EXPECT_TRUE(s.strands.empty());
}

TEST(SheetTopology, HairpinOfTwoLaddersIsWalkedOnce) {
  // Five antiparallel strands in the order 3-6, 13-18, 67-72, 58-63,
  // 32-34; the hairpin 58-63/67-72 is joined by ladder D and by the single
  // bridge E (63-68). Coming to 58-63 along E, the walk takes C to 32-34,
  // not D back to 67-72.
  SsStrings ss;
  ss.sheet = "  AAAA      AAAAAA             AAA                       AAAAAA   AAAAAA  ";
  ss.bridge[1] = "            BBBBB                                             E    E  DD  ";
  ss.bridge[0] = "  AAAA        AAAA             CCC                       D-DCCC   BBBBB   ";
  const auto sheets = get_sheet_topology({{3, 6}, {13, 18}, {32, 34}, {58, 63}, {67, 72}}, ss);
  ASSERT_GE(sheets.size(), 1u);
  std::vector<int> starts;
  for (const Strand& x : sheets[0].strands) {
    starts.push_back(x.start);
    EXPECT_EQ(x.sense, x.start == 3 ? 0 : -1) << x.start;
  }
  EXPECT_EQ(starts, (std::vector<int>{3, 13, 67, 58, 32}));
  for (std::size_t k = 1; k < sheets.size(); ++k) EXPECT_TRUE(sheets[k].strands.empty()) << k;
}

TEST(SheetTopology, EveryStrandInOneSheet) {
  // Walks that met strands again (a branch row repeating the sheet, a row
  // that shares its end) and a strand of no sheet.
  const std::vector<std::pair<int, int>> strands = {{10, 17}, {24, 25}, {32, 38}, {51, 53},
                                                    {68, 69}, {76, 77}, {90, 91}};
  const std::vector<Sheet> walked = {
      {{{10, 17, 0}, {32, 38, -1}}, 0},
      {{{68, 69, 0}, {51, 53, -1}, {10, 17, 1}, {32, 38, -1}}, 0},
      {{{76, 77, 0}, {32, 38, -1}, {10, 17, -1}}, 0},
      {{{10, 17, 0}, {32, 38, -1}}, 1},
  };
  const std::vector<Sheet> sheets = one_sheet_per_strand(walked, strands);
  std::vector<int> starts;
  for (const Sheet& s : sheets)
    for (const Strand& x : s.strands) starts.push_back(x.start);
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<int>{10, 24, 32, 51, 68, 76, 90}));
  ASSERT_EQ(sheets.size(), 4u);
  // 76-77 pairs with 32-38, the end of the first sheet: it follows it with
  // the sense of their ladder.
  ASSERT_EQ(sheets[0].strands.size(), 3u);
  EXPECT_EQ(sheets[0].strands[2].start, 76);
  EXPECT_EQ(sheets[0].strands[2].sense, -1);
  // The new strands of the second walk open a sheet; the first strand of a
  // sheet has the sense 0.
  ASSERT_EQ(sheets[1].strands.size(), 2u);
  EXPECT_EQ(sheets[1].strands[0].start, 68);
  EXPECT_EQ(sheets[1].strands[0].sense, 0);
  EXPECT_EQ(sheets[1].strands[1].sense, -1);
  // The strands of no sheet stand alone.
  EXPECT_EQ(sheets[2].strands.size(), 1u);
  EXPECT_EQ(sheets[3].strands.size(), 1u);
}

}  // namespace
}  // namespace quarn
