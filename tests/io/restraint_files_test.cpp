// Torsion-angle, scalar-coupling, RDC and PCS restraint files: readers,
// writers and round trips through both.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_structures.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/angle_restraint_reader.h"
#include "io/angle_restraint_writer.h"
#include "io/coupling_reader.h"
#include "io/coupling_writers.h"
#include "io/rdc_pcs_reader.h"
#include "io/restraint_lines.h"
#include "calc/descriptors.h"
#include "molecule/lookup.h"
#include "restraints/rdc_scale.h"
#include "reader_fixture.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Degrees per radian, 180/pi. The store holds angles in radians, while the files and the expected
// values are in degrees.
constexpr double kDeg = 57.29577951308232;

// Residues 1 GLY, 2 ALA, 3 LYS, 4 ALA of the standard library; in residue
// 5 (ALA) the atoms HB1, HB2, HB3 and CB are renamed AX, AY, AZ and A0, so
// that it serves as a tensor residue.
class RestraintFiles : public readertest::ReaderTest {
 protected:
  RestraintFiles() : ReaderTest("GLY 1\nALA\nLYS\nALA\nALA\n") {}

  void SetUp() override {
    ReaderTest::SetUp();
    const char* from[] = {"HB1", "HB2", "HB3", "CB"};
    const char* to[] = {"AX", "AY", "AZ", "A0"};
    // atom() searches by the current name, so each atom is found under its library name just
    // before it gets the new one.
    for (int i = 0; i < 4; ++i) q::anam(atom(5, from[i])) = to[i];
    for (int i = 1; i <= q::na; ++i) pseutr(i, q::anamo(i));
    clear();
    lines_.clear();
  }
  void TearDown() override {
    clear();
    ReaderTest::TearDown();
  }
  static void clear() {
    // Setting the counts to zero is enough to empty the store, since entries beyond a count are
    // not looked at. iallow is released as well, so that a test starts without angle statistics.
    q::naco = q::ncco = q::nrdc = q::npcs = q::nrten = q::npten = 0;
    q::iallow.deallocate();
    tovrakdata::erflag = false;
  }

  static int angle(int r, const std::string& name) { return iangle(name, r, 2); }

  // Feeds a text to the reader as if it were a file. The tests below show the modes: with 0 an
  // unknown name is an error, with 1 it gives a warning and the line is dropped, with 2 the line
  // is dropped silently. type is given to lines without a "type=" word.
  static void aco(const std::string& text, int mode = 0, int type = 1) {
    std::istringstream in(text);
    getaco(in, mode, type);
  }
  static void cco(const std::string& text, int mode = 0) {
    std::istringstream in(text);
    getcco(in, mode);
  }
  // The last two arguments are in the opposite order to those of getrdc, so that a test can leave
  // out notensor.
  static void rdc(const std::string& text, int mode = 0, bool notensor = false) {
    std::istringstream in(text);
    getrdc(in, notensor, mode);
  }
  static void pcs(const std::string& text, int mode = 0) {
    std::istringstream in(text);
    getpcs(in, mode);
  }
  // Copies entries 1 to n of a store array into a vector, so that a whole column can be compared
  // in one check.
  static std::vector<int> pointers(const Array<int>& p, int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(p(i));
    return v;
  }
};

// --- Angle restraints -------------------------------------------------------

TEST_F(RestraintFiles, AngleLimitsAreReducedIntoOneTurn) {
  // The lower limit -60 is stored as 300 degrees (5.236 rad) and the upper as 60 degrees (1.047
  // rad), so a lower limit above the upper one means that the interval passes through zero.
  aco("2 ALA PHI -60 60\n"
      "3 LYS PHI 60 120\n");
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::naco, 2);
  EXPECT_EQ(q::iacod(1), angle(2, "PHI"));
  EXPECT_EQ(q::iacoid(2), 2);
  EXPECT_DOUBLE_EQ(q::aco(1, 1), 5.235987755982989);
  EXPECT_DOUBLE_EQ(q::aco(2, 1), 1.0471975511965976);
  // The stored width is 2 divided by the forbidden part of the turn. For -60 to 60 that part is
  // 300 - 60 = 240 degrees; for 60 to 120 in the next check it is 360 - 120 + 60 = 300 degrees.
  EXPECT_DOUBLE_EQ(q::acowid(1), 2.0 / (5.235987755982989 - 1.0471975511965976));
  EXPECT_DOUBLE_EQ(q::acowid(2), 2.0 / (2.0 * M_PI - 2.0943951023931953 + 1.0471975511965976));
  EXPECT_EQ(q::weiaco(1), 1.0);
  EXPECT_EQ(pointers(q::inaco, 2), (std::vector<int>{1, 1}));
}

