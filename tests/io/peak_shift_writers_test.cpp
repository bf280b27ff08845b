// Writers of peak lists (XEASY, NMRView, Sparky), assignment lists and
// chemical-shift lists (XEASY, NMR-STAR): layouts, round trips through the
// readers, and errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/assignment_writer.h"
#include "io/peak_list_reader.h"
#include "io/peak_list_writer.h"
#include "io/shift_list_reader.h"
#include "io/shift_list_writer.h"
#include "data/spectrum_type.h"
#include "data/selectdata.h"
#include "data/pointers.h"
#include "support/fortran_format.h"
#include "reader_fixture.h"

namespace quarn {
namespace {

namespace q = quarndata;

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Residues 1 GLY, 2 ALA, 3 LYS, 4 ALA; one NOESY list whose columns are
// H2, H1; shift-list entries numbered 10 + atom.
class Writers : public readertest::ReaderTest {
 protected:
  Writers() : ReaderTest("GLY 1\nALA\nLYS\nALA\n") {}

  void SetUp() override {
    ReaderTest::SetUp();
    q::npeaks = 0;
    q::npkl = 1;
    alopkl();
    q::pklnam(1) = "dir/noesy.peaks";
    q::cslnam(1) = "dir/shifts.prot";
    int spec = 0;
    pikspc("NOESY H2 H1", spec, list_column(q::ipel, 1), list_column(q::iperm, 1));
    ASSERT_GT(spec, 0);
    q::ipspec(1) = spec;
    q::ndim(1) = 2;
    for (int a = 1; a <= q::na; ++a) q::iprot(a, 1) = -999999;
  }
  void TearDown() override {
    q::npeaks = 0;
    q::npkl = 0;
    ReaderTest::TearDown();
  }
  // Adds an entry of peak number n at (p1, p2) with atoms a1, a2.
  int entry(int n, double p1, double p2, int a1, int a2, double v = 1.0e5) {
    const int e = q::npeaks + 1;
    alopik(e, 10);
    inipik(e);
    q::npk(e) = n;
    q::ipkl(e) = 1;
    q::ppm(1, e) = p1;
    q::ppm(2, e) = p2;
    q::ipa(1, e) = a1;
    q::ipa(2, e) = a2;
    q::vol(e) = v;
    q::npeaks = e;
    pikpoi();
    return e;
  }
  // An entry that holds a shift; one holding 999.0 is written by name.
  void number(int a) {
    q::iprot(a, 1) = 10 + a;
    q::shift(a, 1) = 4.0;
  }
  std::string peaks(int form, const std::string& format = "", bool names = false, bool brief = false) {
    std::ostringstream out;
    n_ = m_ = 0;
    putpik(out, form, format, false, names, brief, n_, m_);
    return out.str();
  }
  int n_ = 0, m_ = 0;
};

TEST_F(Writers, XeasyPeakLines) {
  const int ha = atom(2, "HA"), h3 = atom(3, "H"), hb = atom(2, "QB");
  number(ha);
  number(h3);
  entry(7, 8.25, 4.125, h3, ha);
  entry(7, 8.25, 4.125, h3, hb);  // second assignment of peak 7; QB has no entry
  q::volcon(2) = 0.5;
  q::qf(2) = 0.75;
  entry(8, 7.5, 1.0, 0, 0, -2.5);
  q::suppik(3) = 0.5;
  q::ipmap(3) = 12;
  q::tolpkl(1, 1) = 0.02;
  q::tolpkl(2, 1) = 0.03;
  const auto l = split_lines(peaks(0));
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0], "# Number of dimensions 2");
  EXPECT_EQ(l[1], "#FORMAT xeasy2D");
  EXPECT_EQ(l[2], "#INAME 1 H2");
  EXPECT_EQ(l[3], "#INAME 2 H1");
  EXPECT_EQ(l[4], "#SPECTRUM NOESY H2 H1");
  EXPECT_EQ(l[5], "#TOLERANCE   0.0300   0.0200");
  // Columns show dimensions 2 and 1; numbers from the shift list.
  EXPECT_EQ(l[6], "      7    4.125    8.250 1 U   1.000000E+05  0.000000E+00 e 0" + fmt_i(10 + ha, 6) +
                      fmt_i(10 + h3, 6));
  EXPECT_EQ(l[7].substr(0, 7), "      7");
  // QB has no shift-list entry: it is written by name, so that the
  // assignment reads back.
  EXPECT_NE(l[7].find("  QB.2" + fmt_i(10 + h3, 6) + " #VC 0.50000 #QU 0.750"), std::string::npos) << l[7];
  EXPECT_NE(l[8].find("     0     0 #SUP  0.50 #MAP     12"), std::string::npos) << l[8];
  EXPECT_EQ(n_, 2);
  EXPECT_EQ(m_, 2);

