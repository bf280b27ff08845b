// The function hook: dispatch by arguments, atom and angle texts, the
// functions of no data family, and declined calls.
#include "app/program_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/language_bridge.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/expressions.h"
#include "interpreter/tovrakdata.h"

namespace quarn {
namespace {

using namespace quarndata;

// Two residues "27" and "1234567890" with the atoms N, HA each and the
// angles PSI, PHI of residue 27 (in that order of positions) and PHI of
// the second residue.
class ProgramFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_language_hooks();  // as the program does at start-up
    tovrakdata::erflag = false;
    nr = 2, na = 4, nd = 3;
    rnum.allocate(1, 2);
    rnum(1) = "27";
    rnum(2) = "1234567890";
    ifira.allocate(1, 3);
    ifira(1) = 1, ifira(2) = 3, ifira(3) = 5;
    anam.allocate(1, 4);
    anam(1) = "N", anam(2) = "HA", anam(3) = "N", anam(4) = "HA";
    ifird.allocate(1, 3);
    ifird(1) = 1, ifird(2) = 3, ifird(3) = 4;
    idord.allocate(0, 3);
    idord(0) = 0, idord(1) = 2, idord(2) = 1, idord(3) = 3;
    dnam.allocate(1, 3);
    dnam(1) = "PHI", dnam(2) = "PSI", dnam(3) = "PHI";
    old_libdir_ = libdir.str();
  }
  void TearDown() override {
    nr = na = nd = 0;
    for (auto* a : {&rnum}) a->deallocate();
    for (auto* a : {&ifira, &ifird, &idord}) a->deallocate();
    for (auto* a : {&anam, &dnam}) a->deallocate();
    libdir = old_libdir_;
    tovrakdata::erflag = false;
  }

  // Calls the hook with the given arguments in slots 1..n (no arguments:
  // result slot 1, type preset to "none of ours").
  void call(std::string_view name, const std::vector<int>& types) {
    const int n = static_cast<int>(types.size());
    Array<int> args(1, std::max(n, 1));
    for (int i = 1; i <= std::max(n, 1); ++i) args(i) = i;
    for (int i = 1; i <= n; ++i) s.ttab(i) = types[static_cast<std::size_t>(i - 1)];
    if (n == 0) s.ttab(1) = 9;
    sysfun(name, args, n, s.itab, s.rtab, s.ctab, s.stab, s.ttab);
  }
  void text(int k, std::string_view t) {
    s.stab(k) = t;
    s.itab(k) = static_cast<int>(t.size());
  }
  int atom(std::string_view t) {
    std::string x(t);
    return iatm(x);
  }

  OperandSlots s{26};
  std::string old_libdir_;
};

