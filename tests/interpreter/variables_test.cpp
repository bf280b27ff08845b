// Variable store: assignment with selectors, search modes, creation inside
// macros, the special variables and the information-level parser.
#include "interpreter/variables.h"

#include <gtest/gtest.h>

#include "common/interpreter_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/allocation.h"

namespace quarn {
namespace {

class VariablesTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    tovrakdata::iecho = 0;
    tovrakdata::timing = widen(1.0e20f);
    tovrakdata::prompt = "";
    std::string blank = " ";
    updinf(blank, -1);
    tovrakdata::infos2 = tovrakdata::infof2 = 3;
  }
  void TearDown() override {
    outclose(40);
    InterpreterTest::TearDown();
  }
  // Assignment that must succeed.
  void set(std::string_view name, std::string_view value, int mode = kSetNormal) {
    tovrakdata::erflag = false;
    setvar(name, value, mode);
    ASSERT_FALSE(tovrakdata::erflag) << name << " = " << value;
  }
};

TEST_F(VariablesTest, CreatesAndReplacesWholeValues) {
  set("abc_1", "hello world");
  set("2x", "7");  // a digit may come first
  EXPECT_EQ(val("abc_1"), "hello world");
  set("abc_1", "bye");
  EXPECT_EQ(val("abc_1"), "bye");
  EXPECT_EQ(vardata::nvar, 2);
  // Only the first 1000 characters of a value count.
  set("long", std::string(1005, 'x'));
  EXPECT_EQ(val("long").size(), 1000u);
}

TEST_F(VariablesTest, ElementAssignment) {
  struct Case {
    const char* start;
    const char* target;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"a,b,c", "x(2)", "q", "a,q,c"},
      {"a,b,c", "x(1)", "z", "z,b,c"},
      {"a,b,c", "x(3)", "w", "a,b,w"},
      {"a,b,c", "x(4)", "d", "a,b,c,d"},
      {"a,b,c", "x(5)", "e", "a,b,c,,e"},
      {"a,b,c", "x(2)", "", "a,,c"},
      {"a,b,c", "x(3)", "", "a,b"},
      {"a,b,c", "x(1)", "", ",b,c"},
      {"a,b,c", "x(7)", "", "a,b,c"},
      {"a,,c", "x(3)", "", "a"},          // empty trailing elements disappear
      {"abc", "x(1)", "p,q", "p,q"},      // the value goes in unchanged
      {"NULL", "x(2)", "x", ",x"},        // NULL is an empty list
      {"'a,b',c", "x(2)", "d", "'a,b',d"},  // quoted commas do not separate
      {"'a,b',c", "x(3)", "e", "'a,b',c,e"},
  };
  for (const Case& c : cases) {
    set("x", c.start);
    set(c.target, c.value);
    EXPECT_EQ(val("x"), c.expected) << c.start << " " << c.target << " = " << c.value;
  }
}

TEST_F(VariablesTest, ElementIndexIsAnExpression) {
  set("n", "2");
  set("x", "a,b,c");
  set("x(n+1)", "Z");
  EXPECT_EQ(val("x"), "a,b,Z");
  set("x((n-1)*1)", "Q");
  EXPECT_EQ(val("x"), "Q,b,Z");
  // An element that the 1000 characters of a value cannot hold is refused
  // and the list stays as it was; one that just fits is stored whole.
  struct Case {
    const char* target;
    bool fits;
  };
  const Case cases[] = {{"x(2000000000)", false}, {"x(997)", false}, {"x(996)", true}};
  for (const Case& c : cases) {
    set("x", "Q,b,Z");
    tovrakdata::erflag = false;
    setvar(c.target, "ab");
    EXPECT_EQ(tovrakdata::erflag, !c.fits) << c.target;
    if (c.fits)
      EXPECT_EQ(val("x"), "Q,b,Z" + std::string(993, ',') + "ab") << c.target;
    else
      EXPECT_EQ(val("x"), "Q,b,Z") << c.target;
  }
}

TEST_F(VariablesTest, SubstringAssignment) {
  struct Case {
    const char* target;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"s(2:3)", "XYZ", "aXYdef"},  // cut to the selected length
      {"s(3:)", "k", "abk"},        // to 1000, blank-filled
      {"s(:2)", "Q", "Q cdef"},     // from 1
      {"s(8:9)", "gh", "abcdef gh"},
      {"s(1+1:2*2)", "1234", "a123ef"},
  };
  for (const Case& c : cases) {
    set("s", "abcdef");
    set(c.target, c.value);
    EXPECT_EQ(val("s"), c.expected) << c.target;
  }
}

