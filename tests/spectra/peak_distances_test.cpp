// Distances of the validation peak records over a small bundle (plain mean
// over the structures, r^-6 over ambiguous pairs) and their classes.
#include "spectra/peak_distances.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "common/spectrum_fixture.h"
#include "common/test_data.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "spectra/validation_peaks.h"

namespace quarn::spectrum_util {
namespace {

namespace q = quarndata;

// Four atoms in three structures: atom 2 lies 3, 4 and 5 A from atom 1,
// atoms 3 and 4 lie 3 A from atom 1 in every structure. Records 1-3 of the
// spectrum are measured, 4-6 simulated (peak entries 4-6 assigned to the
// pairs 1-2, 1-3 and 1-4).
class PeakDistances : public testing_interp::InterpreterTest {
 protected:
  // Builds the bundle, the peak entries and the matching records by hand, so that the distances
  // follow from a few coordinates. The peak store and the spectrum are filled separately but must
  // name the same atom pairs, with entry e and record e agreeing for 4 to 6.
  void SetUp() override {
    InterpreterTest::SetUp();
    destroy_public_spectra();
    q::na = 4;
    q::coo.allocate(1, 3, 0, 16);
    q::coo.fill(0.0);
    // Structure s occupies columns 4s+1 to 4s+4, so columns 1 to 4 stay zero. Atom 1 sits at the
    // origin and each other atom moves along one axis only, which makes its distance the size of
    // that coordinate: atom 2 gets 2 + s, that is 3, 4 and 5.
    for (int s = 1; s <= 3; ++s) {
      const long o = 4L * s;
      q::coo(1, o + 2) = 2.0 + s;
      q::coo(2, o + 3) = 3.0;
      q::coo(3, o + 4) = -3.0;
      q::coo(1, o + 1) = 0.0;
    }
    q::ias.allocate(1, 16);
    // Every column gets the atom number within its structure; column 6, the second atom of
    // structure 1, gives (6 - 1) % 4 + 1 = 2.
    for (int i = 1; i <= 16; ++i) q::ias(i) = (i - 1) % 4 + 1;
    q::isstr.allocate(1, 3);
    for (int s = 1; s <= 3; ++s) q::isstr(s) = s;
    q::nsstr = 3;
    alopik(6, 0);
    for (int e = 1; e <= 6; ++e) inipik(e);
    // Only entries 4 to 6 receive atoms: e - 2 gives the partners 2, 3 and 4 of atom 1.
    for (int e = 4; e <= 6; ++e) {
      q::ipa(1, e) = 1;
      q::ipa(2, e) = e - 2;
    }
    q::npeaks = 6;
    s_ = test::add_spectrum(2, {8, 8, 1, 1});
    allocate_all_peaks(s_, 6);
    PeakSet& set = public_spectra.all_peaks(s_);
    set.n_measured = 3;
    for (int i = 1; i <= 6; ++i) {
      PeakRecord& p = set.peak(i);
      p.measured = i <= 3;
      if (i >= 4) {
        p.atom1 = 1;
        p.atom2 = i - 2;
      }
    }
    // Match lists hold the numbers of simulated records, not of atoms, so 4 stands for the pair
    // 1-2.
    set.peak(1).n_matches = 1;  // matched to the pair 1-2
    set.peak(1).matches.allocate(1);
    set.peak(1).matches(1) = 4;
    set.peak(2).n_matches = 2;  // to the pairs 1-3 and 1-4
    set.peak(2).matches.allocate(2);
    set.peak(2).matches(1) = 5;
    set.peak(2).matches(2) = 6;
    set.peak(3).n_matches = 0;
    // Maps position c in the simulated range to its peak entry: 1, 2, 3 become 4, 5, 6.
    map_.allocate(3);
    for (int c = 1; c <= 3; ++c) map_(c) = 3 + c;
  }
  void TearDown() override {
    // These are globals shared with other tests; a debug_mode left on would make later distance
    // calls write their file too.
    debug_mode = false;
    q::nsstr = 0;
    q::npeaks = 0;
    destroy_public_spectra();
    InterpreterTest::TearDown();
  }
  int s_ = 0;
  Array<std::int32_t> map_;
};

// The simulated records must get their distances before the measured ones, which are derived from
// them through the match lists.
TEST_F(PeakDistances, MeanOverStructuresAndR6OverPairs) {
  Array<double> dist(3);
  collect_atom_distances(dist, {4, 6}, s_, map_);
  const PeakSet& set = public_spectra.all_peaks(s_);
  EXPECT_DOUBLE_EQ(dist(1), 4.0);  // (3 + 4 + 5) / 3
  EXPECT_DOUBLE_EQ(dist(2), 3.0);
  EXPECT_DOUBLE_EQ(set.peak(4).distance, 4.0);
  EXPECT_DOUBLE_EQ(set.peak(6).distance, 3.0);
  EXPECT_DOUBLE_EQ(set.peak(1).distance, 4.0);  // its single match
  // The r^-6 terms are summed, not averaged: (2 * 3^-6)^(-1/6) = 3 * 2^(-1/6) = 2.673. An average
  // over the two equal pairs would give 3.0 instead.
  EXPECT_NEAR(set.peak(2).distance, 3.0 * std::pow(2.0, -1.0 / 6.0), 1e-6);
  EXPECT_NEAR(set.peak(2).distance, 2.673, 5e-4);
  EXPECT_EQ(set.peak(3).distance, -999.0);  // no match
}

// Record 6 becomes the pair 1-1 with length 0, for which r^-6 has no finite value. Record 2,
// matched to records 5 and 6, must then come out as exactly 0 and not as NaN or the 3 A of its
// other pair.
TEST_F(PeakDistances, PairOfOneAtomGivesZero) {
  public_spectra.all_peaks(s_).peak(6).atom2 = 1;
  Array<double> dist(3);
  collect_atom_distances(dist, {4, 6}, s_, map_);
  EXPECT_EQ(public_spectra.all_peaks(s_).peak(2).distance, 0.0);
}

TEST_F(PeakDistances, DebugFile) {
  // The debug file has a fixed relative name, so the test works inside a directory of its own; the
  // process id keeps parallel runs apart.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quarn_dist_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  debug_mode = true;
  Array<double> dist(3);
  collect_atom_distances(dist, {4, 6}, s_, map_);
  // Read the text now, because the next call replaces the file of the same name.
  const std::string text = test_data::file_text("distances_structure.dbg");
  collect_atom_distances(dist, {5, 4}, s_, map_);  // no simulated peak: an empty file
  const std::string empty = test_data::file_text("distances_structure.dbg");
  // The working directory is restored before the temporary one is removed, and both happen ahead
  // of the checks so that a mismatch leaves nothing behind.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  // Each line holds the record number, its two atoms and the averaged distance.
  EXPECT_EQ(text, "   4    1    2  4.0000\n   5    1    3  3.0000\n   6    1    4  3.0000\n");
  EXPECT_EQ(empty, "");
}

// Classes include their lower bound and exclude the upper one: 0.5 is class 2 while 0.49999 is
// class 1. Zero, negative values such as the -999 marker, and NaN, which compares false with every
// bound, belong to no class and give -1.
TEST(DistanceClasses, Boundaries) {
  const std::pair<double, int> cases[] = {{0.5, 2}, {0.49999, 1}, {5.0, 7}, {0.0, -1}, {-3.0, -1},        {-999.0, -1},
                                          {1.0, 3}, {2.5, 4},     {3.0, 5}, {4.99, 6}, {std::nan(""), -1}};
  for (const auto& [d, c] : cases) EXPECT_EQ(dist_category(d), c) << d;
}

// Provides a spectrum without records; a test that needs them allocates its own.
class DistanceTables : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    destroy_public_spectra();
    s_ = test::add_spectrum(1, {8, 1, 1, 1});
  }
  void TearDown() override {
    destroy_public_spectra();
    InterpreterTest::TearDown();
  }
  int s_ = 0;
};

