// Built-in commands alias, print, error, remove, readline and type.
#include "interpreter/builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/redirect.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"
#include "support/interrupt.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The interpreter keeps its state in globals, so SetUp resets what these commands read or change.
// Screen lines are captured in screen_, which set() empties before a command, so that a check sees
// the output of the latest command alone.
class BuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    tovrakdata::iured = tovrakdata::iured0 = 0;
    // At level 3 a text printed with level=debug stays hidden; PrintDebugShowsAtTheDebugLevel
    // raises infos to 5 to see it.
    tovrakdata::infos = tovrakdata::infof = 3;
    tovrakdata::safe = false;
    vardata::iunit = 10;
    // Tables and their counts are reset together, because a lookup such as ivar() is given both.
    vardata::var.deallocate();
    vardata::vardef.deallocate();
    vardata::nvar = 0;
    vardata::alias.deallocate();
    vardata::alidef.deallocate();
    vardata::nalias = 0;
    rlnclr();
    setcmd("");
    // Process id and test name keep the directories of tests running at the same time apart.
    // Process ids recur, so a leftover directory is removed first.
    dir_ = fs::temp_directory_path() / ("quarn_bi_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = set_screen_sink([this](std::string_view l) { screen_.emplace_back(l); });
  }
  void TearDown() override {
    // The sink captures this fixture, so the previous one must be back before the object is
    // destroyed.
    set_screen_sink(old_);
    rlnclr();
    tovrakdata::erflag = false;
    fs::remove_all(dir_);
  }
  // Fills the parameter arrays.
  int set(const std::vector<std::string>& ps) {
    // Parameters count from 1 and there is room for ten. Entries past the new count keep their old
    // text, so commands must go by the returned count.
    for (std::size_t i = 0; i < ps.size(); ++i) {
      p_(static_cast<long>(i) + 1) = ps[i];
      // The length is kept beside the text because trailing blanks belong to a quoted word.
      plen_(static_cast<long>(i) + 1) = static_cast<int>(ps[i].size());
    }
    screen_.clear();
    tovrakdata::erflag = false;
    return static_cast<int>(ps.size());
  }
  std::vector<std::string> run_print(const std::string& word, const std::vector<std::string>& ps) {
    int n = set(ps);
    cmdpri(word, p_, n, plen_, 10);
    return screen_;
  }
  // Gives the value of v after the call, or ERR and the last screen line on failure. When the call
  // names no variable, the result is what v held before, which shows that nothing was assigned.
  std::string readline(const std::vector<std::string>& ps) {
    int n = set(ps);
    cmdrln(p_, n, plen_);
    if (tovrakdata::erflag) return "ERR " + (screen_.empty() ? std::string() : screen_.back());
    return value("v");
  }
  static std::string value(std::string_view name) {
    const int i = ivar(name, vardata::var, vardata::nvar);
    return i > 0 ? vardata::vardef(i).str() : "<none>";
  }
  std::string file(const std::string& name, const std::string& text) {
    const std::string f = (dir_ / name).string();
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // command opens it.
    std::ofstream(f) << text;
    return f;
  }

  fs::path dir_;
  std::vector<std::string> screen_;
  ScreenSink old_;
  Array<Str<1000>> p_{1, 10};
  Array<int> plen_{1, 10};
};

// ---- alias -------------------------------------------------------------------

TEST_F(BuiltinsTest, AliasesAreKeptSortedAndListedAligned) {
  cmdali(p_, set({}));
  EXPECT_EQ(screen_, std::vector<std::string>{"    No aliases."});
  cmdali(p_, set({"pr", "print"}));
  cmdali(p_, set({"ls", "system ls"}));
  cmdali(p_, set({"a", "x"}));
  // The count below stays at 3, and the listing shows the new definition.
  cmdali(p_, set({"pr", "print level=full"}));  // replaces, adds nothing
  EXPECT_EQ(vardata::nalias, 3);
  cmdali(p_, set({}));
  // Sorted by name although entered as pr, ls, a; names are padded to the longest one so that the
  // definitions line up.
  EXPECT_EQ(screen_, (std::vector<std::string>{"    Aliases:", "    a   x", "    ls  system ls",
                                                "    pr  print level=full"}));
  cmdali(p_, set({"x"}));
  EXPECT_EQ(screen_.back(), "*** ERROR: Illegal number of parameters.");
}

// ---- print and error ----------------------------------------------------------

