/*
 * Checks how a message level and a text with value placeholders become output lines, and which of
 * the screen, the protocol file (unit 40) and the redirection file (unit 41) gets them. Builders
 * such as intp and strq store a value in a numbered slot and return a placeholder naming it;
 * putlin later expands the text and sets the slot count back to 0. Settings, slots and the error
 * flag are global, so the fixture resets them around its tests and collects screen lines in a
 * vector. The death tests run outside the fixture and set up their own sink and slot count.
 */
#include "interpreter/messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/tovrakdata.h"
#include "support/parallel.h"

namespace quarn {
namespace {

// Returns the whole content, or an empty string if the file cannot be opened. The tests close the
// unit before they read its file, so that no line is still waiting in a buffer.
std::string read_file(const std::string& name) {
  std::ifstream f(name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace tovrakdata;
    erflag = false;
    infos = infof = 3;
    iured = 0;
    iploop = 0;
    icrank = 0;
    printdata::narg = 0;
    // A blank text at level 0 turns flushing back on in case an earlier test left it off; it
    // prints nothing.
    putlin(0, " ");
    // The sink is handed a view, so each line is copied into a string. It captures this, which is
    // why TearDown must put the old sink back before the fixture is destroyed.
    old_ = set_screen_sink([this](std::string_view l) { screen.emplace_back(l); });
    dir_ = ::testing::TempDir();
  }
  void TearDown() override {
    set_screen_sink(old_);
    // Both units are closed before their files are removed, also when a failed assertion left a
    // test early.
    outclose(40);
    outclose(41);
    tovrakdata::iured = 0;
    tovrakdata::icrank = 0;
    tovrakdata::iploop = 0;
    tovrakdata::erflag = false;
    for (const std::string& f : files_) std::remove(f.c_str());
  }
  // A file in the test's temporary folder, removed again after the test.
  std::string path(const char* name) { return files_.emplace_back(dir_ + name); }

  std::vector<std::string> screen;
  ScreenSink old_;
  std::string dir_;
  std::vector<std::string> files_;
};

using Lines = std::vector<std::string>;

struct LevelCase {
  int level;
  const char* text;
  Lines expected;
};

// Levels 1 to 9 indent by four blanks and levels from 10 on do not. Lines after a "@/" are
// indented by the width of the prefix: "*** ERROR: " has 11 characters, so the second line starts
// with 11 blanks. "@_" squeezes runs of blanks, and trailing blanks are dropped. Level -3 through
// putlin only prints; it is fatmsg that ends the process.
TEST_F(Messages, PrefixesIndentationAndLineBreaks) {
  const LevelCase cases[] = {
      {-3, "Stop.", {"*** FATAL ERROR: Stop."}},
      {-2, "Bad.", {"*** ERROR: Bad."}},
      {-1, "Careful.", {"*** WARNING: Careful."}},
      {1, "one", {"    one"}},
      {3, "three", {"    three"}},
      {10, "ten", {"ten"}},
      {13, "thirteen", {"thirteen"}},
      {3, "first@/second", {"    first", "    second"}},
      {-2, "First sentence.@/Second sentence.", {"*** ERROR: First sentence.", "           Second sentence."}},
      {-3, "a@/b", {"*** FATAL ERROR: a", "                 b"}},
      {-1, "a@/b", {"*** WARNING: a", "             b"}},
      {12, "a@/  b", {"a", "  b"}},
      {-1, "@/x", {"*** WARNING:", "             x"}},
      {2, "x@/", {"    x", ""}},
      {2, "x@/   ", {"    x", ""}},
      {11, "a@/@/b", {"a", "", "b"}},
      {2, "", {""}},
      {2, "@_   many    blanks   here  ", {"    many blanks here"}},
      {2, "100%% done", {"    100% done"}},
      {2, "a %5.2x b", {"    a"}},
      {2, "a %5.2x b%c", {"    a %c"}},
      {2, "end %", {"    end"}},
  };
  for (const auto& c : cases) {
    screen.clear();
    putlin(c.level, c.text);
    EXPECT_EQ(screen, c.expected) << "level " << c.level << " text \"" << c.text << "\"";
  }
}

TEST_F(Messages, ErrorFlagAndShortcuts) {
  EXPECT_FALSE(haverr());
  wrnmsg("w");
  putlin(3, "i");
  EXPECT_FALSE(haverr());
  errmsg("File " + strq("x.pdb") + " cannot be opened.");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(screen.back(), "*** ERROR: File \"x.pdb\" cannot be opened.");

  // The flag is set even when no destination shows the error.
  tovrakdata::erflag = false;
  // A line is shown when its level is not above infos; an error has level -2, which is above -3,
  // so it stays hidden.
  tovrakdata::infos = -3;
  errmsg("hidden");
  EXPECT_TRUE(haverr());
  // Still the warning, the information line and the first error.
  EXPECT_EQ(screen.size(), 3u);

  tovrakdata::erflag = false;
  seterr();
  EXPECT_TRUE(haverr());
  EXPECT_EQ(screen.size(), 3u);
}

// Levels from 10 on are compared after taking off 10: 13 counts as 3 and is shown, 14 counts as 4
// and is not. putstr follows the same limit but adds no indentation.
TEST_F(Messages, InformationLevelsDecideWhatIsShown) {
  tovrakdata::infos = 3;
  putlin(4, "full");
  putlin(14, "full unindented");
  putlin(3, "normal");
  putlin(13, "normal unindented");
  putstr(3, "print normal");
  putstr(4, "print full");
  EXPECT_EQ(screen, (Lines{"    normal", "normal unindented", "print normal"}));

  screen.clear();
  tovrakdata::infos = 1;  // none: only warnings and errors
  putlin(1, "one");
  putlin(2, "two");
  wrnmsg("w");
  EXPECT_EQ(screen, (Lines{"    one", "*** WARNING: w"}));

  tovrakdata::infos = 2;
  tovrakdata::infof = 5;
  // The result is the larger of the screen and file levels: 5 from 2 and 5, then 2 from 2 and 1.
  EXPECT_EQ(inflev(), 5);
  tovrakdata::infof = 1;
  EXPECT_EQ(inflev(), 2);
}

TEST_F(Messages, ProtocolFileGetsLinesUpToItsLevel) {
  std::string prot = path("messages_protocol.txt");
  // The file is opened for appending, so lines left by an earlier run would spoil the comparison.
  std::remove(prot.c_str());
  ASSERT_TRUE(outopen(40, prot, true));
  tovrakdata::infos = 3;
  tovrakdata::infof = 4;
  // Level 4 is above infos (3) but not above infof (4), so this line reaches the file alone; level
  // 5 reaches neither.
  putlin(4, "level four");
  putlin(5, "level five");
  errmsg("e@/f");
  outclose(40);
  EXPECT_EQ(screen, (Lines{"*** ERROR: e", "           f"}));
  EXPECT_EQ(read_file(prot), "    level four\n*** ERROR: e\n           f\n");

  // Appending continues after the last line.
  ASSERT_TRUE(outopen(40, prot, true));
  putlin(13, "more");
  outclose(40);
  EXPECT_EQ(read_file(prot), "    level four\n*** ERROR: e\n           f\nmore\n");

}

TEST_F(Messages, RedirectionTakesInformationFromTheScreen) {
  std::string red = path("messages_redirect.txt");
  std::string prot = path("messages_protocol2.txt");
  std::remove(prot.c_str());
  ASSERT_TRUE(outopen(41, red, false));
  ASSERT_TRUE(outopen(40, prot, true));
  // While iured names a unit, information lines go to that unit instead of the screen, and the
  // protocol does not get them either. Warnings go to all three.
  tovrakdata::iured = 41;
  putlin(3, "info line");
  putlin(4, "too detailed");
  wrnmsg("warned");
  tovrakdata::infos = -2;  // a warning above the screen level still reaches the protocol
  wrnmsg("quiet");
  outclose(41);
  outclose(40);
  tovrakdata::iured = 0;
  EXPECT_EQ(screen, (Lines{"*** WARNING: warned"}));
  EXPECT_EQ(read_file(red), "    info line\n*** WARNING: warned\n");
  EXPECT_EQ(read_file(prot), "*** WARNING: warned\n*** WARNING: quiet\n");

  // Rewinding writes the file again from its start.
  ASSERT_TRUE(outopen(41, red, true));
  outwrite(41, "x  ");
  ASSERT_TRUE(outrewind(41));
  outwrite(41, "y");
  outclose(41);
  EXPECT_EQ(read_file(red), "y\n");
  EXPECT_FALSE(outisopen(41));
  // A path in a missing folder makes outopen return false; it does not stop the program.
  EXPECT_FALSE(outopen(41, path("no/such/dir/file.txt"), false));
}

// Text at level 0 is a switch and is never printed. Only the exact word "noflush", trailing blanks
// ignored, turns flushing off; the longer "noflushing" does not.
TEST_F(Messages, FlushSwitch) {
  EXPECT_TRUE(flushing());
  putlin(0, "noflush");
  EXPECT_FALSE(flushing());
  putlin(0, "noflush   ");
  EXPECT_FALSE(flushing());
  putlin(0, " ");
  EXPECT_TRUE(flushing());
  putlin(0, "noflushing");
  EXPECT_TRUE(flushing());
  EXPECT_TRUE(screen.empty());
}

// Placeholders and the fields they expand to.
TEST_F(Messages, PlaceholderTexts) {
  // The letter after "%" names the slot, A for the first, so the expected texts depend on the
  // order of these calls. A width fills three columns and decimals two. plural takes two slots,
  // one for the number and one for the noun, which is why nine calls give a count of 10.
  EXPECT_EQ(intp(7), "%Ad");
  EXPECT_EQ(intn(7, 5), "%B  5d");
  EXPECT_EQ(realp(1.0, 6), "%C  6r");
  EXPECT_EQ(realf(1.0, 10, 3), "%D 10. 3f");
  EXPECT_EQ(reale(1.0, -8, 2), "%E -8. 2e");
  EXPECT_EQ(strp("x"), "%Fs");
  EXPECT_EQ(strn("x", 12), "%G  12s");
  EXPECT_EQ(strq("x"), "\"%Hs\"");
  EXPECT_EQ(plural(2, "x"), "%Id %Js");
  EXPECT_EQ(printdata::narg, 10);
  // Level 20 counts as 10, above the screen level of 3.
  putlin(20, "");
  EXPECT_EQ(printdata::narg, 0);  // consumed even though nothing was shown
}

struct FieldCase {
  // A function rather than a finished text, because each call fills a slot. Building all 31 rows
  // in advance would exceed the 29 slots; called one by one, each starts again at the first.
  std::string (*make)();
  const char* expected;
};

TEST_F(Messages, ValueFields) {
  // A positive width aligns right, a negative one left, and 0 takes the length needed; the "|"
  // keeps trailing blanks visible. For realf(123.456, 4, 2) the full text "123.46" is too long for
  // 4, so decimals go until "123." fits; width 3 drops the point as well.
  const FieldCase cases[] = {
      {[] { return intp(-42); }, "-42"},
      {[] { return intp(-2147483647 - 1); }, "-2147483648"},
      {[] { return intn(5, 4); }, "   5"},
      {[] { return intn(5, -4) + "|"; }, "5   |"},
      {[] { return intn(123456, 3); }, "123456"},  // integers are never cut
      {[] { return strn("abcdef", 3); }, "abc"},   // strings are
      {[] { return strn("ab", 5); }, "   ab"},
      {[] { return strn("ab", -5) + "|"; }, "ab   |"},
      {[] { return strp("  lead"); }, "  lead"},
      {[] { return strq("a b"); }, "\"a b\""},
      {[] { return realf(3.14159, 8, 3); }, "   3.142"},
      {[] { return realf(-0.5, 0, 2); }, "-0.50"},
      {[] { return realf(0.25, 0, 0); }, "0."},
      {[] { return realf(123.456, 4, 2); }, "123."},  // reals lose decimals to the width
      {[] { return realf(123.456, 3, 2); }, "123"},
      {[] { return realf(123456.78, 4, 2); }, "123456.78"},  // but never digits before the point
      {[] { return realf(-1234.5, 4, 1); }, "-1234.5"},
      {[] { return realf(1e12, 12, 2); }, "1000000000000.00"},
      {[] { return reale(1.5e12, 6, 2); }, "1.50E+12"},  // nor an exponent
      {[] { return realf(1e30, 8, 2); }, "********"},
      {[] { return realf(1e30, 0, 2); }, "********************"},
      {[] { return reale(12345.678, 0, 3); }, "1.235E+04"},
      {[] { return reale(-0.000123, 12, 2); }, "   -1.23E-04"},
      {[] { return reale(0.0, 0, 1); }, "0.0E+00"},
      // Significant digits follow the rules of real values in the language.
      {[] { return realp(3.14159265, 4); }, "3.142"},
      {[] { return realp(-765.25, 6); }, "-765.25"},
      {[] { return realp(1.0, 6); }, "1.0"},
      {[] { return realp(1.5e-7, 6); }, "1.5000000E-7"},
      {[] { return realp(2.5e12, 6); }, "2.5000000E+12"},
      {[] { return realp(12345.678, 3); }, "12345.7"},
      {[] { return realp(0.00012345, 3); }, "0.000123"},
  };
  for (const auto& c : cases) {
    screen.clear();
    putlin(10, c.make());
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0], c.expected);
  }
}