  // Short form: the second entry of peak 7 as continuation line, the
  // assignment text in the same columns.
  const auto s = split_lines(peaks(0, "", false, true));
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[7].find_first_not_of(' '), 9u * 2 + 44 + 2);
  EXPECT_EQ(s[7].substr(62), l[7].substr(62));

  // Names: atom.residue in columns of 10.
  const auto t = split_lines(peaks(0, "", true));
  EXPECT_EQ(t[6].substr(62), " HA.2      H.3");
  EXPECT_EQ(t[8].substr(62, 12), " -         -");

  // An entry holding no shift (999.0, as shifts initialize leaves it, with
  // the atom's own number): by name too, as the shift list reads it back
  // as unassigned.
  q::iprot(hb, 1) = hb;
  EXPECT_NE(split_lines(peaks(0))[7].find("  QB.2" + fmt_i(10 + h3, 6)), std::string::npos);
}

TEST_F(Writers, XeasyListReadsBack) {
  const int ha = atom(2, "HA"), h3 = atom(3, "H"), hn4 = atom(4, "H");
  for (int a : {ha, h3, hn4}) number(a);
  entry(1, 8.25, 4.125, h3, ha);
  entry(1, 8.25, 4.125, hn4, ha);
  entry(2, 8.5, 8.25, h3, hn4, 3.5e3);
  q::qf(3) = 0.5;
  const std::string text = peaks(0);
  // Read into list 2 and write again: the same file.
  q::npkl = 2;
  alopkl();
  for (int a = 1; a <= q::na; ++a) q::iprot(a, 2) = q::iprot(a, 1);
  std::istringstream in(text);
  Str<200> format;
  getpik(in, 0, "", format, 1.0, false, false, false, false);
  ASSERT_FALSE(haverr()) << screen();
  for (int e = 1; e <= 3; ++e) q::psel(e) = false;
  ASSERT_EQ(q::npeaks, 6);
  EXPECT_EQ(peaks(0), text);
}

TEST_F(Writers, NmrViewAndSparky) {
  const int ha = atom(2, "HA"), h3 = atom(3, "H"), hb = atom(2, "HB1");
  entry(5, 8.25, 4.125, h3, ha);
  entry(5, 8.25, 4.125, h3, hb);
  entry(6, 8.25, 3.5, 0, ha);
  q::lab(1, 1) = "H1";
  q::lab(2, 1) = "H2";
  q::nvpeak(1).width(1) = 0.02f;
  q::nvpeak(1).volcol = false;
  q::nvpeak(1).volval = 7.0;
  const auto x = split_lines(peaks(1));
  ASSERT_EQ(x.size(), 8u);
  EXPECT_EQ(x[1], "H2 H1 ");
  EXPECT_EQ(x[5], "H2.L  H2.P  H2.W  H2.B  H1.L  H1.P  H1.W  H1.B  vol  int  stat  comment  flag0  ");
  // One line per peak: both assignments in the labels; the record of the
  // first entry (kept "vol" column, program volume in "int"); the first
  // line's comment names the spectrum type (the reader's format).
  EXPECT_EQ(x[6], "      5 {2.HA 2.HB1}    4.125  0.020  0.000 {3.H 3.H}    8.250  0.000  0.000       7.000 "
                  "100000.000  0 {QUARNFORMAT NOESY H2 H1}  0");
  EXPECT_NE(x[7].find("{?}    8.250"), std::string::npos) << x[7];
  EXPECT_NE(x[7].find(" {}  0"), std::string::npos) << x[7];
  EXPECT_EQ(n_, 2);
  EXPECT_EQ(m_, 2);

  // Sparky: the line of column names and an empty line, then the peaks.
  const auto s = split_lines(peaks(2));
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0], "Assignment                 w1         w2     Volume Fit Note");
  EXPECT_EQ(s[1], "");
  EXPECT_EQ(s[2], "A2HA-K3H                4.125      8.250  1.000E+05 ga NP5");
  EXPECT_EQ(s[3].substr(0, 18), "A2HB1-K3H         ");
  EXPECT_EQ(s[4].substr(0, 10), "A2HA-?    ");

  // NMRView needs 2 to 4 dimensions: a one-dimensional list is refused.
  q::ndim(1) = 1;
  EXPECT_TRUE(peaks(1).empty());
  EXPECT_TRUE(haverr());
  EXPECT_EQ(count("Cannot write NMRView peak lists with < 2 dimensions."), 1);
  tovrakdata::erflag = false;

  // Sparky of one dimension: the first column name stays whole, so that
  // the reader knows the form, and the list reads back (its type given).
  const std::string one = peaks(2);
  ASSERT_FALSE(haverr());
  const auto o = split_lines(one);
  ASSERT_EQ(o.size(), 5u);
  EXPECT_EQ(o[0], "Assignment         w1     Volume Fit Note");
  q::npkl = 2;
  alopkl();
  std::istringstream in(one);
  Str<200> format = "1D H1";
  getpik(in, 0, "", format, 1.0, false, false, false, false);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npeaks, 6);
  EXPECT_EQ(q::ndim(2), 1);
  for (int e = 4; e <= 6; ++e) {
    EXPECT_EQ(q::ipkl(e), 2);
    EXPECT_EQ(q::npk(e), q::npk(e - 3)) << e;
    EXPECT_DOUBLE_EQ(q::ppm(q::iperm(1, 2), e), q::ppm(q::iperm(1, 1), e - 3)) << e;
    EXPECT_EQ(q::ipa(q::iperm(1, 2), e), q::ipa(q::iperm(1, 1), e - 3)) << e;
  }
}