TEST_F(ProgramFunctionsTest, AtomTexts) {
  struct Case {
    const char* text;
    int atom;
  };
  const Case cases[] = {
      {"HA 27", 2},          {"HA.27", 2},  {"N   27", 1},   {"HA 1234567890", 4}, {"HA 1234567890X", 4},
      {"HA 28", 0},          {"HA27", 0},   {" HA 27", 0},   {"ha 27", 0},         {"HAXXXX 27", 0},
      {"CA 27", 0},          {"", 0},       {"HA.27.1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(atom(c.text), c.atom) << c.text;

  std::string t = "HA.27.1";
  iatm(t);
  EXPECT_EQ(t, "HA 27.1");  // only the first point becomes a blank

  struct AngleCase {
    const char* text;
    int angle;
  };
  for (const AngleCase& c : {AngleCase{"PSI 27", 2}, AngleCase{"PHI.27", 1}, AngleCase{"PHI 1234567890", 3},
                             AngleCase{"CHI1 27", 0}, AngleCase{"N 27", 0}}) {
    std::string x = c.text;
    EXPECT_EQ(iangl(x), c.angle) << c.text;
  }
}

TEST_F(ProgramFunctionsTest, TextArgumentsBecomeNumbers) {
  text(1, "HA.27");
  call("iatom", {4});
  EXPECT_EQ(s.ttab(1), 1);
  EXPECT_EQ(s.itab(1), 2);

  text(1, "GAMMA 27");
  call("iatom", {4});
  EXPECT_EQ(s.ttab(1), 1);
  EXPECT_EQ(s.itab(1), 0);

  text(1, "PSI 27");
  call("iangle", {4});
  EXPECT_EQ(s.ttab(1), 1);
  EXPECT_EQ(s.itab(1), 2);

  // A function of an atom declines an atom text that names nothing.
  text(1, "GAMMA 27");
  call("anam", {4});
  EXPECT_EQ(s.ttab(1), 0);

  // iatom and iangle take texts only.
  s.itab(1) = 2;
  call("iatom", {1});
  EXPECT_EQ(s.ttab(1), 0);
}

TEST_F(ProgramFunctionsTest, FunctionsOfNoFamily) {
  call("pi", {});
  EXPECT_EQ(s.ttab(1), 2);
  EXPECT_EQ(s.rtab(1), 3.141592653589793);
  call("rad", {});
  EXPECT_EQ(s.ttab(1), 2);
  EXPECT_EQ(s.rtab(1), 57.29577951308232);

  libdir = "/usr/lib/quarn";
  for (const char* f : {"quarndir", "libdir"}) {
    call(f, {});
    EXPECT_EQ(s.ttab(1), 4) << f;
    EXPECT_EQ(s.stab(1).str(), "/usr/lib/quarn") << f;
    EXPECT_EQ(s.itab(1), 14) << f;
  }

  s.itab(1) = 3;
  call("dummy", {1});
  EXPECT_EQ(s.ttab(1), 2);
  EXPECT_EQ(s.rtab(1), 6.0);
  s.rtab(1) = -1.25;
  call("dummy", {2});
  EXPECT_EQ(s.rtab(1), -2.5);

  s.rtab(1) = 1.5;
  call("cdummy", {2});
  EXPECT_EQ(s.ttab(1), 3);
  EXPECT_EQ(s.ctab(1), std::complex<double>(3.0, 0.0));
  s.itab(1) = -2;
  call("cdummy", {1});
  EXPECT_EQ(s.ctab(1), std::complex<double>(-4.0, 0.0));
  s.ctab(1) = {1.0, -0.5};
  call("cdummy", {3});
  EXPECT_EQ(s.ctab(1), std::complex<double>(2.0, -1.0));
}

TEST_F(ProgramFunctionsTest, DeclinedCalls) {
  struct Case {
    const char* name;
    std::vector<int> types;
  };
  text(1, "x");
  const Case cases[] = {
      {"dummy", {4}},   {"cdummy", {4}},     {"dummy", {2, 2}},  {"pi", {2}},        {"quarndir", {1}},
      {"nosuch", {}},   {"nosuch", {1}},     {"tor", {1, 1, 1}}, {"bondangle", {1, 1, 1, 1}},
      {"sqrt", {2}},    {"getenv", {4}},     {"PI", {}},
  };
  for (const Case& c : cases) {
    s.rtab(1) = 7.0, s.itab(2) = 1;
    call(c.name, c.types);
    EXPECT_EQ(s.ttab(1), 0) << c.name;
  }
  // A declined call leaves the argument's own value alone.
  s.rtab(1) = 2.0;
  call("anam", {2});
  EXPECT_EQ(s.ttab(1), 0);
  EXPECT_EQ(s.rtab(1), 2.0);
  EXPECT_EQ(s.stab(1).str(), "x");
}

TEST_F(ProgramFunctionsTest, ThroughTheEvaluator) {
  bool err = true;
  EXPECT_EQ(reva("dummy(3)+pi", err), 6.0 + 3.141592653589793);
  EXPECT_FALSE(err);
  EXPECT_EQ(ieva("iatom('HA 27')", err), 2);
  EXPECT_FALSE(err);
  reva("anam(2.0)", err);
  EXPECT_TRUE(err);
  // A double beyond the largest real fails the expression, as any real
  // overflow does, instead of delivering Infinity.
  for (const char* e : {"dummy(1.0e308)", "dummy(-1.0e308)", "real(cdummy((1.0,1.0e308)))"}) {
    err = false;
    reva(e, err);
    EXPECT_TRUE(err) << e;
  }
  EXPECT_EQ(reva("dummy(0.5e308)", err), 1.0e308);
  EXPECT_FALSE(err);
  // A name the hook declines still reaches the evaluator's own functions.
  EXPECT_EQ(ieva("lenstr('abc')", err), 3);
  EXPECT_FALSE(err);
}

TEST_F(ProgramFunctionsTest, NothingWithoutAMolecule) {
  nr = na = nd = 0;
  text(1, "HA 27");
  call("iatom", {4});
  EXPECT_EQ(s.ttab(1), 1);
  EXPECT_EQ(s.itab(1), 0);
  text(1, "PSI 27");
  call("dval", {4});
  EXPECT_EQ(s.ttab(1), 0);
}

}  // namespace
}  // namespace quarn
