// Option definitions: matching, defaults, typed values, errors, getters,
// the command prefix and the syntax statement of macros.
#include "interpreter/options.h"

#include <gtest/gtest.h>

#include "common/interpreter_fixture.h"

#include <sys/wait.h>

#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "support/allocation.h"

namespace quarn {
namespace {

// Fixture for the option parser, whose results live in global state: parse() fills it, the getters
// read it, and every parse replaces what the one before it left. SyntaxTest below builds on the
// same helpers.
class OptionsTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // A blank command name empties the prefix. A prefix left by another test would make params
    // look for defaults in variables such as "write_upl_file".
    setcmd(" ");
  }
  void TearDown() override {
    InterpreterTest::TearDown();
    setcmd(" ");
  }

  // Runs params on the values; returns the extras.
  std::vector<std::string> parse(std::string_view def, std::vector<std::string> values) {
    // The error flag and the captured lines outlive a call. Without this reset, a second parse in
    // the same test would be judged by the error of the first.
    tovrakdata::erflag = false;
    lines_.clear();
    int n = static_cast<int>(values.size());
    // n goes in as the number of values and comes back as the number of extras, which then stand
    // at the front: {"a", "info=full", "b"} gives n = 2 with "a" and "b". After an error n is not
    // used and the list is emptied.
    params(values, n, def);
    values.resize(static_cast<std::size_t>(haverr() ? 0 : n));
    return values;
  }
  // The one error message of the last parse ("" when there was none).
  std::string error() const {
    if (!haverr()) return "";
    // "?" stands for an error that was flagged without a message, so it matches neither "" nor an
    // expected text.
    return lines_.empty() ? "?" : lines_.back();
  }
  static void addvar(std::string_view name, std::string_view value) {
    // Room is made for the new entry before nvar counts it. An existing name is not replaced but
    // gets a second entry behind the first.
    alovar(vardata::nvar + 1, 20);
    ++vardata::nvar;
    vardata::var(vardata::nvar) = name;
    vardata::vardef(vardata::nvar) = value;
  }

};

using V = std::vector<std::string>;

TEST_F(OptionsTest, UserErrorsGiveOneMessage) {
  struct Case {
    const char* def;
    V values;
    const char* message;
  };
  // Some rows depend on more than one rule. In {"b=2", "5"} the unnamed "5" is the second word and
  // so goes to b, which is already filled. A starred name cannot be given by name, so "axis=x"
  // falls to "**" and axis stays missing. "n" could be either normal or nothing, so it is refused.
  // "angle=@r=" fails without any value because its empty default is no number.
  const Case cases[] = {
      {"", {"x"}, "Illegal parameter \"x\"."},
      {"a=@i b=@i", {"b=2", "5"}, "Duplicate parameter \"b\"."},
      {"a=@i b=@i", {"a=1", "a=2"}, "Duplicate parameter \"a\"."},
      {"a=@i", {"1", "2"}, "Illegal parameter \"2\"."},
      {"a=@i=1", {"foo=3"}, "Unknown parameter name \"foo\"."},
      {"a=@i=1", {"=3"}, "Unknown parameter name \"\"."},
      {"alpha=@i=1 alpine=@i=2", {"al=3"}, "Ambiguous parameter name \"al\"."},
      {"alpha=@i=1 alpine=@i=2 **", {"al=3"}, "Ambiguous parameter name \"al\"."},
      {"a=*= append", {"append=1"}, "Option \"append\" must not have a value."},
      {"level=@i=1", {"level"}, "Missing value for parameter \"level\"."},
      {"selection=*= delete|list", {"delete", "list"}, "Duplicate or contradicting option \"list\"."},
      {"selection=*= delete|list", {"list", "list"}, "Duplicate or contradicting option \"list\"."},
      {"*axis=x|y|bottom|left|top|right *position=@r **", {"axis=x"}, "Missing parameter \"axis\"."},
      {"level=@i=1", {"1.5"}, "Illegal value \"1.5\" for parameter \"level\"."},
      {"steps=0<=@i=100", {"steps=-1"}, "Illegal value \"-1\" for parameter \"steps\"."},
      {"flat=0<@i=100", {"0"}, "Illegal value \"0\" for parameter \"flat\"."},
      {"link=0<@i<3=1", {"3"}, "Illegal value \"3\" for parameter \"link\"."},
      {"x=0.0<@r<1.0=0.2", {"1.0"}, "Illegal value \"1.0\" for parameter \"x\"."},
      {"x=0.0<@r<1.0=0.2", {"0"}, "Illegal value \"0\" for parameter \"x\"."},
      {"p=@r<=1.0=-1.0", {"1.5"}, "Illegal value \"1.5\" for parameter \"p\"."},
      {"angle=@r=", {}, "Illegal value \"\" for parameter \"angle\"."},
      {"r=@rr=0.0..1000.0", {"5..1"}, "Illegal value \"5..1\" for parameter \"r\"."},
      {"r=@ii=0..99", {"a..b"}, "Illegal value \"a..b\" for parameter \"r\"."},
      {"mode=normal|list", {"x"}, "Illegal value \"x\" for parameter \"mode\"."},
      {"mode=normal|nothing", {"n"}, "Illegal value \"n\" for parameter \"mode\"."},
      {"e==", {"x"}, "Illegal value \"x\" for parameter \"e\"."},
      {"file=@f.$nothing", {"out"}, "Illegal use of \"$\" in format."},
      {"a=@i b=@i", {"a=1"}, "Missing parameter \"b\"."},
  };
  for (const Case& c : cases) {
    parse(c.def, c.values);
    EXPECT_EQ(error(), std::string("*** ERROR: ") + c.message) << c.def;
    // The first error has to end the parsing; a second message for the same input would fail here.
    EXPECT_EQ(lines_.size(), 1u) << c.def;
  }
}

