// Expected peaks: the store blocks and their order, path expansion on a
// small peptide, the partner ranges of the generic chain, the column-order
// search and the proton list.
#include "peaks/expected_peaks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/impexp.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "molecule/standard_molecule.h"
#include "peaks/colassign.h"
#include "data/pointers.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace sd = spectradata;

// ---- Store blocks and order (no molecule needed) ------------------------------

sd::expected_peak peak(int list, std::vector<int> atoms, int call) {
  sd::expected_peak e;
  e.list = list;
  e.atoms.fill(0);
  for (std::size_t k = 0; k < atoms.size(); ++k) e.atoms(static_cast<int>(k) + 1) = atoms[k];
  e.ndim = static_cast<int>(atoms.size());
  e.call = call;
  return e;
}

class ExpectedStore : public ::testing::Test {
 protected:
  void SetUp() override { sd::del_exppeaks(); }
  void TearDown() override { sd::del_exppeaks(); }
};

TEST_F(ExpectedStore, ListTableBlocksAndMoves) {
  // A fresh table: the first list is empty.
  EXPECT_EQ(sd::get_listnr("a", 1), 1);
  EXPECT_EQ(sd::explists(1).last, 0);
  // Without expected peaks every old record is dropped.
  EXPECT_EQ(sd::get_listnr("b", 1), 1);
  EXPECT_EQ(sd::nplists, 1);
  EXPECT_EQ(sd::find_listnr("b"), 0);  // nothing stored yet
  // Two lists of two peaks each.
  sd::expik.allocate(1, 4);
  sd::expik(1) = peak(1, {1, 2}, 1);
  sd::expik(2) = peak(1, {1, 3}, 1);
  sd::expik(3) = peak(2, {4, 5}, 1);
  sd::expik(4) = peak(2, {4, 6}, 1);
  sd::nexp = 4;
  sd::explists(1).last = 2;
  sd::get_listnr("c", 1);
  sd::explists(2).last = 4;
  // A new name appends an empty list whose last is its predecessor's.
  EXPECT_EQ(sd::get_listnr("new", 1), 3);
  EXPECT_EQ(sd::explists(3).last, 4);
  EXPECT_EQ(sd::get_listnr("c", 1), 2);
  EXPECT_EQ(sd::find_listnr("c   "), 2);
  // Room for two peaks in list 1: list 2 moves up.
  Array<sd::expected_peak> grown(1, 6);
  for (int i = 1; i <= 4; ++i) grown(i) = sd::expik(i);
  sd::expik.swap(grown);
  sd::move_exp(sd::expik, 1, 2);
  EXPECT_EQ(sd::explists(1).last, 4);
  EXPECT_EQ(sd::explists(2).last, 6);
  EXPECT_EQ(sd::explists(3).last, 6);
  EXPECT_EQ(sd::expik(5).atoms(2), 5);
  EXPECT_EQ(sd::expik(6).atoms(2), 6);
  // The last list only takes the array size.
  sd::move_exp(sd::expik, 3, 0);
  EXPECT_EQ(sd::explists(3).last, 6);
}

TEST_F(ExpectedStore, AtomOrderAndDuplicates) {
  EXPECT_EQ((std::vector<int>{sd::perm(1), sd::perm(2), sd::perm(3), sd::perm(4), sd::perm(5),
                              sd::perm(8)}),
            (std::vector<int>{3, 4, 2, 1, 5, 8}));
  // Three-dimensional peaks: dimension 3 first, then 2, then 1.
  sd::expik.allocate(1, 5);
  sd::expik(1) = peak(1, {1, 1, 9}, 2);
  sd::expik(2) = peak(1, {2, 1, 3}, 3);
  sd::expik(3) = peak(1, {1, 2, 3}, 1);
  sd::expik(4) = peak(1, {2, 1, 3}, 1);
  sd::expik(5) = peak(1, {1, 1, 3}, 5);
  sd::nexp = 5;
  sd::get_listnr("a", 1);
  sd::explists(1).last = 5;
  sd::quicksortep(sd::expik, 1, 1, 5);
  std::vector<std::vector<int>> order;
  for (int i = 1; i <= 5; ++i)
    order.push_back({sd::expik(i).atoms(1), sd::expik(i).atoms(2), sd::expik(i).atoms(3)});
  EXPECT_EQ(order, (std::vector<std::vector<int>>{
                       {1, 1, 3}, {2, 1, 3}, {2, 1, 3}, {1, 2, 3}, {1, 1, 9}}));
  // The repeated tuple keeps the record with the smallest call.
  sd::remove_doublepeaks(sd::expik, 1);
  ASSERT_EQ(sd::expik.size(), 4);
  EXPECT_EQ(sd::explists(1).last, 4);
  EXPECT_EQ(sd::expik(2).atoms(1), 2);
  EXPECT_EQ(sd::expik(2).call, 1);
  EXPECT_EQ(sd::expik(3).atoms(2), 2);
}

