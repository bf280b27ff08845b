// The commands set, eval, show, unset, external and global.
#include "interpreter/setcmds.h"

#include <gtest/gtest.h>

#include "common/interpreter_fixture.h"

#include <sstream>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/allocation.h"

namespace quarn {
namespace {

// Runs one command at a time on a variable table that the tests fill directly. The printed lines
// are the result of run(), while errors are read through haverr().
class SetCmdsTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override { InterpreterTest::SetUp(); }
  void TearDown() override { InterpreterTest::TearDown(); }
  // Runs the command on the blank-separated words of line.
  std::vector<std::string> run(std::string_view word, const std::string& line) {
    // Both arrays count from 1 and end at 20, so a test line may have at most 20 words.
    Array<Str<1000>> w(1, 20);
    Array<int> len(1, 20);
    int n = 0;
    std::istringstream in(line);
    std::string s;
    while (in >> s) {
      w(++n) = s;
      len(n) = static_cast<int>(s.size());
    }
    // Cleared for each command, so haverr() and the returned lines tell about this run alone.
    tovrakdata::erflag = false;
    lines_.clear();
    cmdset(word, w, n, len);
    return lines_;
  }
  static void addvar(std::string_view name, std::string_view value) {
    // Room for the new entry must exist before the count is raised and the entry is written.
    alovar(vardata::nvar + 1, 20);
    ++vardata::nvar;
    vardata::var(vardata::nvar) = name;
    vardata::vardef(vardata::nvar) = value;
  }
  static std::string value(std::string_view name) {
    int i = ivar(name, vardata::var, vardata::nvar);
    return i > 0 ? vardata::vardef(i).str() : "<none>";
  }
  // Enters a macro level holding the given local variables.
  static void macro(const std::vector<std::pair<std::string, std::string>>& locals) {
    vardata::iunit = 11;
    // Must be set before the locals are added: it holds the index of the first local. With three
    // globals it becomes 4, and everything from there on belongs to the macro.
    vardata::nlvar(11) = vardata::nvar + 1;
    for (const auto& [n, v] : locals) addvar(n, v);
  }

};

using V = std::vector<std::string>;

TEST_F(SetCmdsTest, Assignments) {
  struct Case {
    const char* word;
    const char* line;
    const char* name;
    const char* value;
  };
  // set stores the text as it stands, with blanks between words reduced to one, and eval stores
  // the result with either sign. For global the sign decides: "=" evaluates 2*3 to 6, ":=" keeps
  // "2*3". The table of variables is not reset between rows, so x is reassigned by each row that
  // names it.
  const Case cases[] = {
      {"set", "x = 1+2", "x", "1+2"},
      {"eval", "x = 1+2", "x", "3"},
      {"eval", "x=1+2", "x", "3"},
      {"eval", "x = 'ab'", "x", "'ab'"},
      {"eval", "x = 2.0/3", "x", "0.666667"},
      {"eval", "x := 1+2", "x", "3"},
      {"global", "g = 2*3", "g", "6"},
      {"global", "g := 2*3", "g", "2*3"},
      {"external", "y = 5", "y", "5"},
      {"set", "s = a  b", "s", "a b"},
  };
  for (const Case& c : cases) {
    run(c.word, c.line);
    EXPECT_FALSE(haverr()) << c.word << " " << c.line;
    EXPECT_EQ(value(c.name), c.value) << c.word << " " << c.line;
  }
}

TEST_F(SetCmdsTest, Errors) {
  struct Case {
    const char* word;
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"show", "= 3", "Illegal parameter \"=\"."},
      {"unset", "x=3", "Illegal parameter \"=\"."},
      {"set", "= 3", "Missing variable name."},
      {"set", ":= 3", "Missing variable name."},
      {"eval", "x", "Missing \"=\"."},
      {"eval", "x = 1 +", "Illegal expression \"1 +\"."},
      {"eval", "x = 2147483647 + 1", "Integer overflow in expression \"2147483647 + 1\"."},
  };
  for (const Case& c : cases) {
    V out = run(c.word, c.line);
    // Stops here unless exactly one line was printed, since out[0] would not exist for an empty
    // result.
    ASSERT_EQ(out.size(), 1u) << c.word << " " << c.line;
    EXPECT_EQ(out[0], std::string("*** ERROR: ") + c.message);
    EXPECT_TRUE(haverr());
  }
}