TEST_F(OptionsTest, EmptyDefinitionAcceptsNothing) {
  EXPECT_TRUE(parse("", {}).empty());
  EXPECT_EQ(error(), "");
  EXPECT_EQ(paramdata::nopt, 0);
}

TEST_F(OptionsTest, PositionalNamedAndDefaults) {
  // "2000" reaches steps by its position, while the named values may come in any order. In
  // "steps=0<=@i=100" the part "0<=" is a bound and the last "=" starts the default, so level and
  // vdwupdate end up as 0 and 100.
  parse("steps=0<=@i=100 level=@i=0 flat=0<@i=100 angdev=0.0<@r=10.0 vdwupdate=0<@i=100",
        {"2000", "angdev=2.5", "flat=1"});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(iparam("steps"), 2000);
  EXPECT_EQ(iparam("level"), 0);
  EXPECT_EQ(iparam("flat"), 1);
  EXPECT_DOUBLE_EQ(rparam("angdev"), 2.5);
  EXPECT_TRUE(havpar("steps"));
  EXPECT_FALSE(havpar("level"));  // a definition default does not count
  EXPECT_EQ(getpar("angdev"), "2.5");
  EXPECT_EQ(paramdata::npar, 5);
  EXPECT_EQ(paramdata::nopt, 5);
}

TEST_F(OptionsTest, ValuesAreNormalised) {
  // getpar returns the evaluated text, not the typed one: "2*3" becomes "6", "1/4.0" becomes
  // "0.25", and a range becomes two values with a comma, written as reals for @rr.
  parse("r=@ii i=@i x=@r e=@rr", {"5..10", "2*3", "1/4.0", "-1..2"});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("r"), "5,10");
  int lo = 0, hi = 0;
  irange("r", lo, hi);
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(getpar("i"), "6");
  EXPECT_EQ(getpar("x"), "0.25");
  double a = 0, b = 0;
  rrange("e", a, b);
  EXPECT_DOUBLE_EQ(a, -1.0);
  EXPECT_DOUBLE_EQ(b, 2.0);
  EXPECT_EQ(getpar("e"), "-1.0,2.0");
}

TEST_F(OptionsTest, OpenRangeEndsComeFromTheDefault) {
  // The missing upper end of "5.." is taken from the default 0..99, which gives 5 and 99.
  parse("r=@ii=0..99", {"5.."});
  ASSERT_EQ(error(), "");
  int lo = 0, hi = 0;
  irange("r", lo, hi);
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 99);
  // Here the default itself is open, so no value is left to fill the end and the integer limit
  // 10000000 is used.
  parse("interrange=@ii=0..", {});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("interrange"), "0,10000000");
  parse("bounds=@rr=0.0..1000.0", {"..5"});
  // a starts at 1 because the expected lower end is 0; a zero that rrange never wrote would pass
  // unnoticed.
  double a = 1, b = 0;
  rrange("bounds", a, b);
  EXPECT_DOUBLE_EQ(a, 0.0);
  EXPECT_DOUBLE_EQ(b, 5.0);
}

