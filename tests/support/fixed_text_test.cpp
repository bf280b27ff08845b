#include "support/fixed_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quarn {
namespace {

TEST(FixedText, TrailingBlanksAreInsignificant) {
  EXPECT_EQ(lenstr("ab  "), 2u);
  EXPECT_EQ(lenstr("   "), 0u);
  EXPECT_EQ(lenstr(" a"), 2u);
  EXPECT_TRUE(txteq("abc", "abc   "));
  EXPECT_FALSE(txteq(" abc", "abc"));
  EXPECT_EQ(txtcmp("ab", "ab  "), 0);
  EXPECT_LT(txtcmp("ab", "abc"), 0);
  // "ab\t" against "ab": the tab (9) is below the implied blank (32).
  EXPECT_LT(txtcmp("ab\t", "ab"), 0);
  EXPECT_GT(txtcmp("b", "abc"), 0);
}

// Blanks (code 32) come off the left, the right or both ends; other white
// space stays, and an all-blank text becomes empty.
TEST(FixedText, TrimsBlanksAtEitherEnd) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;
    const char* both;
  };
  const Case cases[] = {{"  ab c  ", "ab c  ", "  ab c", "ab c"}, {"abc", "abc", "abc", "abc"},
                        {"    ", "", "", ""},                    {"", "", "", ""},
                        {" \tx\t ", "\tx\t ", " \tx\t", "\tx\t"}};
  for (const Case& c : cases) {
    EXPECT_EQ(triml(c.text), c.left) << '"' << c.text << '"';
    EXPECT_EQ(trimr(c.text), c.right) << '"' << c.text << '"';
    EXPECT_EQ(trim(c.text), c.both) << '"' << c.text << '"';
  }
}

TEST(FixedText, AssignmentCutsAndPads) {
  Str<5> name = "CA";
  EXPECT_EQ(name.str(), "CA");
  EXPECT_EQ(name.padded(), "CA   ");
  name = "HB2ABCDEF";
  EXPECT_EQ(name.str(), "HB2AB");
  name = "HB   X";  // cut at 5 leaves trailing blanks, which vanish
  EXPECT_EQ(name.str(), "HB");
  EXPECT_EQ(name.len(), 2u);
  EXPECT_TRUE(name == "HB      ");
  EXPECT_EQ(name(3), ' ');
  EXPECT_EQ(fit("abcdef", 3), "abc");
  EXPECT_EQ(pad("ab", 4), "ab  ");
  // Fields that are never cut: a longer text stands in full.
  EXPECT_EQ(left_field("ab", 4), "ab  ");
  EXPECT_EQ(left_field("HELX1", 4), "HELX1");
  EXPECT_EQ(left_field(" ", 2), "  ");
  EXPECT_EQ(right_field(" 12A ", 5), "  12A");
  EXPECT_EQ(right_field("1234567", 5), "1234567");
}

// A cut never splits a UTF-8 character: it moves back to the character's
// first byte, and a padded field stays as wide as declared. Bytes that are
// not UTF-8 (Latin-1, stray continuation bytes, a character that ends too
// soon) are cut where they stand.
TEST(FixedText, CutsKeepUtf8CharactersWhole) {
  struct Case {
    const char* text;
    std::size_t len;
    std::size_t cut;
  };
  const Case cases[] = {
      {"Zo\xC3\xAB", 3, 2},                  // e with diaeresis, two bytes
      {"Zo\xC3\xAB", 4, 4},                  // the whole character fits
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, 3},    // euro signs, three bytes
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, 3},
      {"a\xF0\x9F\xA7\xAA", 2, 1},           // an emoji, four bytes
      {"a\xF0\x9F\xA7\xAA", 4, 1},
      {"a\xF0\x9F\xA7\xAA", 5, 5},
      {"M\xFCller", 2, 2},                   // Latin-1: one byte per letter
      {"\x80\x80\x80\x80", 2, 2},            // continuation bytes without a start
      {"\xC3\xC3\xAB", 2, 1},                // a stray start byte, then a whole character
      {"ab\xE2\x82", 3, 3},                  // a character that ends too soon
      {"abc", 5, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_length(c.text, c.len), c.cut) << c.text << " at " << c.len;
  EXPECT_EQ(fit("M\xC3\xBCller", 2), "M");
  EXPECT_EQ(pad("M\xC3\xBCller", 2), "M ");
  const Str<8> title = "\xCE\xB2-Faltblatt";  // beta: bytes 1 and 2
  EXPECT_EQ(title.str(), "\xCE\xB2-Faltb");
  const Str<3> greek = "\xCE\xB1\xCE\xB2";
  EXPECT_EQ(greek.str(), "\xCE\xB1");
  EXPECT_EQ(greek.padded(), "\xCE\xB1 ");
}