TEST_F(RestraintFiles, AngleLimitsThatMeetAreRefused) {
  // Both intervals span a full turn, so their limits become the same angle once reduced and can no
  // longer be told from an interval of zero width.
  for (const char* line : {"2 ALA PHI 0 360\n", "2 ALA PHI -180 180\n"}) {
    lines_.clear();
    aco("3 LYS PSI 60 120\n" + std::string(line));
    EXPECT_TRUE(haverr()) << line;
    // The valid first line is dropped too: a read that fails adds nothing.
    EXPECT_EQ(q::naco, 0);
    EXPECT_NE(screen().find("Upper and lower limit are equal for \"PHI   ALA    2\"."), std::string::npos)
        << screen();
    EXPECT_NE(screen().find("Cannot read line 2:"), std::string::npos) << screen();
    tovrakdata::erflag = false;
  }
}

TEST_F(RestraintFiles, AngleGroupsTypesAndWeights) {
  // OR at the end of a line joins it to the next one, in either case of letters. Weight and type
  // may come in either order, and a "#" starts a comment. The 4 passed as type goes to the first
  // and last lines, which name none.
  aco("2 ALA PHI -60 -40 or\n"
      "2 ALA PHI 40 60 0.5 type=3 OR   # alternatives\n"
      "2 ALA PHI 170 190 type=2 2.0\n"
      "3 LYS PSI 100 150 # alone\n",
      0, 4);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::naco, 4);
  // The first member of a group holds the group's size, the others the negative distance back to
  // the first: 3, -1, -2. A restraint on its own holds 1.
  EXPECT_EQ(pointers(q::inaco, 4), (std::vector<int>{3, -1, -2, 1}));
  EXPECT_EQ(pointers(q::iactyp, 4), (std::vector<int>{4, 3, 2, 4}));
  EXPECT_EQ(q::weiaco(1), 1.0);
  EXPECT_EQ(q::weiaco(2), 0.5);
  EXPECT_EQ(q::weiaco(3), 2.0);
}

TEST_F(RestraintFiles, AngleReadErrorsKeepTheCount) {
  aco("2 ALA PHI -60 60\n");
  ASSERT_EQ(q::naco, 1);
  // Each line breaks one rule: a missing limit, limits, extra words or types that are not numbers,
  // an unknown residue or angle. 4294967299 is 2^32 + 3 and would become type 3 if wrapped to 32
  // bits; the last number would lose its exponent when cut and read as 2 instead of 20.
  const char* bad[] = {"2 ALA PHI -60\n", "2 ALA PHI x 60\n", "2 ALA PHI 1 2 heavy\n", "2 ALA PHI 1 2 type=x\n",
                       "2 ALA PHI 1 2 type=4294967299\n", "9 ALA PHI 1 2\n", "2 ALA FOO 1 2\n",
                       "2 ALA PHI 1 2.00000000000000000000e1\n"};
  for (const char* line : bad) {
    lines_.clear();
    aco(std::string("3 LYS PSI 60 120\n") + line);
    EXPECT_TRUE(haverr()) << line;
    EXPECT_EQ(q::naco, 1) << line;
    EXPECT_NE(screen().find("Cannot read line 2:"), std::string::npos) << screen();
    tovrakdata::erflag = false;
  }
  // Unknown names in warning and skip mode drop the line only.
  for (int mode : {1, 2}) {
    lines_.clear();
    aco("9 ALA PHI 1 2\n2 ALA FOO 1 2\n3 LYS PSI 60 120\n", mode);
    EXPECT_FALSE(haverr());
    // One restraint from before plus the valid third line. Both modes store the same data and
    // differ only in the two warnings.
    EXPECT_EQ(q::naco, 2);
    EXPECT_EQ(lines_.size(), mode == 1 ? 2u : 0u) << screen();
    // Back to the single restraint, so that the second mode starts from the same store.
    q::naco = 1;
  }
}

// number_cut tells whether shortening a word to twenty characters would change the number it
// stands for. Lost digits that leave the same value do not count, nor do words that are not
// numbers, and only the first c.words words are examined.
TEST(RestraintLines, NumberWordsCutAtTwentyCharacters) {
  struct Case {
    const char* line;
    int words;
    bool cut;
  };
  const Case cases[] = {
      {"2 ALA PHI -60 60", 5, false},
      {"2 ALA PHI -60 1.00000000000000000000e1", 5, true},  // 10, cut: 1
      {"2 ALA PHI -60 000000000000000000001", 5, true},      // 1, cut: 0
      {"2 ALA PHI -60.000000000000000000001 60", 5, false},  // the same number
      {"2 ALA PHI -60 x", 5, false},
      {"2 ALA ABCDEFGHIJKLMNOPQRSTUVW -60 60", 5, false},    // a name, looked up as such
      {"2 ALA PHI -60 60 # 1.00000000000000000000e1", 5, false},
      {"2 ALA PHI -60 60 1.00000000000000000000e1", 5, false},  // beyond the words read
  };
  for (const Case& c : cases) EXPECT_EQ(restraint_lines::number_cut(c.line, c.words), c.cut) << c.line;
}

