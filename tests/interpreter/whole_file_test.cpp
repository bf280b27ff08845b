#include "interpreter/whole_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/interpreter_fixture.h"
#include "support/interrupt.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Each test writes into a directory of its own, so that a temporary left
// behind shows as a second entry.
class WholeFileTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) /
           ("whole_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = (dir_ / "out.txt").string();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    InterpreterTest::TearDown();
  }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void write_old() { std::ofstream(target_, std::ios::binary) << "old contents\n"; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> e;
    for (const auto& l : lines_)
      if (l.find("*** ERROR") != std::string::npos) e.push_back(l);
    return e;
  }

  fs::path dir_;
  std::string target_;
};

TEST_F(WholeFileTest, SuccessReplacesTheTargetAndLeavesNoTemporary) {
  write_old();
  const bool ok = write_whole_file(target_, [](std::ofstream& out) { out << "new\ncontents\n"; });
  EXPECT_TRUE(ok);
  EXPECT_FALSE(haverr());
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(contents(target_), "new\ncontents\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
}

TEST_F(WholeFileTest, AppendStartsFromTheOldContents) {
  write_old();
  auto append = [](const std::string& file, const char* text) {
    WholeFile whole(file, {}, WholeFileMode::append);
    whole.stream() << text;
    return whole.commit();
  };
  EXPECT_TRUE(append(target_, "more\n"));
  EXPECT_EQ(contents(target_), "old contents\nmore\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  // Appending to a file that does not exist yet creates it.
  const std::string fresh = (dir_ / "fresh.txt").string();
  EXPECT_TRUE(append(fresh, "first\n"));
  EXPECT_EQ(contents(fresh), "first\n");
}

// A writable file in a folder that takes no new file: an append adds to
// it (its new part waits in the temporary folder), a new file is refused.
// Run by an unprivileged child: root may make files in every folder.
TEST_F(WholeFileTest, AppendToAWritableFileInAReadOnlyFolder) {
  write_old();
  const std::string absent = (dir_ / "absent.txt").string();
  fs::permissions(target_, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  if (::geteuid() == 0) ::chown(dir_.c_str(), 0, 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    if (::access(dir_.c_str(), W_OK) == 0) ::_exit(3);  // the folder is still writable
    auto append = [](const std::string& file, const char* text) {
      WholeFile whole(file, {}, WholeFileMode::append);
      whole.stream() << text;
      return whole.commit();
    };
    const bool added = append(target_, "more\n");
    const bool refused = !append(absent, "new\n");
    ::_exit(added && refused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::permissions(dir_, fs::perms::owner_all);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "the folder cannot be made read-only";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(contents(target_), "old contents\nmore\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    EXPECT_EQ(e.path().filename().string().find("out.txt.quarn-partial."), std::string::npos) << e.path();
}

// Every way a write can fail leaves the old file as it was, no temporary
// beside it and exactly one error.
TEST_F(WholeFileTest, FailureLeavesTheOldFileUntouched) {
  struct Case {
    const char* what;
    std::function<bool(std::ofstream&)> fill;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"stream fails", [](std::ofstream& out) { out << "half"; out.setstate(std::ios::badbit); return true; },
       "cannot be written."},
      {"writer gives up", [](std::ofstream& out) { out << "half"; return false; }, nullptr},
      {"writer reports an error",
       [](std::ofstream& out) {
         out << "half";
         errmsg("Something is wrong.");
         return true;
       },
       "Something is wrong."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines_.clear();
    tovrakdata::erflag = false;
    write_old();
    EXPECT_FALSE(write_whole_file(target_, c.fill));
    EXPECT_EQ(contents(target_), "old contents\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
    const auto e = errors();
    if (c.error == nullptr) {
      EXPECT_TRUE(e.empty());
    } else {
      ASSERT_EQ(e.size(), 1u);
      EXPECT_NE(e[0].find(c.error), std::string::npos) << e[0];
    }
  }
}

TEST_F(WholeFileTest, TargetThatCannotBeOpenedOrReplaced) {
  // No directory to hold the temporary.
  const std::string nowhere = (dir_ / "missing" / "out.txt").string();
  bool filled = false;
  EXPECT_FALSE(write_whole_file(nowhere, [&](std::ofstream&) { filled = true; }));
  EXPECT_FALSE(filled);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("Output file \"" + nowhere + "\" cannot be opened."), std::string::npos) << errors()[0];

  // A directory with contents cannot be replaced by a file: refused before
  // the writer runs.
  lines_.clear();
  tovrakdata::erflag = false;
  const fs::path busy = dir_ / "busy";
  fs::create_directories(busy / "inside");
  filled = false;
  EXPECT_FALSE(write_whole_file(busy.string(), [&](std::ofstream& out) { filled = true; out << "x\n"; }));
  EXPECT_FALSE(filled);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("cannot be opened."), std::string::npos) << errors()[0];
  EXPECT_TRUE(fs::is_directory(busy / "inside"));
  EXPECT_EQ(entries(), std::vector<std::string>{"busy"});
}

TEST_F(WholeFileTest, WritersOwnMessageStandsForEveryFailure) {
  const std::string nowhere = (dir_ / "missing" / "out.txt").string();
  int reported = 0;
  EXPECT_FALSE(write_whole_file(nowhere, [](std::ofstream&) {}, [&] { ++reported; }));
  write_old();
  EXPECT_FALSE(write_whole_file(
      target_, [](std::ofstream& out) { out.setstate(std::ios::failbit); }, [&] { ++reported; }));
  EXPECT_EQ(reported, 2);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(contents(target_), "old contents\n");
}

TEST_F(WholeFileTest, UncommittedFileIsRemovedAtTheEndOfItsScope) {
  write_old();
  {
    WholeFile whole(target_);
    ASSERT_TRUE(whole.is_open());
    whole.stream() << "abandoned\n";
    EXPECT_EQ(entries().size(), 2u);  // the temporary beside the target
  }
  EXPECT_EQ(contents(target_), "old contents\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  EXPECT_TRUE(lines_.empty());
}

TEST_F(WholeFileTest, TemporaryNameIsBesideTheTargetAndOfThisProcess) {
  EXPECT_EQ(temporary_name("dir/a.pdb"), "dir/a.pdb.quarn-partial." + std::to_string(::getpid()));
  // A name of the longest entry the system allows keeps a temporary of
  // that length, distinct for two such names with the same front.
  const std::string a(255, 'a'), b = std::string(254, 'a') + "b";
  const std::string ta = temporary_name("dir/" + a), tb = temporary_name("dir/" + b);
  EXPECT_EQ(ta.size(), std::string("dir/").size() + 255);
  EXPECT_NE(ta, tb);
  EXPECT_NE(ta.find(".quarn-partial." + std::to_string(::getpid())), std::string::npos);
}

// What the name is decides where the output goes: the file a link leads
// to, a pipe or device written as it stands, the mode and the hard links
// of a replaced file kept; a plain write and an append alike.
TEST_F(WholeFileTest, LinksPipesDevicesModesAndHardLinks) {
  auto write = [](const std::string& file, const char* text, WholeFileMode mode = WholeFileMode::replace) {
    WholeFile whole(file, {}, mode);
    if (!whole.is_open()) return false;
    whole.stream() << text;
    return whole.commit();
  };
  auto mode_of = [](const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode;
  };
  write_old();
  // A symbolic link: its target is written, the link stays; also append.
  const fs::path link = dir_ / "link.txt";
  fs::create_symlink("out.txt", link);
  EXPECT_TRUE(write(link.string(), "through the link\n"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(target_), "through the link\n");
  EXPECT_TRUE(write(link.string(), "and more\n", WholeFileMode::append));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(target_), "through the link\nand more\n");
  // A link to a name that does not exist yet makes that file.
  fs::create_directories(dir_ / "sub");
  const fs::path dangling = dir_ / "dangling.txt";
  fs::create_symlink("sub/made.txt", dangling);
  EXPECT_TRUE(write(dangling.string(), "made\n"));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(contents((dir_ / "sub" / "made.txt").string()), "made\n");
  // Mode 600 stays 600.
  const fs::path priv = dir_ / "private.txt";
  std::ofstream(priv) << "secret\n";
  fs::permissions(priv, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(write(priv.string(), "new secret\n"));
  EXPECT_EQ(mode_of(priv) & 07777, 0600u);
  EXPECT_EQ(contents(priv.string()), "new secret\n");
  // Hard links stay one file, also when the new contents are shorter.
  const fs::path a = dir_ / "a.txt", b = dir_ / "b.txt";
  std::ofstream(a) << "old and rather long contents\n";
  fs::create_hard_link(a, b);
  EXPECT_TRUE(write(a.string(), "new\n"));
  EXPECT_EQ(fs::hard_link_count(a), 2u);
  EXPECT_EQ(contents(b.string()), "new\n");
  // A device is written, never replaced (through a link of this folder, so
  // that a fault cannot replace the machine's device).
  const fs::path null = dir_ / "null";
  fs::create_symlink("/dev/null", null);
  EXPECT_TRUE(write(null.string(), "nothing\n"));
  EXPECT_TRUE(fs::is_symlink(null));
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
  // A named pipe: its reader gets the contents.
  const fs::path fifo = dir_ / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(fds[0]);
    const int in = ::open(fifo.c_str(), O_RDONLY);
    char buf[256];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0)
      if (::write(fds[1], buf, static_cast<std::size_t>(n)) != n) break;
    ::_exit(0);
  }
  ::close(fds[1]);
  EXPECT_TRUE(write(fifo.string(), "into the pipe\n"));
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(reader, nullptr, 0);
  EXPECT_EQ(got, "into the pipe\n");
  EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
  EXPECT_TRUE(errors().empty());
  // Nothing but the files made here: no temporary is left.
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.txt", "b.txt", "dangling.txt", "link.txt", "null", "out.txt",
                                                 "pipe.txt", "private.txt", "sub"}));
}

TEST_F(WholeFileTest, RefusedTargetsAreReportedAndLeftAsTheyWere) {
  // A file that may not be written (root may write every file).
  if (::geteuid() != 0) {
    write_old();
    fs::permissions(target_, fs::perms::owner_read);
    EXPECT_FALSE(write_whole_file(target_, [](std::ofstream& out) { out << "x\n"; }));
    EXPECT_EQ(contents(target_), "old contents\n");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("cannot be opened."), std::string::npos) << errors()[0];
    fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write);
    lines_.clear();
    tovrakdata::erflag = false;
  }
  // A link loop, and a name whose last part is longer than the system
  // takes: refused, with the reason where it is the name.
  fs::create_symlink("loop2", dir_ / "loop1");
  fs::create_symlink("loop1", dir_ / "loop2");
  EXPECT_FALSE(write_whole_file((dir_ / "loop1").string(), [](std::ofstream& out) { out << "x\n"; }));
  const std::string longname = (dir_ / std::string(256, 'n')).string();
  EXPECT_FALSE(write_whole_file(longname, [](std::ofstream& out) { out << "x\n"; }));
  ASSERT_EQ(errors().size(), 2u);
  EXPECT_NE(errors()[0].find("cannot be opened."), std::string::npos) << errors()[0];
  EXPECT_NE(errors()[1].find("cannot be opened: its name is too long."), std::string::npos) << errors()[1];
  // The longest name the system takes is written whole.
  const std::string longest = (dir_ / std::string(255, 'm')).string();
  lines_.clear();
  tovrakdata::erflag = false;
  EXPECT_TRUE(write_whole_file(longest, [](std::ofstream& out) { out << "long\n"; }));
  EXPECT_EQ(contents(longest), "long\n");
  EXPECT_TRUE(errors().empty());
}