TEST_F(OptionsTest, BoundsAcceptTheirLimits) {
  struct Case {
    const char* def;
    const char* value;
    bool ok;
  };
  // "<=" admits the limit itself and "<" does not. For a range both ends are tested: with 0<@ii<9,
  // "1..9" fails on its upper end and "1..8" passes, while "0..5" fails on its lower end.
  const Case cases[] = {
      {"v=0<=@i=1", "0", true},          {"v=0<@i=1", "1", true},
      {"v=0<@i<3=1", "2", true},         {"v=@r<=1.0=0", "1.0", true},
      {"v=@r<=1.0=0", "1.01", false},    {"v=0.0<=@r<=0.67=0", "0.67", true},
      {"v=0.0<=@r<=0.67=0", "-0.01", false}, {"v=0<@ii=1..2", "0..5", false},
      {"v=0<@ii<9=1..2", "1..9", false},  {"v=0<@ii<9=1..2", "1..8", true},
  };
  for (const Case& c : cases) {
    parse(c.def, {c.value});
    EXPECT_EQ(!haverr(), c.ok) << c.def << " " << c.value;
  }
}

TEST_F(OptionsTest, ChoicesAndFiles) {
  parse("mode=normal|list", {"l"});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("mode"), "list");
  // For a choice, iparam gives the position in the list counted from 1, so list in "normal|list"
  // is 2.
  EXPECT_EQ(iparam("mode"), 2);
  // The extension is added only to a name that has none: "out" becomes "out.grf", but "out.ps"
  // stays. An empty default also stays empty and does not become ".grf".
  parse("plot=@f.grf=", {"out"});
  EXPECT_EQ(getpar("plot"), "out.grf");
  parse("plot=@f.grf=", {"out.ps"});
  EXPECT_EQ(getpar("plot"), "out.ps");
  parse("plot=@f.grf=", {});
  EXPECT_EQ(getpar("plot"), "");
  // "$action" takes the extension from the value of another parameter, so upl turns "out" into
  // "out.upl". The flag is recognised between the extras and removed from them, and "k=v" may pass
  // as an extra because of "**".
  std::vector<std::string> extras =
      parse("action=lib|seq|upl|lol file=@f.$action ** append", {"upl", "out", "append", "more", "k=v"});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("action"), "upl");
  EXPECT_EQ(getpar("file"), "out.upl");
  EXPECT_TRUE(option("append"));
  EXPECT_EQ(extras, (V{"more", "k=v"}));
  // A file name is never cut: one that its extension would make longer
  // than a parameter is refused; one that fits is taken whole.
  const std::string fits(996, 'n'), too_long(997, 'n');
  // 996 letters and ".grf" make 1000 characters, which just fit; 997 letters would make 1001.
  parse("plot=@f.grf=", {fits});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("plot"), fits + ".grf");
  parse("plot=@f.grf=", {too_long});
  EXPECT_NE(error().find("Illegal value"), std::string::npos) << error();
}

TEST_F(OptionsTest, FlagsAndBareWords) {
  // A word shorter than four letters is not the flag but a value.
  parse("name=*= * append", {"app"});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("name"), "app");
  EXPECT_FALSE(option("append"));
  // Four letters are enough for the flag, so the word is used up by it and name gets no value.
  parse("name=*= * append", {"appe"});
  EXPECT_TRUE(option("append"));
  EXPECT_FALSE(havpar("name"));
  // A name shorter than four letters needs all of them.
  parse("a=*= * ok", {"ok"});
  EXPECT_TRUE(option("ok"));
  // A word without "=" is not tried as an abbreviated parameter name: "sel" becomes the value of
  // selection.
  parse("selection=*= delete|list", {"sel", "list"});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("selection"), "sel");
  EXPECT_TRUE(option("list"));
  EXPECT_FALSE(option("delete"));
  EXPECT_TRUE(paramdata::havex(2));
  // Behind "*=" the two stars are the default text and not the sign that accepts extras.
  parse("atoms=*=**", {});
  EXPECT_EQ(getpar("atoms"), "**");
  // A blank would end the entry in the definition, so "@_" stands for one in a default. Two in a
  // row give two blanks.
  parse("text=*=a@_b@_@_c", {});
  EXPECT_EQ(getpar("text"), "a b  c");
}