TEST(ExpectedColumns, HeapOrdersAndFactorial) {
  Array2<int> orders;
  sd::heap_orders(3, orders);
  std::vector<std::string> got;
  for (int m = 1; m <= 6; ++m)
    got.push_back(std::to_string(orders(1, m)) + std::to_string(orders(2, m)) +
                  std::to_string(orders(3, m)));
  EXPECT_EQ(got, (std::vector<std::string>{"123", "213", "312", "132", "231", "321"}));
  EXPECT_EQ(sd::factorial(0), 1);
  EXPECT_EQ(sd::factorial(1), 1);
  EXPECT_EQ(sd::factorial(8), 40320);
  EXPECT_EQ(sd::itoa(42), "42");
}

TEST(ExpectedPartners, GenericRangeFollowsSinglePrecisionLevels) {
  const std::vector<std::pair<double, int>> cases = {
      {1.0, 0}, {2.0, 0}, {2.0999999046325684, 0}, {2.1, 1}, {3.799999952316284, 1},
      {3.8, 2}, {6.0, 2}, {6.5, 2}, {6.6, 3}, {60.0, 3}};
  for (const auto& [limit, range] : cases) EXPECT_EQ(sd::generic_range(limit), range) << limit;
}

TEST(ExpectedPaths, SizeRoutines) {
  sd::atom_paths p;
  EXPECT_EQ(sd::size_pkls(p), 0);
  sd::adjust_pkls(p, 2, 5);
  EXPECT_EQ(sd::size_pkls(p), 1);
  EXPECT_EQ(p(1).atoms.size(), 2);
  sd::adjust_pkls(p, 2, 2);
  EXPECT_EQ(sd::size_pkls(p), 2);
  sd::crop_pkls(p, 7);
  EXPECT_EQ(sd::size_pkls(p), 2);
  sd::crop_pkls(p, 0);
  EXPECT_FALSE(p.allocated());
}

// ---- On a peptide of the standard library ---------------------------------------

