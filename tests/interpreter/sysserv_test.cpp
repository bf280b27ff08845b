#include "interpreter/sysserv.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"

namespace quarn {
namespace {

TEST(SysServ, FileStamp) {
  std::string name = ::testing::TempDir() + "sysserv_stamp.txt";
  std::FILE* f = std::fopen(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  long long now = static_cast<long long>(std::time(nullptr));
  long long t = istamp(name + "   ");  // trailing blanks are not part of the name
  EXPECT_GE(t, now - 60);
  EXPECT_LE(t, now + 60);
  std::remove(name.c_str());
  EXPECT_EQ(istamp(name), -1);
  EXPECT_EQ(istamp(""), -1);
}

TEST(SysServ, WorkingDirectory) {
  std::string start;
  ugtcwd(start);
  ASSERT_FALSE(start.empty());
  EXPECT_NE(ichdir("/nonexistent/directory/of/test"), 0);
  std::string dir = ::testing::TempDir();
  ASSERT_EQ(ichdir(dir + "  "), 0);
  std::string here;
  ugtcwd(here);
  char buf[4096];
  ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(here, buf);
  ASSERT_EQ(ichdir(start), 0);
}

// The key of a file kept open: the same relative name is another file
// after a change of directory, an absolute one the same.
TEST(SysServ, FileKeyFollowsTheWorkingDirectory) {
  std::string start;
  ugtcwd(start);
  EXPECT_EQ(file_key("log  "), start + "/log");
  EXPECT_EQ(file_key("/tmp/x.txt "), "/tmp/x.txt");
  ASSERT_EQ(ichdir(::testing::TempDir()), 0);
  std::string other;
  ugtcwd(other);
  EXPECT_EQ(file_key("log"), other + "/log");
  ASSERT_EQ(ichdir(start), 0);
  EXPECT_EQ(file_key("a/b"), start + "/a/b");
}

TEST(SysServ, NoNull) {
  std::string s("abc\0def", 7);
  nonull(s);
  EXPECT_EQ(s, "abc    ");
  std::string t = "plain";
  nonull(t);
  EXPECT_EQ(t, "plain");
}

TEST(SysServ, ShellCommandStatus) {
  int st = isystm("exit 3   ");
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 3);
  EXPECT_EQ(isystm("true"), 0);
  // The raw status word of the C library's system call, for a normal end,
  // a command not found, an end by a signal (other than SIGINT, which the
  // program would take on), an empty command and the environment.
  ::setenv("QUARN_SYSSERV_TEST", "7", 1);
  for (const char* command : {"exit 3", "exit 255", "no_such_command_of_the_test 2>/dev/null",
                              "kill -TERM $$", "exec kill -KILL $$", "", "exit $QUARN_SYSSERV_TEST",
                              "[ \"$(echo 'a b')\" = 'a b' ]"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(isystm(command), std::system(command));
  }
  ::unsetenv("QUARN_SYSSERV_TEST");
  st = isystm("kill -TERM $$");
  ASSERT_TRUE(WIFSIGNALED(st));
  EXPECT_EQ(WTERMSIG(st), SIGTERM);
}

TEST(SysServ, ForkAndWait) {
  int pid = ifork();
  ASSERT_GE(pid, 0);
  if (pid == 0) uexit(7);
  int status = 0;
  EXPECT_EQ(iwait(status), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_LT(iwait(status), 0);  // no child left
}

TEST(SysServ, Identifiers) {
  EXPECT_EQ(igtpid(), static_cast<int>(::getpid()));
  (void)igthid();
  EXPECT_EQ(uxslip(0), 0);
}

TEST(SysServDeath, StopStatus) {
  // A normal end reports failure after a reported error in a run without a
  // terminal; the tests before this one in the same binary report errors.
  const bool saved_seen = tovrakdata::error_seen, saved_failed = tovrakdata::macro_failed;
  tovrakdata::error_seen = false;
  tovrakdata::macro_failed = false;
  EXPECT_EXIT(stopit(0), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(stopit(1), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(stopit(-5), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(uexit(4), ::testing::ExitedWithCode(4), "");
  tovrakdata::macro_failed = true;
  EXPECT_EXIT(stopit(0), ::testing::ExitedWithCode(1), "");
  tovrakdata::error_seen = saved_seen;
  tovrakdata::macro_failed = saved_failed;
}

TEST(SysServ, GetValFindsTheNewestVariable) {
  using namespace vardata;
  auto saved_var = var;
  auto saved_def = vardef;
  int saved_n = nvar;
  var.allocate(1, 4);
  vardef.allocate(1, 4);
  var(1) = "x";
  vardef(1) = "outer";
  var(2) = "y";
  vardef(2) = "'text'";
  var(3) = "x";
  vardef(3) = "local";
  nvar = 3;
  EXPECT_EQ(getval("x"), "local");
  EXPECT_EQ(getval("y  "), "'text'");
  EXPECT_EQ(getval("z"), "");
  std::string v = "junk";
  getval("X", v);  // case-sensitive
  EXPECT_EQ(v, "");
  nvar = 0;
  EXPECT_EQ(getval("x"), "");
  var = saved_var;
  vardef = saved_def;
  nvar = saved_n;
}

}  // namespace
}  // namespace quarn
