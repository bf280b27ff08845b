// Reading peak lists in the XEASY, ANSIG and NMRView forms.
#include "io/peak_list_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/test_data.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "data/spectradata.h"
#include "writer_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace sd = spectradata;

// Carries the arguments that read() hands to getpik. The setters return the object itself, so a
// test can chain just those that differ from the defaults in one expression.
struct Options {
  std::string format;
  // With mode 2 unknown atoms and residues leave a dimension unassigned, where mode 0 stops with
  // an error.
  int mode = 0;
  // Comma-separated patterns, compared with a comment line that directly follows a peak.
  std::string filter;
  // Factor on the volumes: with 2.0 a volume of 1.0 is stored as 2.0.
  double weight = 1.0;
  bool integrated = false;
  bool assigned = false;
  bool intensity = false;
  bool killed = false;
  Options& with_format(std::string f) { format = std::move(f); return *this; }
  Options& with_mode(int m) { mode = m; return *this; }
  Options& with_filter(std::string f) { filter = std::move(f); return *this; }
  Options& with_weight(double w) { weight = w; return *this; }
  Options& only_integrated() { integrated = true; return *this; }
  Options& only_assigned() { assigned = true; return *this; }
  Options& from_intensity() { intensity = true; return *this; }
  // Sets killed to true, which leaves out peaks of status -1; the default false keeps them.
  Options& without_killed() { killed = true; return *this; }
};

// Residues 1 GLY, 2 ALA, 3 LYS, 4 ALA, 5 VAL of the standard library.
class PeakListReader : public ::testing::Test {
 protected:
  // The molecule is made once for all tests of the class, so atom numbers stay the same
  // throughout. The tests change only peak data, which SetUp resets.
  static void SetUpTestSuite() {
    sd::nspec = 0;
    writertest::make_molecule("GLY 1\nALA\nLYS\nALA\nVAL\n");
  }
  void SetUp() override {
    // Messages are collected in lines_ instead of being shown. The lambda refers to this fixture,
    // so TearDown has to put the previous sink back before the object is gone.
    previous_sink_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
    tovrakdata::erflag = false;
    saved_infos_ = tovrakdata::infos;
    tovrakdata::infos = 3;
    // Setting the counters to zero is enough to start over; tests that read a second set of lists
    // do the same.
    q::npeaks = 0;
    q::npkl = 0;
  }
  void TearDown() override {
    set_screen_sink(previous_sink_);
    tovrakdata::erflag = false;
    tovrakdata::infos = saved_infos_;
    q::npeaks = 0;
    q::npkl = 0;
  }

  // Creates the next list as the read command does, reads text into it and
  // takes the list back on error. Returns the format used.
  std::string read(const std::string& text, const Options& o = {}) {
    // The list is counted first, because alopkl and the shift numbers below work on the list npkl.
    ++q::npkl;
    alopkl();
    // Gives the new list its shift-list numbers, so that a number in an assignment column can be
    // resolved to an atom.
    for (const auto& [atom, number] : shift_numbers_) q::iprot(atom, q::npkl) = number;
    std::istringstream in(text);
    // getpik changes this copy to the format it settled on, and that is what read() returns.
    Str<200> format = o.format;
    getpik(in, o.mode, o.filter, format, o.weight, o.integrated, o.assigned, o.intensity, o.killed);
    // Only the list counter is taken back here. Removing the peaks already stored is the reader's
    // task, which LineErrorsKeepTheStoreAsItWas checks.
    if (haverr()) --q::npkl;
    return format.str();
  }

  // Searches the atoms of residue r, which run from ifira(r) up to the first atom of the next
  // residue. The result 0 also means an unassigned dimension in the peak data, so names used in
  // expectations must exist.
  static int atom(int r, const std::string& name) {
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (q::anam(a) == name) return a;
    return 0;
  }
  // Returns the type's index counted from 1, or 0 if the library has no such type.
  static int spectrum(const std::string& name) {
    for (int i = 1; i <= sd::nspec; ++i)
      if (sd::spec(i).name == name) return i;
    return 0;
  }
  std::string screen() const {
    std::string t;
    for (const auto& l : lines_) t += l + "\n";
    return t;
  }
  // Matches any part of the output, so a test can give a message without its line prefix or the
  // rest of the line.
  bool printed(const std::string& text) const { return screen().find(text) != std::string::npos; }

  std::vector<std::string> lines_;
  // Pairs of atom and shift-list number, entered by read() for each new list.
  std::vector<std::pair<int, int>> shift_numbers_;

 private:
  ScreenSink previous_sink_;
  int saved_infos_ = 3;
};

// ---- XEASY form ---------------------------------------------------------------

