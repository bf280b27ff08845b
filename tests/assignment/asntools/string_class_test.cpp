/*
 * Checks text helpers for splitting, digits, in-place editing and searching, on both std::string
 * and fixed-length Str. Trailing blanks count as padding in split and find_index, and in-place
 * edits keep a std::string at its length by filling with blanks. Positions count from 1, and a
 * search returns 0 for no match.
 */
#include "assignment/asntools/string_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn::string_class {
namespace {

TEST(StringClass, SplitAtSeparator) {
  const struct {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b,,c", {"a", "b", "", "c"}}, {"a,", {"a", ""}}, {"", {""}}, {"    ", {""}},
      {" x ,y   ", {" x", "y"}},       {",", {"", ""}},
  };
  for (const auto& c : cases) {
    Array<Str<8>> items;
    split(c.text, ',', items);
    // There is one item more than separators, so empty text gives one blank item and "a," gives
    // two.
    ASSERT_EQ(items.size(), static_cast<long>(c.items.size())) << c.text;
    for (long i = 1; i <= items.size(); ++i)
      EXPECT_EQ(items(i).str(), c.items[static_cast<std::size_t>(i - 1)]) << c.text;
  }
  TextArray t;
  split("alpha;be;gamma", ';', t, 3);  // items cut at their length
  ASSERT_EQ(t.size(), 3);
  EXPECT_EQ(t(1).str(), "alp");
  EXPECT_EQ(t(2).str(), "be");
  EXPECT_EQ(t.len(), 3u);
}

TEST(StringClass, Digits) {
  const struct {
    // The minus sign counts as a character, so -10 gives 3. The smallest int is included because
    // its magnitude does not fit into an int.
    int n, digits;
  } cases[] = {{0, 1},   {9, 1},    {10, 2},          {-1, 2},
               {-10, 3}, {-123, 4}, {2147483647, 10}, {-2147483647 - 1, 11}};
  for (const auto& c : cases) EXPECT_EQ(get_digits(c.n), c.digits) << c.n;
  EXPECT_EQ(int2str(42).str(), " 42");
  EXPECT_EQ(int2str(-7).str(), " -7");
  EXPECT_EQ(int2str(-2147483647 - 1).str(), " -2147483648");  // more than 9 characters
  EXPECT_EQ(int2str(42).padded().size(), 200u);
}

TEST(StringClass, NumbersFromText) {
  const struct {
    const char* text;
    // value joins all digits and ignores everything else, sign included; digit looks at the first
    // character only, so "a1b2" gives 12 and -1.
    int value, digit;
  } cases[] = {{"a1b2", 12, -1}, {"-35", 35, -1}, {"0", 0, 0},  {"7", 7, 7},
               {"x", 0, -1},     {"", 0, -1},     {"90", 90, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(toint(c.text), c.value) << c.text;
    EXPECT_EQ(to_digit(c.text), c.digit) << c.text;
  }
  EXPECT_TRUE(is_numeric('5'));
  EXPECT_FALSE(is_numeric('a'));
}

TEST(StringClass, RemovalInPlace) {
  std::string t = "abc";
  remove_chari(t, 1);
  EXPECT_EQ(t, "bc ");
  t = "abc  ";
  remove_chari(t, 3);
  EXPECT_EQ(t, "ab   ");
  Str<6> s = "abcd";
  remove_chari(s, 2);
  EXPECT_EQ(s.str(), "acd");
  t = "a1b23c4 ";  // of two adjacent digits only the first goes
  // The character that moves into the gap is not examined: removing the 2 brings the 3 into its
  // place, and the scan goes on with c.
  remove_numeric(t);
  EXPECT_EQ(t, "ab3c    ");
}

TEST(StringClass, Replace) {
  std::string t = "one two one     ";
  replace(t, "one", "1");
  EXPECT_EQ(t, "1 two 1         ");
  t = "abb       ";  // the search restarts at position 1
  // The first pass turns "abb" into "ab", which matches again and becomes "a".
  replace(t, "ab", "a");
  EXPECT_EQ(t, "a         ");
  t = "xyx  ";  // new text holding the old one ends
  // Searching again inside the inserted "xx" would never finish, so this result shows that each
  // original x is replaced once.
  replace(t, "x", "xx");
  EXPECT_EQ(t, "xxyxx");
  t = "abc";
  replace(t, "", "z");
  EXPECT_EQ(t, "abc");
}

TEST(StringClass, FindIndex) {
  Array<Str<4>> names(1, 3);
  names(1) = "CA";
  names(2) = "CB";
  names(3) = "CB";
  EXPECT_EQ(find_index(names, "CB  "), 2);
  EXPECT_EQ(find_index(names, "N"), 0);
  Array<int> v(1, 3);
  v(1) = 4;
  v(2) = 9;
  v(3) = 9;
  EXPECT_EQ(find_indexint(v, 9), 2);
  EXPECT_EQ(find_indexint(v, 1), 0);
}

}  // namespace
}  // namespace quarn::string_class
