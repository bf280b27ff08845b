// Start-up environment, the command table and the dispatch of commands.
#include "app/quarn_main.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "support/text_utils.h"

namespace quarn {
namespace {

// Each row gives the two settings as the program would receive them, followed by the three paths
// expected from them. A null pointer, an empty text and a text of blanks all count as unset. A
// start-up macro name without a slash is looked up in the macro folder of the library ("mystart"
// becomes "/opt/q/macro/mystart"), while one with a slash is taken as it stands ("sub/dir/m").
TEST(Environment, LibraryDirectoryAndStartupMacro) {
  struct Case {
    const char* lib;
    const char* init;
    const char* libdir;
    const char* initmacro;
    const char* helppath;
  };
  const Case cases[] = {
      {nullptr, nullptr, "LIBDIR", "LIBDIR/macro/init", "LIBDIR/help/quarn"},
      {"   ", "", "LIBDIR", "LIBDIR/macro/init", "LIBDIR/help/quarn"},
      {"/opt/q", nullptr, "/opt/q", "/opt/q/macro/init", "/opt/q/help/quarn"},
      {"/opt/q", "mystart", "/opt/q", "/opt/q/macro/mystart", "/opt/q/help/quarn"},
      {"/opt/q", "./mystart", "/opt/q", "./mystart", "/opt/q/help/quarn"},
      {nullptr, "sub/dir/m", "LIBDIR", "sub/dir/m", "LIBDIR/help/quarn"},
  };
  for (const Case& c : cases) {
    Environment e = environment(c.lib, c.init);
    // trimr takes trailing blanks off the directory and the macro before the comparison. The help
    // path is compared untrimmed, so it has to match to its last character.
    EXPECT_EQ(std::string(trimr(e.libdir)), c.libdir);
    EXPECT_EQ(std::string(trimr(e.initmacro)), c.initmacro);
    EXPECT_EQ(e.helppath, c.helppath);
  }
}

TEST(Environment, LibraryBesideTheProgramStandsInForAnUnsetQuarnlib) {
  // The third argument is the library found beside the program. It takes the place of the LIBDIR
  // marker in all three results, so the macro and help paths follow it.
  Environment e = environment(nullptr, nullptr, "/opt/quarn/share/quarn/lib");
  EXPECT_EQ(std::string(trimr(e.libdir)), "/opt/quarn/share/quarn/lib");
  EXPECT_EQ(std::string(trimr(e.initmacro)), "/opt/quarn/share/quarn/lib/macro/init");
  EXPECT_EQ(e.helppath, "/opt/quarn/share/quarn/lib/help/quarn");
  // QUARNLIB set wins; no library found keeps the marker.
  EXPECT_EQ(std::string(trimr(environment("/my/lib", nullptr, "/opt/x").libdir)), "/my/lib");
  EXPECT_EQ(std::string(trimr(environment("  ", nullptr, "").libdir)), "LIBDIR");
}

// A relative QUARNLIB is read from the starting folder, so that cd does not
// lose the library; a path that would not fit stays as given.
TEST(Environment, RelativeLibraryIsTakenFromTheStartingFolder) {
  namespace fs = std::filesystem;
  const std::string cwd = fs::current_path().lexically_normal().string();
  // In the root folder the base is empty, because "/" + "/lib" would give "//lib" and the
  // comparisons below would fail.
  const std::string base = cwd == "/" ? "" : cwd;
  Environment e = environment("lib", "mystart");
  EXPECT_EQ(std::string(trimr(e.libdir)), base + "/lib");
  EXPECT_EQ(std::string(trimr(e.initmacro)), base + "/lib/macro/mystart");
  EXPECT_EQ(e.helppath, base + "/lib/help/quarn");
  // The path is tidied as text: "./a/../lib/" loses its dots and its final slash, although this
  // test creates no folder "a".
  EXPECT_EQ(std::string(trimr(environment("./a/../lib/", nullptr).libdir)), base + "/lib");
  // 200 characters just fit the library directory by themselves. With the starting folder and a
  // slash in front they would not, so the relative name is expected back unchanged.
  const std::string deep(200, 'x');
  EXPECT_EQ(std::string(trimr(environment(deep.c_str(), nullptr).libdir)), deep);
}

TEST(Environment, LibraryFoundBesideTheProgram) {
  namespace fs = std::filesystem;
  // The process number in the name keeps test processes running at the same time out of each
  // other's folders. Removing the folder first clears what an earlier run with the same number may
  // have left.
  const fs::path root = fs::temp_directory_path() / ("quarn-lib-" + std::to_string(::getpid()));
  fs::remove_all(root);
  // Installed: PREFIX/bin/quarn and PREFIX/share/quarn/lib.
  fs::create_directories(root / "inst/bin");
  fs::create_directories(root / "inst/share/quarn/lib/macro");
  EXPECT_EQ(library_beside((root / "inst/bin/quarn").string()),
            fs::weakly_canonical(root / "inst/share/quarn/lib").string());
  // Build tree: the link lib beside the program.
  fs::create_directories(root / "build/src/core");
  fs::create_directories(root / "source/lib/macro");
  // The expected result is the target of this link, source/lib, and not the path of the link
  // itself.
  fs::create_directory_symlink(root / "source/lib", root / "build/src/core/lib");
  EXPECT_EQ(library_beside((root / "build/src/core/quarn").string()),
            fs::weakly_canonical(root / "source/lib").string());
  // A folder without macros is no library; nothing found gives "".
  fs::create_directories(root / "bare/lib");
  // Here lib exists but holds no macro folder, which is what tells it from the two cases above.
  // The next check has no folder at all and gives the same empty text.
  EXPECT_EQ(library_beside((root / "bare/quarn").string()), "");
  EXPECT_EQ(library_beside((root / "none/quarn").string()), "");
  fs::remove_all(root);
}

// The start-up warning names what keeps the library from being used: a
// folder that exists but whose path does not fit the 200 characters of the
// library directory is not reported as missing.
TEST(Environment, LibraryWarningSaysWhatIsWrong) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("quarn-libwarn-" + std::to_string(::getpid()));
  fs::remove_all(root);
  // Each round adds a slash and 30 characters, until the path has more than 220. The library below
  // it is then surely over the limit of 200, while each single folder name stays short enough for
  // the file system to create.
  fs::path deep = root;
  while (deep.string().size() <= 220) deep /= std::string(30, 'd');
  // Both libraries get a macro folder, so the length of the path is the one thing that sets the
  // long one apart.
  fs::create_directories(deep / "lib/macro");
  fs::create_directories(root / "lib/macro");
  const std::string longlib = (deep / "lib").string();
  const std::string shortlib = (root / "lib").string();
  const std::string missing = (root / "none").string();
  // Builds the environment first and passes on its libdir, so that the warning is judged from the
  // directory as it was really stored, cut or not. The three parts are joined with the name in
  // quotes; without a warning the result is empty.
  auto warning = [](const char* quarnlib, const std::string& fallback) {
    const LibraryWarning w = library_warning(quarnlib, environment(quarnlib, nullptr, fallback).libdir, fallback);
    return w.before + (w.name.empty() ? "" : "\"" + w.name + "\"") + w.after;
  };
  EXPECT_EQ(warning(shortlib.c_str(), ""), "");
  EXPECT_EQ(warning(nullptr, shortlib), "");
  const std::string advice = ": set the environment variable QUARNLIB to the folder lib of quarn.";
  // A QUARNLIB that is set but missing is reported even though a usable library lies beside the
  // program: the fallback serves an unset variable and does not repair a wrong one.
  EXPECT_EQ(warning(missing.c_str(), shortlib), "Library directory \"" + missing + "\" not found" + advice);
  EXPECT_EQ(warning(nullptr, ""), "No library directory found beside the program" + advice);
  const std::string too_long = " has a path longer than 200 characters: set the environment variable QUARNLIB to a "
                               "shorter path of it (a symbolic link, say).";
  EXPECT_EQ(warning(longlib.c_str(), ""), "Library directory \"" + longlib + "\"" + too_long);
  EXPECT_EQ(warning(nullptr, longlib), "Library directory \"" + longlib + "\"" + too_long);
  if (::geteuid() != 0) {  // the superuser reads any folder
    fs::permissions(root / "lib", fs::perms::none);
    EXPECT_EQ(warning(shortlib.c_str(), ""), "Library directory \"" + shortlib + "\" cannot be read" + advice);
    // The permissions must come back before the clean-up, since remove_all could not list the
    // folder without them.
    fs::permissions(root / "lib", fs::perms::owner_all);
  }
  fs::remove_all(root);
}

// Without /proc the program file comes from its name on the command line:
// found along PATH when started by name, and through a link to the file
// itself, whose folder holds the library.
TEST(Environment, ProgramFileFromTheCommandLineName) {
  namespace fs = std::filesystem;
  // The temporary folder may itself be reached through a link. It is resolved here because
  // program_file returns the resolved path, which is compared with exe as text.
  const fs::path root = fs::weakly_canonical(fs::temp_directory_path()) / ("quarn-exe-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "build/src/core");
  fs::create_directories(root / "bin");
  fs::create_directories(root / "empty");
  const fs::path exe = root / "build/src/core/quarn";
  { std::FILE* f = std::fopen(exe.c_str(), "w"); std::fclose(f); }
  // fopen creates the file without execute permission; this adds it, so that the file can pass for
  // a program.
  fs::permissions(exe, fs::perms::owner_all);
  fs::create_symlink(exe, root / "bin/quarn");
  // The folder without the program comes first, so the search has to go on past it to reach the
  // link in bin.
  const std::string path = (root / "empty").string() + ":" + (root / "bin").string();
  EXPECT_EQ(program_file("quarn", path.c_str()), exe.string());
  // A name with a slash is used directly, so it needs no PATH.
  EXPECT_EQ(program_file((root / "bin/quarn").string(), nullptr), exe.string());
  // Not found along PATH, no PATH at all and an empty name all give the empty text.
  EXPECT_EQ(program_file("quarn", (root / "empty").string().c_str()), "");
  EXPECT_EQ(program_file("quarn", nullptr), "");
  EXPECT_EQ(program_file("", path.c_str()), "");
  fs::remove_all(root);
}

TEST(CommandLine, OptionsAndFiles) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
    std::vector<std::string> files;
    const char* unknown;
  };
  const Case cases[] = {
      {{}, CommandLine::run, {}, ""},
      {{"a.qrn", "b"}, CommandLine::run, {"a.qrn", "b"}, ""},
      {{"-h"}, CommandLine::help, {}, ""},
      {{"--help", "a.qrn"}, CommandLine::help, {"a.qrn"}, ""},
      {{"--version"}, CommandLine::version, {}, ""},
      {{"--version", "-h"}, CommandLine::help, {}, ""},  // help wins
      {{"-x", "-h"}, CommandLine::bad, {}, "-x"},        // an unknown option wins
      {{"-h", "--verbose", "-y"}, CommandLine::bad, {}, "--verbose"},
      {{"--", "-h", "-x"}, CommandLine::run, {"-h", "-x"}, ""},  // "--" ends the options
      {{"-"}, CommandLine::run, {"-"}, ""},
  };
  for (const Case& c : cases) {
    // store owns the characters that argv points to. It is filled completely before the first
    // pointer is taken, as a later insertion could move the strings and leave the pointers
    // dangling.
    std::vector<std::string> store = {"quarn"};
    store.insert(store.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    // argv has no closing null pointer here, so the number of arguments alone marks its end.
    const CommandLine cl = command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cl.action, c.action) << store.size();
    EXPECT_EQ(cl.files, c.files);
    EXPECT_EQ(cl.unknown, c.unknown);
  }
  EXPECT_NE(usage().find("Usage: quarn [FILE ...]"), std::string::npos);
}