// --- Scalar couplings ---------------------------------------------------------

TEST_F(RestraintFiles, VicinalPairs) {
  const int h = atom(2, "H"), ha = atom(2, "HA"), n = atom(2, "N"), hb = atom(2, "HB1");
  // The order of the two atoms must not matter, as a restraint may name them either way round.
  EXPECT_TRUE(coupld(h, ha));
  EXPECT_TRUE(coupld(ha, h));
  EXPECT_EQ(coupld(ha, hb), coupld(hb, ha));
  EXPECT_FALSE(coupld(n, h));  // one rigid unit
  // atom() returns 0 for a name the residue lacks, so coupld must answer false for index 0.
  EXPECT_FALSE(coupld(0, ha));
  EXPECT_FALSE(coupld(h, 0));
}

TEST_F(RestraintFiles, CouplingFormsAndGroups) {
  // The short form gives the residue once and two atom names; the long form repeats the residue.
  // After the value come the tolerance, the weight and three coefficients, each optional here.
  cco("2 ALA H HA 7.5 1.0 0.5 6.4 -1.4 1.9 &\n"  // short form
      "3 LYS H 3 LYS HA 8.0 1.0 &\n"
      "4 ALA H 4 ALA HA 6.0\n"                       // 7 words: alone, ends the group
      "4 ALA H 4 ALA HA 6.5 0.5\n"                   // alone
      "3 LYS H 3 LYS HA 9.0 AND\n"                   // no tolerance
      "2 ALA H 2 ALA HA 5.0 1.5\n");
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::ncco, 6);
  EXPECT_EQ(pointers(q::incco, 6), (std::vector<int>{2, -1, 1, 1, 2, -1}));
  int a = atom(2, "H"), b = atom(2, "HA");
  // The reader stores the pair in the order sorta gives, so the expected indices are sorted the
  // same way before they are compared.
  sorta(a, b);
  EXPECT_EQ(q::iccoa(1, 1), a);
  EXPECT_EQ(q::iccoa(2, 1), b);
  EXPECT_EQ(q::cco(1), 7.5);
  EXPECT_EQ(q::tolcco(1), 1.0);
  EXPECT_EQ(q::weicco(1), 0.5);
  EXPECT_EQ(q::ckar(1, 1), 6.4);
  EXPECT_EQ(q::ckar(3, 1), 1.9);
  // A line without a tolerance gets 2.0, also when it ends with "AND".
  EXPECT_EQ(q::tolcco(3), 2.0);
  EXPECT_EQ(q::tolcco(5), 2.0);
  // Coefficients not given in the file are stored as zero.
  EXPECT_EQ(q::ckar(2, 4), 0.0);
  EXPECT_TRUE(q::ccosel(6));
}

TEST_F(RestraintFiles, CouplingOfAtomsInOneUnit) {
  const std::string text = "2 ALA N 2 ALA H 90.0\n3 LYS H 3 LYS HA 8.0\n";
  cco(text, 1);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(q::ncco, 1);
  EXPECT_NE(screen().find("Atoms N ALA 2 and H ALA 2 are not scalar coupled."), std::string::npos) << screen();
  lines_.clear();
  q::ncco = 0;
  cco(text, 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::ncco, 0);
  EXPECT_NE(screen().find("Cannot read line 1:"), std::string::npos) << screen();
  tovrakdata::erflag = false;
  // A short form without a vicinal atom of that name is skipped silently.
  lines_.clear();
  cco("2 ALA H HG 8.0\n2 ALA H HA 8.0\n", 0);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(q::ncco, 1);
  EXPECT_TRUE(lines_.empty()) << screen();
}

// --- RDC and PCS ----------------------------------------------------------------

TEST_F(RestraintFiles, TensorAtomsOfAResidue) {
  const std::array<int, 4> t = tenatm(5);
  // The three axis atoms come first and A0 last, while a tensor line in a file names A0 first.
  EXPECT_EQ(t, (std::array<int, 4>{atom(5, "AX"), atom(5, "AY"), atom(5, "AZ"), atom(5, "A0")}));
  q::anam(atom(5, "AZ")) = "HB3";
  // With a single atom missing all four indices are zero, so a caller never gets a partly filled
  // tensor.
  EXPECT_EQ(tenatm(5), (std::array<int, 4>{0, 0, 0, 0}));
  q::anam(atom(5, "HB3")) = "AZ";
}

