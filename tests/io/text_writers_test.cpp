// Sequence files, dihedral-angle value files and distance-restraint files
// written from a molecule of the standard library; sequence files are read
// back by the sequence reader.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata_restraints.h"
#include "data/restraint_store.h"
#include "io/angle_writer.h"
#include "io/distance_writer.h"
#include "io/sequence_writer.h"
#include "writer_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
using writertest::make_molecule;

// A final line break gives no extra element, but blank lines inside the text are kept, so sizes
// and indices below count them.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Fills the output names, which the writers print, from the atoms present; it therefore has to
// follow make_molecule.
void output_names() {
  for (int i = 1; i <= q::na; ++i) pseutr(i, q::anamo(i));
}

// The atoms of residue r run from ifira(r) up to, but not including, ifira(r + 1). This holds for
// the last residue too, as ifira has one entry more than there are residues. An unknown name gives
// 0.
int atom(const std::string& name, int r) {
  for (int i = q::ifira(r); i < q::ifira(r + 1); ++i) {
    if (trimr(q::anam(i).str()) == name) return i;
  }
  return 0;
}

class TextWriters : public ::testing::Test {
 protected:
  void TearDown() override { tovrakdata::erflag = false; }
};

TEST_F(TextWriters, SequenceLinesCisAndLinks) {
  make_molecule("ALA 12\nCYSS A105\ncPRO 106\nCYSS 107\n\nlink SG A105 SG 107\n");
  output_names();
  std::ostringstream out;
  putseq(out, false);
  const std::vector<std::string> v = lines(out.str());
  // Four residues, a blank line and the link.
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0], "ALA     12");
  EXPECT_EQ(v[1], "CYSS  A105");
  EXPECT_EQ(v[2], "cPRO   106");
  EXPECT_EQ(v[4], "");
  EXPECT_EQ(v[5], "link SG A105 SG 107");
  std::ostringstream pure;
  // The pure form has residues only: the link and its blank line go, and cPRO is written as PRO.
  putseq(pure, true);
  EXPECT_EQ(lines(pure.str()).size(), 4u);
  EXPECT_EQ(lines(pure.str())[2], "PRO    106");
  // Read back: the same residues, cis mark and link.
  make_molecule(out.str());
  EXPECT_EQ(q::nr, 4);
  EXPECT_EQ(q::rnum(2).str(), "A105");
  EXPECT_TRUE(q::cis(3));
  EXPECT_EQ(q::nlink0, 1);
}

TEST_F(TextWriters, SequenceLongFieldsStayReadable) {
  make_molecule("ALA 123456\nGLY 7\n");
  std::ostringstream out;
  putseq(out, true);
  // Numbers normally end in column 10. Six digits do not fit, so the line grows to 11 characters
  // rather than losing a digit or touching the name.
  EXPECT_EQ(lines(out.str())[0], "ALA  123456");
  make_molecule(out.str());
  EXPECT_EQ(q::rnum(1).str(), "123456");
}

TEST_F(TextWriters, AngleValuesAndContinuationLines) {
  make_molecule("ALA 1\nLYS 2\nGLY 3\n");
  // LYS has more than four free angles: a continuation line follows.
  const int r = 2;
  std::vector<int> free;
  for (int p = q::ifird(r); p < q::ifird(r + 1); ++p) {
    // An angle is free when its place in the order is at most ndfree; the others are left out of
    // the expected list.
    if (q::idord(p) <= q::ndfree) free.push_back(q::idord(p));
  }
  ASSERT_GT(free.size(), 4u);
  const int first = free[0];
  q::dval(first) = 3.141592653589793;  // 180 degrees prints as -180
  std::ostringstream out;
  putang(out, angle_header(12.5), false, false);
  const std::vector<std::string> v = lines(out.str());
  EXPECT_EQ(v[0], "# Structure from QUARN, f = 1.25000E+01");
  int lys = -1;
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (v[k].substr(0, 7) == "2 LYS  ") lys = static_cast<int>(k);
  }
  ASSERT_GE(lys, 0);
  // After the 7 characters of number and residue, each angle takes 15: a blank, a name of 5 and a
  // value of 9. Four angles thus end the line at 7 + 60 = 67.
  EXPECT_EQ(v[lys].substr(7, 15), " " + q::dnam(first).padded() + " -180.000");
  EXPECT_EQ(v[lys].size(), 7u + 4 * 15);
  EXPECT_EQ(v[lys + 1].substr(0, 8), std::string(8, ' '));
  // The fifth angle, free[4], opens the continuation line, with blanks in place of the residue.
  EXPECT_EQ(v[lys + 1].substr(8, 5), q::dnam(free[4]).padded());
}

TEST_F(TextWriters, AngleSelectionDropsAnglesAndResidues) {
  make_molecule("ALA 1\nGLY 2\nSER 3\n");
  // Both calls below see this same selection; only the last argument decides whether it is used.
  for (int i = q::ifira(3); i < q::ifira(4); ++i) q::asel(i) = false;
  std::ostringstream all, sel;
  putang(all, "", true, false);
  putang(sel, "", true, true);
  EXPECT_NE(all.str().find("3 SER"), std::string::npos);
  EXPECT_EQ(sel.str().find("3 SER"), std::string::npos);
}

