// Reading X-PLOR restraint tables.
#include "io/xplor_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "restraints/rdc_scale.h"
#include "reader_fixture.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Feeds short X-PLOR tables to getxpl and checks what reaches the shared quarndata stores for
// distances, dihedral angles and dipolar couplings. A test passes its text through read(), which
// keeps the four result counts in n_, then looks at the messages and the 1-based store entries.
// The stores are global and outlive a read, so a test can fill them first and show that a later
// faulty or ignored statement leaves them alone. The fixture zeroes the store counts around each
// test, but an error raised on purpose has to be cleared by hand before the next read.
constexpr double kDegree = 57.29577951308232;

// Residues 1 GLY, 2 ALA, 3 LYS, 4 ALA of the standard library.
class XplorReader : public readertest::ReaderTest {
 protected:
  XplorReader() : ReaderTest("GLY 1\nALA\nLYS\nALA\n") {}

  void SetUp() override {
    ReaderTest::SetUp();
    q::ndco = q::naco = q::nrdc = 0;
  }
  void TearDown() override {
    ReaderTest::TearDown();
    q::ndco = q::naco = q::nrdc = 0;
  }

  int n_[4] = {0, 0, 0, 0};
  // Drops the lines of the previous read first, since tests expect a message exactly once per
  // read. With append left false, a successful read replaces the restraints of the kind it brings.
  void read(const std::string& text, int mode = 0, bool append = false) {
    lines_.clear();
    std::istringstream in(text);
    getxpl(in, append, mode, n_[0], n_[1], n_[2], n_[3]);
  }
};
// Statement 1 has two alternative pairs and limits 4.0 + 1.0 = 5.0 and 4.0 - 2.2 = 1.8; statement
// 2 has 3.5 and 3.0 - 3.0 = 0. Only a lower limit above zero earns a copy, so the store holds 2 +
// 1 upper entries and then 2 copied ones, five in all.
TEST_F(XplorReader, DistancesWithBothLimitsGetALowerLimitCopy) {
  read("set echo off end\n"
       "assi (resid 2 and name HA) {a comment} (resid 3 and name H)\n"
       "     4.0 2.2 1.0   ! upper 5.0, lower 1.8\n"
       "  or (resid 2 and name HA) (resid 4 and name H)\n"
       "ASSIGN ((resid 3 and name HA)) (resid 4 and name HB#) 3.0 3.0 0.5\n");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(n_[0], 5);
  ASSERT_EQ(q::ndco, 5);
  // The limit sits on the first pair of a restraint and its OR pairs carry 0.0. A negative value
  // marks a lower limit, here -1.8.
  const double bounds[] = {5.0, 0.0, 3.5, -1.8, 0.0};
  // The first entry of a restraint holds its number of pairs, and each further alternative holds
  // -1.
  const int pointers[] = {2, -1, 1, 2, -1};
  for (int e = 1; e <= 5; ++e) {
    EXPECT_NEAR(q::dco(e), bounds[e - 1], 1e-12) << e;
    EXPECT_EQ(q::indco(e), pointers[e - 1]) << e;
  }
  // The copy has the same atom pairs, pair by pair.
  for (int p = 1; p <= 2; ++p) {
    EXPECT_EQ(q::idcoa(p, 4), q::idcoa(p, 1));
    EXPECT_EQ(q::idcoa(p, 5), q::idcoa(p, 2));
  }
  const int ha = atom(2, "HA"), h = atom(3, "H");
  // Compared as minimum and maximum because the order of the two atoms within a stored pair is
  // left open.
  EXPECT_EQ(std::min(q::idcoa(1, 1), q::idcoa(2, 1)), std::min(ha, h));
  EXPECT_EQ(std::max(q::idcoa(1, 1), q::idcoa(2, 1)), std::max(ha, h));
  // HB# on alanine 4 is stored as the one pseudo atom QB, not as three separate proton pairs.
  EXPECT_EQ(q::idcoa(1, 3) + q::idcoa(2, 3), atom(3, "HA") + atom(4, "QB"));
  EXPECT_EQ(q::idcpk(1), 3);  // the line on which the statement ended
  EXPECT_DOUBLE_EQ(q::weidco(3), 1.0);
}

// The first and last value words are longer than twenty characters and end in an exponent. Cutting
// off e1 or e-1 would change the limits, which must be 10 + 0.5 = 10.5 and 10 - 1 = 9.
TEST_F(XplorReader, ValueWordsLongerThanTwentyCharactersReadWhole) {
  read("assign (resid 2 and name HA) (resid 3 and name H) 1.00000000000000000000e1 1.0 5.00000000000000000000e-1\n");
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::ndco, 2);
  EXPECT_NEAR(q::dco(1), 10.5, 1e-12);
  EXPECT_NEAR(q::dco(2), -9.0, 1e-12);
}