TEST_F(BuiltinsTest, PrintTextsAndLevels) {
  EXPECT_EQ(run_print("print", {"a", "b", "c"}), std::vector<std::string>{"a b c"});
  // No parameters print one empty line, which differs from the hidden debug text below, where no
  // line appears at all.
  EXPECT_EQ(run_print("print", {}), std::vector<std::string>{""});
  EXPECT_EQ(run_print("print", {"a", "level=debug"}), std::vector<std::string>{});
  // An option is recognised behind the text; in front of a word it is printed like the rest.
  EXPECT_EQ(run_print("print", {"level=debug", "a"}), std::vector<std::string>{"level=debug a"});
  EXPECT_EQ(run_print("print", {"a", "level=normal"}), std::vector<std::string>{"a"});
  // Option names alone are words to print.
  EXPECT_EQ(run_print("print", {"file"}), std::vector<std::string>{"file"});
  EXPECT_EQ(run_print("print", {"a", "level"}), std::vector<std::string>{"a level"});
  // User text is shown as it stands.
  EXPECT_EQ(run_print("print", {"50%", "%s", "one@/two"}), std::vector<std::string>{"50% %s one@/two"});
  // A quoted word keeps its trailing blanks inside the text.
  p_(1) = "x  ";
  // The length 3 counts the two trailing blanks. With the blank that joins the words, three blanks
  // stand between x and y.
  plen_(1) = 3;
  p_(2) = "y";
  plen_(2) = 1;
  // set() is not used here, so the screen has to be emptied by hand.
  screen_.clear();
  cmdpri("print", p_, 2, plen_, 10);
  EXPECT_EQ(screen_, std::vector<std::string>{"x   y"});
  EXPECT_FALSE(tovrakdata::erflag);
}

TEST_F(BuiltinsTest, PrintDebugShowsAtTheDebugLevel) {
  tovrakdata::infos = 5;
  EXPECT_EQ(run_print("print", {"a", "level=debug"}), std::vector<std::string>{"a"});
}

TEST_F(BuiltinsTest, PrintBadLevelIsAnError) {
  run_print("print", {"a", "level=loud"});
  EXPECT_TRUE(tovrakdata::erflag);
}

TEST_F(BuiltinsTest, PrintFile) {
  // Trailing blanks are dropped and the empty line is kept, while the percent sign and @/ come out
  // unchanged: file text is not taken as a message format.
  const std::string f = file("t.txt", "first line  \n\n50% @/ third\n");
  EXPECT_EQ(run_print("print", {"file=" + f}), (std::vector<std::string>{"first line", "", "50% @/ third"}));
  const std::string g = (dir_ / "missing.txt").string();
  EXPECT_EQ(run_print("print", {"file=" + g}), std::vector<std::string>{"*** ERROR: Cannot read file \"" + g + "\"."});
}

