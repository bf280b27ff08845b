// Files of the assignment engine: the assignment file round trip and the
// files it refuses, the correctness log and the expected-peak report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asnfiles.h"
#include "assignment/asnspectra.h"
#include "asn_problem.h"
#include "assignment_fixture.h"
#include "interpreter/messages.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing_asn::Peak;

// Runs the assignment engine's text-file readers and writers on a small problem in memory and
// compares the files they leave line by line. SetUp gives each test four cohs, three expected
// peaks, two measured peaks, a filled bestass table and a scratch directory, which TearDown
// deletes. A test usually changes some data, calls a writefiles_class function with a path from
// file(), and reads the result back through lines(). For refused input it checks the error state
// and that the data kept their earlier values. Functions that write to the working directory are
// run after a temporary change into the scratch directory.
class FilesTest : public testing_asn::AssignmentTest {
 protected:
  assigndata_class::assigndata d;
  fs::path dir;
  void SetUp() override {
    AssignmentTest::SetUp();
    // The process id keeps test processes running at the same time apart; tests within one process
    // reuse the path in turn.
    dir = fs::temp_directory_path() / ("quarn_asnfiles_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Three expected peaks on two measured peaks; 1 on peak 2, 3 on peak 1.
    testing_asn::build(d, {8.0, 120.0, 8.3, 118.0}, {{1, 2, {1, 2}}, {1, 0, {3, 4}}, {1, 1, {1, 4}}});
    testing_asn::measured(d, {2});
    // Column 1 holds the expected peak and column 2 its measured peak, 0 for none, so the rows are
    // (1, 2), (2, 0) and (3, 1).
    d.bestass.allocate(3, 2);
    for (int i = 1; i <= 3; ++i) {
      d.bestass(i, 1) = i;
      d.bestass(i, 2) = d.exps.exppeaks(i).asspeak;
    }
  }
  void TearDown() override {
    fs::remove_all(dir);
    AssignmentTest::TearDown();
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  // A file that cannot be opened gives an empty vector, so a missing output file shows up as a
  // failed comparison.
  std::vector<std::string> lines(const std::string& name) const {
    std::ifstream in(file(name));
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // reader opens the file. An earlier file of that name is replaced.
  void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
};

TEST_F(FilesTest, AssignmentFileRoundTrip) {
  writefiles_class::write_assignment(d, file("a.txt"));
  // The two numbers are right-aligned in 6 and 8 columns; an expected peak without a measured peak
  // is still written, with 0.
  EXPECT_EQ(lines("a.txt"), (std::vector<std::string>{"     1       2", "     2       0", "     3       1"}));
  // Clearing the table first means the values checked below can only come from the file.
  d.bestass.fill(0);
  bool ok = false;
  writefiles_class::read_ass(d, file("a.txt"), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(d.bestass(1, 2), 2);
  EXPECT_EQ(d.bestass(3, 1), 3);
  EXPECT_EQ(d.bestass(3, 2), 1);
}

// Lines in another order keep their pairs: row i of the table, and so the
// file written again, holds expected peak i.
TEST_F(FilesTest, AssignmentFileInAnotherOrder) {
  // Expected peak 3 comes first here, so filling the rows in line order would put 3 into row 1.
  write("order.txt", "     3       1\n     1       2\n     2       0\n");
  d.bestass.fill(0);
  bool ok = false;
  writefiles_class::read_ass(d, file("order.txt"), ok);
  ASSERT_TRUE(ok);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d.bestass(i, 1), i);
  EXPECT_EQ(d.bestass(1, 2), 2);
  EXPECT_EQ(d.bestass(2, 2), 0);
  EXPECT_EQ(d.bestass(3, 2), 1);
  writefiles_class::write_assignment(d, file("again.txt"));
  EXPECT_EQ(lines("again.txt"), (std::vector<std::string>{"     1       2", "     2       0", "     3       1"}));
}

TEST_F(FilesTest, RefusedAssignmentFilesLeaveTheTable) {
  // With three expected and two measured peaks, peak 3 in the second column and expected peak 4
  // are just out of range. The last case has the right number of lines and only valid numbers, so
  // it takes a check for repeated expected peaks to refuse it.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"short", "     1       2\n     2       0\n"},
      {"long", "     1       2\n     2       0\n     3       1\n     1       1\n"},
      {"peak out of range", "     1       2\n     2       3\n     3       1\n"},
      {"negative peak", "     1       2\n     2      -1\n     3       1\n"},
      {"expected peak out of range", "     1       2\n     4       0\n     3       1\n"},
      {"not a number", "     1       2\n     x       0\n     3       1\n"},
      {"expected peak twice, one missing", "     1       2\n     3       1\n     3       1\n"},
  };
  for (const auto& [what, text] : cases) {
    write("bad.txt", text);
    // Starts as true, so the reader itself has to clear it.
    bool ok = true;
    writefiles_class::read_ass(d, file("bad.txt"), ok);
    EXPECT_FALSE(ok) << what;
    EXPECT_EQ(d.bestass(1, 2), 2) << what;
    EXPECT_EQ(d.bestass(3, 2), 1) << what;
  }
  bool ok = true;
  writefiles_class::read_ass(d, file("missing.txt"), ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(haverr());
}

// Reference tables: cohs 1, 2 (H, N) in residue 1, 3, 4 (CA, CB) in
// residue 2. A table with an illegal residue number or value anywhere is
// refused and leaves the reference frequencies as they were.
TEST_F(FilesTest, RefusedReferenceTablesLeaveTheReferences) {
  const char* names[] = {"H", "N", "CA", "CB"};
  for (auto& c : d.atoms.cohs) {
    c.name = names[c.id - 1];
    c.res = c.id <= 2 ? 1 : 2;
    c.haspeaks = true;
  }
  d.seq.nres = 2;
  d.seq.extnr.allocate(1, 2);
  d.seq.firstcoh.allocate(1, 2);
  d.seq.lastcoh.allocate(1, 2);
  // Residue r owns cohs 2r - 1 to 2r, so residue 2 spans cohs 3 to 4.
  for (int r = 1; r <= 2; ++r) {
    d.seq.extnr(r) = std::to_string(r);
    d.seq.firstcoh(r) = 2 * r - 1;
    d.seq.lastcoh(r) = 2 * r;
  }
  // The second field counts residues from 0: the line with 0 sets N of residue 1 (coh 2) to 120.5,
  // the line with 1 sets CA and CB of residue 2 (cohs 3 and 4). A dash leaves its column without a
  // value.
  write("good.tab", "x|0|120.5\nx|1|-|-|52.3|18.9\n");
  writefiles_class::write_ureprot(d, file("good.tab"));
  ASSERT_FALSE(haverr());
  // Several tables hold a good value ahead of the bad one. In the first, 110.0 for residue 1 is
  // valid, but index 2 lies beyond the two residues; storing values while reading would already
  // have changed coh 2 from 120.5 to 110.0. The value 999.0 is what write_protfixshifts prints for
  // an atom without a shift, so it cannot stand for a real one.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"residue beyond the sequence", "x|0|110.0\nx|2|-|-|50.0\n"},
      {"residue not a number", "x|1|-|-|50.0\nx|y|-|-|50.0\n"},
      {"value not a number", "x|1|-|-|50.0|1z.0\n"},
      {"value not finite", "x|0|nan\n"},
      {"value too large for a shift", "x|1|-|-|50.0|1e300\n"},
      {"value the no-shift mark", "x|1|-|-|999.0\n"},
      {"value too small for the list layout", "x|1|-|-|-150.0\n"},
  };
  for (const auto& [what, text] : cases) {
    // The printed lines and the error flag outlive a call; left alone, the refusal of one case
    // would satisfy the checks of the next.
    lines_.clear();
    tovrakdata::erflag = false;
    write("bad.tab", text);
    writefiles_class::write_ureprot(d, file("bad.tab"));
    EXPECT_TRUE(haverr()) << what;
    EXPECT_TRUE(printed("Input file \"" + file("bad.tab") + "\" not read; the data in memory are unchanged."))
        << what;
    EXPECT_DOUBLE_EQ(d.atoms.cohs(2).reffreq.val, 120.5) << what;
    EXPECT_DOUBLE_EQ(d.atoms.cohs(3).reffreq.val, 52.3) << what;
    EXPECT_DOUBLE_EQ(d.atoms.cohs(4).reffreq.val, 18.9) << what;
    EXPECT_FALSE(d.atoms.cohs(1).reffreq.valset) << what;
  }
  // Values are read whole: an integer is that many ppm, every decimal counts.
  lines_.clear();
  tovrakdata::erflag = false;
  // A negative shift is accepted when it fits the layout: -7.5 is read, while -150.0 was refused
  // above.
  write("whole.tab", "x|0|121\nx|1|-|-|52.345|-7.5\n");
  writefiles_class::write_ureprot(d, file("whole.tab"));
  ASSERT_FALSE(haverr());
  EXPECT_DOUBLE_EQ(d.atoms.cohs(2).reffreq.val, 121.0);
  EXPECT_DOUBLE_EQ(d.atoms.cohs(3).reffreq.val, 52.345);
  EXPECT_DOUBLE_EQ(d.atoms.cohs(4).reffreq.val, -7.5);
}

TEST_F(FilesTest, CorrectnessLogAppends) {
  d.aux7 = 12;
  d.refagree = 87.5;
  d.totalscore = 0.25;
  // The writer adds _stat_corr.txt to the name. The columns are the number passed in, aux7,
  // refagree with two decimals and totalscore with four; the optional last argument adds a column,
  // so only the second line ends in 61.
  writefiles_class::write_correct(d, 3, file("x"));
  writefiles_class::write_correct(d, 4, file("x"), 61);
  EXPECT_EQ(lines("x_stat_corr.txt"),
            (std::vector<std::string>{"   3    12  87.50  0.2500", "   4    12  87.50  0.2500      61"}));
}

TEST_F(FilesTest, ExpectedPeakReport) {
  auto& s = d.spec(1);
  // write_exppeaks takes no file name and builds it from the spectrum name, so the name carries
  // the full scratch path.
  s.name = file("hsqc");
  s.accdefault.allocate(1, 2);
  s.accdefault.fill(0.05);
  s.ppm.allocate(2, 2);
  s.ppm(1, 1) = 8.0;
  s.ppm(2, 1) = 118.0;
  s.ppm(1, 2) = 8.0;
  s.ppm(2, 2) = 120.0;
  spec_class::build_rangetree(s);
  const char* names[] = {"H", "N", "H", "N"};
  for (auto& c : d.atoms.cohs) {
    c.name = names[c.id - 1];
    c.resname = "ALA";
    c.resnum = c.id <= 2 ? "1" : "2";
    c.state = 1;
    c.tol = 0.05;
  }
  // Coh 1 and 2 at their reference, coh 4 off; coh 3 has no reference.
  value_class::init_value(d.atoms.cohs(1).reffreq, 8.0, 0.05);
  value_class::init_value(d.atoms.cohs(2).reffreq, 120.0, 0.05);
  // Coh 4 lies at 118.0, which is 1.0 from this reference against a tolerance of 0.05; that gives
  // the ! in expected peak 3, while coh 1 at 8.0 gets =.
  value_class::init_value(d.atoms.cohs(4).reffreq, 117.0, 0.05);
  for (auto& e : d.exps.exppeaks) {
    e.pexist = 0.5;
    e.dimscore.allocate(1, 2);
    e.dimscore.fill(1.0);
    e.peakscore = 2.0;
  }
  writefiles_class::write_exppeaks(d);
  // Expected peak 2 has no measured peak, so its line stops at ? with no scores. The closing mark
  // is = for peak 1, where both cohs match, and ! for peak 3, where one does not.
  EXPECT_EQ(lines("hsqc.expeaks.asn"),
            (std::vector<std::string>{
                "    1 H(ALA 1) N(ALA 1) 0.50 (   1.00=    1.00= )     2.00   E1A1   =",
                "    2 H(ALA 2) N(ALA 2) 0.50   ?",
                "    3 H(ALA 1) N(ALA 2) 0.50 (   1.00=    1.00! )     2.00   M0A1   ! "}));
}

TEST_F(FilesTest, WritersThatNoCommandCalls) {
  const char* names[] = {"H", "N", "HA", "CB"};
  for (auto& c : d.atoms.cohs) {
    c.name = names[c.id - 1];
    c.resname = "ALA";
    c.resnum = c.id <= 2 ? "1" : "2";
    c.res = c.id <= 2 ? 1 : 2;
    // Four different values, so that a swapped column would show in the line checked below.
    c.emaloc = 0.5;
    c.emavar = 0.25;
    c.emasame = 1.0;
    c.emareset = 0.1;
    c.state = 1;
  }
  writefiles_class::end_statistics();
  EXPECT_FALSE(haverr());
  // Reliability: id, name, residue and the four running statistics.
  writefiles_class::write_cohreliability(d, file("rel.txt"));
  const std::vector<std::string> rel = lines("rel.txt");
  ASSERT_EQ(rel.size(), 4u);
  EXPECT_EQ(rel[2], "     3 HA       2    0.50    0.25    1.00    0.10");
  // Fixed shifts: the backbone atoms N, H, C, HA keep their reference,
  // other atoms with a reference get none; without a reference no line.
  value_class::init_value(d.atoms.cohs(1).reffreq, 8.25, 0.02);
  value_class::init_value(d.atoms.cohs(3).reffreq, 4.5, 0.02);
  // CB is not one of the kept atoms, so its line shows 999.000 in place of 40.000.
  value_class::init_value(d.atoms.cohs(4).reffreq, 40.0, 0.02);
  writefiles_class::write_protfixshifts(d, file("fix.prot"));
  EXPECT_EQ(lines("fix.prot"), (std::vector<std::string>{"     1   8.250  0.000 H        1",
                                                         "     3   4.500  0.000 HA       2",
                                                         "     4 999.000  0.000 CB       2"}));
  // All information of the cohs with expected peaks; coh 1 matches its
  // reference (8.0 against 8.25 does not).
  d.atoms.cohs(1).reffreq.val = 8.0;
  writefiles_class::write_cohinfoall(d, file("all.txt"));
  const std::vector<std::string> all = lines("all.txt");
  // One heading and four cohs, each of which occurs in at least one expected peak. The last
  // character of a line is the match mark: coh 4 at 118.0 is far from its reference 40.0 and gets
  // !.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], "local, MutInf,expInAll, nrpeaks, doubass, %ass, avg, stdev");
  EXPECT_EQ(all[1].size(), 91u);
  EXPECT_EQ(all[1].substr(0, 17), "     1 H        1");
  EXPECT_EQ(all[1].back(), '=');
  EXPECT_EQ(all[4].back(), '!');
  // Paths: the label, "p:", pexist0 and the kind.
  d.exps.exppeaks(1).pexist0 = 0.75;
  d.exps.exppeaks(1).pathnr = 3;
  writefiles_class::write_exppeakspath(d, file("hsqc"));
  const std::vector<std::string> path = lines("hsqc.expeaks.path");
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[0], "    1 H(ALA 1) N(ALA 1)   p: 0.75   3");
  // Path statistics: spectra, then the rows of each spectrum's column.
  d.spec(1).name = "hsqc";
  // Rows run down the file and the column is the spectrum; the two tables are printed side by
  // side, so row 1 reads 10 and 7.
  Array2<std::int32_t> first(2, 1), second(2, 1);
  first(1, 1) = 10;
  first(2, 1) = 20;
  second(1, 1) = 7;
  second(2, 1) = 12;
  const fs::path here = fs::current_path();
  // write_pathstatistics takes no path and writes pathstat.txt to the working directory, so the
  // test moves into the scratch directory and back.
  fs::current_path(dir);
  writefiles_class::write_pathstatistics(d, first, second);
  fs::current_path(here);
  EXPECT_EQ(lines("pathstat.txt"), (std::vector<std::string>{" 1", " 1", "hsqc", "  10    7", "  20   12"}));
  // The assigned peak list of spectrum 1: peak 1 carries expected peak 3,
  // peak 2 expected peak 1.
  auto& sp = d.spec(1);
  // The first index is the dimension and the second the measured peak: ppm(2, 1) is the second
  // dimension of peak 1.
  sp.ppm.allocate(2, 2);
  sp.ppm(1, 1) = 8.3;
  sp.ppm(2, 1) = 118.0;
  sp.ppm(1, 2) = 8.0;
  sp.ppm(2, 2) = 120.0;
  sp.npk.allocate(1, 2);
  // The list shows these numbers, 11 and 12, and not the positions 1 and 2 of the peaks in memory.
  sp.npk(1) = 11;
  sp.npk(2) = 12;
  sp.peakrow.allocate(1, 2);
  sp.peakrow.fill(0);
  writefiles_class::write_asspeaks2(d, 1, file("hsqc"));
  const std::vector<std::string> ass = lines("hsqc_ass.peaks");
  ASSERT_EQ(ass.size(), 5u);
  EXPECT_EQ(ass[0], "# Number of dimensions 2");
  EXPECT_EQ(ass[1], "#FORMAT xeasy");
  EXPECT_EQ(ass[2], "#QUARNFORMAT (I6,1X,2(F7.3,1X),I1,1X,A,1X,2E11.3,1X,A,1X,I1,2(1X,A9))");
  // Expected peak 3 links cohs 1 and 4, hence the labels H.1 and CB.2, each an atom name and its
  // residue.
  EXPECT_EQ(ass[3], "    11   8.300 118.000 1 U   0.000E+00  0.000E+00 e 0       H.1      CB.2");
  EXPECT_EQ(ass[4], "    12   8.000 120.000 1 U   0.000E+00  0.000E+00 e 0       H.1       N.1");
  // A spectrum the assignment does not hold.
  writefiles_class::write_asspeaks2(d, 2, file("none"));
  EXPECT_TRUE(haverr());
  // The spectrum has to be refused before the output file is opened, or an empty file would be
  // left behind.
  EXPECT_FALSE(fs::exists(file("none_ass.peaks")));
}

// Without a name (or with a blank one) the writers fall back to their
// default files in the working directory.
TEST_F(FilesTest, DefaultFileNames) {
  // Only coh 1 gets a reference, so the fixed-shift file has a single line.
  d.atoms.cohs(1).name = "H";
  d.atoms.cohs(1).res = 1;
  value_class::init_value(d.atoms.cohs(1).reffreq, 8.25, 0.02);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  writefiles_class::write_protfixshifts(d);
  writefiles_class::write_cohinfoall(d);
  writefiles_class::write_assignment(d);
  // Going back before the first ASSERT matters: a failed ASSERT leaves the test at once, and the
  // process would stay in a directory that TearDown deletes.
  fs::current_path(here);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(lines("fixShifts.prot"), (std::vector<std::string>{"     1   8.250  0.000 H        1"}));
  const std::vector<std::string> all = lines("score.txt");
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], "local, MutInf,expInAll, nrpeaks, doubass, %ass, avg, stdev");
  EXPECT_EQ(lines("ass.txt").size(), 3u);
  // With the first files gone, those found below must come from the second round of calls.
  for (const char* f : {"fixShifts.prot", "score.txt", "ass.txt"}) fs::remove(file(f));
  fs::current_path(dir);
  writefiles_class::write_protfixshifts(d, "  ");
  writefiles_class::write_cohinfoall(d, "");
  fs::current_path(here);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(lines("fixShifts.prot").size(), 1u);
  EXPECT_EQ(lines("score.txt").size(), 5u);
}

TEST_F(FilesTest, RestrictedNamesAndUnwritableFiles) {
  // The directory nodir is never created, so opening the file fails, and the error must name the
  // full path.
  writefiles_class::write_cohreliability(d, file("nodir/rel.txt"));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lines_.back(), "*** ERROR: Output file \"" + file("nodir/rel.txt") + "\" cannot be opened.");
}

}  // namespace
}  // namespace quarn