TEST_F(VariablesTest, SelectorAndNameErrorsLeaveTheStoreAlone) {
  set("x", "a,b");
  struct Case {
    const char* target;
    const char* message;
  };
  const std::string long_name(65, 'v');  // one character over the name length
  const Case cases[] = {
      {"(2)", "*** ERROR: Missing variable name."},
      {"x(0)", "*** ERROR: Illegal selection \"x(0)\"."},
      {"x(foo_undefined+)", "*** ERROR: Illegal selection \"x(foo_undefined+)\"."},
      {"x(2", "*** ERROR: Illegal selection \"x(2\"."},
      {"x(3:2)", "*** ERROR: Illegal substring selection \"x(3:2)\"."},
      {"x(0:2)", "*** ERROR: Illegal substring selection \"x(0:2)\"."},
      {"x(1:1001)", "*** ERROR: Illegal substring selection \"x(1:1001)\"."},
      {"x(1+:2)", "*** ERROR: Illegal expression \"1+\"."},
      {"x(1:'a')", "*** ERROR: Illegal expression \"'a'\"."},
      {"a-b", "*** ERROR: Illegal variable name \"a-b\"."},
      {"y(2)z", "*** ERROR: Illegal selection \"y(2)z\"."},
      {"a b", "*** ERROR: Illegal variable name \"a b\"."},
      {"q(1)(2)", "*** ERROR: Illegal selection \"q(1)(2)\"."},
      // a ":" between quotes does not make a substring selector
      {"x(':')", "*** ERROR: Illegal selection \"x(':')\"."},
      {long_name.c_str(), nullptr},
  };
  for (const Case& c : cases) {
    lines_.clear();
    tovrakdata::erflag = false;
    setvar(c.target, "zz");
    EXPECT_TRUE(tovrakdata::erflag) << c.target;
    ASSERT_EQ(lines_.size(), 1u) << c.target;
    if (c.message) {
      EXPECT_EQ(lines_[0], c.message);
    }
    EXPECT_EQ(vardata::nvar, 1) << c.target;
    EXPECT_EQ(val("x"), "a,b");
  }
}

TEST_F(VariablesTest, InsideAMacroNewNamesBecomeGlobal) {
  set("g1", "1");
  set("g2", "2");
  // Two macro levels with their own variables, as the macro start makes them.
  auto local = [](const char* name, const char* value) {
    alovar(vardata::nvar + 1, 20);
    ++vardata::nvar;
    vardata::var(vardata::nvar) = name;
    vardata::vardef(vardata::nvar) = value;
  };
  vardata::iunit = 11;
  vardata::nlvar(11) = vardata::nvar + 1;
  local("nparam", "0");
  local("loc", "level 11");
  vardata::iunit = 12;
  vardata::nlvar(12) = vardata::nvar + 1;
  local("nparam", "0");
  local("loc", "level 12");
  ASSERT_EQ(vardata::nvar, 6);

  set("fresh", "new");
  EXPECT_EQ(vardata::nvar, 7);
  EXPECT_EQ(vardata::var(3).str(), "fresh");  // at the end of the globals
  EXPECT_EQ(vardata::nlvar(11), 4);
  EXPECT_EQ(vardata::nlvar(12), 6);
  EXPECT_EQ(vardata::var(4).str(), "nparam");
  EXPECT_EQ(vardata::vardef(7).str(), "level 12");

  // A plain assignment changes the newest variable of the name.
  set("loc", "changed");
  EXPECT_EQ(vardata::vardef(7).str(), "changed");
  EXPECT_EQ(vardata::vardef(5).str(), "level 11");
  // external: the variables of the calling levels and the globals.
  set("loc", "outer", kSetExternal);
  EXPECT_EQ(vardata::vardef(5).str(), "outer");
  EXPECT_EQ(vardata::vardef(7).str(), "changed");
  // global: a name that is only local makes a new global variable.
  set("loc", "global", kSetGlobal);
  EXPECT_EQ(vardata::nvar, 8);
  EXPECT_EQ(vardata::var(4).str(), "loc");
  EXPECT_EQ(vardata::vardef(4).str(), "global");
  EXPECT_EQ(vardata::nlvar(11), 5);

  // Ending both levels keeps the globals.
  vardata::iunit = 10;
  vardata::nvar = vardata::nlvar(11) - 1;
  EXPECT_EQ(val("fresh"), "new");
  EXPECT_EQ(val("loc"), "global");
}

TEST_F(VariablesTest, AtTheTerminalEveryModeSearchesAllVariables) {
  set("a", "1");
  set("a", "2", kSetExternal);
  set("a", "3", kSetGlobal);
  EXPECT_EQ(vardata::nvar, 1);
  EXPECT_EQ(val("a"), "3");
  set("b", "x", kSetGlobal);
  EXPECT_EQ(vardata::var(2).str(), "b");
}