// One record per combination of flags, match count and list shows which table it enters and which
// of its two distances picks the class.
TEST_F(DistanceTables, KindsAndClasses) {
  struct Row {
    bool measured, predicted, counted;
    int n_matches;
    bool listed;  // a match list exists
    double distance, intensity_distance;
  };
  const Row rows[] = {
      {true, false, true, 1, true, 1.5, 9.0},       // 1 matched, class 3
      {true, false, true, 2, true, 1.2, 9.0},       // 2 matched, class 3
      {true, false, false, 1, true, 4.5, 9.0},      // 3 matched, not counted: class 6 other
      {true, false, true, 1, true, -999.0, 9.0},    // 4 matched without a distance: nowhere
      {false, true, true, -999, false, 3.5, 0.0},   // 5 missing, class 5
      {true, true, true, 0, false, 0.7, 4.2},       // 6 measured, predicted, no list: missing (class 2)
      {true, false, true, 0, false, 0.7, 4.2},      // 7 unpredicted, by intensity distance: class 6
      {true, true, false, 0, true, 0.7, 6.0},       // 8 unpredicted (list exists), not counted: class 7 other
      {false, false, true, -999, false, 2.0, 2.0},  // 9 neither: nowhere
  };
  allocate_all_peaks(s_, 9);
  PeakSet& set = public_spectra.all_peaks(s_);
  for (int i = 1; i <= 9; ++i) {
    const Row& w = rows[i - 1];
    PeakRecord& p = set.peak(i);
    p.measured = w.measured;
    p.predicted = w.predicted;
    p.counted = w.counted;
    p.n_matches = w.n_matches;
    // Row 8 has no matches but still needs an allocated list, hence at least one element. That
    // list is what separates it from row 6, which has the same flags and a match count of 0 too.
    if (w.listed) p.matches.allocate(std::max(w.n_matches, 1));
    p.distance = w.distance;
    p.intensity_distance = w.intensity_distance;
  }
  Array2<std::int32_t> ml(7, 3), mi(7, 3), ul(7, 3);
  ClassCounts mc{}, mic{}, uc{}, omc{}, omic{}, ouc{};
  cluster_differences(ml, mc, mi, mic, ul, uc, s_, omc, omic, ouc);
  // ClassCounts is indexed from 0 and the lists from 1, so class 3 is element 2 here and row 3 in
  // ml. Unused list columns hold -999.
  EXPECT_EQ(mc, (ClassCounts{0, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(ml(3, 1), 1);
  EXPECT_EQ(ml(3, 2), 2);
  EXPECT_EQ(ml(3, 3), -999);
  EXPECT_EQ(omc, (ClassCounts{0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(mic, (ClassCounts{0, 1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(omic, (ClassCounts{}));
  // Row 7 has distance 0.7, which would be class 2; its intensity distance 4.2 puts it in class 6.
  EXPECT_EQ(uc, (ClassCounts{0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(ouc, (ClassCounts{0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(mi(5, 1), -999);  // the missing and unpredicted lists stay empty
  EXPECT_EQ(ul(6, 1), -999);

  Array2<std::int32_t> narrow(7, 1);  // one column: the second match is counted only
  cluster_differences(narrow, mc, mi, mic, ul, uc, s_, omc, omic, ouc);
  // Still 2 and not 4, since the counts start again from zero on each call.
  EXPECT_EQ(mc[2], 2);
  EXPECT_EQ(narrow(3, 1), 1);
}

// Checks the exact printed text. The total is the sum of the classes, 2 + 1 + 12 = 15, and each
// share is its part of the sum, so 1 of 4 prints as 25.000 %.
TEST_F(DistanceTables, Output) {
  produce_cluster_output({0, 0, 2, 0, 1, 0, 12}, "MATCHES (avrg. distances)");
  const std::vector<std::string> table = {
      "    MATCHES (avrg. distances)", "    (0.0,0.5) A:      0", "    [0.5,1.0) A:      0",
      "    [1.0,2.0) A:      2",       "    [2.0,3.0) A:      0", "    [3.0,4.0) A:      1",
      "    [4.0,5.0) A:      0",       "    [5.0,...) A:     12", "    Total:      15"};
  EXPECT_EQ(lines_, table);
  lines_.clear();
  produce_class_contribution_output({1.0, 1.0, 2.0});
  const std::vector<std::string> shares = {"    match      : 25.000 % of total zeta value",
                                           "    unpredicted: 25.000 % of total zeta value",
                                           "    missing    : 50.000 % of total zeta value"};
  EXPECT_EQ(lines_, shares);
  lines_.clear();
  // With a sum of zero there is no share to compute, so nothing is printed.
  produce_class_contribution_output({0.0, 0.0, 0.0});
  EXPECT_TRUE(lines_.empty());
  produce_class_contribution_output({0.0, 0.0, 1.0});
  // 100.000 is one character longer than 25.000 and widens the line instead of being cut.
  EXPECT_EQ(lines_.back(), "    missing    : 100.000 % of total zeta value");
}

}  // namespace
}  // namespace quarn::spectrum_util