class ExpectedPeptide : public testing_interp::InterpreterTest {
 protected:
  static void SetUpTestSuite() {
    ok_ = testing_molecule::build_standard({"ALA", "GLY", "SER", "LYS", "PRO", "ALA"},
                                          {"1", "2", "3", "4", "5", "6"});
  }
  void SetUp() override {
    InterpreterTest::SetUp();
    ASSERT_TRUE(ok_);
    sd::del_exppeaks();
    q::npeaks = 0;
    q::npkl = 0;
    q::nsstr = 0;
    for (int a = 1; a <= q::na; ++a) q::asel(a) = true;
  }
  void TearDown() override {
    sd::del_exppeaks();
    q::npeaks = 0;
    q::npkl = 0;
    InterpreterTest::TearDown();
  }
  static int type(const std::string& name) {
    for (int i = 1; i <= sd::nspec; ++i)
      if (sd::spec(i).name == name) return i;
    return 0;
  }
  static int atom(int r, const std::string& name) { return testing_molecule::atom_named(r, name); }
  void make(const std::string& name, const std::string& t, bool diagonal = true) {
    Array<Str<1000>> none(1, 1);
    sd::expmak(none, 0, name, t, "", -1.0, -1.0, -1.0, -1, diagonal, false);
  }
  bool printed(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  static bool ok_;
};
bool ExpectedPeptide::ok_ = false;

TEST_F(ExpectedPeptide, AmidePairsOfTheSequence) {
  make("hsqc", "N15HSQC");
  ASSERT_FALSE(haverr());
  // H-N pairs counted from the sequence: the backbone amides of all but
  // proline, and the three protons of the lysine NZ.
  int expected = 0;
  for (int a = 1; a <= q::na; ++a)
    for (int k = 1; k <= q::nbond(a); ++k) {
      const int b = q::ibond(k, a);
      if (q::anam(a).str().substr(0, 1) == "H" && q::iael(a) == 1 && q::iael(b) == 7) ++expected;
    }
  EXPECT_EQ(expected, 8);
  EXPECT_EQ(sd::nexp, expected);
  EXPECT_TRUE(printed("8 expected peaks created for peak list \"hsqc\" of spectrum type \"N15HSQC\"."));
  // Stored in atom order: by the N atom, then the H atom.
  for (int i = 2; i <= sd::nexp; ++i)
    EXPECT_FALSE(sd::smaller2(sd::expik(i).atoms, sd::expik(i - 1).atoms)) << i;
  Array<bool> flags;
  sd::make_cohlist(flags);
  EXPECT_TRUE(flags(atom(4, "NZ")));
  EXPECT_FALSE(flags(atom(5, "N")));
}

TEST_F(ExpectedPeptide, DumpOfAList) {
  make("hsqc", "N15HSQC");
  ASSERT_EQ(sd::nexp, 8);
  const std::string file = testing::TempDir() + "hsqc.exp";
  sd::expikf(file, 1);
  EXPECT_TRUE(printed("8 expected peaks written to file \"" + file + "\"."));
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  // The first peak in atom order: the amide of residue 1.
  EXPECT_EQ(first, "     1 H ALA1 N ALA1 p(exist)=1.0000 call=  1");
  in.close();
  sd::expikf(file, 2);  // no such list: an empty file
  EXPECT_TRUE(printed("0 expected peaks written to file"));
  std::remove(file.c_str());
}

TEST_F(ExpectedPeptide, SameHydrogenAtBothEndsOfAPath) {
  // Path H-N-H along bonds: the lysine NZ gives 3 x 2 ordered pairs; the
  // same proton at both ends is dropped.
  sd::transfer_path p;
  p.prob = 1.0;
  sd::new_path(p, 3, 2);
  p.atyp(1) = "H_AMI";
  p.atyp(2) = "N*";
  p.atyp(3) = "H_AMI";
  p.succ(1).push_back(2);
  p.succ(2).push_back(3);
  p.dimpos(1) = 1;
  p.dimpos(2) = 3;
  sd::atom_paths paths;
  sd::makexppath(paths, p);
  EXPECT_EQ(sd::size_pkls(paths), 6);
  for (int i = 1; i <= sd::size_pkls(paths); ++i) {
    EXPECT_NE(paths(i).atoms(1), paths(i).atoms(2));
    EXPECT_EQ(q::iar(paths(i).atoms(1)), 4);
  }
  // A pattern matching no atom type leaves the list unallocated.
  p.atyp(1) = "XYZ";
  sd::makexppath(paths, p);
  EXPECT_FALSE(paths.allocated());
  sd::del_path(p);
}

TEST_F(ExpectedPeptide, ObservedPositionOutsideThePathIsAnError) {
  const int t = type("N15HSQC");
  ASSERT_GT(t, 0);
  const int old = sd::spec(t).paths(1).dimpos(2);
  sd::spec(t).paths(1).dimpos(2) = 0;
  make("x", "N15HSQC");
  sd::spec(t).paths(1).dimpos(2) = old;
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(printed("Spectrum type \"N15HSQC\" does not give the atom of dimension N."));
  EXPECT_EQ(sd::nexp, 0);
}

TEST_F(ExpectedPeptide, PartlyAssignedPeaksAreSkipped) {
  // A peak list of two entries: one fully, one partly assigned.
  q::npkl = 1;
  alopkl();
  q::pklnam(1) = "m.peaks";
  q::ipspec(1) = type("N15HSQC");
  q::ndim(1) = 2;
  alopik(2, 0);
  for (int e = 1; e <= 2; ++e) {
    inipik(e);
    q::npk(e) = e;
    q::ipkl(e) = 1;
    q::vol(e) = 2.0;
  }
  q::ipa(1, 1) = atom(2, "H");
  q::ipa(2, 1) = atom(2, "N");
  q::ipa(1, 2) = atom(3, "H");
  q::npeaks = 2;
  pikpoi();
  Array<Str<1000>> none(1, 1);
  sd::expmak(none, 0, "m", "", "m.peaks", -1.0, -1.0, -1.0, -1, true, false);
  ASSERT_FALSE(haverr());
  ASSERT_EQ(sd::nexp, 1);
  EXPECT_EQ(sd::expik(1).atoms(1), atom(2, "H"));
  EXPECT_DOUBLE_EQ(sd::expik(1).prob, 1.0);
  // Copied back with the statistics flag: positions 999.0, volume = prob.
  sd::expcop("m", "copy", false);
  ASSERT_EQ(q::npkl, 2);
  EXPECT_EQ(q::npeaks, 3);
  EXPECT_EQ(q::ppm(1, 3), 999.0);
  EXPECT_EQ(q::ipel(1, 2), 1);
  EXPECT_EQ(q::ipel(2, 2), 7);
  EXPECT_EQ(q::npk(3), 1);
}

TEST_F(ExpectedPeptide, RefusedPeakListKeepsTheExpectedPeaks) {
  make("hsqc", "N15HSQC");
  ASSERT_EQ(sd::nexp, 8);
  // A list that is not there, and a list without assigned peaks.
  q::npkl = 1;
  alopkl();
  q::pklnam(1) = "m.peaks";
  q::ipspec(1) = type("N15HSQC");
  q::ndim(1) = 2;
  alopik(1, 0);
  inipik(1);
  q::npk(1) = 1;
  q::ipkl(1) = 1;
  q::npeaks = 1;
  pikpoi();
  Array<Str<1000>> none(1, 1);
  for (const char* file : {"none.peaks", "m.peaks"}) {
    sd::expmak(none, 0, "x", "N15HSQC", file, -1.0, -1.0, -1.0, -1, true, false);
    EXPECT_TRUE(haverr()) << file;
    tovrakdata::erflag = false;
    EXPECT_EQ(sd::nexp, 8) << file;
    EXPECT_EQ(sd::find_listnr("hsqc"), 1) << file;
  }
  EXPECT_TRUE(printed("Cannot find peaks with list name \"none\"."));
  EXPECT_TRUE(printed("Cannot get peaks from assignment."));
}

// Mean shifts of the library, as the column-order search uses them.
double mean(int a) { return q::cstat(1, a); }

TEST_F(ExpectedPeptide, ColumnOrderOfACycledNoesyList) {
  // An N15NOESY list written with the columns N2, H1, H2 (a cycle).
  const int t = type("N15NOESY");
  ASSERT_GT(t, 0);
  q::npkl = 1;
  alopkl();
  q::pklnam(1) = "nnoe.peaks";
  q::ipspec(1) = t;
  q::ndim(1) = 3;
  for (int k = 1; k <= 3; ++k) q::iperm(k, 1) = k;
  const std::vector<std::pair<int, int>> pairs = {{2, 3}, {3, 4}, {4, 6}};  // HA(i-1)-H(i)
  alopik(static_cast<int>(pairs.size()), 0);
  int e = 0;
  for (const auto& [r0, r1] : pairs) {
    ++e;
    inipik(e);
    q::npk(e) = e;
    q::ipkl(e) = 1;
    const int ha = atom(r0, r0 == 2 ? "HA2" : "HA");
    const int h = atom(r1, "H"), n = atom(r1, "N");
    q::ppm(1, e) = mean(n);
    q::ppm(2, e) = mean(ha);
    q::ppm(3, e) = mean(h);
    q::ipa(1, e) = n;
    q::ipa(2, e) = ha;
    q::ipa(3, e) = h;
    q::iparef(1, e) = n;
  }
  q::npeaks = e;
  pikpoi();
  tovrakdata::infos = 4;
  sd::colassign("nnoe", 0);
  ASSERT_FALSE(haverr());
  EXPECT_TRUE(printed("Optimal column order: N2 H1 H2"));
  EXPECT_TRUE(printed("Score for column order H1 H2 N2: "));
  EXPECT_EQ(q::npeaks, 3);
  // The temporary list of the expected peaks does not stay.
  EXPECT_EQ(q::npkl, 1);
  EXPECT_EQ(sd::nplists, 1);
  // Each dimension now holds its own values: H1 the indirect proton,
  // H2 the acquired one, N2 the nitrogen.
  e = 0;
  for (const auto& [r0, r1] : pairs) {
    ++e;
    EXPECT_EQ(q::ipa(1, e), atom(r0, r0 == 2 ? "HA2" : "HA")) << e;
    EXPECT_EQ(q::ipa(2, e), atom(r1, "H")) << e;
    EXPECT_EQ(q::ipa(3, e), atom(r1, "N")) << e;
    EXPECT_DOUBLE_EQ(q::ppm(3, e), mean(atom(r1, "N"))) << e;
    EXPECT_EQ(q::iparef(3, e), atom(r1, "N")) << e;
  }
  EXPECT_EQ(q::iperm(1, 1), 3);
  EXPECT_EQ(q::iperm(2, 1), 1);
  EXPECT_EQ(q::iperm(3, 1), 2);
}

TEST_F(ExpectedPeptide, ColumnOrderNeedsAMatchingType) {
  q::npkl = 1;
  alopkl();
  q::pklnam(1) = "a.peaks";
  q::ipspec(1) = 0;
  q::ndim(1) = 2;
  sd::colassign("a", 0);
  EXPECT_TRUE(printed("Peak list \"a.peaks\" has no spectrum type."));
  tovrakdata::erflag = false;
  q::ipspec(1) = type("N15NOESY");
  sd::colassign("", 1);
  EXPECT_TRUE(printed("Peak list \"a.peaks\" has 2 dimensions, its spectrum type \"N15NOESY\" 3."));
  EXPECT_EQ(q::npkl, 1);
  tovrakdata::erflag = false;
  // An empty list keeps the identity order.
  q::ipspec(1) = type("N15HSQC");
  q::iperm(1, 1) = 1;
  q::iperm(2, 1) = 2;
  sd::colassign("a.peaks", 0);  // full name: not found
  EXPECT_TRUE(printed("Unknown spectrum list name \"a.peaks\"."));
  tovrakdata::erflag = false;
  sd::colassign("a", 0);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::iperm(1, 1), 1);
  EXPECT_EQ(q::iperm(2, 1), 2);
  EXPECT_TRUE(printed("Optimal column order: H N"));
}