TEST_F(OptionsTest, InfoOptionOfEveryCommand) {
  // In this definition only "info=" with the whole name is taken out. Words that are errors
  // elsewhere, such as a bare "info" or "=y", stay in the list unchanged.
  const char* def = "** info*==*=";
  EXPECT_EQ(parse(def, {"a", "info=full", "b"}), (V{"a", "b"}));
  EXPECT_TRUE(havpar("info"));
  EXPECT_EQ(getpar("info"), "full");
  // An abbreviation is no name of this definition: it stays in the list.
  EXPECT_EQ(parse(def, {"inf=full"}), (V{"inf=full"}));
  // The value "full" of the parse before must not linger when no info is given.
  EXPECT_FALSE(havpar("info"));
  EXPECT_EQ(parse(def, {"info", "x=1", "=y"}), (V{"info", "x=1", "=y"}));
  EXPECT_FALSE(havpar("info"));
}

TEST_F(OptionsTest, PositionOnlyNames) {
  const char* def = "*axis=x|y|bottom|left|top|right *position=@r **";
  // Both values are matched by position alone. "bot" is completed to "bottom", the third choice,
  // and the third word is left for "**".
  EXPECT_EQ(parse(def, {"bot", "0.5", "extra"}), (V{"extra"}));
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("axis"), "bottom");
  EXPECT_EQ(iparam("axis"), 3);
  EXPECT_DOUBLE_EQ(rparam("position"), 0.5);
}

TEST_F(OptionsTest, DefaultsFromVariables) {
  addvar("write_upl_file", "x.upl");
  addvar("write_upl_append", "1");
  addvar("write_upl_cut", "2*3");
  // The command gives the prefix "write_upl_", and prefix plus parameter name is the variable
  // looked up: cut is found as "write_upl_cut".
  setcmd("write upl");
  parse("file=@f.upl= cut=@i=0 * append", {});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(getpar("file"), "x.upl");
  // A default from a variable counts as given, unlike one from the definition. It is also
  // evaluated like a typed value, so "2*3" yields 6 for cut.
  EXPECT_TRUE(havpar("file"));
  EXPECT_EQ(iparam("cut"), 6);
  EXPECT_TRUE(option("append"));
  // A given value wins over the variable.
  parse("file=@f.upl= cut=@i=0 * append", {"cut=1"});
  EXPECT_EQ(iparam("cut"), 1);

  // This adds a second variable of the same name, and the newest entry is the one found.
  addvar("write_upl_cut", "1.5");
  parse("file=@f.upl= cut=@i=0 * append", {});
  EXPECT_EQ(error(), "*** ERROR: Illegal value \"1.5\" for parameter \"cut\" from variable \"write_upl_cut\".");
  addvar("write_upl_append", "'yes'");
  // cut is left out of this definition because its variable still holds "1.5" and would raise an
  // error of its own.
  parse("file=@f.upl= * append", {});
  EXPECT_EQ(error(),
            "*** ERROR: Illegal value \"'yes'\" for option \"append\" from variable \"write_upl_append\".");
  // Without a prefix no variable is consulted.
  setcmd(" ");
  // The variables with the bad values still exist, so a parse without an error shows that they
  // were not read.
  parse("file=@f.upl= cut=@i=0 * append", {});
  EXPECT_EQ(error(), "");
  EXPECT_FALSE(option("append"));
  // A variable without value (declared, not set) is no default: the text
  // NULL never becomes a file name or a flag.
  addvar("write_upl_file", "NULL");
  addvar("write_upl_cut", "NULL");
  addvar("write_upl_append", "NULL");
  setcmd("write upl");
  parse("file=@f.upl= cut=@i=0 * append", {});
  EXPECT_EQ(error(), "");
  EXPECT_FALSE(havpar("file"));
  EXPECT_EQ(iparam("cut"), 0);
  EXPECT_FALSE(option("append"));
}

TEST_F(OptionsTest, CommandPrefix) {
  struct Case {
    const char* text;
    const char* prefix;
  };
  // Leading blanks and the path up to the last "/" are dropped, and each remaining blank becomes
  // "_", so two blanks give "__". A text with "=" or with nothing left gives an empty prefix.
  const Case cases[] = {{"write upl", "write_upl_"}, {"dir/mymac", "mymac_"}, {"  atoms  select", "atoms__select_"},
                        {"a=b", ""},                 {" ", ""},               {"dir/", ""}};
  for (const Case& c : cases) {
    // An old prefix is set first, so that the empty results prove it was cleared and not merely
    // absent.
    setcmd("old");
    setcmd(c.text);
    EXPECT_EQ(paramdata::prefix.str(), c.prefix) << c.text;
  }
  // The name is cut to 63 characters before the "_" is added, which makes 64 in all.
  setcmd(std::string(80, 'x'));
  EXPECT_EQ(paramdata::prefix.str(), std::string(63, 'x') + "_");
  // A definition may set the prefix itself.
  parse("mymac: level=@i=1", {});
  EXPECT_EQ(paramdata::prefix.str(), "mymac_");
  parse("a=b:c=@i=1", {});  // "=" before ":": no prefix part
  EXPECT_EQ(paramdata::prefix.str(), "mymac_");
}