TEST(CommandLine, FilesAreTakenFromTheStartingFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("quarn-args-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "sub");
  for (const char* f : {"job.qrn", "plain", " lead.qrn", "sub/inner.qrn"}) {
    FILE* out = std::fopen((root / f).c_str(), "w");
    // A failed assertion leaves the test at once. It stands before the change of the current
    // folder, so an early exit does not move the tests that follow.
    ASSERT_NE(out, nullptr);
    std::fclose(out);
  }
  const fs::path before = fs::current_path();
  fs::current_path(root);
  const std::string r = root.string();
  // No file has this name of 1000 characters. It must come back unchanged, neither cut nor ending
  // in an exception from the file system.
  const std::string deep(1000, 'd');
  struct Case {
    std::string given;
    std::string opened;
  };
  const Case cases[] = {
      {"job.qrn", r + "/job.qrn"},
      {"job", r + "/job.qrn"},  // the macro extension added
      {"./job", r + "/job.qrn"},
      {"sub/inner", r + "/sub/inner.qrn"},
      {"sub/../job.qrn", r + "/sub/../job.qrn"},  // a ".." stays for the file system
      {"plain", r + "/plain"},
      {" lead", r + "/ lead.qrn"},  // blanks are part of the name
      {r + "/job", r + "/job.qrn"},
      {"missing", "missing"},  // as given: the message names it so
      {"sub", "sub"},          // a folder is no macro file
      {deep, deep},
  };
  for (const Case& c : cases) EXPECT_EQ(command_line_file(c.given), c.opened) << c.given;
  // The old folder is restored before the removal, so that the process is not left standing in a
  // deleted folder.
  fs::current_path(before);
  fs::remove_all(root);
}

TEST(Environment, LongValuesAreCut) {
  const std::string lib(250, 'l');
  const std::string init(1200, 'i');
  Environment e = environment(lib.c_str(), init.c_str());
  EXPECT_EQ(e.libdir.size(), 200u);
  EXPECT_EQ(e.initmacro.size(), 1000u);
  // The uncut macro path would be 200 + 7 + 1200 = 1407 characters: the library already cut to
  // 200, "/macro/" and the name. The first 208 characters reach just to the first "i", which shows
  // that the cut takes the end of the path and not the join.
  EXPECT_EQ(e.initmacro.substr(0, 208), std::string(200, 'l') + "/macro/i");
}

// The index is the position in the table, 0 for a word that fits no command and -1 for one that
// fits several. An exact name beats longer names that begin with it: "assign" gives 16 although
// "assigncs" also fits. Capital letters are not matched to small ones, so "Angles" gives 0.
TEST(CommandTable, UniqueAbbreviations) {
  struct Case {
    const char* word;
    int index;
  };
  const Case cases[] = {
      {"ang", -1},     {"angl", 1},   {"angstat", 2}, {"a", -1},          {"assign", 16},
      {"assigncs", 25}, {"rea", 10},  {"app", 11},    {"r", -1},          {"reinit", 23},
      {"md", 15},      {"quit", 0},   {"foo", 0},     {"Angles", 0},      {"anglesx", 0},
      {"distp", 32},   {"dist", -1},  {"h", -1},      {"hb", 28},         {"averyveryverylongword", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(icoman(c.word, command_names(), kCommands), c.index) << c.word;
  EXPECT_EQ(command_names()(kCommands).str(), "distpot");
}

TEST(CommandTable, Requirements) {
  const std::vector<std::string> free = {"read", "append", "write", "library", "reinitialize"};
  for (int i = 1; i <= kCommands; ++i) {
    bool needs = command(i).req == 1;
    bool listed = std::find(free.begin(), free.end(), command(i).name) != free.end();
    // Being listed as free and needing a molecule must exclude each other. The check therefore
    // fails both for a free command that has gained the requirement and for a new command without
    // it that is not in the list.
    EXPECT_NE(needs, listed) << command(i).name;
    // Exactly one of the two handler pointers is set in an entry; both set or both null fails.
    EXPECT_NE(command(i).handler == nullptr, command(i).versioned == nullptr) << command(i).name;
  }
}

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 3;
    quarndata::nr = 0;  // tests of other suites may have left a molecule
    // The sink holds a pointer to this fixture and collects the screen lines for the tests.
    // TearDown has to put the old sink back, or later output would go to an object that is gone.
    old_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    tovrakdata::erflag = false;
    quarndata::nr = 0;
  }
  // Runs one command as the interpreter would hand it over, with parameters counted from 1. Lines
  // and error flag are cleared first, so what a test reads afterwards stems from this call. The
  // result is 1 if the word is no command of the table and 0 if it was dealt with, even when that
  // ended in an error.
  int run(std::string_view w, std::vector<std::string> args = {}) {
    word = w;
    nparam = 0;
    for (const std::string& a : args) params(++nparam) = a;
    lines_.clear();
    tovrakdata::erflag = false;
    return dispatch(word, params, nparam);
  }

  Str<1000> word;
  Array<Str<1000>> params{1, kMaxParam};
  int nparam = 0;
  std::vector<std::string> lines_;
  ScreenSink old_;
};

TEST_F(DispatchTest, UnknownWordGoesBackToTheInterpreter) {
  EXPECT_EQ(run("foo"), 1);
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(run("quit"), 1);
  EXPECT_FALSE(haverr());
}

TEST_F(DispatchTest, AmbiguousWord) {
  EXPECT_EQ(run("ang"), 0);
  // The word is shown as typed, while the message about a missing molecule below shows the full
  // command name.
  EXPECT_EQ(lines_, std::vector<std::string>{"*** ERROR: Ambiguous command \"ang\"."});
  EXPECT_TRUE(haverr());
}

TEST_F(DispatchTest, CommandsThatNeedAMolecule) {
  ASSERT_FALSE(molecule_present());
  // The message names the command and what it needs.
  const std::pair<const char*, const char*> words[] = {
      {"angl", "angles"}, {"md", "md"}, {"atoms", "atoms"}, {"distpot", "distpot"}};
  for (const auto& [w, name] : words) {
    EXPECT_EQ(run(w), 0);
    EXPECT_EQ(lines_, std::vector<std::string>{std::string("*** ERROR: No data present. The command \"") + name +
                                               "\" needs a molecule: read its sequence first (read seq, read nef "
                                               "or read pdb)."})
        << w;
  }
}

TEST_F(DispatchTest, WithAMoleculeEveryCommandReachesItsHandler) {
  // One residue is enough for molecule_present; no other data of a molecule is set up.
  quarndata::nr = 1;
  ASSERT_TRUE(molecule_present());
  for (const char* w : {"grid", "md", "distp"}) {
    EXPECT_EQ(run(w), 0);
    // This has to be an assertion that stops the test, since the next line reads the first
    // element.
    ASSERT_EQ(lines_.size(), 1u) << w;
    EXPECT_EQ(lines_[0].find("*** ERROR: No data present."), std::string::npos) << w;
  }
  // The complaint about a missing parameter comes from the command itself, which proves that the
  // call got past the check for a molecule.
  EXPECT_EQ(run("grid"), 0);
  EXPECT_EQ(lines_, std::vector<std::string>{"*** ERROR: Missing parameter \"action\"."});
  EXPECT_EQ(run("md"), 0);
  EXPECT_EQ(lines_, std::vector<std::string>{"*** ERROR: Missing parameter \"steps\"."});
  quarndata::nr = 0;
}

// What the recording handlers saw.
struct Seen {
  int calls = 0;
  std::vector<std::string> params;
  std::string version;
};
// The handlers in the table are plain function pointers and cannot carry a fixture with them, so
// the recording goes through this global. It has to be reset before each count, which Recorder
// does when it is created.
Seen seen;

void record(Array<Str<1000>>& params, int& nparam) {
  ++seen.calls;
  seen.params.clear();
  for (int i = 1; i <= nparam; ++i) seen.params.push_back(params(i).str());
}
void record_versioned(Array<Str<1000>>& params, int& nparam, std::string_view version) {
  record(params, nparam);
  seen.version = version;
}

// Puts a recording handler into entry i for the lifetime of the object.
class Recorder {
 public:
  // Replaces the pointer that is in use and leaves the other null, so dispatch calls the entry in
  // the same way as before. The requirement for a molecule stays in force too.
  explicit Recorder(int i) : entry_(command_entry(i)), saved_(entry_) {
    seen = Seen{};
    if (entry_.versioned != nullptr) {
      entry_.versioned = record_versioned;
    } else {
      entry_.handler = record;
    }
  }
  // Restoring in the destructor covers a test that leaves early. Without it the table would keep
  // the recording handler for the rest of the program.
  ~Recorder() { entry_ = saved_; }

 private:
  // A reference into the command table itself, so that dispatch sees the change. It must stay
  // declared before saved_, which is initialised from it.
  Command& entry_;
  Command saved_;
};

// No molecule is present here, so a recorded call shows that none was needed. Three letters are
// enough to name each of these commands: "rea" and "rei" already differ.
TEST_F(DispatchTest, CommandsWithoutRequirementReachTheirHandler) {
  for (int i : {10, 14, 20, 23}) {
    Recorder r(i);
    std::string w = command(i).name;
    EXPECT_EQ(run(w.substr(0, 3), {"file.xyz"}), 0) << w;
    EXPECT_EQ(seen.calls, 1) << w;
    EXPECT_EQ(seen.params, std::vector<std::string>{"file.xyz"}) << w;
  }
}

TEST_F(DispatchTest, VersionTextForWriteAndMd) {
  // md is refused without a molecule, so its handler would not be called.
  quarndata::nr = 1;
  for (int i : {14, 15}) {
    Recorder r(i);
    run(command(i).name);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.version, "3.98.15");
  }
}

TEST_F(DispatchTest, AppendAddsItsFlag) {
  Recorder r(11);
  run("app", {"file.xyz"});
  // The flag follows the given parameters, and the count passed to the handler grows from 1 to 2.
  EXPECT_EQ(seen.params, (std::vector<std::string>{"file.xyz", "append"}));
  // With a full parameter list there is no room for the flag.
  std::vector<std::string> many(kMaxParam, "x");
  // The recorder is still in place from the first call, so the count goes back to 0 by hand.
  seen = Seen{};
  run("append", many);
  EXPECT_EQ(seen.calls, 0);
  // The refused call leaves the parameter count as it was.
  EXPECT_EQ(nparam, kMaxParam);
  EXPECT_EQ(lines_, std::vector<std::string>{"*** ERROR: Too many parameters."});
}

// The flag added by dispatch is what lets the common handler tell the two commands apart. The
// second check is needed because two null pointers would also compare equal.
TEST(CommandTable, ReadAndAppendShareTheirHandler) {
  EXPECT_EQ(command(10).handler, command(11).handler);
  EXPECT_NE(command(10).handler, nullptr);
}

}  // namespace
}  // namespace quarn