// A report column counts letters: a name with UTF-8 letters gets as many
// blanks as its letters leave of the column, and a longer one is cut after
// that many letters; a byte that is not UTF-8 counts as a letter.
TEST(FixedText, ReportColumnsCountLetters) {
  EXPECT_EQ(pad_letters("ab", 4), "ab  ");
  EXPECT_EQ(pad_letters("Zo\xC3\xAB", 4), "Zo\xC3\xAB ");
  EXPECT_EQ(pad_letters("\xCE\xB1\xCE\xB2\xCE\xB3", 2), "\xCE\xB1\xCE\xB2");
  EXPECT_EQ(pad_letters("a\xF0\x9F\xA7\xAA" "b", 3), "a\xF0\x9F\xA7\xAA" "b");
  EXPECT_EQ(pad_letters("M\xFCller", 7), "M\xFCller ");
  EXPECT_EQ(pad_letters("ab\xE2\x82", 5), "ab\xE2\x82 ");
  EXPECT_EQ(pad_letters("", 2), "  ");
  EXPECT_EQ(utf8_size("\xE6\xB5\x8B", 0), 3u);
  EXPECT_EQ(utf8_size("\xE6\xB5", 0), 1u);
}

TEST(FixedText, SubstringAndIndexCountFromOne) {
  EXPECT_EQ(sub("abcdef", 2, 4), "bcd");
  EXPECT_EQ(sub("abc", 2, 5), "bc  ");
  EXPECT_EQ(sub("abc", 3, 2), "");
  EXPECT_EQ(sub("abc", 4, 6), "   ");
  EXPECT_EQ(sub("abc", 0, 2), "ab");
  // subview: the same text without the blanks past the end.
  EXPECT_EQ(subview("abcdef", 2, 4), "bcd");
  EXPECT_EQ(subview("abc", 2, 5), "bc");
  EXPECT_EQ(subview("abc", 4, 6), "");
  EXPECT_EQ(subview("abc", 3, 2), "");
  EXPECT_EQ(subview("abc", 0, 2), "ab");
  EXPECT_EQ(index("a.b.c", "."), 2u);
  EXPECT_EQ(index("a.b.c", ".", true), 4u);
  EXPECT_EQ(index("abc", "x"), 0u);
}

// Every control character (below 32, and 127) becomes a blank and nothing
// else changes, wherever it stands in the eight-character words; bytes of
// 128 and more (UTF-8) stay.
TEST(FixedText, BlankControlsMatchesTheCharacterRule) {
  std::mt19937 random(7);
  const char pool[] = {'\0', '\t', '\r', '\x1f', ' ', '!', 'A', '~', '\x7f', '\x80', '\xc3', '\xff', '0'};
  for (int trial = 0; trial < 2000; ++trial) {
    std::string s(random() % 40, 'x');
    for (char& c : s)
      if (random() % 3 == 0) c = pool[random() % sizeof pool];
    std::string expected = s;
    for (char& c : expected)
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    blank_controls(s);
    ASSERT_EQ(s, expected) << "trial " << trial;
  }
}

TEST(FixedText, FieldsOfWordLinesNeverJoin) {
  EXPECT_EQ(spaced("   12.5"), "   12.5");
  EXPECT_EQ(spaced("-999.999"), " -999.999");
  EXPECT_EQ(spaced(""), "");
  std::string line = "  12 ALA  ";
  append_field(line, "HA   ");
  EXPECT_EQ(line, "  12 ALA  HA   ");
  line = "  12 HISD+";
  append_field(line, "HA   ");
  EXPECT_EQ(line, "  12 HISD+ HA   ");
  append_field(line, "   4.00");
  EXPECT_EQ(line, "  12 HISD+ HA      4.00");
}

}  // namespace
}  // namespace quarn