// As root: the owner and group of a replaced file stay.
TEST_F(WholeFileTest, ReplacedFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing the owner needs root";
  write_old();
  ASSERT_EQ(::chown(target_.c_str(), 1234, 5678), 0);
  EXPECT_TRUE(write_whole_file(target_, [](std::ofstream& out) { out << "new\n"; }));
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(contents(target_), "new\n");
}

// A full disk (a small tmpfs, as root where mounting is allowed): a
// replacement, a write in place (hard links) and an append all fail with
// one error each and leave the file as it was, with no temporary.
TEST_F(WholeFileTest, FullDiskLeavesEveryKindOfFileAsItWas) {
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small tmpfs needs root";
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk.string()};
  const std::string file = (disk / "f.txt").string(), link = (disk / "g.txt").string();
  const std::string old(20000, 'o');
  ASSERT_TRUE(write_whole_file(file, [&](std::ofstream& out) { out << old; }));
  // Fill the rest of the disk.
  {
    std::ofstream fill((disk / "fill").string(), std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && fill; ++i) fill << block << std::flush;
  }
  const std::string big(30000, 'n');
  const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
      {"replace", [&] { return write_whole_file(file, [&](std::ofstream& out) { out << big; }); }},
      {"append",
       [&] {
         WholeFile whole(file, {}, WholeFileMode::append);
         if (!whole.is_open()) return false;
         whole.stream() << big;
         return whole.commit();
       }},
  };
  for (int linked = 0; linked < 2; ++linked) {
    if (linked == 1) {
      ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    }
    for (const auto& [what, run] : writes) {
      SCOPED_TRACE(std::string(what) + (linked ? ", hard-linked" : ""));
      lines_.clear();
      tovrakdata::erflag = false;
      EXPECT_FALSE(run());
      EXPECT_EQ(contents(file), old);
      EXPECT_EQ(errors().size(), 1u);
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(disk)) left.push_back(e.path().filename().string());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, linked ? (std::vector<std::string>{"f.txt", "fill", "g.txt"})
                             : (std::vector<std::string>{"f.txt", "fill"}));
    }
  }
}

