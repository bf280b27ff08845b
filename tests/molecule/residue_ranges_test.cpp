// Lists of integer ranges: ranges, rangem, mrange and intval.
#include "molecule/residue_ranges.h"

#include <gtest/gtest.h>

#include <string>

#include "data/quarndata.h"
#include "interpreter/tovrakdata.h"
#include "standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Runs ranges on 1-based arrays built from a string of 0s and 1s. Without explicit numbers each
// position counts as its own number, so "0110" flags 2 and 3.
std::string ranges_of(const std::string& bits, const std::vector<int>& numbers, std::size_t length = 40) {
  const int n = static_cast<int>(bits.size());
  Array<bool> flags(1, n);
  Array<int> num(1, n);
  for (int i = 1; i <= n; ++i) {
    flags(i) = bits[i - 1] == '1';
    num(i) = numbers.empty() ? i : numbers[i - 1];
  }
  // The fill with 'x' makes a tail that ranges fails to blank show up in the trimmed result.
  std::string text(length, 'x');
  ranges(flags, num, n, text);
  EXPECT_EQ(text.size(), length);
  return std::string(trimr(text));
}

TEST(Ranges, WritesRunsByPosition) {
  EXPECT_EQ(ranges_of("11101011", {}), "1..3, 5, 7..8");
  EXPECT_EQ(ranges_of("0000", {}), "");
  EXPECT_EQ(ranges_of("1111", {}), "1..4");
  // Runs follow position, not value: 10, 12 and 13 are adjacent entries, so they form one run
  // although 11 is absent.
  EXPECT_EQ(ranges_of("111", {10, 12, 13}), "10..13");
  EXPECT_EQ(ranges_of("101", {-5, 0, 123456}), "-5, *****");  // I5 overflow
  EXPECT_EQ(ranges_of("11101011", {}, 8), "1..3, 5,");  // cut at the length
}

TEST(Ranges, OneRange) {
  const struct {
    const char* text;
    int lo, hi;
    bool error;
  } cases[] = {
      {"5..10", 5, 10, false}, {"..10", 1, 10, false}, {"5..", 5, 100, false}, {"5-10", 5, 10, false},
      {"7", 7, 7, false},      {"*", 1, 100, false},   {"-5", -5, -5, true},   {"20..10", 20, 10, true},
      {"1-", 1, 100, true},    {"5..200", 5, 200, true}, {"x", 0, 0, true},
  };
  for (const auto& c : cases) {
    // The limits go in through lo and hi and the result comes back in them, so both are reset for
    // each case. An open end keeps its limit: "5.." gives 5 and 100, "..10" gives 1 and 10.
    int lo = 1, hi = 100;
    bool error = false;
    rangem(c.text, lo, hi, error);
    EXPECT_EQ(error, c.error) << c.text;
    // Among the rejected texts, bounds are compared only for "-5" and "20..10", which are still
    // parsed into lo and hi.
    if (!c.error || std::string(c.text) == "-5" || std::string(c.text) == "20..10") {
      EXPECT_EQ(lo, c.lo) << c.text;
      EXPECT_EQ(hi, c.hi) << c.text;
    }
  }
  // Starting from true shows that a successful intval clears the flag itself.
  bool error = true;
  EXPECT_EQ(intval("   42", error), 42);
  EXPECT_FALSE(error);
  intval("4x", error);
  EXPECT_TRUE(error);
}

class ResidueRanges : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "GLY", "ALA", "GLY", "ALA", "GLY", "ALA", "GLY"},
                                                 {"1", "2", "3", "7", "8", "1", "2", "9"}));
  }
  // The illegal range raises the global error flag, which would otherwise carry over into later
  // tests.
  void TearDown() override { tovrakdata::erflag = false; }
};

TEST_F(ResidueRanges, FirstResidueOfEachNumber) {
  Array<int> numbers(1, q::nr);
  const int num[] = {1, 2, 3, 7, 8, 1, 2, 9};
  for (int r = 1; r <= q::nr; ++r) numbers(r) = num[r - 1];
  Array<bool> flags(1, q::nr);
  bool error = true;
  // Numbers 1 and 2 occur again at positions 6 and 7, but only their first occurrences are
  // flagged; 7 is matched as a residue number and so selects position 4.
  mrange("1..3,7", 1, 100, numbers, flags, error);
  EXPECT_FALSE(error);
  std::string got;
  for (int r = 1; r <= q::nr; ++r) got += flags(r) ? '1' : '0';
  EXPECT_EQ(got, "11110000");

  testing_molecule::ScreenCapture screen;
  mrange("1..3,x", 1, 100, numbers, flags, error);
  EXPECT_TRUE(error);
  EXPECT_TRUE(haverr());
  // Position 4, flagged by the previous call, is now off, so mrange clears old flags; the items
  // before the illegal one remain applied.
  got.clear();
  for (int r = 1; r <= q::nr; ++r) got += flags(r) ? '1' : '0';
  EXPECT_EQ(got, "11100000");
  ASSERT_EQ(screen.lines.size(), 1u);
  EXPECT_NE(screen.lines[0].find("Illegal range \"x\"."), std::string::npos) << screen.lines[0];
}

}  // namespace
}  // namespace quarn