TEST_F(Messages, ExplicitSpecificationsAndGeneralForm) {
  // The slots are filled directly, without the builders, so each specification must name its slot
  // by letter. With "g" the number after the point counts significant digits: 123.456 with 5 gives
  // 123.46, and 9.9999 with 3 rounds up to 10.0.
  printdata::rarg(1) = 123.456;
  printdata::rarg(2) = 0.05;
  printdata::rarg(3) = 2.5;
  printdata::rarg(4) = 9.9999;
  printdata::iarg(5) = 17;
  printdata::sarg(6) = "name";
  EXPECT_EQ(fmtstr("%A.5g"), "123.46");
  EXPECT_EQ(fmtstr("%B.3g"), "5.000E-02");
  EXPECT_EQ(fmtstr("%C.2g"), "2.5");
  EXPECT_EQ(fmtstr("%D.3g"), "10.0");
  EXPECT_EQ(fmtstr("%A12.1f|"), "       123.5|");
  EXPECT_EQ(fmtstr("%E  4d|%E-4d|"), "  17|17  |");
  EXPECT_EQ(fmtstr("%Fxs"), "name");  // a width that is not a number reads as 0
  EXPECT_EQ(fmtstr("%E3 d"), " 17");  // blanks in a width are ignored
  EXPECT_EQ(fmtstr("%Ar|"), "123.456|");  // without digits the "digits" setting holds
  // The number texts are left in the string slots.
  EXPECT_EQ(printdata::sarg(5).str(), "17");
}

