// Built-in commands help, cd, sleep and system, and the help texts of the
// library.
#include "interpreter/syscmds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own with a help subdirectory, and resets the global
// interpreter state. Commands get their words through the 1-based arrays p_ and plen_, and what
// they print is collected in screen_.
class SyscmdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    tovrakdata::iured = tovrakdata::iured0 = 0;
    tovrakdata::infos = tovrakdata::infof = 3;
    tovrakdata::safe = false;
    tovrakdata::safdir = "";
    vardata::iunit = 10;
    vardata::var.deallocate();
    vardata::vardef.deallocate();
    vardata::nvar = 0;
    // Process number and test name keep tests that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("quarn_sys_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "help");
    hdir_ = (dir_ / "help").string();
    cwd_ = fs::current_path();
    old_ = set_screen_sink([this](std::string_view l) { screen_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    // Must come before the directory is removed, as a test may have made it the working directory.
    fs::current_path(cwd_);
    tovrakdata::safe = false;
    tovrakdata::erflag = false;
    fs::remove_all(dir_);
  }
  // Puts the words in p_ and plen_ and returns their number, which the commands need because older
  // words stay in the arrays beyond it. It also clears the messages and the error flag, so each
  // call starts afresh. At most 10 words fit.
  int set(const std::vector<std::string>& ps) {
    for (std::size_t i = 0; i < ps.size(); ++i) {
      p_(static_cast<long>(i) + 1) = ps[i];
      plen_(static_cast<long>(i) + 1) = static_cast<int>(ps[i].size());
    }
    screen_.clear();
    tovrakdata::erflag = false;
    return static_cast<int>(ps.size());
  }
  std::vector<std::string> help(const std::vector<std::string>& words) {
    int n = set(words);
    cmdhlp(p_, n, plen_, "/]", hdir_);
    return screen_;
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when the next command reads it.
  void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  // A help directory with two headings and a line without a heading.
  void topics() {
    // Each line is an optional heading with a colon, the keys, a description and, after the bar,
    // the file with the text. No files are written for longkey, mac.qrn and nofile, which gives
    // the tests entries that lead nowhere.
    write(dir_ / "help" / "topics",
          "Stuff: alpha - the first letter|alpha\n"
          "Stuff: beta, b2 - the second letter|beta\n"
          "Other things: long_key_name - a key longer than ten|longkey\n"
          "gamma - no heading, see alpha|gamma\n"
          "Other things: mac - a macro's help|mac.qrn \n"
          "stale - its file is missing|nofile\n");
    write(dir_ / "help" / "alpha", "Stuff: alpha - the first letter\n\nText of alpha: 50% @/ x\n");
    write(dir_ / "help" / "beta", "beta - the second\nbody\n");
    write(dir_ / "help" / "gamma", "Other: gamma - third\n");
  }

  fs::path dir_, cwd_;
  std::string hdir_;
  std::vector<std::string> screen_;
  ScreenSink old_;
  Array<Str<1000>> p_{1, 10};
  Array<int> plen_{1, 10};
};

using Lines = std::vector<std::string>;

TEST_F(SyscmdsTest, HelpListsAllTopicsGroupedByHeading) {
  topics();
  // Topics keep the order of the list and a heading is printed whenever it changes, so "Other
  // things" appears twice with gamma between. Keys are filled to 11 characters; a longer one such
  // as long_key_name just pushes its description to the right.
  EXPECT_EQ(help({}), (Lines{"    Help topics:", "", "    Stuff", "    alpha       - the first letter",
                             "    beta, b2    - the second letter", "", "    Other things",
                             "    long_key_name - a key longer than ten", "", "    gamma       - no heading, see alpha",
                             "", "    Other things", "    mac         - a macro's help", "",
                             "    stale       - its file is missing"}));
}

TEST_F(SyscmdsTest, HelpShowsTopicsByKey) {
  topics();
  // The heading "Stuff: " of the first line is dropped, and the rest of the text, signs included,
  // is printed indented by four.
  const Lines alpha{"", "    alpha - the first letter", "", "    Text of alpha: 50% @/ x", ""};
  EXPECT_EQ(help({"alpha"}), alpha);
  EXPECT_EQ(help({"b2"}), (Lines{"", "    beta - the second", "    body", ""}));
  // Words are joined with "_"; this key's file is missing.
  EXPECT_EQ(help({"long", "key", "name"}), Lines{"*** ERROR: Help topics list is not up to date."});
  // One line of the list contains the word: its topic is shown at once.
  EXPECT_EQ(help({"first"}), alpha);
  // "see" is no key, but it occurs in the line of gamma alone, so gamma is shown.
  EXPECT_EQ(help({"see"}), (Lines{"", "    gamma - third", ""}));
  // Several lines contain the word: they are listed.
  EXPECT_EQ(help({"letter"}), (Lines{"    Help topics:", "", "    Stuff", "    alpha       - the first letter",
                                     "    beta, b2    - the second letter"}));
  // Speaks for the last call only, because set() clears the flag each time.
  EXPECT_FALSE(tovrakdata::erflag);
}

TEST_F(SyscmdsTest, HelpFailures) {
  topics();
  EXPECT_EQ(help({"nothing"}), Lines{"*** ERROR: No help about the topic \"nothing\"."});
  // "missing" is found in the description of stale, so the search succeeds and it is the file
  // behind it that cannot be read.
  EXPECT_EQ(help({"missing"}), Lines{"*** ERROR: Help topics list is not up to date."});
  fs::remove(dir_ / "help" / "topics");
  EXPECT_EQ(help({"alpha"}), Lines{"*** ERROR: Help topics list cannot be opened."});
  // The list is still gone, yet the message is about open files: the unit number is checked before
  // the list is opened.
  vardata::iunit = 30;
  EXPECT_EQ(help({"alpha"}), Lines{"*** ERROR: Too many open files."});
}

TEST_F(SyscmdsTest, HelpOfMacros) {
  topics();
  fs::create_directories(dir_ / "macros");
  // The leading "##" lines are the help text, with a bare "##" as an empty line; the text ends at
  // the first command.
  write(dir_ / "macros" / "mac.qrn", "## Macros: mac - does things\n##\n## usage: mac n\nprint hi\n");
  write(dir_ / "macros" / "silent.qrn", "print hi\n");
  const Lines want{"", "    mac - does things", "", "    usage: mac n", ""};
  // The list entry names a macro: its text comes from the macro on the path.
  EXPECT_EQ(help({"mac"}), Lines{"*** ERROR: Help topics list is not up to date."});
  // The path starts with an empty element, goes on with a directory that doesn't exist and has a
  // blank after a comma. The search must get past all three to reach macros.
  setvar("path", "," + (dir_ / "nowhere").string() + ", " + (dir_ / "macros").string());
  EXPECT_EQ(help({"mac"}), want);
  // A full file name works too, given without its ".qrn".
  EXPECT_EQ(help({(dir_ / "macros" / "mac").string()}), want);
  // The macro is on the path but has no "##" lines, which counts as no help.
  EXPECT_EQ(help({"silent"}), Lines{"*** ERROR: No help about the topic \"silent\"."});
}

TEST_F(SyscmdsTest, RestrictedHelpReadsOnlyItsOwnFiles) {
  topics();
  fs::create_directories(dir_ / "lib");
  fs::create_directories(dir_ / "outside");
  write(dir_ / "outside" / "secret.qrn", "## secret - do not show\n");
  write(dir_ / "lib" / "ok.qrn", "## ok - library macro\n");
  write(dir_ / "outside" / "leak", "secret contents\n");
  // Replaces the list from topics(). The second entry points out of the help directory to a file
  // that does exist, so a failure to show it cannot come from a missing file.
  write(dir_ / "help" / "topics", "alpha - first|alpha\nleak - a reference out of the directory|../outside/leak\n");
  write(dir_ / "help" / "alpha", "alpha - first\n");
  setvar("path", (dir_ / "outside").string() + "," + (dir_ / "lib").string());
  tovrakdata::safe = true;
  // Of the two directories on the path, only lib lies within this one. "ok" is therefore found,
  // while "secret" is passed over although its directory comes first.
  tovrakdata::safdir = (dir_ / "lib").string();
  EXPECT_EQ(help({"alpha"}), (Lines{"", "    alpha - first", ""}));
  EXPECT_EQ(help({"ok"}), (Lines{"", "    ok - library macro", ""}));
  EXPECT_EQ(help({"secret"}), Lines{"*** ERROR: No help about the topic \"secret\"."});
  // Compares the last line only, so other output before the message would not fail the test.
  EXPECT_EQ(help({(dir_ / "outside" / "secret").string()}).back(),
            "*** ERROR: No help about the topic \"" + (dir_ / "outside" / "secret").string() + "\".");
  EXPECT_EQ(help({"leak"}), Lines{"*** ERROR: Help topics list is not up to date."});
  tovrakdata::safe = false;
  // With the same path and files but the restriction off, the text is shown, which proves that the
  // flag made the difference.
  EXPECT_EQ(help({"secret"}), (Lines{"", "    secret - do not show", ""}));
}

// Every entry of the library's topics list has its help file, and every
// help file is named in the list.
TEST_F(SyscmdsTest, LibraryHelpTextsAreComplete) {
  const fs::path lib = fs::path(QUARN_SOURCE_DIR) / "lib" / "help" / "quarn";
  std::ifstream list(lib / "topics");
  ASSERT_TRUE(list);
  std::vector<std::string> named;
  std::string line;
  while (std::getline(list, line)) {
    const auto bar = line.rfind('|');
    // Has to stop the test here: without a bar, bar + 1 wraps to 0 and the whole line would be
    // taken as a file name.
    ASSERT_NE(bar, std::string::npos) << line;
    const std::string ref(trim(line.substr(bar + 1)));
    named.push_back(ref);
    EXPECT_TRUE(fs::is_regular_file(lib / ref)) << ref;
  }
  for (const auto& e : fs::directory_iterator(lib)) {
    const std::string name = e.path().filename().string();
    // The list itself is the one file in the directory that it need not name.
    if (name != "topics") {
      EXPECT_NE(std::find(named.begin(), named.end(), name), named.end()) << name;
    }
  }
  // Turns the fixture from its temporary directory to the real texts.
  hdir_ = (lib).string();
  // Element 0 is the blank line before the text, so the title is element 1.
  EXPECT_EQ(help({"readline"})[1], "    readline - read a file line by line into a variable");
  EXPECT_EQ(help({"chdir"})[1], "    cd, chdir - change the working directory");
  EXPECT_EQ(help({}).front(), "    Help topics:");
}

// ---- cd, sleep, system ---------------------------------------------------------

TEST_F(SyscmdsTest, ChangeDirectory) {
  // set() is evaluated as an argument, so the words are in place and the old messages gone before
  // cmdcd starts.
  cmdcd(p_, set({dir_.string()}));
  EXPECT_FALSE(tovrakdata::erflag);
  // The temporary directory may be reached through a symbolic link, while current_path gives the
  // resolved name.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
  const std::string none = (dir_ / "none").string();
  cmdcd(p_, set({none}));
  EXPECT_EQ(screen_, Lines{"*** ERROR: Cannot change to directory \"" + none + "\"."});
  cmdcd(p_, set({"a", "b"}));
  EXPECT_EQ(screen_, Lines{"*** ERROR: Illegal number of parameters."});
}

TEST_F(SyscmdsTest, SleepErrors) {
  cmdslp(p_, set({}));
  EXPECT_EQ(screen_, Lines{"*** ERROR: Illegal number of parameters."});
  cmdslp(p_, set({"'abc'"}));
  EXPECT_EQ(screen_, Lines{"*** ERROR: Illegal expression \"'abc'\"."});
  // The parameter is evaluated as an expression, here to 0.
  cmdslp(p_, set({"1-1"}));  // zero seconds: no pause, no error
  EXPECT_FALSE(tovrakdata::erflag);
}

TEST_F(SyscmdsTest, SystemCommandLine) {
  struct Case {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"ls", "-l"}, "ls -l"},
      {{"ls", "|", "wc", "-l"}, "ls | wc -l"},
      {{"rm", "my file"}, "rm 'my file'"},
      {{"echo", "it's here", ""}, "echo 'it'\\''s here' ''"},
  };
  // Without marks, a word is quoted if it is empty or contains a blank or a quote, while "|" stays
  // an operator. A quote inside a word closes the quoted part, is written as \' and opens it
  // again.
  for (const auto& c : cases) {
    int n = set(c.words);
    EXPECT_EQ(syscmd(p_, n, plen_), c.line);
  }
  // With the quote marks of the words: characters written in double
  // quotes or escaped are quoted for the shell, the others stand as typed.
  struct Marked {
    // A mark string has one character for each character of its word. Runs marked "e" or "E" are
    // put in quotes and blanks are left bare: "my*.pdb" with "ee     " becomes 'my'*.pdb, so the
    // shell still expands the star.
    std::vector<std::string> words, marks;
    std::string line;
  } marked[] = {
      {{"echo", "it's"}, {"    ", "eeee"}, "echo 'it'\\''s'"},
      {{"rm", "a&b.pdb"}, {"  ", "eeeeeee"}, "rm 'a&b.pdb'"},
      {{"ls", "my*.pdb"}, {"  ", "ee     "}, "ls 'my'*.pdb"},
      {{"echo", ";x"}, {"    ", "E "}, "echo ';'x"},
      {{"ls", "*.pdb", "|", "wc"}, {"  ", "     ", " ", "  "}, "ls *.pdb | wc"},
      {{"echo", "'a;b'"}, {"    ", " eee "}, "echo 'a;b'"},  // single quotes: as typed
      {{"rm", "my file"}, {"  ", "eeeeeee"}, "rm 'my file'"},
      {{"echo", "x"}, {}, "echo x"},  // fewer marks than words
  };
  for (const auto& c : marked) {
    int n = set(c.words);
    EXPECT_EQ(syscmd(p_, n, plen_, c.marks), c.line);
  }
  ::setenv("SHELL", "/bin/myshell", 1);
  // Without words, the command line starts a shell, taken from SHELL or, if that is unset, sh.
  EXPECT_EQ(syscmd(p_, 0, plen_), "exec /bin/myshell");
  ::unsetenv("SHELL");
  EXPECT_EQ(syscmd(p_, 0, plen_), "exec sh");
}

TEST_F(SyscmdsTest, SystemKeepsQuotedWordsTogether) {
  // The command uses relative names, so the working directory has to be the test's own before rm
  // runs.
  fs::current_path(dir_);
  write(dir_ / "my file", "x");
  write(dir_ / "my", "x");
  write(dir_ / "file", "x");
  cmdsys(p_, set({"rm", "my file"}), plen_);
  EXPECT_FALSE(fs::exists(dir_ / "my file"));
  // Had the word been split at its blank, rm would have removed "my" and "file" and left "my file"
  // in place.
  EXPECT_TRUE(fs::exists(dir_ / "my"));
  EXPECT_TRUE(fs::exists(dir_ / "file"));
}

}  // namespace
}  // namespace quarn
