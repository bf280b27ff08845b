// Restraint functions of the command language.
#include "app/restraint_functions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../io/writer_molecule.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/restraint_store.h"
#include "io/distance_reader.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Degrees in one radian. The stored angle bounds are radians, while acoviol is called and answers
// in degrees.
constexpr double kDegree = 57.29577951308232;

// Evaluator slots 1..3 and a call of resfun on them.
class RestraintFunctions : public ::testing::Test {
 protected:
  // Both reads fill one store: the upper limits become entries 1 to 4 and the lower limit is
  // appended as entry 5. The expected numbers in the tests below depend on this order.
  void SetUp() override {
    writertest::make_molecule("GLY 1\nALA\nLYS\nALA\n");
    q::ndco = 0;
    q::ndcl = 1;
    // The second line has no bound, so it adds another atom pair to the restraint of the first
    // line. It takes over peak 12 but not the weight 2.0.
    std::istringstream in(
        "1 GLY HA2 2 ALA H 4.5 2.0 #peak 12\n"
        "1 GLY HA3 2 ALA H\n"
        "2 ALA HA 2 ALA QB 3.0\n"
        "3 LYS HA 4 ALA H 6.0\n");
    getdco(in, 1, 0, true, false);
    // A fatal failure here also keeps the test body from running, so no test works on half-filled
    // slots.
    ASSERT_FALSE(haverr());
    std::istringstream lol("1 GLY HA2 4 ALA H 2.5\n");
    getdco(lol, -1, 0, true, false);
    ASSERT_FALSE(haverr());
    args.allocate(1, 3);
    // Argument k sits in slot k. Results come back in slot 1 and overwrite the first argument, so
    // tests set it again before each call.
    for (int k = 1; k <= 3; ++k) args(k) = k;
    itab.allocate(1, 3);
    rtab.allocate(1, 3);
    ctab.allocate(1, 3);
    stab.allocate(1, 3);
    ttab.allocate(1, 3);
  }
  // The counts and flags are global and outlive the fixture; left set, they would show up in the
  // next test.
  void TearDown() override {
    q::ndco = 0;
    q::naco = 0;
    q::ndcl = 0;
    q::indcap = false;
    q::indpop = false;
  }

  // The type of the literal picks the overload: arg(1, 1) stores an integer (type 1), arg(1, 1.0)
  // a real (type 2). Type 0 after a call means the arguments were declined.
  void arg(int k, int v) {
    itab(k) = v;
    ttab(k) = 1;
  }
  void arg(int k, double v) {
    rtab(k) = v;
    ttab(k) = 2;
  }
  // Calls name with n arguments already in the slots; returns whether the
  // name was served.
  bool call(const std::string& name, int n) {
    // No argument has set slot 1 in this case, so it gets a defined type before the call.
    if (n == 0) ttab(1) = 1;
    return resfun(name, args, n, itab, rtab, ctab, stab, ttab);
  }
  int integer(const std::string& name, int n) {
    EXPECT_TRUE(call(name, n)) << name;
    EXPECT_EQ(ttab(1), 1) << name;
    return itab(1);
  }
  double real(const std::string& name, int n) {
    EXPECT_TRUE(call(name, n)) << name;
    EXPECT_EQ(ttab(1), 2) << name;
    return rtab(1);
  }
  static int atom(int r, const std::string& name) {
    // The atoms of residue r end just before the first atom of residue r + 1, so ifira needs an
    // entry past the last residue. An unknown name gives 0.
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (q::anam(a) == name) return a;
    return 0;
  }

  Array<int> args, itab, ttab;
  Array<double> rtab;
  Array<std::complex<double>> ctab;
  Array<Str<1000>> stab;
};

TEST_F(RestraintFunctions, CountsOfTheDistanceStore) {
  EXPECT_EQ(integer("ndco", 0), 5);
  // Four restraints (one of two pairs): upper plus lower limits is the
  // number of restraints, not of entries.
  EXPECT_EQ(integer("nupl", 0), 3);
  EXPECT_EQ(integer("nlol", 0), 1);
  EXPECT_EQ(integer("nseldis", 0), 5);
  // The mean runs over entries, not restraints: the second pair adds 0.0 and the lower limit its
  // magnitude, so 16.0 / 5 = 3.2.
  EXPECT_DOUBLE_EQ(real("seldis", 0), (4.5 + 0.0 + 3.0 + 6.0 + 2.5) / 5);
  // With nothing selected the mean is 0, not a division by zero.
  for (int e = 1; e <= 5; ++e) q::dcosel(e) = false;
  EXPECT_EQ(integer("nseldis", 0), 0);
  EXPECT_DOUBLE_EQ(real("seldis", 0), 0.0);
}

