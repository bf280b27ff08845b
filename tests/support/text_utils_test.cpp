#include "support/text_utils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/allocation.h"

namespace quarn {
namespace {

TEST(Ssplit, WordsSeparatedByControlCodesAndBlanks) {
  Array<Str<4>> words(5);
  words.fill("old");
  int n = -1;
  ssplit("  a\tbb  c", words, n, 2);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(words(1), "a");
  EXPECT_EQ(words(2), "bb");
  EXPECT_EQ(words(3), "old");  // beyond n: untouched

  ssplit("  a\tbb  c", words, n, 5);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(words(3), "c");

  ssplit("    ", words, n, 5);
  EXPECT_EQ(n, 0);
  ssplit("", words, n, 5);
  EXPECT_EQ(n, 0);

  // Words are cut at the element length; bytes above 127 belong to words.
  ssplit("abcdefg \xe9t\x01x", words, n, 5);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(words(1), "abcd");
  EXPECT_EQ(words(2), "\xe9t");
  EXPECT_EQ(words(3), "x");
}

TEST(Ssplit, IntoTextArrayOfRunTimeLength) {
  TextArray words(3, 2);
  int n = 0;
  ssplit("one two", words, n, 3);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(words(1).str(), "on");
  EXPECT_EQ(words(2).str(), "tw");
}

Array<Str<8>> table(std::vector<const char*> names) {
  Array<Str<8>> a(static_cast<long>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) a(static_cast<long>(i) + 1) = names[i];
  return a;
}

TEST(Icoman, UniqueAbbreviation) {
  struct Case {
    std::vector<const char*> names;
    const char* word;
    int expected;
  } cases[] = {
      {{"list", "library", "lib"}, "lib", 3},     // exact match after an abbreviation
      {{"library", "libs", "lib"}, "lib", -1},    // second inexact match stops the scan
      {{"lib", "library"}, "lib", 1},             // exact match first
      {{"read", "write", "quit"}, "w", 2},        // single abbreviation
      {{"read", "write", "quit"}, "wr  ", 2},     // trailing blanks of the word ignored
      {{"read", "write", "quit"}, "x", 0},
      {{"read", "write", "quit"}, "Read", 0},     // case-sensitive
      {{"read", "reinit"}, "re", -1},
      {{"read", "write"}, "readings", 0},         // longer than the name
      {{"read", "write"}, "abcdefghi", 0},        // longer than the element length
      {{"only"}, "", 1},                          // blank word matches every name
      {{"one", "two"}, "  ", -1},
  };
  for (const auto& c : cases) {
    const auto names = table(c.names);
    EXPECT_EQ(icoman(c.word, names, static_cast<int>(c.names.size())), c.expected) << c.word;
  }
}

TEST(Icoman, PlainTableAndPartialCount) {
  static const Str<20> names[] = {"atoms", "angles", "append"};
  EXPECT_EQ(icoman("a", names, 3), -1);
  EXPECT_EQ(icoman("at", names, 3), 1);
  EXPECT_EQ(icoman("ap", names, 2), 0);  // only the first n names take part
  EXPECT_EQ(icoman("ap", names, 3), 3);
}

TEST(Inlist, Alternatives) {
  struct Case {
    const char* word;
    const char* list;
    int expected;
  } cases[] = {
      {"ab", "ab|abc", 1},  {"ab", "abc|ab", -1},  {"ab", "x|y", 0},      {"b", "abc|bcd|e", 2},
      {"e", "abc|bcd|e", 3}, {"a", "ab|ac", -1},   {"abc", "ab|abc", 2},  {"bcd", "abc|bcd|bcde", 2},
      {"x", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(inlist(c.word, c.list), c.expected) << c.word << " in " << c.list;
}

TEST(Inlist, CompletionWithTrailingStar) {
  Str<10> word = "bc";
  EXPECT_EQ(inlist(word, "abc|bcd*"), 2);
  EXPECT_EQ(word, "bcd");

  Str<10> last = "ne";
  EXPECT_EQ(inlist(last, "off|on|never*"), 3);
  EXPECT_EQ(last, "never");

  Str<3> shortw = "lo";  // the alternative is cut at the word's length
  EXPECT_EQ(inlist(shortw, "long|short*"), 1);
  EXPECT_EQ(shortw, "lon");

  Str<10> amb = "o";  // ambiguous: left alone
  EXPECT_EQ(inlist(amb, "off|on*"), -1);
  EXPECT_EQ(amb, "o");

  Str<10> nostar = "of";  // without "*" the word stays as it is
  EXPECT_EQ(inlist(nostar, "off|on"), 1);
  EXPECT_EQ(nostar, "of");
}

TEST(Appext, DefaultExtension) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"  run", "run.qrn"},   {"run.x", "run.x"}, {"dir.d/run", "dir.d/run.qrn"}, {"run|", "run"},
      {"*", "*"},             {"", ""},           {"a/b.c/", "a/b.c/.qrn"},       {"abcdefghij", "abcdefghij.qr"},
  };
  for (const auto& c : cases) {
    Str<13> name = c.name;
    appext(name, ".qrn");
    EXPECT_EQ(name, c.expected) << c.name;
  }
}

TEST(Lennam, LengthWithoutExtension) {
  EXPECT_EQ(lennam("dir/file.txt"), 8);
  EXPECT_EQ(lennam("dir.d/file"), 10);
  EXPECT_EQ(lennam("file"), 4);
  EXPECT_EQ(lennam("file.tar.gz   "), 8);
  EXPECT_EQ(lennam("a:b;c", ";  ", ":"), 3);
}

TEST(Notabs, ControlCharactersBecomeOneBlank) {
  std::string s = "a\tb\r\x1f\x7f\xe9";
  notabs(s);
  EXPECT_EQ(s, "a b  \x7f\xe9");
  Str<10> t = "x\t";
  notabs(t);
  EXPECT_EQ(t.str(), "x");
}

TEST(Squeze, Modes) {
  Str<9> t = "  a   b  ";
  squeze(t, 1);
  EXPECT_EQ(t.str(), "a b");
  t = "  a   b  ";
  squeze(t, 0);
  EXPECT_EQ(t.str(), "ab");
  std::string s = " x  y ";
  squeze(s, 7);
  EXPECT_EQ(s, "x y   ");  // keeps its length
}

TEST(Selidx, IndicesOfSetFlags) {
  Array<bool> flags(3);
  flags(1) = true;
  flags(3) = true;
  Array<int> idx(3);
  int m = -1;
  selidx(flags, 3, idx, m);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(idx(1), 1);
  EXPECT_EQ(idx(2), 3);
  selidx(flags, 0, idx, m);
  EXPECT_EQ(m, 0);
}

TEST(Elemnt, ElementsOutsideQuotes) {
  EXPECT_EQ(elemnt(2, "a,'b,c',d", ','), "'b,c'");
  EXPECT_EQ(elemnt(1, "a,'b,c',d", ','), "a");
  EXPECT_EQ(elemnt(3, "a,'b,c',d", ','), "d");
  EXPECT_EQ(elemnt(4, "a,'b,c',d", ','), "");
  EXPECT_EQ(elemnt(1, "   ", ','), "");
  EXPECT_EQ(elemnt(2, "a,,c", ','), "");
  // A separator at the end never belongs to the element before it.
  EXPECT_EQ(elemnt(2, "a,b,", ','), "b");
  Str<2> e;
  elemnt(1, "abc def", ' ', e);
  EXPECT_EQ(e, "ab");
}

TEST(NamesAndMore, FirstNamesThenTheCount) {
  const std::vector<std::string> n = {"a", "b", "c", "d"};
  EXPECT_EQ(names_and_more({}, 3), "");
  EXPECT_EQ(names_and_more({"a"}, 3), "a");
  EXPECT_EQ(names_and_more({"a", "b", "c"}, 3), "a, b, c");
  EXPECT_EQ(names_and_more(n, 3), "a, b, c and 1 more");
  EXPECT_EQ(names_and_more(n, 1), "a and 3 more");
}

// Every line end that editors write gives the same lines; the DOS
// end-of-file mark after the last line break is no line, elsewhere it is
// kept as a character of its line.
TEST(TextLine, LinesOfEveryMachine) {
  const std::vector<std::string> abc{"a 1", "", "b\t2", "c"};
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a 1\n\nb\t2\nc\n", abc},
      {"a 1\r\n\r\nb\t2\r\nc\r\n", abc},
      {"a 1\r\rb\t2\rc\r", abc},
      {"a 1\r\n\nb\t2\rc\r\n", abc},
      {"a 1\r\r\n\r\r\nb\t2\r\r\nc\r\r\n", abc},
      {"a\r\r\rb\r\r", {"a", "", "", "b", ""}},
      {"a\rb\r\r\n", {"a", "b"}},
      {"a 1\n\nb\t2\nc\n\x1A", abc},
      {"a 1\r\n\r\nb\t2\r\nc\r\n\x1A", abc},
      {"a 1\n\nb\t2\nc", abc},
      {"a\x1A\nb\n", {"a\x1A", "b"}},
      {"a\n\x1A\nb\n", {"a", "\x1A", "b"}},
      {"a\r\n\r", {"a", ""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    std::vector<std::string> got;
    std::string line = "old";
    while (text_line(in, line)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text);
    EXPECT_TRUE(in.eof() && in.fail() && !in.bad());
    EXPECT_EQ(line, "");
  }
}

// A file that cannot be read (here a folder, which opens but gives a read
// error) ends the lines with badbit, as std::getline does.
TEST(TextLine, ReadErrorSetsBadbit) {
  std::ifstream in(testing::TempDir());
  ASSERT_TRUE(in.is_open());
  std::string line = "old";
  EXPECT_FALSE(text_line(in, line));
  EXPECT_TRUE(in.bad());
  EXPECT_EQ(line, "");
}

}  // namespace
}  // namespace quarn