TEST_F(PeakListReader, XeasyPeakWithFurtherAssignments) {
  const std::string format = read(
      "# Number of dimensions 2\n"
      "#TOLERANCE 0.02 0.03\n"
      "   1  4.512  8.231 1 U 1.0E+00 0.0E+00 e 0 HA.2 H.3 #QU 0.5 #SUP 0.25 #MAP 7\n"
      "                                          QB.2 H.3 #VC 0.4\n"
      "                                          HA.4 H.3\n"
      "   2  1.400  8.000 3 U 2.0E+00 0.0E+00 - 0 - 0 #QU\n",
      Options().with_weight(2.0));
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(format, "NOESY H1 H2");
  // Each further assignment line makes an entry of its own, so two peaks with two extra lines give
  // four.
  ASSERT_EQ(q::npeaks, 4);
  EXPECT_EQ(q::ndim(1), 2);
  EXPECT_EQ(q::ipspec(1), spectrum("NOESY"));
  EXPECT_DOUBLE_EQ(q::tolpkl(1, 1), 0.02);
  EXPECT_DOUBLE_EQ(q::tolpkl(2, 1), 0.03);
  // The first entry of a peak holds the number of its assignments, a later one the negative
  // distance back to it: 3, -1, -2 for peak 1 and 1 for peak 2.
  const std::vector<int> numbers = {1, 1, 1, 2}, pointers = {3, -1, -2, 1};
  // The volumes are doubled by the weight and repeated in the further entries. Tag values are not
  // shared that way: #QU 0.5 holds for the first entry only and #VC 0.4 only for the line it
  // stands on. A #QU without a value leaves 1.0.
  const std::vector<double> volumes = {2.0, 2.0, 2.0, 4.0}, qfs = {0.5, 1.0, 1.0, 1.0},
                            contributions = {1.0, 0.4, 1.0, 1.0};
  const std::vector<int> first = {atom(2, "HA"), atom(2, "QB"), atom(4, "HA"), 0};
  for (int e = 1; e <= 4; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(q::npk(e), numbers[e - 1]);
    EXPECT_EQ(q::ipkl(e), 1);
    EXPECT_EQ(q::inpk(e), pointers[e - 1]);
    EXPECT_DOUBLE_EQ(q::vol(e), volumes[e - 1]);
    EXPECT_DOUBLE_EQ(q::qf(e), qfs[e - 1]);
    EXPECT_DOUBLE_EQ(q::volcon(e), contributions[e - 1]);
    EXPECT_EQ(q::ipa(1, e), first[e - 1]);
    EXPECT_EQ(q::ipa(2, e), e < 4 ? atom(3, "H") : 0);
    // Reference assignments for every entry whose integration mode is not "-".
    EXPECT_EQ(q::iparef(1, e), e < 4 ? first[e - 1] : 0);
  }
  // A further assignment line has no positions; entry 3 takes those of its peak line.
  EXPECT_DOUBLE_EQ(q::ppm(1, 3), 4.512);
  EXPECT_DOUBLE_EQ(q::ppm(2, 3), 8.231);
  EXPECT_DOUBLE_EQ(q::suppik(2), 0.25);  // copied from the peak line
  EXPECT_EQ(q::ipmap(1), 7);
  EXPECT_EQ(q::icolor(4), 3);
  EXPECT_EQ(q::intmod(4), "-");

  // A peak line whose first position has no "." is a peak of its own, not
  // a further assignment (of the shift numbers 3 and 120) of the peak
  // before; a further assignment line of shift numbers stays one.
  q::npeaks = 0;
  // With both counters at zero the next text is stored from entry 1 again.
  q::npkl = 0;
  lines_.clear();
  read("# Number of dimensions 2\n"
       "   1  4.512  8.231 1 U 1.0E+00 0.0E+00 e 0 HA.2 H.3\n"
       "                                          0 0\n"
       "   3  120  8.1 1 U 2.0E+00 0.0E+00 e 0 HA.4 H.4\n"
       "   4  7  8 1 U 3.0E+00 0.0E+00 e 0 - -\n");
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npeaks, 4);
  // The line "0 0" becomes a second entry of peak 1, while the line starting with 3 and 120 opens
  // peak 3.
  const std::vector<int> peak_numbers = {1, 1, 3, 4};
  const std::vector<double> h1 = {4.512, 4.512, 120.0, 7.0};
  for (int e = 1; e <= 4; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(q::npk(e), peak_numbers[e - 1]);
    EXPECT_DOUBLE_EQ(q::ppm(1, e), h1[e - 1]);
  }
  // Two zeros leave both dimensions unassigned, yet the line still counts as an entry.
  EXPECT_EQ(q::ipa(1, 2), 0);
  EXPECT_EQ(q::ipa(1, 3), atom(4, "HA"));
  EXPECT_DOUBLE_EQ(q::vol(3), 2.0);
}