TEST_F(VariablesTest, StoreGrowsBeyondItsInitialRoom) {
  for (int i = 1; i <= 45; ++i) set("v" + std::to_string(i), std::to_string(i));
  EXPECT_EQ(vardata::nvar, 45);
  EXPECT_GE(vardata::var.size(), 45);
  EXPECT_EQ(val("v1"), "1");
  EXPECT_EQ(val("v45"), "45");
}

TEST_F(VariablesTest, IllegalModeIsFatal) {
  EXPECT_EXIT(setvar("x", "1", 7), ::testing::ExitedWithCode(1), "");
}

TEST_F(VariablesTest, DigitsRejectionsKeepTheOldValue) {
  set("digits", "8");
  EXPECT_EQ(tovrakdata::ndigit, 8);
  for (const char* bad : {"16", "0", "abc"}) {
    lines_.clear();
    tovrakdata::erflag = false;
    setvar("digits", bad);
    EXPECT_TRUE(tovrakdata::erflag);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], std::string("*** ERROR: Illegal value \"") + bad + "\" for the variable \"digits\".");
    EXPECT_EQ(val("digits"), "8");
    EXPECT_EQ(tovrakdata::ndigit, 8);
  }
  set("digits", " 1 5");  // blanks are ignored
  EXPECT_EQ(tovrakdata::ndigit, 15);
}

// A refused value for a variable that did not exist leaves none behind
// (a left-over "NULL" made "do ... parallel" fail on a refused nproc).
TEST_F(VariablesTest, RejectedNewSpecialVariableIsNotLeftBehind) {
  const int before = vardata::nvar;
  setvar("timing", "fast");
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(ivar("timing", vardata::var, vardata::nvar), 0);
  EXPECT_EQ(vardata::nvar, before);
  EXPECT_EQ(tovrakdata::timing, widen(1.0e20f));
  tovrakdata::erflag = false;
  setvar("nproc", "0");
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(ivar("nproc", vardata::var, vardata::nvar), 0);
  tovrakdata::erflag = false;
  setvar("nproc", "3");
  EXPECT_FALSE(tovrakdata::erflag);
  setvar("nproc", "-1");  // refused: the old value stays
  EXPECT_EQ(val("nproc"), "3");
}

TEST_F(VariablesTest, EarlierErrorFlagDoesNotUndoAnAssignment) {
  tovrakdata::erflag = true;
  setvar("digits", "9");
  EXPECT_EQ(val("digits"), "9");
  EXPECT_EQ(tovrakdata::ndigit, 9);
  EXPECT_TRUE(tovrakdata::erflag);  // and the flag stays as it was
}

TEST_F(VariablesTest, EchoCodesAndLock) {
  struct Case {
    const char* value;
    int code;
  };
  const Case cases[] = {{"off", 1}, {"on", 2}, {"full", 3}, {"large", 4},
                        {"OFF", -1}, {"ON", -2}, {"FULL", -3}, {"LARGE", -4}};
  for (const Case& c : cases) {
    tovrakdata::iecho = 0;
    set("echo", c.value);
    EXPECT_EQ(tovrakdata::iecho, c.code) << c.value;
  }
  set("echo", "ON");
  set("echo", "off");  // locked: stays, the variable shows the lock
  EXPECT_EQ(tovrakdata::iecho, -2);
  EXPECT_EQ(val("echo"), "ON");
  set("echo", "FULL");  // an upper-case word changes a lock
  EXPECT_EQ(tovrakdata::iecho, -3);
  setvar("echo", "On");  // exact words only
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(val("echo"), "FULL");
  EXPECT_EQ(tovrakdata::iecho, -3);
}

TEST_F(VariablesTest, TimingPromptAndAbsentValues) {
  set("timing", " 2.5");
  EXPECT_DOUBLE_EQ(tovrakdata::timing, 2.5);
  set("timing", "1e3");
  EXPECT_DOUBLE_EQ(tovrakdata::timing, 1000.0);
  set("prompt", "quarn> ");
  EXPECT_EQ(tovrakdata::prompt.str(), "quarn>");
  set("prompt", std::string(150, 'p'));
  EXPECT_EQ(tovrakdata::prompt.len(), 100u);
  // NULL counts as absent: the defaults come back.
  set("timing", "NULL");
  EXPECT_EQ(tovrakdata::timing, widen(1.0e20f));
  set("prompt", "NULL");
  EXPECT_TRUE(tovrakdata::prompt.blank());
  set("digits", "4");
  set("digits", "NULL");
  EXPECT_EQ(tovrakdata::ndigit, 6);
  // update follows the visible variable when one is removed.
  set("digits", "4");
  vardata::nvar = 0;
  update("digits");
  EXPECT_EQ(tovrakdata::ndigit, 6);
}