// Two statements are passed over without an error: one with limits 1000 and 0, along with its OR
// line, and one with six selections. The last statement must still be read, giving 3.0 and 3.0 -
// 1.0 = 2.0.
TEST_F(XplorReader, IgnoredStatements) {
  read("assign (resid 2 and name HA) (resid 3 and name H) 1000 1000 0\n"
       "  or (resid 2 and name HA) (resid 4 and name H)\n"
       "assign (resid 2 and name HA) (resid 3 and name H) (resid 4 and name H) (resid 4 and name HA)\n"
       "  (resid 4 and name HB1) (resid 4 and name HB2) 1 2\n"  // five selections and then more
       "assign (resid 2 and name HA) (resid 3 and name H) 3.0 1.0 0.0\n");
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::ndco, 2);
  EXPECT_DOUBLE_EQ(q::dco(1), 3.0);
  EXPECT_DOUBLE_EQ(q::dco(2), -2.0);
}

// A read is all or nothing. Each faulty input follows a valid first line that would store 3.0 and
// -1.0, yet the limits 5.0 and -4.0 from the earlier read must survive.
TEST_F(XplorReader, ReadErrorsLeaveTheStoresAlone) {
  read("assign (resid 2 and name HA) (resid 3 and name H) 5.0 1.0 0.0\n");
  ASSERT_EQ(q::ndco, 2);
  const std::string cases[] = {
      "assign (resid 2 and name HA) junk (resid 3 and name H) 3 1 0\n",
      "assign (resid 2 and name HA) () 3 1 0\n",
      "assign (resid 2 and name HA)) (resid 3 and name H) 3 1 0\n",
      "assign (resid 2 and name HA) (resid 3 and name H) 3.x 1 0\n",
      "assign (resid 2 and name HA) (resid 3 and name H) (resid 3 and name HA) 1\n",
      "assign (resid 2 and name HA) (resid 3 and name XX) 3 1 0\n",
      // upper limits of 0 and below (2.0 - 2.0, 2.0 - 3.0)
      "assign (resid 2 and name HA) (resid 3 and name H) 2.0 1.0 -2.0\n",
      "assign (resid 2 and name HA) (resid 3 and name H) 2.0 1.0 -3.0\n",
      // Statements the file ends in: a selection not closed (it took the
      // statements after it along), values missing.
      "assign (resid 2 and name HA (resid 3 and name H) 3 1 0\nassign (resid 3 and name HA) (resid 4 and name H) 3 1 0\n",
      "assign (resid 2 and name HA) (resid 3 and name H) 3 1\n",
      "assign (resid 2 and name HA)\n (resid 3 and name H)\n",
      // A comment in braces that the file does not close.
      "{ not closed\nassign (resid 3 and name HA) (resid 4 and name H) 3 1 0\n",
  };
  int incomplete = 0;
  for (const std::string& c : cases) {
    read("assign (resid 1 and name HA2) (resid 2 and name H) 2.0 1.0 1.0\n" + c);
    EXPECT_TRUE(haverr()) << c;
    EXPECT_EQ(count("Cannot read line 2:"), 1) << c << screen();
    incomplete += count("Statement not complete at the end of the file.");
    // read() does not lower this flag, so without the reset one failure would carry over to the
    // next input.
    tovrakdata::erflag = false;
    ASSERT_EQ(q::ndco, 2) << c;
    EXPECT_DOUBLE_EQ(q::dco(1), 5.0) << c;
    EXPECT_DOUBLE_EQ(q::dco(2), -4.0) << c;
  }
  EXPECT_EQ(incomplete, 3);
  // OR without a restraint before it.
  read("or (resid 2 and name HA) (resid 3 and name H)\n");
  EXPECT_EQ(count("Cannot read line 1:"), 1) << screen();
  tovrakdata::erflag = false;
  EXPECT_EQ(q::ndco, 2);
  read("assign (resid 2 and name HA) (resid 3 and name H) 3.x 1 0\n");
  // The message shows the offending word in upper case, although the table has 3.x.
  EXPECT_EQ(count("Illegal value \"3.X\"."), 1) << screen();
}