// Ctrl-C while a file is listed (print file=, type of a macro) ends the
// listing after the line on the screen; the command loop then reports it.
TEST_F(BuiltinsTest, InterruptStopsAFileListing) {
  const std::string f = file("long.qrn", "1\n2\n3\n4\n5\n");
  // Requests the interrupt from within the output of the second line. Since set() empties screen_,
  // the count starts again for the second listing and the same sink stops that one too.
  const ScreenSink keep = set_screen_sink([this](std::string_view l) {
    screen_.emplace_back(l);
    if (screen_.size() == 2) interrupt::request();
  });
  EXPECT_EQ(run_print("print", {"file=" + f}), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(interrupt::pending());
  // An interrupt is not an error; it just stays pending.
  EXPECT_FALSE(haverr());
  // The request must be gone before the next listing starts, and again at the end of the test, as
  // it would otherwise reach later tests.
  interrupt::clear();
  Array<Str<1000>> lines(1, 1);
  Array<int> isub(1, 1), kinds(1, 1);
  // With a block count of 0 there are no stored blocks to search, so the name can only lead to the
  // file long.qrn.
  isub(1) = 1;
  cmdtyp(p_, set({(dir_ / "long").string()}), plen_, "/]", lines, isub, kinds, 0);
  EXPECT_EQ(screen_, (std::vector<std::string>{"    1", "    2"}));
  interrupt::clear();
  set_screen_sink(keep);
}

TEST_F(BuiltinsTest, ErrorRaisesTheUsersMessage) {
  EXPECT_EQ(run_print("error", {"boom", "@/", "50%"}), std::vector<std::string>{"*** ERROR: boom @/ 50%"});
  EXPECT_TRUE(haverr());
  // Without words the message ends at the colon, with no trailing blank, and the error is still
  // raised.
  EXPECT_EQ(run_print("error", {}), std::vector<std::string>{"*** ERROR:"});
  EXPECT_TRUE(haverr());
}

// ---- remove --------------------------------------------------------------------

TEST_F(BuiltinsTest, RemoveFiles) {
  const std::string a = file("a.txt", "a\n"), b = file("b.txt", "b\n");
  const std::string none = (dir_ / "none.txt").string();
  // The missing file comes first to show that it is passed over without an error and the files
  // after it are still removed.
  cmdrem(p_, set({none, a, b}));
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  cmdrem(p_, set({}));
  EXPECT_EQ(screen_.back(), "*** ERROR: Missing parameter.");
  const std::string d = (dir_ / "sub").string();
  // The directory is empty, and std::filesystem::remove would delete such a directory, yet the
  // command has to refuse it.
  fs::create_directory(d);
  cmdrem(p_, set({d}));
  EXPECT_EQ(screen_.back(), "*** ERROR: Cannot remove file \"" + d + "\".");
  EXPECT_TRUE(fs::exists(d));
}

TEST_F(BuiltinsTest, RemoveClosesAnOpenRedirectionFile) {
  const std::string f = (dir_ / "r.txt").string();
  Array<Str<1000>> p(1, 1);
  Array<int> pl(1, 1), lev(10, 30);
  p(1) = ">" + f;
  pl(1) = static_cast<int>(p(1).len());
  int unit = 0;
  bool close = false;
  // Opens the file as a redirection target and returns its unit, which is also the index of its
  // name in rnames. The ASSERT on the unit comes before that index is used.
  redir(p, 1, pl, 10, unit, close, lev, loopdata::rnames);
  ASSERT_GE(unit, 41);
  cmdrem(p_, set({f}));
  EXPECT_FALSE(outisopen(unit));
  // Both the unit and its name must be released, or the table would still list a file that no
  // longer exists.
  EXPECT_TRUE(loopdata::rnames(unit).blank());
  EXPECT_FALSE(fs::exists(f));
}

// ---- readline ------------------------------------------------------------------

TEST_F(BuiltinsTest, ReadlineReadsLinesThenEofAndStartsAgain) {
  const std::string f = file("two.txt", "first  \n\nthird it's\n");
  EXPECT_EQ(readline({f, "v"}), "'first'");
  EXPECT_EQ(readline({f, "v"}), "' '");
  // The third line is read and passed over, so v still holds the blank from the second line and
  // the next call meets the end.
  EXPECT_EQ(readline({f}), "' '");  // a skipped line assigns nothing
  EXPECT_EQ(readline({f, "v"}), "'EOF'");
  // Reporting EOF also closed the file, so the next call opens it again at the top.
  EXPECT_EQ(readline({f, "v"}), "'first'");
  // With close the call still reads a line, here the empty second one, and closes afterwards; the
  // next call therefore starts again at the first line.
  EXPECT_EQ(readline({f, "v", "close"}), "' '");
  EXPECT_EQ(readline({f, "v"}), "'first'");
}

TEST_F(BuiltinsTest, ReadlineErrors) {
  const std::string f = file("f.txt", "x\n");
  EXPECT_EQ(readline({}), "ERR *** ERROR: Illegal number of parameters.");
  EXPECT_EQ(readline({f, "v", "shut"}), "ERR *** ERROR: Illegal parameter \"shut\".");
  const std::string g = (dir_ / "missing").string();
  EXPECT_EQ(readline({g, "v"}), "ERR *** ERROR: File \"" + g + "\" cannot be opened.");
  // A file that cannot be opened takes no unit: lastrl keeps the value 30 it has before any file
  // was opened.
  EXPECT_EQ(rlndata::lastrl, 30);
}

// A refused assignment reads nothing: the file stays where it was (not
// opened by the refused call, at the same line when it was open already).
TEST_F(BuiltinsTest, ReadlineRefusedVariableReadsNothing) {
  const std::string f = file("ab.txt", "a\nb\n");
  // The variable name is checked before the file is opened, as lastrl still being 30 shows.
  EXPECT_EQ(readline({f, "bad.name"}), "ERR *** ERROR: Illegal variable name \"bad.name\".");
  EXPECT_EQ(rlndata::lastrl, 30);
  EXPECT_EQ(readline({f, "v"}), "'a'");
  EXPECT_EQ(readline({f, "v(0)"}), "ERR *** ERROR: Illegal selection \"v(0)\".");
  // The refused v(0) consumed no line, otherwise this call would return EOF instead of b.
  EXPECT_EQ(readline({f, "v"}), "'b'");
  EXPECT_EQ(readline({f, "1.x"}), "ERR *** ERROR: Illegal variable name \"1.x\".");
  EXPECT_EQ(rlndata::lastrl, 32);  // open at its end
  EXPECT_EQ(readline({f, "v"}), "'EOF'");
  // The first file opened raises lastrl from 30 to 32, and closing it leaves 31, not the initial
  // 30.
  EXPECT_EQ(rlndata::lastrl, 31);
  EXPECT_EQ(readline({f, "v"}), "'a'");
}

TEST_F(BuiltinsTest, ReadlineHasEightUnits) {
  std::vector<std::string> files;
  for (int i = 1; i <= 9; ++i) files.push_back(file("f" + std::to_string(i), "line" + std::to_string(i) + "\n"));
  // One line is read from each of eight files. None has reported EOF yet, so they all stay open
  // and occupy units 32 to 39.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(readline({files[static_cast<std::size_t>(i)], "v"}), "'line" + std::to_string(i + 1) + "'");
  EXPECT_EQ(rlndata::lastrl, 39);
  EXPECT_EQ(readline({files[8], "v"}), "ERR *** ERROR: Too many open files.");
  // Closing one file frees its unit for the next.
  EXPECT_EQ(readline({files[2], "v"}), "'EOF'");
  // The read before this one ran past the single line of the third file and so closed it; the
  // ninth file can now be opened.
  EXPECT_EQ(readline({files[8], "v"}), "'line9'");
}

// ---- type ----------------------------------------------------------------------

TEST_F(BuiltinsTest, TypeShowsBlocksAndMacros) {
  // Blocks lie one after another in lines, each starting with its name. isub(k) is the first line
  // of block k and isub(k + 1) the first line after it, so three blocks need four entries: 1, 3, 6
  // and the end mark 7.
  Array<Str<1000>> lines(1, 10);
  Array<int> isub(1, 4), kinds(1, 3);
  const char* text[] = {"go", "print 1", "mine", "x = 2", "print $x", "go"};
  for (int i = 0; i < 6; ++i) lines(i + 1) = text[i];
  isub(1) = 1;
  isub(2) = 3;
  isub(3) = 6;
  isub(4) = 7;
  // Kind 10 is shown as a command, kinds 11 and 12 as subroutines.
  kinds(1) = 10;
  kinds(2) = 11;
  kinds(3) = 12;
  cmdtyp(p_, set({"mine"}), plen_, "/]", lines, isub, kinds, 3);
  EXPECT_EQ(screen_, (std::vector<std::string>{"    subroutine mine", "    x = 2", "    print $x", "    end"}));
  cmdtyp(p_, set({"go"}), plen_, "/]", lines, isub, kinds, 3);  // the newest "go"
  EXPECT_EQ(screen_, (std::vector<std::string>{"    subroutine go", "    end"}));
  cmdtyp(p_, set({"go"}), plen_, "/]", lines, isub, kinds, 2);
  EXPECT_EQ(screen_, (std::vector<std::string>{"    command go", "    print 1", "    end"}));

  file("mac.qrn", "## mac - a macro\nprint %s\n");
  cmdtyp(p_, set({"mac"}), plen_, "/]", lines, isub, kinds, 3);
  // The file exists, but its directory is not searched until path names it.
  EXPECT_EQ(screen_.back(), "*** ERROR: No such macro or subroutine.");
  // The list is separated by commas, with blanks around the entries. An empty entry and a
  // directory that does not exist are passed over, and the search goes on to dir_.
  setvar("path", " , /nonexistent-dir, " + dir_.string());
  cmdtyp(p_, set({"mac"}), plen_, "/]", lines, isub, kinds, 3);
  EXPECT_EQ(screen_, (std::vector<std::string>{"    ## mac - a macro", "    print %s"}));
  // A name that includes its directory leads straight to the file, with .qrn added.
  cmdtyp(p_, set({(dir_ / "mac").string()}), plen_, "/]", lines, isub, kinds, 3);
  EXPECT_EQ(screen_.size(), 2u);
  cmdtyp(p_, set({"nomac"}), plen_, "/]", lines, isub, kinds, 3);
  EXPECT_EQ(screen_.back(), "*** ERROR: No such macro or subroutine.");
  const std::string missing = (dir_ / "nomac").string();
  cmdtyp(p_, set({missing}), plen_, "/]", lines, isub, kinds, 3);
  // For a name with a directory the message gives the file that was tried, unlike the plain nomac
  // above, for which no single file could be named.
  EXPECT_EQ(screen_.back(), "*** ERROR: Macro file \"" + missing + ".qrn\" cannot be opened.");
  cmdtyp(p_, set({"a", "b"}), plen_, "/]", lines, isub, kinds, 3);
  EXPECT_EQ(screen_.back(), "*** ERROR: Illegal number of parameters.");
}

}  // namespace
}  // namespace quarn
