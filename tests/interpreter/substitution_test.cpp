/*
 * Checks the replacement of "$" and "%" references in a command line, and the formatting of a
 * single value. Each replacement test works on a small set of variables that the fixture puts in
 * the global table, and passes the line together with a mask of equal length. The outcome is seen
 * in the changed line, the returned flag and the messages caught by the screen sink.
 */
#include "interpreter/substitution.h"

#include <gtest/gtest.h>

#include "interpreter/input.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"

namespace quarn {
namespace {

class Repvar : public ::testing::Test {
 protected:
  void SetUp() override {
    vardata::nvar = 0;
    tovrakdata::erflag = false;
    set_screen_sink([this](std::string_view l) { screen += std::string(l) + "\n"; });
    addvar("n", "7");
    addvar("x", "'abc'");
    addvar("r", "0.5");
    addvar("l", "a,b,c");
    addvar("y", "it's");
    addvar("e", "");
    addvar("u", "NULL");
    // The value refers to itself, so replacing it brings the same reference back and only a limit
    // can end it.
    addvar("self", "$self");
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it must be removed before the object is gone.
    set_screen_sink({});
    vardata::nvar = 0;
    tovrakdata::erflag = false;
  }
  std::string run(std::string line, bool& ok, std::string mask = "") {
    // A blank mask means that no character was escaped or quoted.
    if (mask.empty()) mask.assign(line.size(), ' ');
    ok = repvar(line, mask);
    // The mask has to grow and shrink with the line, or its marks would belong to the wrong
    // characters.
    EXPECT_EQ(line.size(), mask.size());
    return line;
  }
  std::string screen;
};

TEST_F(Repvar, ReplacesReferences) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"print $n(I3.3)", "print 007"},  {"[$n(I3)]", "[  7]"},
      {"$x %x", "abc 'abc'"},           {"$r(F4.2) $r(F3.2)", "0.50 0.50"},
      {"[$l(2)][$l(5)][$l(2:3)]", "[b][][,b]"},
      {"'$y'", "'it''s'"},              {"'a $y'", "'a it's'"},
      {"'$e'", "' '"},                  {"{$n}", "7"},
      {"no reference", "no reference"}, {"$n(A3)", "  7"},
  };
  // "$x" drops the quotes of the value and "%x" keeps them. With l = "a,b,c", (2) picks the second
  // list element "b", (5) gives nothing, and (2:3) takes characters 2 to 3, ",b". A reference that
  // fills a quoted string has its inner quote doubled; in "'a $y'" it is not.
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(run(c.in, ok), c.out) << c.in;
    EXPECT_TRUE(ok) << c.in;
  }
}

TEST_F(Repvar, EscapedSignStays) {
  bool ok = false;
  // The "E" marks the "$" as escaped, so it is left as text.
  EXPECT_EQ(run("$n", ok, "E "), "$n");
  EXPECT_TRUE(ok);
}

// A "$" or "%" that a value brings along and that starts no reference is
// text; one that starts a reference is replaced in turn, and one typed on
// the line is an error.
TEST_F(Repvar, SignsInsertedByValuesStartNoReferenceAlone) {
  addvar("pct", "50%");
  addvar("cost", "cost $ 5 $");
  addvar("ref", "$n and $");
  addvar("name", "n");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"print $pct", "print 50%"},        {"[%pct]", "[50%]"},
      {"$cost", "cost $ 5 $"},            {"$ref", "7 and $"},
      {"$$name", "7"},                    {"'$pct'", "'50%'"},
      {"$pct(1:2)", "50"},
  };
  // "$$name" is worked from the inside: name gives "n", which makes "$n" and then 7.
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(run(c.in, ok), c.out) << c.in;
    EXPECT_TRUE(ok) << c.in;
  }
  bool ok = true;
  // The "%" brought in by pct is accepted, but the last "$" was typed on the line and names
  // nothing.
  run("print $pct $", ok);
  EXPECT_FALSE(ok);
}

TEST_F(Repvar, ErrorsStopWithOneMessage) {
  struct Case {
    const char* in;
    const char* message;
  } cases[] = {
      {"print $u", "Undefined variable \"u\"."},
      {"print $", "Missing variable or function name."},
      {"print $ x", "Missing variable or function name."},
      {"print ${}", "Missing variable or function name."},
      {"print ${x", "Missing \"}\"."},
      {"print $r(I3)", "Illegal selector/format (I3) for expression \"0.5\"."},
      {"print $self", "Too many substitutions"},
  };
  for (const auto& c : cases) {
    screen.clear();
    tovrakdata::erflag = false;
    bool ok = true;
    run(c.in, ok);
    EXPECT_FALSE(ok) << c.in;
    EXPECT_TRUE(haverr()) << c.in;
    // Only a part of the output is compared, so "Too many substitutions" may be followed by more
    // text.
    EXPECT_NE(screen.find(c.message), std::string::npos) << c.in << " -> " << screen;
  }
}

TEST(Fmtsel, Formats) {
  std::string out;
  EXPECT_TRUE(fmtsel("(i5)", "42", out));
  EXPECT_EQ(out, "   42");
  EXPECT_TRUE(fmtsel("(F6.3)", "3.14159", out));
  // Rounded to three decimals and filled with a blank on the left to width 6.
  EXPECT_EQ(out, " 3.142");
  EXPECT_TRUE(fmtsel("(A2)", "abc", out));
  EXPECT_EQ(out, "ab");
  EXPECT_FALSE(fmtsel("(Q3)", "1", out));
  // F needs its number of decimals; a width alone is refused.
  EXPECT_FALSE(fmtsel("(F6)", "1", out));
  EXPECT_FALSE(fmtsel("(I3)", "x", out));
}

}  // namespace
}  // namespace quarn
