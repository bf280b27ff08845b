// The molecule functions of the command language on a small molecule.
#include "app/molecule_functions.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "calc/tree.h"
#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"

namespace quarn {
namespace {

namespace qd = quarndata;

// Two residues ALA "A15" and GLY "16"; atoms N, CA, QB (pseudo atom) of ALA
// and N, CA of GLY; angles PHI of each residue.
class MolfunTest : public ::testing::Test {
 protected:
  // Fills the global arrays by hand, each allocated before it is written, with values that let
  // mix-ups show: rnaml differs from rnam in residue 1, and irlev is not the residue number. The
  // counts nr, na and nd have to agree with the array sizes, because molfun checks indices against
  // the counts.
  void SetUp() override {
    qd::nr = 2;
    qd::na = 5;
    qd::nd = 2;
    qd::ndfree = 2;
    qd::nmol = 1;
    qd::rnam.allocate(1, 2);
    qd::rnaml.allocate(1, 2);
    qd::rnum.allocate(1, 2);
    qd::ifira.allocate(1, 3);
    qd::ifird.allocate(1, 3);
    // One entry past the last residue, na + 1 = 6, closes residue 2: the atoms of residue r run
    // from ifira(r) to ifira(r+1) - 1, here 1 to 3 and 4 to 5. ifird closes the angles in the same
    // way.
    qd::ichain.allocate(1, 2);
    qd::irlev.allocate(1, 2);
    qd::rnam(1) = "ALA";
    qd::rnam(2) = "GLY";
    qd::rnaml(1) = "ALAL";
    qd::rnaml(2) = "GLY";
    // chain and irnum take this text apart into A and 15. Residue 2 has no letter, so chain gives
    // an empty string there although ichain is 1 for both.
    qd::rnum(1) = "A15";
    qd::rnum(2) = "16";
    qd::ifira(1) = 1;
    qd::ifira(2) = 4;
    qd::ifira(3) = 6;
    qd::ifird(1) = 1;
    qd::ifird(2) = 2;
    qd::ifird(3) = 3;
    qd::ichain(1) = qd::ichain(2) = 1;
    qd::irlev(1) = 3;
    qd::irlev(2) = 4;
    const std::vector<std::string> names = {"N", "CA", "QB", "N", "CA"};
    qd::anam.allocate(1, 5);
    qd::anaml.allocate(1, 5);
    qd::iar.allocate(1, 5);
    qd::iael.allocate(1, 5);
    qd::iap.allocate(1, 5);
    qd::arad.allocate(1, 5);
    qd::amass.allocate(1, 5);
    qd::asel.allocate(1, 5);
    qd::ibond.allocate(4, 5);
    qd::iaunit.allocate(0, 5);
    for (int a = 1; a <= 5; ++a) {
      qd::anam(a) = names[a - 1];
      qd::anaml(a) = names[a - 1];
      qd::iar(a) = a <= 3 ? 1 : 2;
      qd::iael(a) = a == 3 ? 0 : (a == 1 || a == 4 ? 7 : 6);
      qd::iap(a) = 0;
      // The negative radius of atom 2 is reported by arad as 0.
      qd::arad(a) = a == 2 ? -1.0 : 1.5;
      qd::amass(a) = 12.0;
      qd::asel(a) = a != 4;
      qd::iaunit(a) = a - 1;
    }
    qd::iaunit(0) = -1;
    qd::ibond.fill(0);
    qd::ibond(1, 1) = 2;
    qd::dnam.allocate(1, 2);
    qd::dnaml.allocate(1, 2);
    qd::idr.allocate(1, 2);
    qd::lda.allocate(-1, 2);
    qd::idord.allocate(0, 2);
    qd::dsel.allocate(1, 2);
    qd::ida.allocate(1, 4, -1, 2);
    qd::iprev.allocate(-1, 2);
    for (int d = 1; d <= 2; ++d) {
      qd::dnam(d) = "PHI";
      qd::dnaml(d) = "PHI";
      qd::idr(d) = d;
      qd::lda(d) = 6;
      qd::idord(d) = d;
      qd::dsel(d) = d == 2;
      qd::iprev(d) = d - 1;
      // Angle d takes atoms d to d + 3: 1 to 4 for the first, 2 to 5 for the second.
      for (int k = 1; k <= 4; ++k) qd::ida(k, d) = k + d - 1;
    }
    qd::dval.allocate(-6, 2);
    qd::dval.fill(0.0);
    // Stored in radians; the function dval answers in degrees, -57.2958 here.
    qd::dval(1) = -1.0;
    qd::coo.allocate(1, 3, 0, 5);
    qd::coo.fill(0.0);
    qd::coo(2, 3) = 4.25;
    qd::ipseud = 0;
  }
  // The hand-built arrays are not a whole molecule (atom units name angles
  // that do not exist): later tests must not find them.
  void TearDown() override {
    qd::ipseud = 0;
    qd::nr = qd::na = qd::nd = qd::ndfree = 0;
  }