// Another process of a parallel run may remove the file while this one
// looks at it: a file gone between the looks is a new one to write, never
// one that cannot be written.
TEST_F(WholeFileTest, FileRemovedWhileItIsLookedAtIsWrittenAnew) {
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop) {
      std::ofstream(target_) << "x\n";
      ::unlink(target_.c_str());
    }
  });
  int refused = 0;
  for (int i = 0; i < 5000; ++i) {
    OutputPlace place;
    if (!place.open(target_, false, true)) ++refused;
    place.discard();
  }
  stop = true;
  other.join();
  EXPECT_EQ(refused, 0);
}

// The temporaries of this process are removed by the program's ends and
// its signal handlers; a subprocess removes only its own.
TEST(Temporaries, RemovedByTheirOwnProcessOnly) {
  const fs::path dir = fs::path(::testing::TempDir()) / "whole_file_temporaries";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path mine = dir / "mine", theirs = dir / "theirs";
  std::ofstream(mine) << "x";
  const int slot = interrupt::add_temporary(mine.string());
  ASSERT_GE(slot, 0);
  const pid_t child = ::fork();
  if (child == 0) {
    std::ofstream(theirs) << "y";
    interrupt::add_temporary(theirs.string());
    interrupt::remove_temporaries();
    ::_exit(fs::exists(mine) && !fs::exists(theirs) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(mine));
  interrupt::remove_temporaries();
  EXPECT_FALSE(fs::exists(mine));
  interrupt::drop_temporary(slot);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quarn
