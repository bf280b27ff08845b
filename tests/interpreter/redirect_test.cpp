// Echo of commands, output redirection into files and the command history.
#include "interpreter/redirect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Base : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    tovrakdata::iured = tovrakdata::iured0 = 0;
    tovrakdata::infos = tovrakdata::infof = 3;
    tovrakdata::iecho = 0;
    tovrakdata::safe = false;
    vardata::irank = 0;
    for (int u = 41; u <= 59; ++u) {
      outclose(u);
      loopdata::rnames(u) = "";
    }
    for (int l = 10; l <= 30; ++l) {
      loopdata::levrnm(l) = "";
      levunit_(l) = 0;
    }
    dir_ = fs::temp_directory_path() / ("quarn_redir_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = set_screen_sink([this](std::string_view l) { screen_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    for (int u = 41; u <= 59; ++u) redclo(u);
    tovrakdata::iured = tovrakdata::iured0 = 0;
    tovrakdata::erflag = false;
    fs::remove_all(dir_);
  }
  // Runs redir on the single parameter p at input level lev.
  int open(const std::string& p, bool* close = nullptr, int lev = 10) {
    params_(1) = p;
    plen_(1) = static_cast<int>(p.size());
    int unit = -1;
    bool c = false;
    redir(params_, 1, plen_, lev, unit, c, levunit_, loopdata::rnames);
    if (close) *close = c;
    return unit;
  }
  // Prints the lines into the redirection unit, as a redirected command
  // does, and ends the command as the command loop does (the file is then
  // in place).
  void write(int unit, const std::vector<std::string>& lines) {
    tovrakdata::iured = unit;
    for (const auto& l : lines) putstr(2, strp(l));
    tovrakdata::iured = 0;
    outflush(unit);
    redfin(10, levunit_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::vector<std::string> screen_;
  ScreenSink old_;
  Array<Str<1000>> params_{1, 5};
  Array<int> plen_{1, 5};
  Array<int> levunit_{10, 30};
};

using RedirTest = Base;

TEST_F(RedirTest, ReplaceThenReplaceLeavesOnlyTheSecondOutput) {
  const std::string f = path("o.txt");
  int u = open(">" + f);
  ASSERT_GE(u, 41);
  write(u, {"a much longer first line", "and a second one"});
  int v = open(">" + f);
  EXPECT_EQ(v, u);  // the open file is reused and started afresh
  write(v, {"short"});
  EXPECT_EQ(slurp(f), "short\n");
}

TEST_F(RedirTest, ReplaceThenAppendKeepsBoth) {
  const std::string f = path("o.txt");
  write(open(">" + f), {"hello"});
  write(open(">>" + f), {"world"});
  EXPECT_EQ(slurp(f), "hello\nworld\n");
  EXPECT_FALSE(tovrakdata::erflag);
}

TEST_F(RedirTest, ReplaceTruncatesAnExistingFile) {
  const std::string f = path("old.txt");
  std::ofstream(f) << "stale line one\nstale line two\n";
  write(open(">" + f), {"new"});
  EXPECT_EQ(slurp(f), "new\n");
}

TEST_F(RedirTest, AppendGoesAfterTheLastLine) {
  const std::string f = path("old.txt");
  std::ofstream(f) << "one\ntwo\n";
  write(open(">>" + f), {"three"});
  EXPECT_EQ(slurp(f), "one\ntwo\nthree\n");
  // A last line without its line end is completed, never overwritten.
  const std::string g = path("noeol.txt");
  std::ofstream(g) << "one\ntwo";
  write(open(">>" + g), {"three"});
  EXPECT_EQ(slurp(g), "one\ntwo\nthree\n");
}

TEST_F(RedirTest, TrailingDotMarksCloseAndIsNotPartOfTheName) {
  bool close = false;
  const std::string f = path("c.txt");
  int u = open(">" + f + ".", &close);
  ASSERT_GE(u, 41);
  EXPECT_TRUE(close);
  EXPECT_EQ(loopdata::rnames(u).str(), f);
  write(u, {"x"});
  redclo(u);
  EXPECT_FALSE(outisopen(u));
  EXPECT_TRUE(loopdata::rnames(u).blank());
  EXPECT_EQ(slurp(f), "x\n");
  open(">>" + f, &close);
  EXPECT_FALSE(close);
}

TEST_F(RedirTest, BareSignReusesTheLevelsLastName) {
  const std::string f = path("l.txt");
  write(open(">" + f, nullptr, 11), {"first"});
  int u = open(">>", nullptr, 11);
  write(u, {"second"});
  EXPECT_EQ(slurp(f), "first\nsecond\n");
  // Another level has no name yet.
  EXPECT_EQ(open(">", nullptr, 12), 0);
  EXPECT_TRUE(tovrakdata::erflag);
  ASSERT_FALSE(screen_.empty());
  EXPECT_EQ(screen_.back(), "*** ERROR: Missing name of output redirection file.");
}

// The file keeps its earlier contents until no input level writes to it
// any more; then, between two commands, the new one is in place whole. The
// protocol file receives each command's lines when the command has ended.
TEST_F(RedirTest, FileIsInPlaceOnceNoLevelWritesToIt) {
  const std::string f = path("o.txt"), p = path("protocol.txt");
  std::ofstream(f) << "earlier\n";
  std::ofstream(p) << "earlier protocol\n";
  ASSERT_TRUE(outopen(40, p, true));
  const int u = open(">" + f);
  ASSERT_GE(u, 41);
  levunit_(11) = u;  // a macro called with the redirection
  tovrakdata::iured = u;
  putstr(2, "first");
  tovrakdata::iured = 0;
  putlin(2, "to the screen and the protocol");
  EXPECT_EQ(slurp(f), "earlier\n");
  EXPECT_EQ(slurp(p), "earlier protocol\n");
  redfin(11, levunit_);
  EXPECT_TRUE(outisopen(u));
  EXPECT_EQ(slurp(f), "earlier\n");
  EXPECT_EQ(slurp(p), "earlier protocol\n    to the screen and the protocol\n");
  tovrakdata::iured = u;
  putstr(2, "second");
  tovrakdata::iured = 0;
  levunit_(11) = 0;
  redfin(10, levunit_);
  EXPECT_FALSE(outisopen(u));
  EXPECT_EQ(slurp(f), "first\nsecond\n");
  outclose(40);
  EXPECT_EQ(slurp(p), "earlier protocol\n    to the screen and the protocol\n");
  EXPECT_FALSE(tovrakdata::erflag);
  // No temporary is left beside them.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"o.txt", "protocol.txt"}));
}

TEST_F(RedirTest, UnopenableFileIsAnError) {
  const std::string f = path("no/such/dir/o.txt");
  EXPECT_EQ(open(">" + f), 0);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(screen_.back(), "*** ERROR: Cannot redirect output to \"" + f + "\".");
}

// The processes that do not write take the outcome of process 0's redir
// (failed or not), whatever their own look at the file would find: a file
// or folder that process 0 removes or makes meanwhile must not send one
// process alone out of a macro. The check neither creates nor changes a
// file.
TEST_F(RedirTest, CheckWithoutWritingFollowsTheWriter) {
  { std::ofstream(path("old.txt")) << "kept\n"; }
  fs::create_directories(dir_ / "sub");
  const std::string cases[] = {
      ">" + path("new.txt"), ">>" + path("old.txt") + ".", ">" + path("sub/new.txt"),
      ">" + path("no/such/dir/o.txt"), ">>" + path("no/o.txt"), ">" + path("sub"),
  };
  int refused = 0;
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    tovrakdata::erflag = false;
    const int unit = open(c);
    const bool failed = unit == 0;
    refused += failed ? 1 : 0;
    if (unit > 0) redclo(unit);
    for (bool writer_failed : {failed, !failed}) {
      tovrakdata::erflag = false;
      params_(1) = c;
      plen_(1) = static_cast<int>(c.size());
      redchk(params_, 1, plen_, 10, writer_failed);
      EXPECT_EQ(tovrakdata::erflag, writer_failed);
    }
  }
  EXPECT_EQ(refused, 3);
  // The check left the existing file as it was (only redir's ">>" wrote).
  EXPECT_EQ(slurp(path("old.txt")), "kept\n");
  EXPECT_FALSE(fs::exists(path("no")));
  // A bare sign names the level's last file on every process alike.
  tovrakdata::erflag = false;
  params_(1) = ">";
  plen_(1) = 1;
  redchk(params_, 1, plen_, 10, true);
  EXPECT_EQ(lasterror(), "Cannot redirect output to \"" + path("sub") + "\".");
}