TEST_F(RestraintFiles, RdcTensorsAndCouplings) {
  // A line that starts with numbers only defines a tensor: number, magnitude, rhombicity, residue
  // and, if wanted, the atom names. The third line uses number 1 again and overwrites that tensor,
  // so two remain. In the other lines the tolerance may be followed by weight, tensor number and
  // scale.
  rdc("1 -10.0 0.3 5\n"
      "2 12.0 0.1 5 A0 AX AY AZ\n"
      "1 -11.0 0.4 5\n"  // replaces tensor 1
      "2 ALA N 2 ALA H 5.5 1.0\n"
      "3 LYS N 3 LYS H -3.0 0.5 &\n"
      "4 ALA N 4 ALA H 1.0 0.5 2.0 2 &\n"
      "2 ALA CA 2 ALA HA 4.0 1.0 1.0 1 1.5\n");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::nrten, 2);
  EXPECT_EQ(q::irten(1), 1);
  EXPECT_EQ(q::rdcmag(1), -11.0);
  EXPECT_EQ(q::rdcrho(1), 0.4);
  // The file lists A0 AX AY AZ, but AX goes to slot 1 and A0 to slot 4, the order that tenatm
  // returns.
  EXPECT_EQ(q::irtena(1, 2), atom(5, "AX"));
  EXPECT_EQ(q::irtena(4, 2), atom(5, "A0"));
  ASSERT_EQ(q::nrdc, 4);
  EXPECT_EQ(pointers(q::inrdc, 4), (std::vector<int>{1, 3, -1, -2}));
  EXPECT_EQ(q::weirdc(2), 1.0);  // nine words with "&": no weight
  EXPECT_EQ(q::weirdc(3), 2.0);
  // Without a tensor number a coupling belongs to tensor 1.
  EXPECT_EQ(pointers(q::irdct, 4), (std::vector<int>{1, 1, 2, 1}));
  EXPECT_EQ(q::rdcsca(4), 1.5);
  const int n = atom(2, "N"), h = atom(2, "H");
  // Without a scale on the line the reader computes one with scardc, where 0.0 stands for the
  // distance in the current molecule. The next check shows the formula, the cube of 1.041 over
  // that distance.
  EXPECT_DOUBLE_EQ(q::rdcsca(1), scardc(n, h, 0.0));
  EXPECT_NEAR(q::rdcsca(1), std::pow(1.041 / cdist(n, h, 0), 3), 1e-6);
}

// The factor is relative to an N-H pair at 1.041: a distance of 1.02 gives (1.041 / 1.02)^3 =
// 1.0630. Nitrogen-15 has a negative gyromagnetic ratio, so pairs such as CA-HA or H-HA get the
// opposite sign.
TEST_F(RestraintFiles, DipolarScaleFactor) {
  const int n = atom(2, "N"), h = atom(2, "H"), ca = atom(2, "CA"), ha = atom(2, "HA"), o = atom(2, "O");
  EXPECT_NEAR(scardc(n, h, 1.041), 1.0, 1e-6);
  EXPECT_NEAR(scardc(n, h, 1.02), 1.0630, 1e-4);
  EXPECT_LT(scardc(ca, ha, 1.09), 0.0);
  EXPECT_LT(scardc(h, ha, 2.0), 0.0);
  // Has to be checked before the next call, which sets the error flag because there is no ratio
  // for O.
  EXPECT_FALSE(haverr());
  EXPECT_EQ(scardc(o, ca, 1.2), 0.0);
  EXPECT_TRUE(haverr());
  EXPECT_NE(screen().find("Undefined gyromagnetic ratio."), std::string::npos);
}

