#include "interpreter/intrinsics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "interpreter/results.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "evaluation_helpers.h"
#include "support/random.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

using testing_eval::ev;
using testing_eval::set_variables;
using testing_eval::Value;

class Intrinsics : public ::testing::Test {
 protected:
  void SetUp() override {
    set_variables({});
    inires();
    dir_ = fs::temp_directory_path() / ("quarn_intrin_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    set_variables({});
    inires();
    vardata::iunit = 10;
    tovrakdata::safe = false;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string touch(const std::string& rel) {
    fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x\n";
    return p.string();
  }
  fs::path dir_;
};

TEST_F(Intrinsics, FunctionsWithoutArguments) {
  EXPECT_EQ(ev("cputime").type, 2);
  EXPECT_EQ(ev("walltime").type, 1);
  EXPECT_LE(ev("cputime(1)").type, 0);
  Value t = ev("time");
  EXPECT_EQ(t.type, 4);
  EXPECT_EQ(t.i, 8);
  EXPECT_EQ(t.s[2], ':');
  Value d = ev("date");
  EXPECT_EQ(d.i, 10);
  EXPECT_EQ(d.s[5], '-');
  EXPECT_EQ(ev("maxint").i, 2147483647);
  EXPECT_EQ(ev("irank").i, 0);
  EXPECT_EQ(ev("master").i, 1);
  EXPECT_EQ(ev("getpid").i, igtpid());
  EXPECT_EQ(ev("gethostid").type, 1);
  Value cwd = ev("getcwd");
  EXPECT_EQ(cwd.s, fs::current_path().string());
  Value g = ev("gauss");
  EXPECT_EQ(g.type, 2);
  Value r = ev("rand");
  EXPECT_GT(r.r, 0.0);
  EXPECT_LT(r.r, 1.0);
  EXPECT_EQ(ev("maxint + 0 == 2147483647").i, 1);  // usable inside expressions
}

TEST_F(Intrinsics, MacroNames) {
  EXPECT_LE(ev("macro").type, 0);
  EXPECT_LE(ev("fullmacro").type, 0);
  vardata::iunit = 11;
  vardata::filnam(11) = "/a/b/run.qrn";
  EXPECT_EQ(ev("macro").s, "run.qrn");
  EXPECT_EQ(ev("fullmacro").s, "/a/b/run.qrn");
  vardata::filnam(11) = "plain";
  EXPECT_EQ(ev("macro").s, "plain");
}

TEST_F(Intrinsics, RandomRestarts) {
  double first = ev("rand(7)").r;
  EXPECT_EQ(ev("rand(7)").r, first);
  EXPECT_EQ(ev("rand(-7)").r, first);
  std::int32_t seed = -7;
  ran1(seed);
  ran1(seed);
  double third = ran1(seed);
  EXPECT_EQ(ev("rand(7, 3)").r, third);
  // rand without arguments goes on with the restarted sequence
  seed = -7;
  ran1(seed);
  double second = ran1(seed);
  ev("rand(7)");
  EXPECT_EQ(ev("rand").r, second);
  EXPECT_LE(ev("rand(7, 0)").type, 0);
  EXPECT_LE(ev("rand(7.0)").type, 0);
}

TEST_F(Intrinsics, VariableTests) {
  set_variables({{"x", "'abc'"},
                 {"n", "NULL"},
                 {"v", "1,'a,b',3"},
                 {"b", ""},
                 {"lst", "1, 2"}});
  Value v = ev("val('x')");
  EXPECT_EQ(v.s, "'abc'");
  EXPECT_EQ(v.i, 5);
  EXPECT_EQ(ev("val('y')").i, 0);
  EXPECT_EQ(ev("val('y', 'none')").s, "none");
  EXPECT_LE(ev("val('y', 5)").type, 0);
  EXPECT_EQ(ev("val('n', 'none')").s, "none");
  EXPECT_EQ(ev("length('v')").i, 3);
  EXPECT_EQ(ev("length('b')").i, 0);
  EXPECT_EQ(ev("length('n')").i, 0);
  EXPECT_EQ(ev("length('nothing')").i, 0);
  EXPECT_EQ(ev("length('lst')").i, 2);
  EXPECT_EQ(ev("def('n')").i, 0);
  EXPECT_EQ(ev("exist('n')").i, 1);
  EXPECT_EQ(ev("def('x')").i, 1);
  EXPECT_EQ(ev("exist('y')").i, 0);
  EXPECT_EQ(ev("lenstr('ab  ')").i, 2);
  EXPECT_EQ(ev("len_trim('ab  ')").i, 2);
  EXPECT_EQ(ev("match('abc', 'a*')").i, 1);
  EXPECT_EQ(ev("match('abc', 'b*')").i, 0);
  EXPECT_EQ(ev("indexr('abcabc', 'bc')").i, 5);
  EXPECT_EQ(ev("indexr('abc', 'x')").i, 0);
  EXPECT_LE(ev("lenstr(1)").type, 0);
}

TEST_F(Intrinsics, ExternalAndGlobalSeeTheOuterLevels) {
  // two globals, one variable of macro level 11, one of level 12
  set_variables({{"a", "1"}, {"b", "2"}, {"a", "11"}, {"a", "12"}});
  vardata::nlvar(11) = 3;
  vardata::nlvar(12) = 4;
  EXPECT_EQ(ev("val('a')").s, "12");  // at the terminal all variables
  vardata::iunit = 12;
  EXPECT_EQ(ev("val('a')").s, "12");
  EXPECT_EQ(ev("external('a')").s, "11");
  EXPECT_EQ(ev("global('a')").s, "1");
  EXPECT_EQ(ev("global('zz', 'none')").s, "none");
}

TEST_F(Intrinsics, Conditional) {
  Value v = ev("if(1, 'yes', 2)");
  EXPECT_EQ(v.type, 4);
  EXPECT_EQ(v.s, "yes");
  v = ev("if(0, 'yes', 2)");
  EXPECT_EQ(v.type, 1);
  EXPECT_EQ(v.i, 2);
  EXPECT_EQ(ev("if(1 > 0, 2.5, 0)").r, 2.5);
  EXPECT_LE(ev("if(1.0, 2, 3)").type, 0);
  EXPECT_LE(ev("if(1, 2)").type, 0);
}

TEST_F(Intrinsics, NamedResults) {
  EXPECT_LE(ev("result('rmsd')").type, 0);
  EXPECT_EQ(ev("existresult('rmsd')").i, 0);
  rresul("rmsd", 1.5);
  sresul("name", "abc   ");
  EXPECT_EQ(ev("result('rmsd')").r, 1.5);
  EXPECT_EQ(ev("existresult('rmsd')").i, 1);
  Value s = ev("result('name')");
  EXPECT_EQ(s.s, "abc");
  EXPECT_EQ(s.i, 3);
  inires();
  EXPECT_LE(ev("result('rmsd')").type, 0);
  EXPECT_EQ(ev("existresult('rmsd')").i, 0);
}

TEST_F(Intrinsics, FilesMacrosAndCommands) {
  std::string file = touch("data.txt");
  EXPECT_EQ(ev("existfile('" + file + "')").i, 1);
  EXPECT_EQ(ev("existfile('" + file + "x')").i, 0);
  Value m = ev("mtime('" + file + "')");
  EXPECT_EQ(m.type, 1);
  EXPECT_EQ(m.i, istamp(file));
  EXPECT_LE(ev("mtime('" + file + "x')").type, 0);
  EXPECT_EQ(ev("opened('" + file + "')").i, 0);

  std::string mine = (dir_ / "mine").string();
  touch("mine/m.qrn");
  set_variables({{"path", (dir_ / "lib").string() + ", ," + mine}});
  EXPECT_EQ(ev("existmacro('m')").i, 1);
  EXPECT_EQ(ev("existmacro('other')").i, 0);
  EXPECT_EQ(ev("existmacro('" + mine + "/m')").i, 1);
  EXPECT_EQ(ev("existcommand('m')").i, 1);
  EXPECT_EQ(ev("existcommand('sub')").i, 0);
  set_variables({});
  EXPECT_EQ(ev("existmacro('m')").i, 0);  // without a path nothing is searched
}

TEST_F(Intrinsics, EnvironmentVariables) {
  ::setenv("QUARN_INTRIN_TEST", "value 1", 1);
  EXPECT_EQ(ev("getenv('QUARN_INTRIN_TEST')").s, "value 1");
  Value unset = ev("getenv('QUARN_INTRIN_UNSET')");
  EXPECT_EQ(unset.type, 4);
  EXPECT_EQ(unset.i, 0);
  ::unsetenv("QUARN_INTRIN_TEST");
}

TEST_F(Intrinsics, RestrictedModeClosesEnvironmentAndChecksFileNames) {
  ::setenv("QUARN_INTRIN_TEST", "secret", 1);
  tovrakdata::safe = true;
  EXPECT_LE(ev("getenv('QUARN_INTRIN_TEST')").type, 0);
  // a plain name in the working directory is allowed
  EXPECT_EQ(ev("existfile('no_such_file_here')").i, 0);
  tovrakdata::safe = false;
  ::unsetenv("QUARN_INTRIN_TEST");
}

TEST_F(Intrinsics, RestrictedModeRefusesOtherFileNames) {
  auto probe = [](const char* expr) {
    return [expr] {
      set_screen_sink([](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
      tovrakdata::safe = true;
      tovrakdata::safdir = "/nonexistent/safe";
      ev(expr);
      std::exit(0);
    };
  };
  EXPECT_EXIT(probe("existfile('/etc/passwd')")(), ::testing::ExitedWithCode(1), "FATAL ERROR");
  EXPECT_EXIT(probe("mtime('../x')")(), ::testing::ExitedWithCode(1), "FATAL ERROR");
}

TEST_F(Intrinsics, DirectCallUsesTheResultSlot) {
  OperandSlots s(3);
  Array<int> args(1, 2);
  args(1) = 2;
  args(2) = 3;
  set_slot_string(s, 2, "abcabc");
  set_slot_string(s, 3, "c");
  intrin("indexr", args, 2, s.itab, s.rtab, s.ctab, s.stab, s.ttab);
  EXPECT_EQ(s.ttab(2), 1);
  EXPECT_EQ(s.itab(2), 6);
  intrin("no_such_function", args, 2, s.itab, s.rtab, s.ctab, s.stab, s.ttab);
  EXPECT_EQ(s.ttab(2), 0);
  Array<int> none(1, 1);
  none(1) = 1;
  intrin("maxint", none, 0, s.itab, s.rtab, s.ctab, s.stab, s.ttab);
  EXPECT_EQ(s.ttab(1), 1);
  EXPECT_EQ(s.itab(1), 2147483647);
}

}  // namespace
}  // namespace quarn