// wrpeak alone: what it keeps between calls (the last XEASY peak number
// for brief, the last NMRView peak) lasts until a call with entry 0.
TEST_F(Writers, EntryWriterKeepsItsStateUntilEntryZero) {
  const int ha = atom(2, "HA"), h3 = atom(3, "H"), hb = atom(2, "HB1");
  entry(5, 8.25, 4.125, h3, ha);
  entry(5, 8.25, 4.125, h3, hb);
  Array<int> order(8);
  order(1) = 2;
  order(2) = 1;
  auto lines = [&](int form, std::initializer_list<int> entries) {
    std::ostringstream out;
    for (int e : entries) wrpeak(out, form, e, 1, false, false, true, 2, order, "c");
    return split_lines(out.str());
  };
  // XEASY, brief: the second entry of peak 5 continues the first (atoms
  // without shift-list entry by name); after
  // the reset it is a full line again.
  const auto x = lines(0, {0, 1, 2, 0, 2});
  ASSERT_EQ(x.size(), 3u);
  EXPECT_EQ(x[0].substr(0, 25), "      5    4.125    8.250");
  EXPECT_EQ(x[1], std::string(9 * 2 + 44, ' ') + " HB1.2   H.3");
  EXPECT_EQ(x[2].substr(0, 25), "      5    4.125    8.250");
  // NMRView: one line per peak, whichever of its entries comes; the first
  // line after the reset carries the comment.
  const auto v = lines(1, {0, 1, 2, 0, 2});
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].substr(0, 29), "      5 {2.HA 2.HB1}    4.125");
  EXPECT_EQ(v[1], v[0]);
  EXPECT_NE(v[0].find(" {c}  0"), std::string::npos) << v[0];
  // Sparky: every entry its line.
  EXPECT_EQ(lines(2, {0, 1, 2, 2}).size(), 3u);
}

TEST_F(Writers, PeakListErrors) {
  q::npkl = 0;
  EXPECT_TRUE(peaks(0).empty());
  EXPECT_EQ(count("Unknown peak list format."), 1);
  tovrakdata::erflag = false;
  q::npkl = 1;
  EXPECT_TRUE(peaks(0, "XYZ H1 H2").empty());
  EXPECT_TRUE(haverr());
  tovrakdata::erflag = false;
  // No entry selected: the header of list 1 alone.
  EXPECT_EQ(split_lines(peaks(0)).size(), 5u);
  EXPECT_EQ(n_, 0);
  // A list without column order and spectrum type (a pick that found no
  // peak of a known type): written in its own order.
  for (int k = 1; k <= 8; ++k) q::iperm(k, 1) = 0;
  q::ipspec(1) = 0;
  q::tolpkl(1, 1) = 0.02;
  entry(1, 8.25, 4.125, 0, 0);
  const auto l = split_lines(peaks(0));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[2], "#TOLERANCE   0.0200   0.0000");
  EXPECT_EQ(l[3].substr(0, 25), "      1    8.250    4.125");
  EXPECT_FALSE(haverr());
}