TEST_F(VariablesTest, InfoLevelsAndLocks) {
  set("info", "NORMAL");
  EXPECT_EQ(tovrakdata::infos, 3);
  EXPECT_EQ(tovrakdata::infof, 3);
  // The per-command option (mode 0): lower case is ignored while locked,
  // upper case sets without locking.
  std::string opt = "full";
  updinf(opt, 0);
  EXPECT_EQ(tovrakdata::infos, 3);
  opt = "FULL";
  updinf(opt, 0);
  EXPECT_EQ(tovrakdata::infos, 4);
  EXPECT_EQ(tovrakdata::infof, 4);
  // Before the next line the loop restores the levels of the variable; a
  // later lower-case assignment is then ignored and the value shows the lock.
  tovrakdata::infos = tovrakdata::infos2;
  tovrakdata::infof = tovrakdata::infof2;
  set("info", "minimal");
  EXPECT_EQ(val("info"), "NORMAL");
  EXPECT_EQ(tovrakdata::infos, 3);
  EXPECT_EQ(tovrakdata::infos2, 3);
  // Absent: reset and unlocked.
  set("info", "NULL");
  set("info", "minimal");
  EXPECT_EQ(tovrakdata::infos, 2);
  EXPECT_EQ(tovrakdata::infos2, 2);
  EXPECT_EQ(val("info"), "minimal");
}

TEST_F(VariablesTest, InfoNamesAndAbbreviations) {
  struct Case {
    const char* value;
    int screen, file;
    const char* canonical;
  };
  const Case cases[] = {
      {"full,debug", 4, 5, "full,debug"}, {"nor", 3, 3, "normal"}, {"non", 1, 1, "none"},
      {"min, f", 2, 4, "minimal,full"},   {"d", 5, 5, "debug"},    {"normal,normal", 3, 3, "normal"},
  };
  for (const Case& c : cases) {
    set("info", c.value);
    EXPECT_EQ(tovrakdata::infos, c.screen) << c.value;
    EXPECT_EQ(tovrakdata::infof, c.file) << c.value;
    EXPECT_EQ(tovrakdata::infos2, c.screen) << c.value;
    EXPECT_EQ(tovrakdata::infof2, c.file) << c.value;
    EXPECT_EQ(val("info"), c.canonical) << c.value;
  }
  // Screen locked, file not: both names are shown.
  set("info", "NORMAL,full");
  EXPECT_EQ(val("info"), "NORMAL,full");
  set("info", "NULL");

  for (const char* bad : {"n", "no", "loud", "full,x", "", "Full"}) {
    set("info", "full");
    lines_.clear();
    tovrakdata::erflag = false;
    setvar("info", bad);
    EXPECT_TRUE(tovrakdata::erflag) << bad;
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], std::string("*** ERROR: Illegal information level \"") + bad + "\".");
    EXPECT_EQ(val("info"), "full");
    EXPECT_EQ(tovrakdata::infos, 4);
  }
}

TEST_F(VariablesTest, ProtocolFileOpensAppendsAndCloses) {
  const std::string file = ::testing::TempDir() + "quarn_protocol_test.txt";
  std::remove(file.c_str());
  set("protocol", file);
  EXPECT_TRUE(outisopen(40));
  putlin(3, "first line");
  set("protocol", "");
  EXPECT_FALSE(outisopen(40));
  set("protocol", file);  // appends
  putlin(3, "second line");
  set("protocol", "NULL");
  EXPECT_FALSE(outisopen(40));
  std::FILE* fp = std::fopen(file.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  char buf[200] = {};
  std::string all;
  while (std::fgets(buf, sizeof buf, fp)) all += buf;
  std::fclose(fp);
  EXPECT_EQ(all, "    first line\n    second line\n");
  std::remove(file.c_str());

  // A file that cannot be opened: error, old value kept, protocol closed.
  set("protocol", file);
  setvar("protocol", "/nonexistent-dir/x/p.txt");
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(val("protocol"), file);
  EXPECT_FALSE(outisopen(40));
  std::remove(file.c_str());
}

// The lookup: the newest entry of the name within the first n, trailing
// blanks of the name ignored, case kept, none for n <= 0.
TEST(VariableLookup, NewestEntryOfTheNameWithinTheFirstN) {
  Array<Str<64>> names(1, 5);
  names(1) = "a";
  names(2) = "ab";
  names(3) = "a";
  names(4) = "A";
  names(5) = "";
  struct Case {
    std::string name;
    int n, expected;
  };
  const Case cases[] = {{"a", 5, 3},  {"a   ", 5, 3}, {"a", 2, 1}, {"A", 5, 4}, {"ab", 5, 2},
                        {"ab ", 1, 0}, {"b", 5, 0},   {"a", 0, 0}, {"a", -1, 0}, {"", 5, 5},
                        {"  ", 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(ivar(c.name, names, c.n), c.expected) << "'" << c.name << "' n=" << c.n;
}

}  // namespace
}  // namespace quarn
