// Geometry and dihedral-angle statistics functions of the command language
// on four atoms and one free angle in a small bundle.
#include "app/geometry_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"

namespace quarn {
namespace {

namespace qd = quarndata;
// Runs geofun on a hand-made molecule and checks what it leaves in slot 1. SetUp fills the global
// arrays of quarndata with four atoms, two angles and three stored structures, two of them
// selected. call packs the arguments into parallel slot arrays, and geofun writes the type and
// value of its result over slot 1, where real and declined look for it. Tests may change nsstr,
// since SetUp sets it again.
constexpr double rad = 3.141592653589793 / 180.0;

class GeofunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qd::na = 4;
    qd::nd = 2;
    qd::ndfree = 1;
    qd::coo.allocate(1, 3, 0, 4 * 4);
    qd::coo.fill(0.0);
    const double p[4][3] = {{0, 0, 0}, {1.5, 0, 0}, {1.5, 1.5, 0}, {1.5, 1.5, 1.5}};
    for (int i = 1; i <= 4; ++i) {
      for (int l = 1; l <= 3; ++l) qd::coo(l, i) = p[i - 1][l - 1];
    }
    qd::dval.allocate(-6, 2 * 4);
    qd::dval.fill(0.0);
    // Angle a of structure k sits at a + nd*k, so angle 1 has slots 3, 5 and 7 for structures 1 to
    // 3.
    qd::dval(1 + 2 * 1) = 170.0 * rad;
    qd::dval(1 + 2 * 2) = -170.0 * rad;
    qd::dval(1 + 2 * 3) = 160.0 * rad;
    qd::isstr.allocate(1, 3);
    for (int k = 1; k <= 3; ++k) qd::isstr(k) = k;
    // Two entries of isstr count, so the 160 degrees of structure 3 stay out; with them the mean
    // would be near 173, not 180.
    qd::nsstr = 2;
    // Structures built from their angles, which have every angle.
    qd::istyp.allocate(0, 4);
    qd::istyp.fill(1);
    qd::adisp.allocate(1, 4);
    qd::adisp.fill(0.25);
    qd::admax.allocate(1, 4);
    qd::admax.fill(0.5);
  }
  void TearDown() override { qd::nsstr = 0; }

  struct Arg {
    bool text;
    int i;
    std::string s;
  };
  static Arg I(int i) { return {false, i, ""}; }
  static Arg S(const char* s) { return {true, 0, s}; }

  bool call(const char* name, const std::vector<Arg>& a) {
    itab.fill(0);
    ttab.fill(0);
    const int n = static_cast<int>(a.size());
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
    return geofun(name, args, n, itab, rtab, ctab, stab, ttab);
  }
  // Result of a call that must be real.
  double real(const char* name, const std::vector<Arg>& a) {
    EXPECT_TRUE(call(name, a)) << name;
    EXPECT_EQ(ttab(1), 2) << name;
    return rtab(1);
  }
  // False from geofun means that name or argument count is not its own; a refusal is true with
  // type 0. Slot 1 held the first argument's nonzero code before, so geofun wrote the 0.
  bool declined(const char* name, const std::vector<Arg>& a) { return call(name, a) && ttab(1) == 0; }

  Array<int> args{1, 20}, itab{1, 20}, ttab{1, 20};
  Array<double> rtab{1, 20};
  Array<std::complex<double>> ctab{1, 20};
  Array<Str<1000>> stab{1, 20};
};

TEST_F(GeofunTest, CurrentStructureGeometry) {
  EXPECT_DOUBLE_EQ(real("dist", {I(1), I(2)}), 1.5);
  EXPECT_DOUBLE_EQ(real("dist", {I(3), I(3)}), 0.0);
  EXPECT_NEAR(real("bondangle", {I(1), I(2), I(3)}), 90.0, 1e-12);
  // The atoms run along x, then y, then z, which gives +90; the mirror image would give -90.
  EXPECT_NEAR(real("tor", {I(1), I(2), I(3), I(4)}), 90.0, 1e-12);
  EXPECT_TRUE(declined("dist", {I(1), I(5)}));
  EXPECT_TRUE(declined("dist", {S("XYZ99"), I(1)}));
  EXPECT_TRUE(declined("bondangle", {I(1), I(1), I(3)}));
  EXPECT_TRUE(declined("tor", {I(0), I(1), I(2), I(3)}));
  EXPECT_FALSE(call("dist", {I(1)}));  // not this function with one argument
}

TEST_F(GeofunTest, CircularStatisticsAcrossPlusMinus180) {
  // 170 and -170 lie 10 degrees either side of 180; a plain average would be 0.
  EXPECT_NEAR(real("dmean", {I(1)}), 180.0, 1e-9);
  EXPECT_NEAR(real("dstddev", {I(1)}), 10.0, 1e-9);
  EXPECT_NEAR(real("angrange", {I(1), I(1)}), 170.0, 1e-9);
  // The upper end is 190, not -170, so that upper minus lower is the width of the arc, 20 degrees.
  EXPECT_NEAR(real("angrange", {I(1), I(2)}), 190.0, 1e-9);
  ASSERT_TRUE(call("dclustersize", {I(1), I(1)}));
  EXPECT_EQ(ttab(1), 1);
}

TEST_F(GeofunTest, DeclinedStatistics) {
  EXPECT_TRUE(declined("dmean", {I(2)}));  // a fixed angle
  EXPECT_TRUE(declined("dstddev", {I(1), I(3)}));
  qd::nsstr = 1;
  EXPECT_NEAR(real("dstddev", {I(1)}), 0.0, 1e-12);
  EXPECT_TRUE(declined("angrange", {I(1), I(1)}));  // one structure has no arc
  qd::nsstr = 0;
  EXPECT_TRUE(declined("dmean", {I(1)}));
  EXPECT_TRUE(declined("displacement", {I(1)}));
}

TEST_F(GeofunTest, Displacements) {
  EXPECT_DOUBLE_EQ(real("displacement", {I(2)}), 0.25);
  EXPECT_DOUBLE_EQ(real("dispmax", {I(2)}), 0.5);
  EXPECT_TRUE(declined("dispmax", {I(5)}));
}

}  // namespace
}  // namespace quarn