TEST_F(OptionsTest, SaveAndRestore) {
  parse("a=@i=1", {"5"});
  // 1 stores the current parameters and 2 brings them back. The parse in between replaces them,
  // and reading a would then be fatal, as a is not declared there.
  savpar(1);
  parse("b=*=x", {});
  EXPECT_EQ(getpar("b"), "x");
  savpar(2);
  EXPECT_EQ(iparam("a"), 5);
  EXPECT_EQ(paramdata::nopt, 1);
}

TEST_F(OptionsTest, UndeclaredNamesAreFatal) {
  parse("a=@i=1 * flag", {});
  // Any regular exit with a nonzero status counts; a child ended by a signal does not.
  auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
  EXPECT_EXIT(getpar("b"), failed, "");
  // a is declared, but as a parameter and not as a flag, so asking for it with option is fatal
  // too.
  EXPECT_EXIT(option("a"), failed, "");
}

// ---- syntax statement -------------------------------------------------------

class SyntaxTest : public OptionsTest {
 protected:
  // A running macro with the given parameters.
  void macro(const V& args) {
    // "global" takes slot 1, so the macro's own variables start at slot 2. nlvar has to be set
    // before they are added, since it marks the first of them.
    addvar("global", "g");
    vardata::iunit = 11;
    vardata::nlvar(11) = vardata::nvar + 1;
    addvar("nparam", std::to_string(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i) addvar("p" + std::to_string(i + 1), args[i]);
  }
  void syntax(const V& words) {
    // The arrays count from 1 and have ten entries, so a test may pass at most ten words.
    Array<Str<1000>> w(1, 10);
    Array<int> len(1, 10);
    int n = 0;
    for (const std::string& s : words) {
      w(++n) = s;
      len(n) = static_cast<int>(s.size());
    }
    tovrakdata::erflag = false;
    lines_.clear();
    cmdsyn(w, n, len);
  }
  std::string value(std::string_view name) {
    int i = ivar(name, vardata::var, vardata::nvar);
    return i > 0 ? vardata::vardef(i).str() : "<none>";
  }
};

TEST_F(SyntaxTest, ParametersBecomeVariables) {
  // The slots are global, nparam, p1 and p2. syntax takes "level=3" out, so "extra.txt" moves from
  // p2 to p1 and nparam drops to 1. level then takes slot 4, where p2 was, and verbose takes slot
  // 5.
  macro({"level=3", "extra.txt"});
  syntax({"mymac:", "level=@i=1", "*", "verbose"});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(value("nparam"), "1");
  EXPECT_EQ(value("p1"), "extra.txt");
  EXPECT_EQ(vardata::var(4).str(), "level");
  EXPECT_EQ(value("level"), "3");
  // Flags become variables as well, with "0" when not given and "1" when given.
  EXPECT_EQ(value("verbose"), "0");
  EXPECT_EQ(vardata::nvar, 5);
  EXPECT_EQ(paramdata::prefix.str(), "mymac_");
}

TEST_F(SyntaxTest, QuotedDefaultKeepsItsBlanks) {
  macro({"verbose"});
  // The default arrives with its blank inside a single word. Joined unchanged into a definition,
  // it would end at "a".
  syntax({"title=*=a b", "verbose"});
  ASSERT_EQ(error(), "");
  EXPECT_EQ(value("nparam"), "0");
  EXPECT_EQ(value("title"), "a b");
  EXPECT_EQ(value("verbose"), "1");
}

TEST_F(SyntaxTest, ErrorsOfTheDefinition) {
  macro({"1.5"});
  syntax({"level=@i=1"});
  EXPECT_EQ(error(), "*** ERROR: Illegal value \"1.5\" for parameter \"level\".");
  // After an error the macro's parameters are left as they were.
  EXPECT_EQ(value("nparam"), "1");
}

TEST_F(SyntaxTest, OnlyInMacros) {
  // macro() is not called here, so no macro is running when syntax is tried.
  syntax({"level=@i=1"});
  EXPECT_EQ(error(), "*** ERROR: The \"syntax\" command is allowed only in macros.");
}

}  // namespace
}  // namespace quarn
