// Structure and target-function functions of the command language.
#include "app/structure_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "../io/writer_molecule.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/restraint_store.h"
#include "io/distance_reader.h"
#include "molecule/lookup.h"

namespace quarn {
namespace {

namespace q = quarndata;

class StructureFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the molecule and bundle are built, so that TearDown puts back the values from
    // before the test.
    modetf_ = q::modetf, wvdw_ = q::wvdw, wupl_ = q::wupl, i0styp_ = q::i0styp, tf_ = q::tf;
    writertest::make_molecule("GLY 1\nALA\nLYS\nALA\n");
    writertest::make_bundle(3, 0.1);
    args.allocate(1, 2);
    for (int k = 1; k <= 2; ++k) args(k) = k;
    itab.allocate(1, 2);
    rtab.allocate(1, 2);
    ctab.allocate(1, 2);
    stab.allocate(1, 2);
    ttab.allocate(1, 2);
  }
  // Settings, restraints, structure count and error flag are global; an error flag left set would
  // carry over into later tests.
  void TearDown() override {
    q::modetf = modetf_, q::wvdw = wvdw_, q::wupl = wupl_, q::i0styp = i0styp_, q::tf = tf_;
    q::ndco = 0;
    alodco(0, 0);
    q::nsstr = 0;
    tovrakdata::erflag = false;
  }

  bool call(const std::string& name, int n) {
    if (n == 0) ttab(1) = 1;
    return strfun(name, args, n, itab, rtab, ctab, stab, ttab);
  }
  // Puts the integer a into slot 1. In the overload above, the number is the argument count alone
  // and the slots stay as they are.
  bool call(const std::string& name, int n, int a) {
    itab(1) = a;
    ttab(1) = 1;
    return strfun(name, args, n, itab, rtab, ctab, stab, ttab);
  }
  // A result of another type, or a declined call, gives a value that no test expects, so a stale
  // slot cannot pass for an answer.
  int integer() const { return ttab(1) == 1 ? itab(1) : -99999; }
  double real() const { return ttab(1) == 2 ? rtab(1) : -99999.0; }

  Array<int> args, itab, ttab;
  Array<double> rtab;
  Array<std::complex<double>> ctab;
  Array<Str<1000>> stab;
  std::int32_t modetf_ = 0, i0styp_ = 0;
  double wvdw_ = 0, wupl_ = 0, tf_ = 0;
};

TEST_F(StructureFunctions, StructureCountsAndSelection) {
  ASSERT_TRUE(call("nstruct", 0));
  EXPECT_EQ(integer(), 3);
  ASSERT_TRUE(call("nstructall", 0));
  EXPECT_EQ(integer(), 3);
  q::nsstr = 2;  // structure 3 stored but not selected
  ASSERT_TRUE(call("istruct", 1, 2));
  EXPECT_EQ(integer(), 2);
  ASSERT_TRUE(call("istruct", 1, 3));
  EXPECT_EQ(ttab(1), 0);
  ASSERT_TRUE(call("istruct", 1, 0));
  EXPECT_EQ(ttab(1), 0);
  ASSERT_TRUE(call("selected", 1, 2));
  EXPECT_EQ(integer(), 1);
  // Unlike istruct, selected does not decline a number out of range: it answers with the integer
  // 0.
  for (int s : {3, 0, -1, 99}) {
    ASSERT_TRUE(call("selected", 1, s));
    EXPECT_EQ(integer(), 0) << s;
  }
  EXPECT_FALSE(call("nstruct", 2));
  EXPECT_FALSE(call("unknownname", 0));
}

TEST_F(StructureFunctions, StoredTargetValues) {
  q::target(0) = 7.25;
  q::tf = 3.5;
  ASSERT_TRUE(call("tf", 0));
  EXPECT_EQ(real(), 3.5);
  ASSERT_TRUE(call("tf", 1, 0));
  EXPECT_EQ(real(), 7.25);  // slot 0, not the current value
  ASSERT_TRUE(call("tf", 1, 2));
  EXPECT_EQ(real(), 1.0);  // 0.5 * 2 from the bundle
  // The bundle has slots 0 to 3; these are the first numbers beyond either end.
  for (int s : {-1, 4}) {
    ASSERT_TRUE(call("tf", 1, s));
    EXPECT_EQ(ttab(1), 0) << s;
  }
}

// tfcalc on a rigid structure: the weighted square of the violation of one
// upper limit, computed here from the coordinates (tf_type 1 and 2).
TEST_F(StructureFunctions, TargetFunctionNow) {
  std::istringstream in("1 GLY HA2 4 ALA H 1.5 2.0\n");
  getdco(in, 1, 0, false, false);
  ASSERT_FALSE(haverr());
  q::i0styp = 2;
  // With the van der Waals term off and the upper-limit weight 1, the one restraint with its own
  // weight 2.0 makes up the whole value.
  q::wvdw = 0.0;
  q::wupl = 1.0;
  const int a = iatom("HA2", 1, 0), b = iatom("H", 4, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  double d2 = 0.0;
  for (int c = 1; c <= 3; ++c) d2 += std::pow(q::coo(c, a) - q::coo(c, b), 2);
  const double d = std::sqrt(d2);
  // The limit must be violated, or the formulas below would not apply.
  ASSERT_GT(d, 1.5);

  q::modetf = 1;
  ASSERT_TRUE(call("tfcalc", 0));
  // Type 1 uses (d^2 - u^2) / (2u) with u = 1.5, hence 2.25 and 3.0. For d = 2.5 that is 4 / 3,
  // giving 2 * 16 / 9 = 3.56; type 2 below would give 2 * 1.0 = 2.0.
  EXPECT_NEAR(real(), 2.0 * std::pow((d2 - 2.25) / 3.0, 2), 1e-9);
  const double one = real();
  // tfcalc also stores its result as the current value, so tf must return exactly the same number.
  ASSERT_TRUE(call("tf", 0));
  EXPECT_EQ(real(), one);

  q::modetf = 2;
  ASSERT_TRUE(call("tfcalc", 0));
  EXPECT_NEAR(real(), 2.0 * std::pow(d - 1.5, 2), 1e-9);
}

TEST_F(StructureFunctions, TargetFunctionWithoutMoleculeDeclined) {
  const std::int32_t nr = q::nr;
  // No residues means no molecule to tfcalc. The count is put back because the molecule's arrays
  // are still there.
  q::nr = 0;
  ASSERT_TRUE(call("tfcalc", 0));
  EXPECT_EQ(ttab(1), 0);
  q::nr = nr;
}

}  // namespace
}  // namespace quarn