TEST_F(RedirTest, AllUnitsInUseByLevels) {
  // Levels 10..28 each write to their own file.
  for (int lev = 10; lev <= 28; ++lev) {
    int u = open(">" + path("f" + std::to_string(lev)), nullptr, lev);
    ASSERT_GE(u, 41);
    levunit_(lev) = lev == 12 ? -u : u;
  }
  EXPECT_EQ(open(">" + path("extra"), nullptr, 28), 0);
  EXPECT_EQ(screen_.back(), "*** ERROR: Too many open files for output redirection.");
  // At a lower level the units of the levels above may be taken over.
  tovrakdata::erflag = false;
  int u = open(">" + path("extra"), nullptr, 20);
  EXPECT_EQ(u, std::abs(levunit_(21)));
  EXPECT_FALSE(tovrakdata::erflag);
}

// ---- echo --------------------------------------------------------------------

class EchoTest : public Base {
 protected:
  void echo(const std::string& word, const std::vector<std::string>& ps, int lev) {
    Array<Str<1000>> p(1, 10);
    for (std::size_t i = 0; i < ps.size(); ++i) p(static_cast<long>(i) + 1) = ps[i];
    doecho(word, p, static_cast<int>(ps.size()), lineno_, lev, filnam_);
  }
  Array<int> lineno_{10, 30};
  Array<Str<1000>> filnam_{10, 30};
};