// Four restraint rows are set up by hand. The order matters: atom() needs the molecule, and the
// rows must be allocated and initialised before set() fills them.
class DistanceWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    make_molecule("ALA 1\nGLY 2\nSER 3\nVAL 4\nLEU 5\nSER 6\n");
    output_names();
    alodco(4, 0);
    q::ndco = 4;
    for (int i = 1; i <= 4; ++i) inidco(i);
    // 1: upper limit 4.5 over two pairs from peak 12 of list 1, supports
    // 0.85 and 0.40 (one per pair); 3: lower limit 2.5; 4: upper limit 5.0
    // with weight 0.5.
    set(1, atom("HA", 1), atom("H", 5), 4.5, 2);
    set(2, atom("HA", 1), atom("H", 6), 0.0, -1);
    set(3, atom("HA2", 2), atom("H", 3), -2.5, 1);
    set(4, atom("HA", 3), atom("H", 4), 5.0, 1);
    q::idcpk(1) = 12;
    q::idcpkl(1) = 1;
    q::supdco(1) = 0.85;
    q::supdco(2) = 0.40;
  }
  void TearDown() override { tovrakdata::erflag = false; }
  // A negative bound marks a lower limit. The value ind is the number of rows on the first row of
  // a restraint (2 or 1) and -1 on the further row.
  void set(int i, int a, int b, double bound, int ind) {
    q::idcoa(1, i) = a;
    q::idcoa(2, i) = b;
    q::dco(i) = bound;
    q::indco(i) = ind;
    q::dcosel(i) = true;
  }
  // putdco also sets nrestraints and nlines, so these always describe the latest call.
  std::vector<std::string> write(bool upper, bool xplor, bool nocomments = false) {
    std::ostringstream out;
    putdco(out, upper, 1, false, false, xplor, nocomments, nrestraints, nlines);
    return lines(out.str());
  }
  int nrestraints = 0, nlines = 0;
};

TEST_F(DistanceWriter, UpperLimitsWithTags) {
  const std::vector<std::string> v = write(true, false);
  // Rows 1 and 2 form one restraint and row 4 another: 2 restraints on 3 lines. Row 3 is a lower
  // limit and is left out. The limit 0.00 marks a line that continues the one before.
  EXPECT_EQ(nrestraints, 2);
  EXPECT_EQ(nlines, 3);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], "  1 ALA  HA      5 LEU  H       4.50  #peak 12 #plist 1 #SUP 0.85");
  EXPECT_EQ(v[1], "  1 ALA  HA      6 SER  H       0.00    #SUP 0.40");
  EXPECT_EQ(v[2], "  3 SER  HA      4 VAL  H       5.00");
}

// Support and population are values of each atom pair: a further line shows
// its own, and none where its pair has the default (support 0, population
// 1), whatever the first pair has.
TEST_F(DistanceWriter, SupportAndPopulationOfEachPair) {
  q::supdco(2) = 0.0;
  q::dcopop(1) = 0.5;
  std::vector<std::string> v = write(true, false);
  EXPECT_EQ(v[0], "  1 ALA  HA      5 LEU  H       4.50  #peak 12 #plist 1 #SUP 0.85 #POP 0.50");
  EXPECT_EQ(v[1], "  1 ALA  HA      6 SER  H       0.00");
  // Now the other way round: the first pair has the defaults and the second does not, so values
  // copied from the first row would show.
  q::supdco(1) = 0.0;
  q::dcopop(1) = 1.0;
  q::supdco(2) = 0.25;
  q::dcopop(2) = 0.75;
  v = write(true, false);
  EXPECT_EQ(v[0], "  1 ALA  HA      5 LEU  H       4.50  #peak 12 #plist 1");
  EXPECT_EQ(v[1], "  1 ALA  HA      6 SER  H       0.00    #SUP 0.25 #POP 0.75");
}

TEST_F(DistanceWriter, WeightFieldOnEveryLine) {
  // One weight other than 1 adds a field of 10 characters to each line. It stays blank where the
  // weight is 1, so the gap before the tags grows from 2 to 12 and on the further line from 4 to
  // 14.
  q::weidco(4) = 0.5;
  const std::vector<std::string> v = write(true, false);
  EXPECT_EQ(v[0].substr(36), std::string(12, ' ') + "#peak 12 #plist 1 #SUP 0.85");
  EXPECT_EQ(v[1].substr(36), std::string(14, ' ') + "#SUP 0.40");
  EXPECT_EQ(v[2].substr(36), "  5.00E-01");
  const std::vector<std::string> bare = write(true, false, true);
  // Without tags the blank weight field is not written either, and the line ends after the limit.
  EXPECT_EQ(bare[0].size(), 36u);
}

TEST_F(DistanceWriter, LowerLimitsAndXplorForm) {
  const std::vector<std::string> v = write(false, false);
  EXPECT_EQ(nrestraints, 1);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], "  2 GLY  HA2     3 SER  H       2.50");
  const std::vector<std::string> x = write(false, true);
  // The three numbers are the distance and its tolerances downwards and upwards: the lower limit
  // is 2.50 - 0.00, and the upper end is 2.50 + 987.50 = 990, in effect open.
  EXPECT_EQ(x[0], "assign (resid 2     and name HA2  ) (resid 3     and name H    )    2.50    0.00  987.50");
  const std::vector<std::string> u = write(true, true);
  EXPECT_EQ(u[1], "    or (resid 1     and name HA   ) (resid 6     and name H    )");
}

TEST_F(DistanceWriter, FurtherRowWithoutItsFirstRowOpensALine) {
  // Row 2 now has to stand for the whole restraint: it takes the limit 4.50 and the peak from row
  // 1, but keeps its own support of 0.40.
  q::dcosel(1) = false;
  const std::vector<std::string> v = write(true, false);
  EXPECT_EQ(nrestraints, 2);
  EXPECT_EQ(v[0], "  1 ALA  HA      6 SER  H       4.50  #peak 12 #plist 1 #SUP 0.40");
}

}  // namespace
}  // namespace quarn