  // Calls molfun with the arguments given as integers or strings.
  struct Arg {
    bool text;
    int i;
    std::string s;
  };
  // Argument k goes into slot k of the parallel arrays, with type code 1 for an integer or 4 for a
  // string, whose length goes into itab. The return value is molfun's: false when the name is not
  // one of its functions, true also when it declines, which shows as type 0 in slot 1.
  bool call(const char* name, const std::vector<Arg>& a) {
    itab.fill(0);
    ttab.fill(0);
    args.fill(0);
    const int n = static_cast<int>(a.size());
    // Without arguments slot 1 still has to be named, as the place the result goes to.
    if (n == 0) args(1) = 1;
    for (int k = 1; k <= n; ++k) {
      args(k) = k;
      const Arg& x = a[static_cast<std::size_t>(k - 1)];
      if (x.text) {
        stab(k) = x.s;
        itab(k) = static_cast<int>(x.s.size());
        ttab(k) = 4;
      } else {
        itab(k) = x.i;
        ttab(k) = 1;
      }
    }
    return molfun(name, args, n, itab, rtab, ctab, stab, ttab);
  }
  static Arg I(int i) { return {false, i, ""}; }
  static Arg S(const char* s) { return {true, 0, s}; }
  int type() const { return ttab(1); }
  std::string text() const { return stab(1).str(); }