TEST_F(PeakListReader, LineErrorsKeepTheStoreAsItWas) {
  // This list must survive each failing read below.
  read("# Number of dimensions 2\n   1 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n");
  ASSERT_EQ(q::npeaks, 1);
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string head = "# Number of dimensions 2\n   5 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n";
  const std::vector<Case> cases = {
      {"negative peak number", head + "  -6 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n", "Cannot read line 3:"},
      {"too few words", head + "   6 4.5 8.2 1 U 1.0 0.0 e 0 HA.2\n", "Cannot read line 3:"},
      {"dot at the start", head + "   6 4.5 8.2 1 U 1.0 0.0 e 0 .HA2 H.3\n", "Cannot read line 3:"},
      {"dot at the end", head + "   6 4.5 8.2 1 U 1.0 0.0 e 0 HA2. H.3\n", "Cannot read line 3:"},
      {"unreadable position", head + "   6 4.5 x8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n", "Cannot read line 3:"},
      {"shift-list number out of range", head + "   6 4.5 8.2 1 U 1.0 0.0 e 0 10000099 H.3\n", "Cannot read line 3:"},
      {"unreadable tag value", head + "   6 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3 #QU high\n", "Cannot read line 3:"},
      {"tolerance tag with a blank", "# Number of dimensions 2\n# TOLERANCE 0.02 0.03\n", "Cannot read line 2:"},
      {"no dimension count", "#SPECTRUM NOESY H1 H2\n   1 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n",
       "Illegal number of dimensions: 0."},
      {"tolerances of too many dimensions",
       "# Number of dimensions 12\n#TOLERANCE 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n",
       "Illegal number of dimensions: 12."},
      {"dimension count above 8 without peaks", "# Number of dimensions 30\n", "Illegal number of dimensions: 30."},
      {"NMRView header cut after its first line", "label dataset sw sf\n", "Illegal number of dimensions: 0."},
      {"comments alone", "# a list of no peaks\n", "Illegal number of dimensions: 0."},
      {"unknown spectrum type", "# Number of dimensions 2\n#SPECTRUM ROESY H1 H2\n",
       "Illegal peak list format \"ROESY H1 H2\"."},
      {"unknown atom", head + "   6 4.5 8.2 1 U 1.0 0.0 e 0 HX.2 H.3\n", "Illegal atom name \"HX\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines_.clear();
    // An error left over from the case before would make read() take back a list that was read
    // correctly.
    tovrakdata::erflag = false;
    read(c.text);
    EXPECT_TRUE(haverr());
    EXPECT_TRUE(printed(c.message)) << screen();
    // Peak 5 from the head must be gone again and peak 1 of the first list still be in place.
    EXPECT_EQ(q::npeaks, 1);
    EXPECT_EQ(q::npkl, 1);
    EXPECT_EQ(q::npk(1), 1);
  }
}

TEST_F(PeakListReader, AssignmentWords) {
  // The word 5 now means HA of residue 2 and the word 7 means H of residue 3.
  shift_numbers_ = {{atom(2, "HA"), 5}, {atom(3, "H"), 7}};
  // Peak 1 and peak 2 show the four words for no assignment: "-", "0", "?" and ".". Peak 3 uses
  // shift-list numbers, peak 4 mixes forms, and peak 5 names an atom and a residue that do not
  // exist, which mode 2 accepts as unassigned.
  read("# Number of dimensions 2\n"
       "   1 4.5 8.2 1 U 1.0 0.0 e 0 - 0\n"
       "   2 4.5 8.2 1 U 1.0 0.0 e 0 ? .\n"
       "   3 4.5 8.2 1 U 1.0 0.0 e 0 5 7\n"
       "   4 4.5 8.2 1 U 1.0 0.0 e 0 HB2.3 HA_2\n"
       "                                5 99\n"
       "   5 4.5 8.2 1 U 1.0 0.0 e 0 HX.2 H.9 \n",
       Options().with_mode(2));
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npeaks, 6);
  // One pair for each entry: five peaks and the further line of peak 4. Number 99 is not in the
  // shift list and gives 0.
  const std::vector<std::pair<int, int>> atoms = {{0, 0},
                                                  {0, 0},
                                                  {atom(2, "HA"), atom(3, "H")},
                                                  {atom(3, "HB2"), 0},
                                                  {atom(2, "HA"), 0},
                                                  {0, 0}};
  for (int e = 1; e <= 6; ++e) {
    EXPECT_EQ(q::ipa(1, e), atoms[e - 1].first) << e;
    EXPECT_EQ(q::ipa(2, e), atoms[e - 1].second) << e;
  }
  // HA_2 names no atom, so the dimension counts as unassigned, but its number 2 is kept for
  // dimension 2 of entry 4.
  EXPECT_EQ(sd::resgroup(2, 4), 2);
  EXPECT_TRUE(printed("*** WARNING: Assignment of 1 peak not found in chemical shift list.")) << screen();
}