TEST_F(ExpectedPeptide, ProtonListWithRandomShifts) {
  const std::string file = testing::TempDir() + "prot.list";
  Array<Str<1000>> args(1, 2);
  args(1) = "random=2";
  args(2) = "file=" + file;
  const int seed = q::iseed;
  q::iseed = 3771;
  sd::makprotls(args, 2);
  ASSERT_FALSE(haverr());
  EXPECT_TRUE(printed("Makprotls... Random numbers generated withseed 7542."));
  EXPECT_EQ(val("seed"), "-7542");
  q::iseed = seed;
  // Average shifts: the HA of residue 1 at its library mean.
  args(1) = "random=0";
  sd::makprotls(args, 2);
  std::ifstream in(file);
  std::string line;
  bool found = false;
  const int ha = atom(1, "HA");
  while (std::getline(in, line))
    if (std::stoi(line.substr(0, 6)) == ha) {
      found = true;
      EXPECT_NEAR(std::stod(line.substr(7, 7)), mean(ha), 0.0005) << line;
    }
  EXPECT_TRUE(found);
  std::remove(file.c_str());
  EXPECT_FALSE(sd::ispseu(ha, false));
}

TEST_F(ExpectedPeptide, ProtonListOfGroups) {
  // Which atoms the average proton list holds: a methyl group by its pseudo
  // atom, a methylene group by its two protons (at their own library means,
  // the library having no statistics for the group's pseudo atom), and
  // never a methylene pseudo atom.
  const std::string file = testing::TempDir() + "groups.list";
  Array<Str<1000>> args(1, 2);
  args(1) = "random=0";
  args(2) = "file=" + file;
  sd::makprotls(args, 2);
  ASSERT_FALSE(haverr());
  std::map<int, double> written;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    written[std::stoi(line.substr(0, 6))] = std::stod(line.substr(7, 7));
  std::remove(file.c_str());
  struct Case {
    int residue;
    const char* atom;
    bool listed;
  };
  const Case cases[] = {
      {1, "QB", true},   {1, "HB1", false},  // ALA methyl
      {2, "HA2", true},  {2, "HA3", true},  {2, "QA", false},  // GLY
      {3, "HB2", true},  {3, "HB3", true},  {3, "QB", false},  // SER
      {4, "HE2", true},  {4, "QE", false},  {4, "HZ1", false}, {4, "QZ", true},  // LYS
      {3, "HA", true},   {3, "CA", true},   {3, "OG", false},
  };
  for (const Case& c : cases) {
    const int a = atom(c.residue, c.atom);
    ASSERT_GT(a, 0) << c.atom;
    EXPECT_EQ(written.count(a), c.listed ? 1u : 0u) << c.atom << " " << c.residue;
    if (c.listed && written.count(a) && mean(a) > 0.0) {
      EXPECT_NEAR(written[a], mean(a), 0.0005) << c.atom;
    }
  }
}

}  // namespace
}  // namespace quarn