  Array<int> args{1, 20}, itab{1, 26}, ttab{1, 26};
  Array<double> rtab{1, 26};
  Array<std::complex<double>> ctab{1, 26};
  Array<Str<1000>> stab{1, 26};
};

TEST_F(MolfunTest, Counts) {
  struct Case {
    const char* name;
    int value;
  };
  qd::naa = 7;
  qd::leveli = 1;
  qd::nsel = 3;
  for (const Case& c : std::vector<Case>{{"na", 5}, {"nr", 2}, {"nd", 2}, {"ndfree", 2},
                                         {"naa", 7}, {"nmol", 1}, {"leveli", 1}, {"nsel", 3}}) {
    ASSERT_TRUE(call(c.name, {})) << c.name;
    EXPECT_EQ(type(), 1);
    EXPECT_EQ(itab(1), c.value) << c.name;
  }
  // pi is no molecule function, so molfun returns false instead of declining.
  EXPECT_FALSE(call("pi", {}));
}

TEST_F(MolfunTest, ResiduesAtomsAngles) {
  struct Case {
    const char* name;
    int arg;
    int type;
    std::string text;  // for strings
    double value;      // for numbers
  };
  // ifira and ifird accept nr + 1 = 3, and iaunit accepts 0, since their arrays have entries
  // there.
  const std::vector<Case> cases = {
      {"rnum", 1, 4, "A15", 0},      {"chain", 1, 4, "A", 0},      {"chain", 2, 4, "", 0},
      {"irnum", 1, 1, "", 15},       {"ext", 1, 4, "", 0},         {"ichain", 2, 1, "", 1},
      {"irlev", 2, 1, "", 4},        {"ifira", 3, 1, "", 6},       {"ifird", 3, 1, "", 3},
      {"rnam", 1, 4, "ALA", 0},      {"rnamlib", 1, 4, "ALAL", 0}, {"anam", 3, 4, "QB", 0},
      {"atom", 2, 4, "CA A15", 0},   {"atomlong", 4, 4, "N GLY 16", 0},
      {"iar", 4, 1, "", 2},          {"iaunit", 0, 1, "", -1},     {"element", 3, 1, "", 0},
      {"mass", 1, 2, "", 12.0},      {"arad", 2, 2, "", 0.0},      {"arad", 1, 2, "", 1.5},
      {"asel", 4, 1, "", 0},         {"asel", 5, 1, "", 1},        {"dnam", 2, 4, "PHI", 0},
      {"angle", 1, 4, "PHI A15", 0}, {"anglelong", 2, 4, "PHI GLY 16", 0},
      {"idr", 2, 1, "", 2},          {"lda", 1, 1, "", 6},         {"idord", 2, 1, "", 2},
      {"iprev", 1, 1, "", 0},        {"dval", 1, 2, "", -57.29577951308232},
      {"dsel", 1, 1, "", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(call(c.name, {I(c.arg)})) << c.name;
    ASSERT_EQ(type(), c.type) << c.name << " " << c.arg;
    if (c.type == 4) {
      EXPECT_EQ(text(), c.text) << c.name;
      EXPECT_EQ(itab(1), static_cast<int>(c.text.size()));
    } else if (c.type == 1) {
      EXPECT_EQ(itab(1), c.value) << c.name;
    } else {
      EXPECT_DOUBLE_EQ(rtab(1), c.value) << c.name;
    }
  }
  // With ipseud at 2 the name QB of atom 3 is given as HB; TearDown sets ipseud back to 0.
  qd::ipseud = 2;
  ASSERT_TRUE(call("anamo", {I(3)}));
  EXPECT_EQ(text(), "HB");
}

TEST_F(MolfunTest, TwoArguments) {
  // The arguments are atom, then axis, the reverse of the array: coord(3,2) reads coo(2,3).
  ASSERT_TRUE(call("coord", {I(3), I(2)}));
  EXPECT_EQ(type(), 2);
  EXPECT_EQ(rtab(1), 4.25);
  ASSERT_TRUE(call("ibond", {I(1), I(1)}));
  EXPECT_EQ(itab(1), 2);
  ASSERT_TRUE(call("ida", {I(2), I(4)}));
  EXPECT_EQ(itab(1), 5);
}

TEST_F(MolfunTest, OutOfRangeOrWrongTypeDeclines) {
  struct Case {
    const char* name;
    std::vector<Arg> args;
  };
  // The text "N A15" is five characters long, so its itab entry is 5, which is also a valid atom
  // number: mass has to look at the type code to decline it.
  const std::vector<Case> cases = {
      {"ifira", {I(4)}}, {"rnum", {I(0)}},      {"iaunit", {I(-1)}}, {"anam", {I(6)}},
      {"iprev", {I(3)}}, {"mass", {S("N A15")}}, {"coord", {I(1), I(4)}},
      {"ida", {I(3), I(1)}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(call(c.name, c.args)) << c.name;
    EXPECT_EQ(type(), 0) << c.name;
  }
  // No molecule: counts still answer, indexed functions decline.
  qd::nr = qd::na = qd::nd = 0;
  // na answers 0 as an integer, while anam(1) declines though its array still has five entries:
  // the limits are the counts, not the array sizes.
  ASSERT_TRUE(call("na", {}));
  EXPECT_EQ(itab(1), 0);
  ASSERT_TRUE(call("anam", {I(1)}));
  EXPECT_EQ(type(), 0);
}

TEST_F(MolfunTest, Rindex) {
  struct Case {
    const char* text;
    int expect;
  };
  // A text that matches no residue number gives 0 as an integer result, not a refusal. Trailing
  // blanks are ignored, a leading one is not.
  for (const Case& c : std::vector<Case>{{"16", 2}, {"A15", 1}, {" 16", 0}, {"17", 0},
                                         {"16           ", 2}}) {
    ASSERT_TRUE(call("rindex", {S(c.text)}));
    EXPECT_EQ(type(), 1);
    EXPECT_EQ(itab(1), c.expect) << c.text;
  }
}

}  // namespace
}  // namespace quarn