TEST_F(PeakListReader, FilterDropsTheWholePeak) {
  // The first comment directly follows the lines of peak 1 and matches, so that peak is dropped.
  // The last one begins with the same word but comes after another comment, so peak 2 stays.
  const std::string text =
      "# Number of dimensions 2\n"
      "   1 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n"
      "                             QB.2 H.3\n"
      "# artefact near the diagonal\n"
      "                             HA.4 H.3\n"
      "   2 4.5 8.2 1 U 1.0 0.0 e 0 HA.4 H.5\n"
      "# real peak\n"
      "# artefact, but not right after a peak\n";
  // Matching one of the patterns is enough; nothing here matches "noise*".
  read(text, Options().with_filter("noise*,artefact*"));
  ASSERT_FALSE(haverr()) << screen();
  // Peak 1 is gone with both its entries; its later further line is skipped.
  ASSERT_EQ(q::npeaks, 1);
  EXPECT_EQ(q::npk(1), 2);
  // Peaks are counted, not entries: peak 1 had two entries by the time of the comment.
  EXPECT_TRUE(printed("1 peaks filtered out.")) << screen();
}

TEST_F(PeakListReader, AssignedAndIntegratedSkipPeaksWithTheirFurtherLines) {
  // The first assignment line has no peak before it and adds nothing in either run. Peak 1 is
  // unassigned on its own line, peak 2 has integration mode "-", and peak 3 has a further line
  // with only one dimension assigned.
  const std::string text =
      "# Number of dimensions 2\n"
      "                             HA.2 H.3\n"
      "   1 4.5 8.2 1 U 1.0 0.0 e 0 - -\n"
      "                             HA.2 H.3\n"
      "   2 4.5 8.2 1 U 1.0 0.0 - 0 HA.2 H.3\n"
      "                             QB.2 H.3\n"
      "   3 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n"
      "                             QB.2 ?\n";
  // Whether a peak is kept is decided on its own line: the fully assigned line below peak 1 does
  // not save it.
  read(text, Options().only_assigned());
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npeaks, 3);  // peak 2 and its further line, peak 3 without its half-assigned line
  EXPECT_EQ(q::npk(1), 2);
  EXPECT_EQ(q::npk(3), 3);
  q::npeaks = 0;
  q::npkl = 0;
  read(text, Options().only_integrated());
  ASSERT_FALSE(haverr()) << screen();
  // Peaks 1 and 3 remain with two entries each, assigned or not, while peak 2 goes together with
  // its further line.
  ASSERT_EQ(q::npeaks, 4);
  EXPECT_EQ(q::npk(2), 1);
  EXPECT_EQ(q::npk(3), 3);
}

// A spectrum type of another number of dimensions than the list's, named
// by format= or by the file, is refused in every form: the list would be
// written with a format that no reader takes.
TEST_F(PeakListReader, FormatOfAnotherDimensionCountIsRefused) {
  // A first list shows that a refused one leaves the counts unchanged.
  read("# Number of dimensions 2\n   1 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n");
  ASSERT_EQ(q::npeaks, 1);
  struct Case {
    const char* name;
    std::string text, format, message;
  };
  const std::string xeasy = "# Number of dimensions 2\n   5 4.5 8.2 1 U 1.0 0.0 e 0 HA.2 H.3\n";
  // The NMRView form has six header lines; the column names on the last one tell where each value
  // of a peak line stands.
  const std::string xpk = "label dataset sw sf\nH1 H2\n{} {}\n{} {}\n{} {}\n"
                          "H1.L H1.P H1.W H1.B H2.L H2.P H2.W H2.B vol int stat comment flag0\n"
                          " 5 {?} 4.5 0 0 {?} 8.2 0 0 1.0 0.0 0 {} 0\n";
  const std::string sparky = "Assignment w1 w2 Volume\n\n?-? 4.5 8.2 1.0\n";
  const std::string three = "\"N15NOESY H1 H2 N2\" for a list of 2 dimensions.";
  // The type may have too many dimensions or too few: N15NOESY has three for a list of two, and 1D
  // has one.
  const std::vector<Case> cases = {
      {"XEASY, format=", xeasy, "N15NOESY H1 H2 N2", three},
      {"XEASY, its own tag", "# Number of dimensions 2\n#SPECTRUM N15NOESY H1 H2 N2\n", "", three},
      {"XEASY of one dimension", "# Number of dimensions 1\n   5 4.5 1 U 1.0 0.0 e 0 HA.2\n", "NOESY H1 H2",
       "\"NOESY H1 H2\" for a list of 1 dimension."},
      {"NMRView", xpk, "N15NOESY H1 H2 N2", three},
      {"Sparky", sparky, "N15NOESY H1 H2 N2", three},
      {"Sparky, fewer", sparky, "1D H1", "\"1D H1\" for a list of 2 dimensions."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines_.clear();
    tovrakdata::erflag = false;
    read(c.text, Options().with_format(c.format));
    EXPECT_TRUE(haverr());
    EXPECT_TRUE(printed("*** ERROR: Illegal peak list format " + c.message)) << screen();
    EXPECT_EQ(q::npeaks, 1);
    EXPECT_EQ(q::npkl, 1);
  }
  // The same texts with a type of their dimension count are read.
  lines_.clear();
  tovrakdata::erflag = false;
  // The same text is accepted once the type has two dimensions, so the refusals above come from
  // the type and not from the text.
  read(sparky, Options().with_format("NOESY H1 H2"));
  EXPECT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::npeaks, 2);
}

