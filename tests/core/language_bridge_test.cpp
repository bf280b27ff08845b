// The language bridge: the function hook declines, the variable bridge
// reads "seed" and rejects what it cannot read, inivar creates "seed".
#include "core/language_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"

namespace quarn {
namespace {

// Every test starts with an empty variable store and the seed at 3771, so the variable "seed"
// exists only once the test calls inivar. Screen lines go to lines_ for exact checks of error
// texts, and TearDown puts the old sink back because the installed one points into this object.
class LanguageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vardata::var.deallocate();
    vardata::vardef.deallocate();
    vardata::nvar = 0;
    vardata::iunit = 10;
    tovrakdata::erflag = false;
    quarndata::iseed = 3771;
    old_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    tovrakdata::erflag = false;
    quarndata::iseed = 3771;
  }
  static std::string val(std::string_view name) {
    // ivar gives a 1-based index into vardef; zero or less means that no such variable exists.
    const int i = ivar(name, vardata::var, vardata::nvar);
    return i > 0 ? vardata::vardef(i).str() : "<none>";
  }
  std::vector<std::string> lines_;
  ScreenSink old_;
};

TEST_F(LanguageBridgeTest, SysfunDeclinesEveryName) {
  Array<int> args(2), itab(26), ttab(26);
  Array<double> rtab(26);
  Array<std::complex<double>> ctab(26);
  Array<Str<1000>> stab(26);
  // args holds positions in the type table, so the two arguments are entries 3 and 4. Declining
  // shows as type 0 in the first argument's entry, while the second keeps its 2.
  args(1) = 3, args(2) = 4;
  ttab(3) = 1, ttab(4) = 2;
  sysfun("natoms", args, 2, itab, rtab, ctab, stab, ttab);
  EXPECT_EQ(ttab(3), 0);
  EXPECT_EQ(ttab(4), 2);
}

TEST_F(LanguageBridgeTest, InivarCreatesSeed) {
  // Starting from 1 shows that inivar sets the seed itself instead of keeping the present one.
  quarndata::iseed = 1;
  inivar();
  EXPECT_EQ(quarndata::iseed, 3771);
  EXPECT_EQ(val("seed"), "3771");
  EXPECT_FALSE(tovrakdata::erflag);
}

TEST_F(LanguageBridgeTest, SeedFollowsItsVariable) {
  inivar();
  // Blanks within the value are dropped, so " 4 2" is read as 42.
  setvar("seed", " 4 2");
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(quarndata::iseed, 42);
  EXPECT_EQ(val("seed"), "42");  // rewritten in canonical form

  for (const char* bad : {"abc", "1.5", "1,2"}) {
    lines_.clear();
    tovrakdata::erflag = false;
    setvar("seed", bad);
    EXPECT_TRUE(tovrakdata::erflag);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], std::string("*** ERROR: Illegal value \"") + bad + "\" for the variable \"seed\".");
    EXPECT_EQ(quarndata::iseed, 42);
    EXPECT_EQ(val("seed"), "42");
  }

  // Element and substring assignments reach the bridge with the whole value.
  tovrakdata::erflag = false;
  // Replacing the second character of "42" by 7 gives "47".
  setvar("seed(2:2)", "7");
  EXPECT_EQ(quarndata::iseed, 47);
  setvar("seed(2)", "1");  // makes a list of two items: rejected
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(val("seed"), "47");
}

TEST_F(LanguageBridgeTest, OtherNamesAreLeftAlone) {
  Str<1000> value = " 12 ";
  expsys("seedling", value);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(value.str(), " 12");
  EXPECT_EQ(quarndata::iseed, 3771);
}

}  // namespace
}  // namespace quarn
