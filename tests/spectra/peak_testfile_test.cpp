// Peak test files: layout, round trip and the rejection of malformed files.
#include "spectra/peak_testfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "common/spectrum_fixture.h"
#include "common/test_data.h"
#include "spectra/validation_peaks.h"

namespace quarn::spectrum_util {
namespace {

namespace fs = std::filesystem;

// Splits at newlines and drops them. A final newline adds no empty entry, so the size is the
// number of lines in the file.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Gives each test a two-dimensional spectrum with three default records, whose name points into a
// temporary directory, and captures messages through the interpreter fixture.
class PeakTestFile : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    destroy_public_spectra();
    dir_ = fs::temp_directory_path() / ("quarn_ptest_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    s_ = test::add_spectrum(2, {64, 32, 1, 1});
    // The name carries the full path without an ending; the writer and the reader append ".test"
    // or ".random.test" to it.
    public_spectra.basis(s_).name = (dir_ / "noesy").string();
    allocate_all_peaks(s_, 3);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    destroy_public_spectra();
    InterpreterTest::TearDown();
  }
  // A filled set: values representable in the file's decimals.
  void fill() {
    // Nearly every field gets a value of its own, so that two columns swapped in the file would
    // show up in the comparison.
    PeakSet& set = public_spectra.all_peaks(s_);
    set.n_measured = 2;
    set.n_simulated = 1;
    set.n_matched = 1;
    set.n_unflagged = 0;
    set.n_b = 4;
    set.n_extra = 5;
    for (int i = 1; i <= 3; ++i) {
      PeakRecord& p = set.peak(i);
      p.ppm(1) = 8.125 + i;
      p.ppm(2) = -0.5 * i;
      p.intensity = 12500.0 * i;
      p.corr_intensity = 0.03125;
      p.value_3 = -4.5e-3;
      p.weight = 0.75;
      p.value_5 = 1.5;
      p.score = 0.0625;
      p.distance = 3.25;
      p.intensity_distance = 4.5;
      p.value_9 = 2.0;
      p.deviation = 1.25;
      p.grid_pos = {10 * i, 20 + i, 0, 0};
      p.atom1 = 100 + i;
      p.atom2 = 200 + i;
      p.penalty = 0.5;
      p.value_12 = 0.875;
      // Over the three records the flags read TTF, FFT, FTF and FTT. No two are alike, so a mix-up
      // of their order cannot go unnoticed.
      p.measured = i <= 2;
      p.predicted = i == 3;
      p.aux_flag = i == 2;
      p.counted = i != 1;
    }
    set.peak(1).neighbours.allocate(2);
    set.peak(1).neighbours(1) = 1;
    set.peak(1).neighbours(2) = 2;
    set.peak(1).n_neighbours = 2;
    // An allocated list without elements, in contrast to record 3, whose list is not allocated
    // here at all. Reading must bring back the former as an allocated list of size 0.
    set.peak(2).neighbours.allocate(0);
    set.peak(2).n_neighbours = 0;
    set.peak(1).matches.allocate(1);
    set.peak(1).matches(1) = 3;
    set.peak(1).n_matches = 1;
    set.peak(2).n_matches = 0;
  }
  std::string text(const char* suffix = ".test") const {
    return test_data::file_text(dir_ / (std::string("noesy") + suffix));
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the reader opens the file.
  void write_text(const std::string& t) const { std::ofstream(dir_ / "noesy.test") << t; }
  fs::path dir_;
  int s_ = 0;
};

// Pins the columns for untouched records: one header line, then five lines for each of the three
// records, as no match line is written without matches.
TEST_F(PeakTestFile, DefaultRecordsLayout) {
  write_peak_testfile(s_, false);
  const std::vector<std::string> l = lines_of(text());
  ASSERT_EQ(l.size(), 1u + 3u * 5u);
  EXPECT_EQ(l[0], "    3     0     0     0     0     0     0");
  // The header is one field of 5 characters and six of 6, 5 + 36 = 41.
  EXPECT_EQ(l[0].size(), 41u);
  EXPECT_EQ(l[1], "peak     1");
  EXPECT_EQ(l[2].size(), 207u);
  EXPECT_EQ(l[2].substr(0, 22), "-999.00000 -999.00000 ");  // dimensions of the record
  EXPECT_EQ(l[2].substr(22, 10), "-999.00000");             // the third, which the spectrum lacks
  EXPECT_EQ(l[2].substr(33, 12), "-0.99900E+03");
  EXPECT_EQ(l[3], "neigh     1");  // no neighbours: the record's own number
  EXPECT_EQ(l[4], "num_match   0");
  // The flags stand in the order measured, predicted, aux_flag, counted; only counted is set by
  // default.
  EXPECT_EQ(l[5], "FFFT");
  EXPECT_EQ(l[6], "peak     2");
}

TEST_F(PeakTestFile, RoundTrip) {
  fill();
  write_peak_testfile(s_, false);
  // This has to be a copy, because the set in the store is replaced before the file is read back.
  const PeakSet written = public_spectra.all_peaks(s_);
  const std::vector<std::string> l = lines_of(text());
  // Records, measured, simulated, matched, unflagged, n_b and n_extra, in this order.
  EXPECT_EQ(l[0], "    3     2     1     1     0     4     5");
  EXPECT_EQ(l[3], "neigh     1     2");
  EXPECT_EQ(l[4], "num_match   1");
  // A record with matches has this additional line, which moves its flags to index 6 and all later
  // records down by one.
  EXPECT_EQ(l[5], "match     3");
  EXPECT_EQ(l[6], "TFFF");
  EXPECT_EQ(l[2].substr(0, 21), "   9.12500   -0.50000");
  // Grid positions. The third is written as -999 because the spectrum has two axes, although the
  // record holds 0 there.
  EXPECT_EQ(l[2].substr(149, 14), "  10   21 -999");
  // Both atoms, then the numbers of neighbours and matches, which must agree with the list lines
  // below.
  EXPECT_EQ(l[2].substr(164, 21), "  101   201    2    1");
  EXPECT_EQ(l[2].substr(185), "    0.50000    0.87500");

  // Read back into a fresh set with the same number of records.
  allocate_all_peaks(s_, 2);
  allocate_all_peaks(s_, 3);
  bool ok = false;
  read_peak_test_data(s_, ok);
  ASSERT_TRUE(ok);
  const PeakSet& read = public_spectra.all_peaks(s_);
  EXPECT_EQ(read.n_b, 4);
  EXPECT_EQ(read.n_extra, 5);
  for (int i = 1; i <= 3; ++i) {
    const PeakRecord& a = written.peak(i);
    const PeakRecord& b = read.peak(i);
    EXPECT_EQ(a.ppm(1), b.ppm(1));
    EXPECT_EQ(a.ppm(2), b.ppm(2));
    // Compares through member pointers with exact equality, which works because the chosen values
    // lose nothing in the decimals of the file.
    for (auto f : {&PeakRecord::intensity, &PeakRecord::corr_intensity, &PeakRecord::value_3, &PeakRecord::weight,
                   &PeakRecord::value_5, &PeakRecord::score, &PeakRecord::distance, &PeakRecord::intensity_distance,
                   &PeakRecord::value_9, &PeakRecord::deviation, &PeakRecord::penalty, &PeakRecord::value_12})
      EXPECT_EQ(a.*f, b.*f) << i;
    EXPECT_EQ(a.grid_pos, b.grid_pos);
    EXPECT_EQ(a.atom1, b.atom1);
    EXPECT_EQ(a.atom2, b.atom2);
    EXPECT_EQ(a.n_neighbours, b.n_neighbours);
    EXPECT_EQ(a.n_matches, b.n_matches);
    EXPECT_EQ(std::vector<int>(a.neighbours.begin(), a.neighbours.end()),
              std::vector<int>(b.neighbours.begin(), b.neighbours.end()));
    // The state of the list matters as well as its contents: a record without a match list must
    // not come back with an empty one.
    EXPECT_EQ(a.matches.allocated(), b.matches.allocated()) << i;
    EXPECT_EQ(std::vector<int>(a.matches.begin(), a.matches.end()),
              std::vector<int>(b.matches.begin(), b.matches.end()));
    EXPECT_EQ(a.measured, b.measured);
    EXPECT_EQ(a.predicted, b.predicted);
    EXPECT_EQ(a.aux_flag, b.aux_flag);
    EXPECT_EQ(a.counted, b.counted);
  }
  EXPECT_TRUE(read.peak(2).neighbours.allocated());
  EXPECT_EQ(read.peak(2).neighbours.size(), 0);
}

// The two names do not replace each other: a file written as random is not found by the reader. A
// missing input gives a warning and ok = false without raising the error state, while an output
// that cannot be opened raises it.
TEST_F(PeakTestFile, RandomNameAndFailures) {
  write_peak_testfile(s_, true);
  EXPECT_TRUE(fs::exists(dir_ / "noesy.random.test"));
  EXPECT_FALSE(fs::exists(dir_ / "noesy.test"));
  // Starts as true so that the reader has to clear it.
  bool ok = true;
  read_peak_test_data(s_, ok);  // only ".test" is read
  EXPECT_FALSE(ok);
  EXPECT_EQ(lines_.back(), "*** WARNING: " + (dir_ / "noesy.test").string() + " could not be opened");
  EXPECT_FALSE(haverr());
  // The directory "missing" is never created, so opening the file for writing fails.
  public_spectra.basis(s_).name = (dir_ / "missing" / "noesy").string();
  write_peak_testfile(s_, false);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lines_.back(), "*** ERROR: Could not open " + (dir_ / "missing" / "noesy.test").string() + " for writing.");
}

// Flags are accepted in either case and with blanks between them, a short flag line sets only the
// flags it has, and a file that ends inside a record still counts as read.
TEST_F(PeakTestFile, FlagLinesAndEarlyEnd) {
  fill();
  write_peak_testfile(s_, false);
  std::vector<std::string> l = lines_of(text());
  // Record 1: flags t F f t; record 2: "T F" sets two; the file ends after
  // the values line of record 3.
  l[6] = "tFft";
  l[11] = "T F";
  std::string t;
  for (std::size_t k = 0; k <= 13; ++k) t += l[k] + "\n";
  write_text(t);
  PeakSet& set = public_spectra.all_peaks(s_);
  // Both values differ from those in the file, which tells a field that was read from one that was
  // left alone: counted has no letter in "T F" and stays false, atom1 changes from 77 to 103.
  set.peak(2).counted = false;
  set.peak(3).atom1 = 77;
  bool ok = false;
  read_peak_test_data(s_, ok);
  ASSERT_TRUE(ok);
  const PeakSet& r = public_spectra.all_peaks(s_);
  EXPECT_TRUE(r.peak(1).measured);
  EXPECT_FALSE(r.peak(1).predicted);
  EXPECT_FALSE(r.peak(1).aux_flag);
  EXPECT_TRUE(r.peak(1).counted);
  EXPECT_TRUE(r.peak(2).measured);
  EXPECT_FALSE(r.peak(2).predicted);
  EXPECT_FALSE(r.peak(2).counted);  // left as it was
  EXPECT_EQ(r.peak(3).atom1, 103);  // its values line was read
}

// A file is accepted as a whole or not at all. Each case spoils one line of a good file, and
// neither the records nor the header counts may change.
TEST_F(PeakTestFile, MalformedFilesChangeNothing) {
  fill();
  write_peak_testfile(s_, false);
  const std::vector<std::string> good = lines_of(text());
  struct Case {
    const char* what;
    std::size_t line;
    std::string replacement;
  };
  // Line numbers follow the layout of the filled set: 0 is the header, 1 to 6 belong to record 1.
  // Replacements in the values line keep its width, so that only the intended field is wrong.
  const Case cases[] = {
      {"record number beyond the set", 1, "peak     4"},
      {"record number 0", 1, "peak     0"},
      {"not a peak line", 1, "peek     1"},
      {"malformed number", 2, std::string(good[2]).replace(0, 10, "   9.1x500")},
      {"blank value", 2, std::string(good[2]).replace(11, 10, "          ")},
      {"neighbour beyond the set", 3, "neigh     1     9"},
      {"neighbour line too short", 3, "neigh     1"},
      {"match beyond the set", 5, "match    -1"},
      {"header announcing more records", 0, "    4     2     1     1     0     4     5"},
      {"header of words", 0, "three records"},
      {"more measured peaks than records", 0, "    3     4     1     1     0     4     5"},
      {"more matches than the match list", 2, std::string(good[2]).replace(181, 4, "   2")},
      {"empty file", 99, ""},
  };
  for (const Case& c : cases) {
    std::string t;
    // 99 lies beyond the last line and leaves the text empty.
    if (c.line != 99)
      for (std::size_t k = 0; k < good.size(); ++k) t += (k == c.line ? c.replacement : good[k]) + "\n";
    write_text(t);
    // Allocating again gives default records and counts, so that nothing carries over from the
    // previous case.
    allocate_all_peaks(s_, 2);
    allocate_all_peaks(s_, 3);
    // The good file has 101 here. In several cases the faulty line comes after the values line of
    // record 1, so a reader that stored while reading would already have overwritten the 55.
    public_spectra.all_peaks(s_).peak(1).atom1 = 55;
    bool ok = true;
    read_peak_test_data(s_, ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(public_spectra.all_peaks(s_).peak(1).atom1, 55) << c.what;
    // The header of the good file would set 4, so 0 shows that its counts were not taken over
    // either.
    EXPECT_EQ(public_spectra.all_peaks(s_).n_b, 0) << c.what;
  }
}

}  // namespace
}  // namespace quarn::spectrum_util