TEST_F(PeakListReader, SpectrumTags) {
  // A "#SPECTRUM" line replaces the 2-dimensional default silently.
  EXPECT_EQ(read("# Number of dimensions 2\n#SPECTRUM NOESY H2 H1\n"), "NOESY H2 H1");
  ASSERT_FALSE(haverr()) << screen();
  // The format names the columns in file order. With H2 first, type dimension 1 is found in column
  // 2 and dimension 2 in column 1.
  EXPECT_EQ(q::iperm(1, 1), 2);
  EXPECT_EQ(q::iperm(2, 1), 1);
  // The default for two dimensions was not asked for, so replacing it needs no warning.
  EXPECT_FALSE(printed("WARNING")) << screen();
  // A given format differing from the file's wins, with a warning.
  EXPECT_EQ(read("# Number of dimensions 2\n#SPECTRUM NOESY H2 H1\n#QUARNFORMAT NOESY\n", Options().with_format("NOESY  H1 H2")),
            "NOESY H1 H2");
  // The two blanks in the given format are reduced to one before it is used and shown.
  EXPECT_TRUE(printed("*** WARNING: Inconsistent format specification: \"NOESY H1 H2\" format used.")) << screen();
  EXPECT_TRUE(printed("*** WARNING: #QUARNFORMAT is no longer supported. Use #SPECTRUM instead.")) << screen();
  // The second list follows the given format, so its columns are not exchanged.
  EXPECT_EQ(q::iperm(1, 2), 1);
}

TEST_F(PeakListReader, GuessesTheSpectrumTypeFromAssignments) {
  // Columns: HA of residue 2, N and H of residue 3.
  const std::string text =
      "# Number of dimensions 3\n"
      "   1 4.5 8.2 120.1 1 U 1.0 0.0 e 0 - - -\n"
      "   2 4.5 120.1 8.2 1 U 1.0 0.0 e 0 HA.2 N.3 H.3\n"
      "   3 4.4 121.1 8.3 1 U 1.0 0.0 e 0 HA.4 N.5 H.5\n";
  const std::string format = read(text);
  ASSERT_FALSE(haverr()) << screen();
  // The guessed type is stored with the list, but the returned format stays empty.
  EXPECT_EQ(format, "");
  EXPECT_EQ(q::ipspec(1), spectrum("N15NOESY"));
  // The type has the order H1, H2, N2, while the columns are HA, N, H. Dimension 2 is therefore
  // taken from column 3 and dimension 3 from column 2.
  EXPECT_EQ(q::iperm(1, 1), 1);
  EXPECT_EQ(q::iperm(2, 1), 3);
  EXPECT_EQ(q::iperm(3, 1), 2);
  EXPECT_EQ(q::ipel(3, 1), 7);
  ASSERT_EQ(q::npeaks, 3);
  // The positions were exchanged along with the dimensions: 8.2 stood in the third column of peak
  // 2.
  EXPECT_DOUBLE_EQ(q::ppm(2, 2), 8.2);
  EXPECT_DOUBLE_EQ(q::ppm(3, 2), 120.1);
  EXPECT_EQ(q::ipa(3, 3), atom(5, "N"));

  // HA of residue 2, HA of residue 3 and N of residue 4 contain no proton bonded to the nitrogen,
  // so no type can be chosen.
  read("# Number of dimensions 3\n   1 4.5 8.2 120.1 1 U 1.0 0.0 e 0 HA.2 HA.3 N.4\n");
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(printed("*** ERROR: Cannot guess peak list format.")) << screen();
  // The three peaks of the first list are kept after the failed guess.
  EXPECT_EQ(q::npeaks, 3);
}