// A dihedral table replaces the angle restraints but leaves the two distance entries in place. The
// limits are centre minus and plus range, -80 and -40 degrees, stored in radians after adding a
// full turn: 280 and 320 degrees.
TEST_F(XplorReader, DihedralRestraintsReplaceOnlyAngles) {
  read("assign (resid 2 and name HA) (resid 3 and name H) 5.0 1.0 0.0\n");
  read("assign (resid 1 and name C) (resid 2 and name N) (resid 2 and name CA) (resid 2 and name C)\n"
       "       1.0 -60.0 20.0 2\n");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::ndco, 2);
  ASSERT_EQ(q::naco, 1);
  EXPECT_EQ(n_[1], 1);
  EXPECT_TRUE(txteq(q::dnam(q::iacod(1)), "PHI"));
  EXPECT_EQ(q::idr(q::iacod(1)), 2);
  // The four atoms define the angle itself, so the centre stays.
  const double lo = 2.0 * M_PI - 80.0 / kDegree, hi = 2.0 * M_PI - 40.0 / kDegree;
  EXPECT_NEAR(q::aco(1, 1), lo, 1e-9);
  EXPECT_NEAR(q::aco(2, 1), hi, 1e-9);
  // The weight is 2 divided by the width of the forbidden region: 360 - 320 + 280 = 320 degrees,
  // or about 5.59 radians, giving about 0.36.
  EXPECT_NEAR(q::acowid(1), 2.0 / (2.0 * M_PI - hi + lo), 1e-9);
  EXPECT_EQ(q::inaco(1), 1);

  // Axis atoms that are no rotatable bond: by mode.
  const std::string bad = "\n\n\n\n\n\n\n\n\n\n"
                          "assign (resid 2 and name N) (resid 2 and name CA) (resid 2 and name CB)\n"
                          "  (resid 2 and name HB1) 1.0 60.0 20.0 2\n";
  read(bad, 1);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(count("*** WARNING: Unknown angle on line 12."), 1) << screen();
  EXPECT_EQ(q::naco, 1);
  read(bad, 0);
  EXPECT_TRUE(haverr());
  tovrakdata::erflag = false;
  EXPECT_EQ(q::naco, 1);
}

TEST_F(XplorReader, DihedralRangeOfAWholeTurnIsIgnored) {
  read("assign (resid 1 and name C) (resid 2 and name N) (resid 2 and name CA) (resid 2 and name C)\n"
       "       1.0 -60.0 20.0 2\n");
  ASSERT_EQ(q::naco, 1);
  // Ranges of 180 or more allow every angle: the statement restrains
  // nothing, and the angle restraints stay as they are (no window such as
  // 100..140 degrees from -60 +- 200).
  for (const char* range : {"180.0", "200.0", "1e30"}) {
    read(std::string("assign (resid 1 and name C) (resid 2 and name N) (resid 2 and name CA) (resid 2 and name C)"
                     " 1.0 -60.0 ") + range + " 2\n");
    ASSERT_FALSE(haverr()) << range << screen();
    EXPECT_EQ(n_[1], 0) << range;
    EXPECT_EQ(q::naco, 1) << range;
  }
  read("assign (resid 1 and name C) (resid 2 and name N) (resid 2 and name CA) (resid 2 and name C)"
       " 1.0 -60.0 179.0 2\n");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(n_[1], 1);
  // Just below a half turn the restraint still counts. -60 - 179 = -239 becomes 121 and -60 + 179
  // is 119, so the lower limit exceeds the upper one and the allowed range of 358 degrees runs
  // through zero.
  EXPECT_NEAR(q::aco(1, 1), 121.0 / kDegree, 1e-9);
  EXPECT_NEAR(q::aco(2, 1), 119.0 / kDegree, 1e-9);
}

// The first four selections name tensor atoms of a residue 500 that the four-residue sequence does
// not have, and the read still succeeds. Only the last two selections give the coupled pair.
TEST_F(XplorReader, DipolarCouplings) {
  const std::string tensor = "(resid 500 and name OO) (resid 500 and name Z) (resid 500 and name X) "
                             "(resid 500 and name Y) ";
  read("assign " + tensor + "(resid 3 and name N) (resid 3 and name H) -12.5 1.0\n"
       "assign " + tensor + "(resid 2 and name HA) (resid 3 and name H) 3.0 1.0\n",
       1);
  ASSERT_FALSE(haverr()) << screen();
  // HA 2 and H 3 lie in different residues with rotatable bonds between them, so this coupling is
  // dropped with a message and only N-H of residue 3 is stored.
  EXPECT_EQ(count("are not rigidly connected."), 1) << screen();
  ASSERT_EQ(q::nrdc, 1);
  EXPECT_EQ(q::nrten, 0);
  EXPECT_DOUBLE_EQ(q::rdc(1), -12.5);
  EXPECT_DOUBLE_EQ(q::tolrdc(1), 1.0);
  // The coupling refers to tensor 1 although the tensor count nrten stays at 0.
  EXPECT_EQ(q::irdct(1), 1);
  EXPECT_TRUE(q::rdcsel(1));
  EXPECT_DOUBLE_EQ(q::rdcsca(1), scardc(atom(3, "N"), atom(3, "H"), 0.0));
  EXPECT_NEAR(q::rdcsca(1), 1.0, 0.1);
}

}  // namespace
}  // namespace quarn