TEST_F(Messages, SlotsInAnyOrderAndSequence) {
  // Two separate initialisers fix the order, so "one" gets slot A. Within a single a + b
  // expression C++ would leave open which call runs first.
  std::string a = strp("one"), b = strp("two");
  EXPECT_EQ(a + b, "%As%Bs");
  putlin(10, "%Bs %As %Bs");
  printdata::iarg(1) = 1;
  printdata::iarg(2) = 2;
  printdata::iarg(3) = 3;
  printdata::iarg(4) = 4;
  // A placeholder without a letter takes the slot after the one used last. "%Ad" goes back to slot
  // 1, so the "%d" behind it reads slot 2 again and the line is "1 2 1 2 4".
  putlin(10, "%d %d %Ad %d %Dd");
  EXPECT_EQ(screen, (Lines{"two one two", "1 2 1 2 4"}));
}

TEST_F(Messages, TwentyNineArguments) {
  std::string text;
  for (int i = 1; i <= 29; ++i) text += intp(i) + " ";
  // Slot letters run on through the ASCII table after Z, so slots 27, 28 and 29 are "[", "\" and
  // "]".
  EXPECT_EQ(text.substr(text.size() - 12), "%[d %\\d %]d ");
  putlin(10, text);
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0], "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29");
  // Sequential placeholders reach the last slots too.
  std::string seq;
  for (int i = 1; i <= 29; ++i) seq += "%d,";
  // putlin has reset the count, but the values remain in their slots, so fmtstr can read them
  // again, and repeatedly.
  EXPECT_EQ(fmtstr(seq).substr(0, 9), "1,2,3,4,5");
  EXPECT_EQ(fmtstr(seq).substr(fmtstr(seq).size() - 9), "27,28,29,");
}