// ---- ANSIG form ---------------------------------------------------------------

// An ANSIG line of n dimensions.
std::string ansig(const std::vector<double>& pos, double volume, const std::vector<std::string>& residues,
                  const std::vector<std::string>& names) {
  // Each number takes exactly 13 characters, as the reader goes by column and not by blanks.
  const auto e13 = [](double x) {
    char b[32];
    std::snprintf(b, sizeof b, "%13.6E", x);
    return std::string(b);
  };
  const std::size_t n = pos.size();
  std::string s;
  for (double p : pos) s += e13(p);
  // For three dimensions the four numbers fill 52 columns and the gap 12 * 3 + 30 = 66 more, so
  // the residues start at offset 118.
  s += e13(volume) + std::string(12 * n + 30, ' ');
  // Residue numbers are set to the right and atom names below to the left of fields of four.
  // Neither may be longer than four characters, because the unsigned difference would wrap to a
  // huge count.
  for (const auto& r : residues) s += std::string(4 - r.size(), ' ') + r;
  s += std::string(4 * n, ' ');
  for (const auto& a : names) s += a + std::string(4 - a.size(), ' ');
  return s + "\n";
}

TEST_F(PeakListReader, AnsigFixedColumns) {
  const std::string line = ansig({4.512, 8.231, 120.1}, 1.0e5, {"2", "3", "3"}, {"HA", "H", "N"});
  // These two checks concern the helper, not the reader: a wrong offset in the built line would
  // make the results below meaningless.
  ASSERT_EQ(line.substr(118, 12), "   2   3   3");
  ASSERT_EQ(line.substr(142, 12), "HA  H   N   ");
  // The second peak line has a blank residue and the third the unknown atom HX. Only two peaks are
  // expected, so one of these lines is not stored, and in the other the second dimension is
  // unassigned.
  const std::string text = "ANSIG v3.3 export crosspeaks file\n"
                           "dims:      3\n" +
                           line + ansig({4.4, 8.0, 119.0}, 2.0e5, {"2", "", "3"}, {"HA", "H", "N"}) +
                           ansig({4.4, 8.0, 119.0}, 2.0e5, {"2", "3", "3"}, {"HA", "HX", "N"});
  read(text, Options().with_format("N15NOESY H1 H2 N2").with_mode(2));
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npeaks, 2);
  // ANSIG lines built here carry no peak number; the peaks are numbered in the order in which they
  // are stored.
  EXPECT_EQ(q::npk(1), 1);
  EXPECT_EQ(q::npk(2), 2);
  EXPECT_DOUBLE_EQ(q::ppm(3, 1), 120.1);
  EXPECT_DOUBLE_EQ(q::vol(1), 1.0e5);
  EXPECT_EQ(q::ipa(1, 1), atom(2, "HA"));
  EXPECT_EQ(q::ipa(2, 1), atom(3, "H"));
  EXPECT_EQ(q::ipa(3, 1), atom(3, "N"));
  EXPECT_EQ(q::ipa(2, 2), 0);
  EXPECT_EQ(q::ipa(3, 2), atom(3, "N"));

  // Five dimensions are refused, and the two peaks read before must remain.
  read("ANSIG v3.3 export crosspeaks file\ndims:      5\n" + ansig({1, 2, 3, 4, 5}, 1.0, {}, {}));
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(printed("*** ERROR: Illegal number of dimensions for ANSIG peak list.")) << screen();
  EXPECT_EQ(q::npeaks, 2);
}

// ---- NMRView form -------------------------------------------------------------

const char* const kXpkHeader =
    "label dataset sw sf\n"
    "H1 H2 N2\n"
    "noesy.nv\n"
    "{6000.0} {6000.0} {2000.0}\n"
    "{600.0} {600.0} {60.8}\n"
    " H1.L H1.P H1.W H1.B H2.L H2.P H2.W H2.B N2.L N2.P N2.W N2.B vol int stat comment flag0\n";