TEST_F(EchoTest, TextsOfTheModes) {
  filnam_(11) = "macros/setup";
  lineno_(11) = 12;
  struct Case {
    int mode, level;
    std::vector<std::string> want;
  } cases[] = {
      {2, 10, {"  - read seq \"my file\" x"}},
      {0, 11, {"  - setup: read seq \"my file\" x"}},
      {-3, 11, {"  - macros/setup(12): read seq \"my file\" x"}},
      {4, 10, {"", "  - read seq \"my file\" x", ""}},
  };
  for (const auto& c : cases) {
    screen_.clear();
    tovrakdata::iecho = c.mode;
    echo("read", {"seq", "my file", "x"}, c.level);
    EXPECT_EQ(screen_, c.want) << "mode " << c.mode;
  }
  vardata::irank = 2;
  screen_.clear();
  tovrakdata::iecho = 3;
  echo("md", {}, 11);
  EXPECT_EQ(screen_, std::vector<std::string>{"  - macros/setup(12#2): md"});
  vardata::irank = 0;
}

TEST_F(EchoTest, LongTextIsContinued) {
  tovrakdata::iecho = 2;
  echo(std::string(200, 'w'), {}, 10);
  ASSERT_EQ(screen_.size(), 3u);
  EXPECT_EQ(screen_[0], "  - " + std::string(79, 'w'));
  EXPECT_EQ(screen_[1], std::string(8, ' ') + std::string(75, 'w'));
  EXPECT_EQ(screen_[2], std::string(8, ' ') + std::string(46, 'w'));
}

TEST_F(EchoTest, GoesWhereOutputWentBeforeTheCommandsRedirection) {
  const std::string f = path("e.txt");
  int u = open(">" + f);
  tovrakdata::iecho = 2;
  tovrakdata::iured = u;  // the command's own redirection
  tovrakdata::iured0 = 0;
  echo("print", {"%s @/ x"}, 10);
  EXPECT_EQ(screen_, std::vector<std::string>{"  - print \"%s @/ x\""});
  EXPECT_EQ(tovrakdata::iured, u);
  EXPECT_EQ(tovrakdata::iured0, u);
  outflush(u);
  EXPECT_EQ(slurp(f), "");
  tovrakdata::iured = tovrakdata::iured0 = 0;
}

// ---- history -------------------------------------------------------------------

class RecallTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    histdata::nhist = -1;
  }
  // The line after recall; "ERR" when recall failed.
  std::string line(const std::string& in) {
    std::string s = in;
    int len = -1;
    tovrakdata::erflag = false;
    recall(s, len);
    if (tovrakdata::erflag) return "ERR";
    return s;
  }
};

TEST_F(RecallTest, RecallForms) {
  EXPECT_EQ(line("!!"), "ERR");
  EXPECT_EQ(screen_.back(), "*** ERROR: No matching statement found.");
  EXPECT_EQ(line("set x=1"), "set x=1");
  EXPECT_EQ(line("print x"), "print x");
  screen_.clear();
  EXPECT_EQ(line("!!"), "print x");
  EXPECT_EQ(screen_, std::vector<std::string>{"    print x"});
  EXPECT_EQ(line("!se"), "set x=1");
  EXPECT_EQ(line("^x=1^x=2"), "set x=2");
  EXPECT_EQ(line("^set ^^"), "x=2");
  EXPECT_EQ(line("!"), "ERR");
  EXPECT_EQ(screen_.back(), "*** ERROR: Illegal statement recall.");
  EXPECT_EQ(line("!zz"), "ERR");
  EXPECT_EQ(line("^nothere^y"), "ERR");
  EXPECT_EQ(screen_.back(), "*** ERROR: Modifier failed.");
  EXPECT_EQ(line("^^y"), "ERR");
  EXPECT_EQ(line("^x"), "ERR");
  // Failed lines were not stored: the newest line is still "x=2".
  EXPECT_EQ(line("!!"), "x=2");
}

TEST_F(RecallTest, OnlyTheLastFiftyLinesAreKept) {
  for (int i = 1; i <= 60; ++i) line("cmd" + std::to_string(i) + " x");
  EXPECT_EQ(line("!cmd10 "), "ERR");
  EXPECT_EQ(line("!cmd11 "), "cmd11 x");
  EXPECT_EQ(line("!cmd6"), "cmd60 x");
}

TEST_F(RecallTest, ChangeThatMakesTheLineTooLongIsRefused) {
  const std::string base = "print " + std::string(900, 'a');
  line(base);
  // 999 characters still run; 1000 and more would run cut short.
  const std::string longest = "print" + std::string(93, 'b') + base.substr(5);
  EXPECT_EQ(line("^print^print" + std::string(93, 'b')), longest);
  EXPECT_EQ(line("^b^bb"), "ERR");
  EXPECT_EQ(screen_.back(), "*** ERROR: Command line too long.");
  EXPECT_EQ(line("^b^" + std::string(300, 'c')), "ERR");
  // The refused lines were not stored.
  EXPECT_EQ(line("!!").size(), 999u);
}

}  // namespace
}  // namespace quarn