TEST_F(SetCmdsTest, EmptyListings) {
  EXPECT_EQ(run("set", ""), V{"    No variables defined."});
  // The table now has an entry, but it is local, so show still finds no global variable.
  macro({{"nparam", "0"}});
  EXPECT_EQ(run("show", ""), V{"    No global variables defined."});
  EXPECT_EQ(run("set", "zz*"), V{"    No variables defined."});
}

TEST_F(SetCmdsTest, ListingIsAlignedAndFiltered) {
  addvar("a", "1");
  addvar("long", "x");
  addvar("empty", "NULL");
  // Names are padded to the longest one listed. "empty" is left out because its value is NULL, and
  // so it doesn't widen the column to 5; with the pattern "?" only "a" is left and no padding is
  // needed.
  EXPECT_EQ(run("set", ""), (V{"    a    = 1", "    long = x"}));
  EXPECT_EQ(run("set", "l*"), (V{"    long = x"}));
  EXPECT_EQ(run("set", "?"), (V{"    a = 1"}));
  // Asked for by its exact name, a NULL variable is listed.
  EXPECT_EQ(run("set", "empty"), (V{"    empty = NULL"}));
}

TEST_F(SetCmdsTest, HiddenVariables) {
  addvar("x", "global");
  addvar("g", "1");
  macro({{"nparam", "0"}, {"x", "local"}});
  // show lists the global variables, a hidden one marked.
  EXPECT_EQ(run("show", ""), (V{"    x = global (hidden)", "    g = 1"}));
  // set lists every variable but only the newest of a name.
  EXPECT_EQ(run("set", "x"), (V{"    x = local"}));
}

TEST_F(SetCmdsTest, UnsetRemovesAndShiftsLevels) {
  addvar("alpha", "1");
  addvar("keep", "2");
  addvar("abc", "3");
  macro({{"nparam", "0"}, {"local", "4"}});
  // Removes entries 1 and 3 of five. "keep" moves to 1, and the start of the macro level must move
  // with it, from 4 to 2, or the level would no longer begin at "nparam".
  run("unset", "a*");
  EXPECT_FALSE(haverr());
  EXPECT_EQ(vardata::nvar, 3);
  EXPECT_EQ(vardata::var(1).str(), "keep");
  EXPECT_EQ(vardata::nlvar(11), 2);
  EXPECT_EQ(vardata::var(2).str(), "nparam");
  // No patterns: nothing is removed.
  run("unset", "");
  EXPECT_EQ(vardata::nvar, 3);
}

TEST_F(SetCmdsTest, UnsetRemovesOnlyTheNewestOfAName) {
  addvar("x", "global");
  addvar("y", "1");
  addvar("x", "outer");
  macro({{"nparam", "0"}, {"x", "local"}, {"z", "2"}});
  // The table is x, y, x, nparam, x, z. The first unset takes entry 5, the local x; the second
  // takes entry 3, although that one is global and the macro is still active.
  run("unset", "x");
  EXPECT_FALSE(haverr());
  EXPECT_EQ(vardata::nvar, 5);
  EXPECT_EQ(value("x"), "outer");
  // Both remaining x are global, and the older is marked hidden: a newer global hides a name just
  // as a local does.
  EXPECT_EQ(run("show", ""), (V{"    x = global (hidden)", "    y = 1", "    x = outer"}));
  run("unset", "x");
  EXPECT_EQ(value("x"), "global");
  EXPECT_EQ(run("set", "?"), (V{"    x = global", "    y = 1", "    z = 2"}));
}

TEST_F(SetCmdsTest, UnsetInfoRestoresTheLevels) {
  addvar("info", "full");
  // addvar bypasses the set command, so the levels are raised by hand. The 3 expected below can
  // then only come from removing the variable.
  tovrakdata::infos2 = tovrakdata::infof2 = 4;
  run("unset", "info");
  EXPECT_EQ(value("info"), "<none>");
  EXPECT_EQ(tovrakdata::infos2, 3);
}

}  // namespace
}  // namespace quarn