TEST_F(PeakListReader, NmrviewPossibilitiesAndFields) {
  // A field in braces lists the possibilities, and words at the same place belong together: peak 1
  // has 12.HA, 3.H, 3.N as the first and 2.HA, 4.H, 3.N as the second. Each becomes an entry.
  const std::string text = std::string(kXpkHeader) +
                           "0 {2.HA} 4.5 0.02 0.04 {3.H} 8.2 0.03 0.05 {3.N} 120.0 0.3 0.5 100.0 90.0 0 {} 1\n"
                           "1 {12.HA 2.HA} 4.4 0 0 {3.H 4.H} 8.1 0 0 {3.N 3.N} 119.0 0 0 50.0 40.0 0 {} 0\n"
                           "2 {?} 4.3 0 0 {4.H} 8.0 0 0 {4.N} 118.0 0 0 50.0 40.0 -1 {TOLERANCE 0.1 0.2 0.3} 0\n";
  read(text, Options().with_format("N15NOESY H1 H2 N2").with_mode(2).with_weight(2.0));
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npeaks, 4);
  EXPECT_EQ(q::specnam(1), "noesy.nv");
  // The header values are stored as text with their braces removed.
  EXPECT_EQ(q::sw(3, 1), "2000.0");
  EXPECT_EQ(q::sf(1, 1), "600.0");
  EXPECT_EQ(q::lab(3, 1), "N2");
  // The tolerances come from the comment field of a peak, here peak 2.
  EXPECT_DOUBLE_EQ(q::tolpkl(3, 1), 0.3);
  // Peak 1 has two possibilities; residue 12 does not exist (silent mode).
  EXPECT_EQ(q::npk(2), 1);
  EXPECT_EQ(q::npk(3), 1);
  EXPECT_EQ(q::inpk(2), 2);
  EXPECT_EQ(q::ipa(1, 2), 0);
  EXPECT_EQ(q::ipa(2, 2), atom(3, "H"));
  EXPECT_EQ(q::ipa(1, 3), atom(2, "HA"));
  EXPECT_EQ(q::ipa(2, 3), atom(4, "H"));
  // The volume 50.0 times the weight 2.0, repeated for the second possibility.
  EXPECT_DOUBLE_EQ(q::vol(3), 100.0);
  // The nitrogen of possibility 2 is not the one bonded to its amide proton.
  EXPECT_TRUE(printed("*** WARNING: Inconsistency for assignment possibility 2 of peak 1.")) << screen();
  // In possibility 1 the proton and the nitrogen both belong to residue 3, so there is nothing to
  // warn about.
  EXPECT_FALSE(printed("possibility 1 of")) << screen();
  const q::NvPeak& nv = q::nvpeak(1);
  // The values of the file are kept as they were read, without the weight that is applied to vol.
  EXPECT_DOUBLE_EQ(nv.volval, 100.0);
  EXPECT_DOUBLE_EQ(nv.intval, 90.0);
  EXPECT_EQ(nv.flag0, 1);
  EXPECT_TRUE(nv.volcol);
  // Widths and bounds are stored in single precision, so they are compared with float constants;
  // 0.03 as a double would not be equal.
  EXPECT_FLOAT_EQ(nv.width(2), 0.03f);
  EXPECT_FLOAT_EQ(nv.bound(3), 0.5f);
  EXPECT_EQ(q::istat(4), -1);
  EXPECT_EQ(q::ipa(1, 4), 0);

  // Options intensity and killed.
  q::npeaks = 0;
  q::npkl = 0;
  lines_.clear();
  tovrakdata::infos = 3;
  // The weight is back at its default 1.0 here, so the volume taken from the intensity column is
  // 90.0 unchanged.
  read(text, Options().with_format("N15NOESY H1 H2 N2").with_mode(2).from_intensity().without_killed());
  ASSERT_FALSE(haverr()) << screen();
  // Peak 2 has status -1 and is left out; peak 0 and the two possibilities of peak 1 remain.
  EXPECT_EQ(q::npeaks, 3);
  EXPECT_DOUBLE_EQ(q::vol(1), 90.0);
  // Records that the volume did not come from the volume column.
  EXPECT_FALSE(q::nvpeak(1).volcol);
  EXPECT_TRUE(printed("1 peaks filtered out.")) << screen();

  // Without a format the type is guessed from the first assigned peak and
  // the data lines are read again: a peak of status -1 before it is
  // filtered out once.
  q::npeaks = 0;
  q::npkl = 0;
  lines_.clear();
  read(std::string(kXpkHeader) + "2 {?} 4.3 0 0 {4.H} 8.0 0 0 {4.N} 118.0 0 0 50.0 40.0 -1 {} 0\n" +
           "0 {2.HA} 4.5 0 0 {3.H} 8.2 0 0 {3.N} 120.0 0 0 100.0 90.0 0 {} 0\n",
       Options().with_mode(2).without_killed());
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::npeaks, 1);
  // The number 0 is a valid peak number here and not a sign of an empty entry.
  EXPECT_EQ(q::npk(1), 0);
  EXPECT_TRUE(printed("1 peaks filtered out.")) << screen();
  EXPECT_FALSE(printed("2 peaks filtered out.")) << screen();
}