TEST_F(Writers, AssignmentList) {
  const int ha = atom(2, "HA"), h3 = atom(3, "H"), hn4 = atom(4, "H");
  for (int a : {ha, h3, hn4}) number(a);
  entry(1, 8.25, 4.125, h3, ha);
  entry(1, 8.25, 4.125, hn4, ha);
  entry(2, 8.5, 8.25, h3, 0);
  entry(3, 8.5, 8.25, h3, ha);
  q::psel(4) = false;
  std::ostringstream out;
  int n = 0, m = 0;
  putass(out, n, m);
  const auto l = split_lines(out.str());
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[1], "   Corresponding peaklist: noesy.peaks");
  EXPECT_EQ(l[2], "   Corresponding coherencelist: shifts.prot");
  EXPECT_EQ(l[3], "   Number of dimensions: 2");
  EXPECT_EQ(l[6], "#FORMAT xeasy2D");
  EXPECT_EQ(l[7], "#      1");
  // Columns in the list's order: dimension 2, then 1.
  EXPECT_EQ(l[8], "       " + fmt_i(10 + ha, 8) + fmt_i(10 + h3, 8));
  EXPECT_EQ(l[10], "#      2");  // unassigned in dimension 2: no line
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m, 2);

  // Peaks of two lists.
  q::npkl = 2;
  alopkl();
  q::ipkl(3) = 2;
  pikpoi();
  std::ostringstream bad;
  putass(bad, n, m);
  EXPECT_TRUE(bad.str().empty());
  EXPECT_EQ(count("Peaks from more than one peak list selected."), 1);
}

TEST_F(Writers, XeasyShiftList) {
  const int ha = atom(2, "HA"), h3 = atom(3, "H");
  q::iprot(ha, 1) = 1;
  q::shift(ha, 1) = 4.125;
  q::dshift(ha, 1) = 0.02;
  q::iprot(h3, 1) = -2;
  q::shift(h3, 1) = 1234.567;
  q::rnum(3) = "A1234";  // a residue number longer than four characters
  std::ostringstream out;
  int n = 0;
  putpro(out, 1, 1, "", false, n);
  EXPECT_EQ(out.str(), "     1   4.125   0.020 HA      2\n     2 1234.567   0.000 H     A1234\n");
  EXPECT_EQ(n, 1);  // a negative entry number is written, not counted
  // It reads back under the whole residue number.
  std::istringstream in(out.str());
  int count = 0;
  getpro(in, kShiftXeasy, false, 1e9, 0, 1, false, false, count);
  EXPECT_FALSE(haverr()) << screen();
  EXPECT_DOUBLE_EQ(q::shift(h3, 1), 1234.567);
  q::rnum(3) = "3";
}

TEST_F(Writers, NmrStarShiftLists) {
  const int ha = atom(2, "HA"), qb = atom(2, "QB");
  q::iprot(ha, 1) = 4;
  q::shift(ha, 1) = 4.125;
  q::iprot(qb, 1) = 5;
  q::shift(qb, 1) = 1.375;
  struct Case {
    int mode;
    const char* version;
    int rows;
    const char* row;
  };
  const Case cases[] = {
      {2, "3.1", 2,
       "        4    1  1     2   ALA  HA    H    1   4.125  0.000  1 .     2   ALA   HA    assigned_chemical_shifts 1"},
      // With details the shift of QB is written for each methyl proton and
      // QB as the author's name: still two shifts. The first row has the
      // entry number, the further ones IDs of their own after the largest.
      {3, "3.1", 2,
       "        5    1  1     2   ALA  HB1   H    1   1.375  0.000  1 .     2   ALA   QB    assigned_chemical_shifts 1"},
      {3, "3.1", 2,
       "        6    1  1     2   ALA  HB2   H    1   1.375  0.000  1 .     2   ALA   QB    assigned_chemical_shifts 1"},
      {2, "2.1", 2, "        5    2     2   ALA  QB    H     1.375   0.000  1"},
      // Before 3.1 (no author's name) the rows share the entry number.
      {3, "3.0", 2, "        5    2     2   ALA  HB3   H     1.375   0.000  1"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    int n = 0;
    putpro(out, 1, c.mode, c.version, false, n);
    EXPECT_EQ(n, c.rows) << c.version;
    EXPECT_EQ(out.str().rfind("data_", 0), 0u);
    EXPECT_NE(out.str().find(std::string("\n") + c.row + "\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Polymer_seq_one_letter_code") != std::string::npos, c.mode == 3 && c.version[0] == '3' &&
                                                                                     c.version[2] == '1');
  }
  // Saved selection AMB4 sets the ambiguity code.
  Array<bool> flags(1, q::na);
  flags.fill(false);
  flags(ha) = true;
  savsel("AMB4", flags, 1);
  std::ostringstream amb;
  int n = 0;
  putpro(amb, 1, 2, "3.1", false, n);
  EXPECT_NE(amb.str().find("  4.125  0.000  4 ."), std::string::npos) << amb.str();

  std::ostringstream bad;
  putpro(bad, 1, 2, "3.2", false, n);
  EXPECT_TRUE(bad.str().empty());
  EXPECT_EQ(count("Unsupported NMR-STAR format \"3.2\"."), 1);
}

}  // namespace
}  // namespace quarn