TEST_F(RestraintFiles, RdcSkippedLinesAndErrors) {
  rdc("1 -10.0 0.3 5\n");
  // notensor: tensor lines skipped, tensor numbers matched against the store.
  rdc("2 12.0 0.1 5\n"
      "2 ALA N 2 ALA H 5.5 1.0 1.0 3\n"  // no tensor 3: warning, skipped
      "2 ALA N 3 LYS H 5.5 1.0\n"        // not rigid: warning, skipped
      "3 LYS N 3 LYS H 5.5 1.0 1.0 1\n",
      1, true);
  ASSERT_FALSE(haverr()) << screen();
  // The line for tensor 2 was ignored, so only tensor 1 from the first read is there to match
  // against.
  EXPECT_EQ(q::nrten, 1);
  EXPECT_EQ(q::nrdc, 1);
  EXPECT_NE(screen().find("Illegal tensor number 3."), std::string::npos) << screen();
  EXPECT_NE(screen().find("Atoms N ALA 2 and H LYS 3 are not rigidly connected."), std::string::npos) << screen();
  // A skipped line inside an "&" group leaves the group intact.
  q::nrdc = 0;
  // The middle line names tensor 7, which does not exist. Its neighbours must still form a group
  // of two, so the pointers are 2 and -1 with no gap for the dropped line.
  rdc("2 ALA N 2 ALA H 5.5 1.0 &\n"
      "3 LYS N 3 LYS H 5.5 1.0 1.0 7 &\n"
      "4 ALA N 4 ALA H 5.5 1.0 1.0\n",
      2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(pointers(q::inrdc, q::nrdc), (std::vector<int>{2, -1}));
  // Errors keep the count.
  lines_.clear();
  // Tensor numbers start at 1, so 0 is refused. 4294967297 is 2^32 + 1 and would pass for tensor 1
  // if wrapped to 32 bits.
  for (const char* line : {"0 1.0 0.1 5\n", "4294967297 1.0 0.1 5\n", "2 ALA N 2 ALA H 5.5 1.0 1.0 4294967297\n"}) {
    rdc(line, 0);
    EXPECT_TRUE(haverr()) << line;
    EXPECT_EQ(q::nrdc, 2);
    EXPECT_EQ(q::nrten, 1);
    tovrakdata::erflag = false;
  }
  // The same unknown tensor number that only gave a warning in mode 1 is an error in mode 0.
  rdc("2 ALA N 2 ALA H 5.5 1.0 1.0 3\n", 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nrdc, 2);
  tovrakdata::erflag = false;
  // An RDC must have a tolerance; unlike a scalar coupling it gets no default.
  rdc("2 ALA N 2 ALA H 5.5\n", 0);
  EXPECT_TRUE(haverr());
  tovrakdata::erflag = false;
  // Mode 1 does not soften this: a tensor line with an atom that residue 5 lacks is an error, and
  // no tensor is added.
  rdc("1 1.0 0.1 5 A0 AX AY XX\n", 1);  // a tensor atom missing
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nrten, 1);
}

TEST_F(RestraintFiles, PcsTensorsAndShifts) {
  // Here a repeated number adds a tensor instead of replacing the first one, so a sample can have
  // several: both entries get ipgrp 1.
  pcs("1 1500.0 0.2 5\n"
      "1 1600.0 0.3 5 A0 AX AY AZ\n"  // a second tensor for sample 1
      "2 ALA H 0.25 0.05\n"
      "3 LYS H -0.5 0.1 2.0 &\n"
      "3 LYS HA -0.4 0.1 &\n"
      "4 ALA H 0.1 0.1 1.0 2\n");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::npten, 2);
  EXPECT_EQ(q::ipgrp(2), 1);
  EXPECT_EQ(q::pcsmag(2), 1600.0);
  ASSERT_EQ(q::npcs, 4);
  EXPECT_EQ(pointers(q::inpcs, 4), (std::vector<int>{1, 3, -1, -2}));
  EXPECT_EQ(q::weipcs(2), 2.0);
  EXPECT_EQ(q::weipcs(3), 1.0);
  EXPECT_EQ(pointers(q::ipcst, 4), (std::vector<int>{1, 1, 1, 2}));
  EXPECT_EQ(q::pcssca(4), 1.0);
  EXPECT_EQ(q::ipcsa(1), atom(2, "H"));
  // A shift for a sample without a tensor is reported but kept, which is why four shifts are
  // stored and the error flag stays clear.
  EXPECT_NE(screen().find("No metal center for sample number 2."), std::string::npos) << screen();
  // A sample number beyond the store's integers is no sample 2.
  pcs("4 ALA H 0.1 0.1 1.0 4294967298\n");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::npcs, 4);
  tovrakdata::erflag = false;
}

// --- Writers --------------------------------------------------------------------