TEST_F(PeakListReader, NmrviewFormatFromLabelsAndComments) {
  // Five labels give four dimensions.
  read("label dataset sw sf\nH1 H2 H3 H4 H5\nx\n{1} {1}\n{1} {1}\n H1.L H1.P H2.L H2.P vol\n");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::ndim(1), 4);
  EXPECT_EQ(q::lab(4, 1), "H4");

  const std::string head = "label dataset sw sf\nH1 H2\nx\n{1} {1}\n{1} {1}\n H1.L H1.P H2.L H2.P vol comment\n";
  lines_.clear();
  tovrakdata::erflag = false;
  EXPECT_EQ(read(head + "1 {?} 4.5 {?} 8.2 10.0 {}\n"), "NOESY H1 H2");
  ASSERT_FALSE(haverr()) << screen();
  // The comment of a peak can name the format, and it replaces the two-dimensional default just as
  // a tag line does in the XEASY form.
  EXPECT_EQ(read(head + "1 {?} 4.5 {?} 8.2 10.0 {QUARNFORMAT NOESY H2 H1}\n"), "NOESY H2 H1");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::iperm(1, q::npkl), 2);
  // With the order H2 H1 the first position of the line, 4.5, belongs to type dimension 2.
  EXPECT_DOUBLE_EQ(q::ppm(2, q::npeaks), 4.5);

  // A residue part with its chain letter (as write xpk writes residue
  // numbers like A2) names the residue; one without a number is a line
  // error.
  lines_.clear();
  read(head + "1 {A2.HA} 4.5 {3.H} 8.2 10.0 {}\n");
  EXPECT_FALSE(haverr()) << screen();
  lines_.clear();
  read(head + "1 {X.HA} 4.5 {3.H} 8.2 10.0 {}\n");
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(printed("Cannot read line 7:")) << screen();
}

// ---- Real data ----------------------------------------------------------------

// The first 13C-edited NOESY peak list of the 2L9R NEF file, written as an
// XEASY list: the positions come back in the dimensions the format names.
TEST_F(PeakListReader, RealNoesyPositions) {
  const std::string path = test_data::data_file("real/2l9r/2l9r.nef");
  std::ifstream nef(path);
  ASSERT_TRUE(nef) << "missing data file " << path;
  std::string line;
  // Skips ahead to the first peak loop of the file; later spectra are not read because collecting
  // ends at its stop_.
  while (std::getline(nef, line) && line.find("_nef_peak.index") == std::string::npos) {
  }
  while (std::getline(nef, line) && line.find("_nef_peak.") != std::string::npos) {
  }
  struct Peak {
    int id;
    double c, h1, h2;
  };
  std::vector<Peak> peaks;
  while (std::getline(nef, line) && line.find("stop_") == std::string::npos) {
    std::istringstream w(line);
    std::vector<std::string> f;
    for (std::string s; w >> s;) f.push_back(s);
    // The row is used up to its eleventh word, so anything shorter cannot be a peak row.
    if (f.size() < 11) continue;
    // The second word is the peak number; the seventh, ninth and eleventh are the positions in the
    // order carbon, H1, H2.
    peaks.push_back({std::stoi(f[1]), std::stod(f[6]), std::stod(f[8]), std::stod(f[10])});
  }
  // Ensures that the comparison in steps of 97 below looks at more than one peak, at least entries
  // 1 and 98.
  ASSERT_GT(peaks.size(), 100u);
  // Puts the carbon first, unlike the type, whose order is H1, H2, C2, so the reader has to
  // rearrange every line.
  std::string text = "# Number of dimensions 3\n#SPECTRUM C13NOESY C2 H1 H2\n";
  for (const Peak& p : peaks) {
    char b[160];
    // Three decimals are written, so the comparison within 1e-9 holds for positions that have no
    // more than three. The zeros at the end leave all dimensions unassigned.
    std::snprintf(b, sizeof b, "%6d %8.3f %8.3f %8.3f 1 U 1.000E+00 0.000E+00 e 0 0 0 0\n", p.id, p.c, p.h1, p.h2);
    text += b;
  }
  read(text);
  ASSERT_FALSE(haverr()) << screen();
  // Without further assignment lines there is one entry per peak, so entry e belongs to element e
  // - 1 of the vector.
  ASSERT_EQ(q::npeaks, static_cast<int>(peaks.size()));
  for (int e = 1; e <= q::npeaks; e += 97) {
    const Peak& p = peaks[static_cast<std::size_t>(e - 1)];
    EXPECT_EQ(q::npk(e), p.id);
    EXPECT_NEAR(q::ppm(1, e), p.h1, 1e-9);
    EXPECT_NEAR(q::ppm(2, e), p.h2, 1e-9);
    // The carbon stood in the first column and must come back as type dimension 3.
    EXPECT_NEAR(q::ppm(3, e), p.c, 1e-9);
  }
}

}  // namespace
}  // namespace quarn