TEST(MessagesDeath, ThirtiethArgumentIsFatal) {
  auto run = [] {
    // The death test matches what the child process writes to stderr, so the screen lines must be
    // sent there.
    set_screen_sink([](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
    printdata::narg = 0;
    for (int i = 1; i <= 30; ++i) intp(i);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "\\*\\*\\* FATAL ERROR: Too many print arguments\\.");
  auto run_plural = [] {
    set_screen_sink([](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
    printdata::narg = 0;
    // With 28 slots taken, the number of plural gets the last one and its noun would be the
    // thirtieth.
    for (int i = 1; i <= 28; ++i) intp(i);
    plural(2, "atom");
  };
  EXPECT_EXIT(run_plural(), ::testing::ExitedWithCode(1), "Too many print arguments\\.");
}

TEST(MessagesDeath, FatalMessageStopsWithFailureStatus) {
  auto run = [] {
    set_screen_sink([](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
    // intp and strq may run in either order here; each placeholder names its own slot, so the text
    // comes out the same.
    fatmsg("Memory allocation error in line " + intp(152) + " of " + strq("tovalo") + ".");
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
              "\\*\\*\\* FATAL ERROR: Memory allocation error in line 152 of \"tovalo\"\\.");
}

// Only 1 takes the singular; 0 and -1 take the plural. The full stop added after the noun shows
// that trailing blanks of "peak  " are removed.
TEST_F(Messages, Plural) {
  struct {
    int k;
    const char* noun;
    const char* expected;
  } cases[] = {
      {1, "entry", "1 entry"},     {2, "entry", "2 entries"},  {0, "child", "0 children"},
      {1, "child", "1 child"},     {3, "atom", "3 atoms"},     {-1, "atom", "-1 atoms"},
      {2, "subentry", "2 subentries"}, {5, "peak  ", "5 peaks"},
  };
  for (const auto& c : cases) {
    screen.clear();
    putlin(10, plural(c.k, c.noun) + ".");
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0], std::string(c.expected) + ".");
  }
}

// A line break inside a value is text of the user, never a break.
TEST_F(Messages, LineBreakOnlyInTheMessagesOwnText) {
  errmsg("Illegal value " + strq("a@/b") + ".");
  // The "@" of the text and the "/" of the value meet only after expansion, so they form no break.
  // In the next call "@_" squeezes the blanks inside the value too, yet its "@/" stays as text.
  putlin(10, "@" + strp("/x") + "@/next");
  putlin(10, "@_  " + strp("p  @/  q") + "   @/ r");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(screen, (Lines{"*** ERROR: Illegal value \"a@/b\".", "@/x", "next", "p @/ q", " r"}));
}

TEST_F(Messages, OtherProcessesStaySilentButShareTheErrorFlag) {
  // Any rank other than 0 is silent by default, but errmsg sets the flag regardless of who prints.
  tovrakdata::icrank = 1;
  putlin(3, "info");
  wrnmsg("warn");
  errmsg("error");
  EXPECT_TRUE(screen.empty());
  EXPECT_TRUE(haverr());  // every process follows the same road after an error

  tovrakdata::iploop = 1;  // inside a parallel loop every process prints
  putlin(3, "in loop");
  tovrakdata::iploop = 0;
  tovrakdata::infos = 5;  // so it does at the debug level
  putlin(3, "debug");
  EXPECT_EQ(screen, (Lines{"    in loop", "    debug"}));
}

// Free-format text goes straight to standard output on the first process;
// a parallel pass that runs alone (on any process) holds it back with its
// screen lines for ordered printing.
TEST_F(Messages, RawTextGoesWhereThePassLinesGo) {
  struct Case {
    int rank;
    bool alone;
    const char* text;
    Lines screen;
    std::string out;
  };
  const Case cases[] = {
      {0, false, " EQUIV 1 2\n", {}, " EQUIV 1 2\n"},
      {1, false, "other process\n", {}, ""},
      {0, true, "a\n\nb\n", {"a", "", "b"}, ""},
      {2, true, "no newline", {"no newline"}, ""},
  };
  for (const Case& c : cases) {
    screen.clear();
    tovrakdata::icrank = c.rank;
    // The flag is global and is cleared before the checks below, so it cannot leak into the next
    // row.
    parallel::set_alone(c.alone);
    ::testing::internal::CaptureStdout();
    // On standard output the text passes unchanged. Held back by a lone pass it is split at its
    // line ends: "a\n\nb\n" gives three lines, the empty one included, and a last piece without a
    // line end still counts as a line.
    putraw(c.text);
    const std::string out = ::testing::internal::GetCapturedStdout();
    parallel::set_alone(false);
    EXPECT_EQ(screen, c.screen) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST_F(Messages, LastErrorTextIsKeptWhereverItIsShown) {
  // Lines of the message joined by a blank; an "@/" of a value stays.
  errmsg("Cannot read line 3:@/" + strq("a@/b") + ".");
  EXPECT_EQ(lasterror(), "Cannot read line 3: \"a@/b\".");
  wrnmsg("a warning is no error");
  putlin(3, "nor is information");
  EXPECT_EQ(lasterror(), "Cannot read line 3: \"a@/b\".");
  // A process that shows nothing keeps its own last error too.
  tovrakdata::icrank = 1;
  errmsg("Angle " + strp("PHI") + " changed by " + realf(103.26, 0, 1) + " degrees.");
  // Two lines of the first error, the warning and the information line.
  EXPECT_EQ(screen.size(), 4u);  // the error of process 1 is not shown
  EXPECT_EQ(lasterror(), "Angle PHI changed by 103.3 degrees.");
}

TEST_F(Messages, LongExpansionIsCutAt1000Characters) {
  std::string big(990, 'x');
  // 990 characters and 50 more make 1040; the cut at 1000 leaves ten of the value. Level 10 adds
  // no indentation that would shift the count.
  putlin(10, big + strp(std::string(50, 'y')));
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0].size(), 1000u);
  EXPECT_EQ(screen[0].substr(990), std::string(10, 'y'));
}

}  // namespace
}  // namespace quarn