TEST_F(RestraintFiles, IntervalNormalisation) {
  // aconor shifts an interval by whole turns until its middle lies between -180 and 180, keeping
  // its width. For 190 to 170 the upper limit is first taken as 530, the middle is 360, and moving
  // back one turn gives -170 to 170.
  struct Case {
    double lo, hi, want_lo, want_hi;
  } cases[] = {{300, 320, -60, -40}, {190, 170, -170, 170}, {170, 190, -190, -170}, {20, 60, 20, 60},
               {350, 10, -10, 10}};
  for (const Case& c : cases) {
    double lo = c.lo / kDeg, hi = c.hi / kDeg;
    aconor(lo, hi);
    EXPECT_NEAR(lo * kDeg, c.want_lo, 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(hi * kDeg, c.want_hi, 1e-9) << c.lo << " " << c.hi;
  }
}

TEST_F(RestraintFiles, AngleRestraintLines) {
  aco("2 ALA PHI -60 -40 OR\n"
      "2 ALA PHI 40 60 0.5 type=3 OR\n"
      "2 ALA PHI 170 190\n"
      "3 LYS PSI 100 150 type=2\n");
  ASSERT_FALSE(haverr());
  std::ostringstream out;
  int n = 0;
  // With -1 the stored restraints are written as they are; AngleRestraintsFromStatistics passes 5
  // to bring in the angle statistics.
  putaco(out, false, -1, 270.0, n);
  EXPECT_EQ(n, 4);
  // A weight of 1 and type 1 are left out, as the reader supplies them again. The third interval,
  // 170 to 190, appears in the normalised form -190 to -170.
  EXPECT_EQ(out.str(),
            "   2 ALA   PHI     -60.0   -40.0 OR\n"
            "   2 ALA   PHI      40.0    60.0 5.00E-01 type=3 OR\n"
            "   2 ALA   PHI    -190.0  -170.0\n"
            "   3 LYS   PSI     100.0   150.0 type=2\n");
}

TEST_F(RestraintFiles, AngleRestraintsInXplorForm) {
  aco("2 ALA PHI -60 -40\n3 LYS PSI 170 190\n");
  std::ostringstream out;
  int n = 0;
  putaco(out, true, -1, 270.0, n);
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(n, 2);
  std::istringstream lines(out.str());
  std::string l1, l2;
  std::getline(lines, l1);
  std::getline(lines, l2);
  // This form gives four atoms, then the middle of the interval and half its width: -60 to -40
  // becomes -50 and 10. PHI of residue 2 starts with atom C of residue 1.
  EXPECT_EQ(l1,
            "assign (resid 1     and name C    ) (resid 2     and name N    ) (resid 2     and name CA   ) "
            "(resid 2     and name C    )    1.0  -50.0   10.0 2");
  // Only the numbers at the end are compared, 23 characters in all. 170 to 190 gives a middle of
  // 180.
  EXPECT_EQ(l2.substr(l2.size() - 23), "    1.0  180.0   10.0 2");
  // Groups are refused.
  q::naco = 0;
  aco("2 ALA PHI -60 -40 OR\n3 LYS PSI 170 190\n");
  out.str("");
  putaco(out, true, -1, 270.0, n);
  EXPECT_TRUE(haverr());
  EXPECT_NE(screen().find("Only standard angle restraints supported in X-PLOR format."), std::string::npos);
  // The refusal comes before anything is written, so no partial output is left behind.
  EXPECT_TRUE(out.str().empty());
}

TEST_F(RestraintFiles, AngleRestraintsFromStatistics) {
  int n = 0;
  std::ostringstream out;
  // clear() released iallow, so asking for statistics must fail with a message.
  putaco(out, false, 5, 270.0, n);
  EXPECT_TRUE(haverr());
  EXPECT_NE(screen().find("Angle statistics not initialized."), std::string::npos);
  tovrakdata::erflag = false;

  const int phi2 = angle(2, "PHI"), psi3 = angle(3, "PSI");
  // The table has one column for each of the ndfree angles, so both indices must fit before they
  // are used below.
  ASSERT_LE(phi2, q::ndfree);
  ASSERT_LE(psi3, q::ndfree);
  // Each column has 36 bins of 10 degrees starting at -180: bin 12 covers -70 to -60 and bin 14
  // ends at -40.
  q::iallow.allocate(1, 36, 1, q::ndfree);
  q::iallow.fill(0);
  // phi of 2: 10 structures in bins 12..14 (-70 to -40 degrees).
  q::iallow(12, phi2) = 2;
  q::iallow(13, phi2) = 5;
  q::iallow(14, phi2) = 3;
  // psi of 3: two runs of empty bins of equal length; the first decides.
  q::iallow(1, psi3) = 4;
  q::iallow(19, psi3) = 4;
  aco("3 LYS PSI -180 0\n");
  putaco(out, false, 5, 270.0, n);
  ASSERT_FALSE(haverr()) << screen();
  const std::string text = out.str();
  // The number after "#" is the sum of the counts, 2 + 5 + 3 = 10, and each digit in the histogram
  // is the share of its bin in tenths. For PSI below, 4 of 8 structures give the digit 5.
  EXPECT_NE(text.find("   2 ALA   PHI     -70.0   -40.0 #    10   .        . 253    .        .        "),
            std::string::npos)
      << text;
  // Input -180..0 against the allowed -180..-170 (first run wins): narrower.
  EXPECT_NE(text.find("   3 LYS   PSI    -180.0  -170.0 #*    8   5        .        5        .        "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("# an output angle restraint             :       2 (  2 backbone)"), std::string::npos)
      << text;
  EXPECT_EQ(n, 2);
}

TEST_F(RestraintFiles, CouplingLines) {
  cco("3 LYS H 3 LYS HA 8.0 1.0 &\n"
      "2 ALA H 2 ALA HA 6.5 0.5 0.5\n");
  std::ostringstream out;
  int n = 0;
  // The short output drops the coefficients, and a weight only when it is 1.
  putcco(out, false, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(out.str(),
            "   3 LYS   H       3 LYS   HA       8.00    1.00 &\n"
            "   2 ALA   H       2 ALA   HA       6.50    0.50  5.00E-01\n");
  out.str("");
  // With true the weight is written even when it is 1, because the three coefficients are
  // recognised by their place after it.
  putcco(out, true, n);
  EXPECT_EQ(out.str(),
            "   3 LYS   H       3 LYS   HA       8.00    1.00  1.00E+00   0.000   0.000   0.000 &\n"
            "   2 ALA   H       2 ALA   HA       6.50    0.50  5.00E-01   0.000   0.000   0.000\n");
}

TEST_F(RestraintFiles, PcsAndRdcLines) {
  pcs("1 1500.0 0.2 5\n2 -800.0 0.1 5 A0 AX AZ AY\n2 ALA H 0.25 0.05 &\n3 LYS H -0.5 0.1 2.0 2\n");
  ASSERT_FALSE(haverr()) << screen();
  q::iptena(3, 1) = 0;  // a tensor with an undefined atom is left out
  std::ostringstream out;
  int n = 0;
  putpcs(out, n);
  // n counts the shifts, not the tensors. The first shift still names sample 1 although the tensor
  // of that sample was left out.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(out.str(),
            "#Sample  Magnitude Rhombicity Residue\n"
            "      2 -8.000E+02      0.100       5 A0 AX AZ AY\n"
            "#      Atom         PCS   Error    Weight Sample\n"
            "   2 ALA  H       0.250   0.050  1.00E+00      1 &\n"
            "   3 LYS  H      -0.500   0.100  2.00E+00      2\n");

  rdc("2 ALA N 2 ALA H 12.5 1.0\n");
  out.str("");
  putrdc(out, false, n);
  EXPECT_NE(screen().find("No tensor parameter available"), std::string::npos);
  // Having no tensor gives a message but does not stop the writing; the coupling keeps tensor
  // number 1.
  EXPECT_NE(out.str().find("   2 ALA  N       2 ALA  H      12.500   1.000  1.00E+00      1   1.0"),
            std::string::npos)
      << out.str();
  out.str("");
  putrdc(out, true, n);
  EXPECT_EQ(n, 1);
  // The two atoms share the last line (read xplor drops a statement whose
  // lines so far end with five selections).
  EXPECT_NE(out.str().find("       (resid 2     and name N    ) (resid 2     and name H    )"
                           "   12.500    1.000    1.000\n\n"),
            std::string::npos)
      << out.str();
  // Without a tensor there is no residue to name, so the residue field stays blank.
  EXPECT_EQ(out.str().substr(0, 40), "assign (resid       and name OO   )\n    ");
}

// --- Round trips ----------------------------------------------------------------

// Writes with the writer and reads the text back after the store is
// emptied; the caller compares.
TEST_F(RestraintFiles, AngleRestraintsRoundTrip) {
  // The limits have at most one decimal and the weights few digits, so the text can hold them in
  // full. -180.0 to 179.9 is nearly a full turn, but its limits still differ and the reader
  // accepts it.
  aco("2 ALA PHI -60 -40.5 OR\n"
      "2 ALA PHI 40 60 0.5 type=3 OR\n"
      "2 ALA PHI 170 190 type=12\n"
      "3 LYS PSI 100 150 0.25\n"
      "3 LYS CHI1 -180.0 179.9\n");
  ASSERT_FALSE(haverr()) << screen();
  const int n0 = q::naco;
  std::vector<std::vector<double>> before;
  for (int k = 1; k <= n0; ++k)
    before.push_back({double(q::iacod(k)), q::aco(1, k), q::aco(2, k), q::acowid(k), q::weiaco(k),
                      double(q::iactyp(k)), double(q::inaco(k))});
  std::ostringstream out;
  int n = 0;
  putaco(out, false, -1, 270.0, n);
  // Emptying the store first makes the comparison depend on the text alone, as the reader adds to
  // what is there.
  q::naco = 0;
  aco(out.str());
  ASSERT_FALSE(haverr()) << screen() << out.str();
  ASSERT_EQ(q::naco, n0);
  for (int k = 1; k <= n0; ++k) {
    const std::vector<double> after = {double(q::iacod(k)), q::aco(1, k), q::aco(2, k), q::acowid(k),
                                       q::weiaco(k), double(q::iactyp(k)), double(q::inaco(k))};
    // A small tolerance is needed because the limits go from radians to degrees and back.
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[k - 1][i], 1e-12) << k << " " << i;
  }
}

TEST_F(RestraintFiles, CouplingRestraintsRoundTrip) {
  cco("2 ALA H HA 7.5 1.0 0.5 6.4 -1.4 1.9 &\n"
      "3 LYS H 3 LYS HA 8.0 1.25 &\n"
      "4 ALA H 4 ALA HA 6.0\n"
      "3 LYS HA 3 LYS HB2 3.5 0.75\n");
  ASSERT_FALSE(haverr()) << screen();
  const int n0 = q::ncco;
  std::ostringstream out;
  int n = 0;
  // The long output is needed here, since the short one would lose the three coefficients of the
  // first line.
  putcco(out, true, n);
  auto snapshot = [] {
    std::vector<std::vector<double>> v;
    for (int k = 1; k <= q::ncco; ++k)
      v.push_back({double(q::iccoa(1, k)), double(q::iccoa(2, k)), q::cco(k), q::tolcco(k), q::weicco(k),
                   q::ckar(1, k), q::ckar(2, k), q::ckar(3, k), double(q::incco(k))});
    return v;
  };
  const auto before = snapshot();
  q::ncco = 0;
  cco(out.str());
  ASSERT_FALSE(haverr()) << screen() << out.str();
  ASSERT_EQ(q::ncco, n0);
  // An exact comparison works because every input value fits the decimals that are written and so
  // reads back as the same number.
  EXPECT_EQ(snapshot(), before) << out.str();
}

TEST_F(RestraintFiles, RdcAndPcsRestraintsRoundTrip) {
  rdc("3 -10.5 0.25 5\n"
      "7 12.0 0.125 5 A0 AY AX AZ\n"
      "2 ALA N 2 ALA H 5.5 1.0 &\n"
      "3 LYS N 3 LYS H -3.25 0.5 0.5 7\n"
      "4 ALA CA 4 ALA HA 1.0 0.5 2.0 3 -2.125\n");
  pcs("1 1500.0 0.2 5\n2 -800.0 0.1 5 A0 AX AZ AY\n"
      "2 ALA H 0.25 0.05 &\n3 LYS H -0.5 0.1 2.0 2 &\n4 ALA HA 0.125 0.025 0.5\n");
  ASSERT_FALSE(haverr()) << screen();
  // Collects tensors and restraints of both kinds in store order. The RDC scales are rounded to
  // four decimals, because those computed from distances are not short decimals and the file holds
  // them rounded.
  auto snapshot = [] {
    std::vector<std::vector<double>> v;
    for (int t = 1; t <= q::nrten; ++t)
      v.push_back({double(q::irten(t)), q::rdcmag(t), q::rdcrho(t), double(q::irtena(1, t)),
                   double(q::irtena(2, t)), double(q::irtena(3, t)), double(q::irtena(4, t))});
    for (int k = 1; k <= q::nrdc; ++k)
      v.push_back({double(q::irdca(1, k)), double(q::irdca(2, k)), q::rdc(k), q::tolrdc(k), q::weirdc(k),
                   double(q::irdct(k)), std::round(q::rdcsca(k) * 1e4) / 1e4, double(q::inrdc(k))});
    for (int t = 1; t <= q::npten; ++t)
      v.push_back({double(q::ipgrp(t)), q::pcsmag(t), q::pcsrho(t), double(q::iptena(1, t)),
                   double(q::iptena(2, t)), double(q::iptena(3, t)), double(q::iptena(4, t))});
    for (int k = 1; k <= q::npcs; ++k)
      v.push_back({double(q::ipcsa(k)), q::pcs(k), q::tolpcs(k), q::weipcs(k), double(q::ipcst(k)),
                   double(q::inpcs(k))});
    return v;
  };
  const auto before = snapshot();
  std::ostringstream rdc_out, pcs_out;
  int n = 0;
  putrdc(rdc_out, false, n);
  EXPECT_EQ(n, 3);
  putpcs(pcs_out, n);
  EXPECT_EQ(n, 3);
  // The tensor counts are cleared along with the restraints, so the tensors too must come back
  // from the written text.
  q::nrdc = q::nrten = q::npcs = q::npten = 0;
  rdc(rdc_out.str());
  pcs(pcs_out.str());
  ASSERT_FALSE(haverr()) << screen() << rdc_out.str() << pcs_out.str();
  EXPECT_EQ(snapshot(), before) << rdc_out.str() << pcs_out.str();

  // Without tensors the written tensor number 1 reads back as well.
  q::nrten = 0;
  q::nrdc = 0;
  rdc("2 ALA N 2 ALA H 5.5 1.0\n");
  std::ostringstream plain;
  putrdc(plain, false, n);
  q::nrdc = 0;
  // Read in mode 0, where an unknown tensor number is an error if tensors exist, so the clear flag
  // shows that number 1 is accepted when there are none.
  rdc(plain.str());
  EXPECT_FALSE(haverr()) << screen() << plain.str();
  EXPECT_EQ(q::nrdc, 1);
}

}  // namespace
}  // namespace quarn