TEST_F(RestraintFunctions, AtomsAndBoundsReadBack) {
  struct Case {
    int entry;
    int a1, a2;
    double bound, weight;
    int pointer, peak;
  };
  // The pointer is 2 on the first pair of the two-pair restraint, -1 on its second pair and 1 for
  // a restraint of one pair. A lower limit reads back as a negative bound.
  const Case cases[] = {
      {1, atom(1, "HA2"), atom(2, "H"), 4.5, 2.0, 2, 12},
      {2, atom(1, "HA3"), atom(2, "H"), 0.0, 1.0, -1, 12},
      {3, atom(2, "HA"), atom(2, "QB"), 3.0, 1.0, 1, 0},
      {5, atom(1, "HA2"), atom(4, "H"), -2.5, 1.0, 1, 0},
  };
  for (const Case& c : cases) {
    arg(1, 1);
    arg(2, c.entry);
    EXPECT_EQ(integer("idcoa", 2), c.a1) << c.entry;
    arg(1, 2);
    arg(2, c.entry);
    EXPECT_EQ(integer("idcoa", 2), c.a2) << c.entry;
    arg(1, c.entry);
    EXPECT_DOUBLE_EQ(real("dco", 1), c.bound) << c.entry;
    arg(1, c.entry);
    EXPECT_DOUBLE_EQ(real("weidco", 1), c.weight) << c.entry;
    arg(1, c.entry);
    EXPECT_EQ(integer("indco", 1), c.pointer) << c.entry;
    arg(1, c.entry);
    EXPECT_EQ(integer("idcpk", 1), c.peak) << c.entry;
    arg(1, c.entry);
    EXPECT_EQ(integer("dcosel", 1), 1) << c.entry;
  }
}

// A declined call still returns true, because the name is known, and reports the refusal through
// type 0. Only an unknown name returns false.
TEST_F(RestraintFunctions, OutOfRangeArgumentsAreDeclined) {
  arg(1, 3);
  arg(2, 1);
  EXPECT_TRUE(call("idcoa", 2));
  EXPECT_EQ(ttab(1), 0);
  // One past the five stored entries.
  arg(1, 6);
  EXPECT_TRUE(call("dco", 1));
  EXPECT_EQ(ttab(1), 0);
  // The entry number must be an integer; a real is not converted, even when it is whole.
  arg(1, 1.0);
  EXPECT_TRUE(call("dco", 1));
  EXPECT_EQ(ttab(1), 0);
  // Back-calculated values of restraints that do not exist are declined.
  arg(1, 1);
  EXPECT_TRUE(call("rdcval", 1));
  EXPECT_EQ(ttab(1), 0);
  EXPECT_FALSE(call("notarestraintfunction", 0));
  // Fragment and distance-potential items beyond their counts.
  arg(1, 1);
  EXPECT_TRUE(call("dpotMax", 1));
  EXPECT_EQ(ttab(1), 0);
  arg(1, 1);
  EXPECT_TRUE(call("fradiff", 1));
  EXPECT_EQ(ttab(1), 0);
}

// nlevel counts the entries up to a separation, ndcdis those at exactly that separation: for 1
// they give 4 and 3.
TEST_F(RestraintFunctions, CountsByResidueSeparation) {
  // Separations of the entries: 1, 1, 0, 1, 3.
  arg(1, 0);
  EXPECT_EQ(integer("nlevel", 1), 1);
  arg(1, 1);
  EXPECT_EQ(integer("nlevel", 1), 4);
  arg(1, 0);
  EXPECT_EQ(integer("ndcdis", 1), 1);
  arg(1, 1);
  EXPECT_EQ(integer("ndcdis", 1), 3);
  // At leveli or more: entries between chains (one chain here).
  arg(1, q::leveli);
  EXPECT_EQ(integer("ndcdis", 1), 0);
  // Residue 2 occurs in entries 1, 2 and 3, with separations 1, 1 and 0, all within the limit of
  // 1. Entry 3 lies wholly inside the residue and counts once.
  arg(1, 2);
  arg(2, 1);
  EXPECT_EQ(integer("ndcres", 2), 3);
  // Residue 4 occurs in entries 4 and 5, with separations 1 and 3, so the limit of 3 takes in
  // both.
  arg(1, 4);
  arg(2, 3);
  EXPECT_EQ(integer("ndcres", 2), 2);
}

TEST_F(RestraintFunctions, AngleRestraintViolation) {
  aloaco(2, 0);
  q::naco = 2;
  // Angle 1: 300..60 degrees (wrapping through 0); angle 2: 290..310.
  const double bounds[2][2] = {{300.0, 60.0}, {290.0, 310.0}};
  for (int r = 1; r <= 2; ++r) {
    q::iacod(r) = r;
    q::iactyp(r) = 1;
    q::aco(1, r) = bounds[r - 1][0] / kDegree;
    q::aco(2, r) = bounds[r - 1][1] / kDegree;
  }
  struct Case {
    int angle;
    double value, expected;
  };
  // The violation is the distance on the circle to the nearer bound. For angle 1, 390 is 30 and
  // lies inside, while -90 is 270, 30 short of 300. For angle 2, -40 is 320, 10 past 310. Angle 3
  // has no restraint and gives -1.
  const Case cases[] = {
      {1, 0.0, 0.0}, {1, 180.0, 120.0}, {1, 390.0, 0.0}, {1, 90.0, 30.0}, {1, -90.0, 30.0},
      {2, -60.0, 0.0}, {2, -40.0, 10.0}, {3, 10.0, -1.0},
  };
  for (const Case& c : cases) {
    arg(1, c.angle);
    arg(2, c.value);
    EXPECT_NEAR(real("acoviol", 2), c.expected, 1e-9) << c.angle << " " << c.value;
  }
  // A restraint type above aco_type takes no part.
  q::iactyp(1) = 2;
  // The only restraint of angle 1 is now left out, so the answer is the same -1 as for an angle
  // without restraints.
  EXPECT_DOUBLE_EQ(acoviol(1, 180.0), -1.0);
  // The value must be real.
  arg(1, 1);
  arg(2, 60);
  EXPECT_TRUE(call("acoviol", 2));
  EXPECT_EQ(ttab(1), 0);
}

}  // namespace
}  // namespace quarn
