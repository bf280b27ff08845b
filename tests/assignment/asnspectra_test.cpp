/*
 * Checks the spectrum type and its peak operations (storing, sorting, box, point and closest-peak
 * searches, selection probabilities, degeneracy counts, projections) and then the building of
 * spectra from stored peak lists. The spectrum tests mostly start from make_spec, which fills,
 * sorts and indexes a spectrum, and then change fields such as nass or weight directly to set up a
 * situation. Results are compared with values worked out by hand or with plain brute-force scans.
 * The building tests instead fill the global peak store, run build_spectra and read the outcome
 * from the fixture's data and ok. Tests on random peaks seed the shared generator first, so their
 * draws repeat.
 */
#include "assignment/asnspectra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assignment/asndata.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asnvalues.h"
#include "common/nef_shifts.h"
#include "common/test_data.h"
#include "assignment_fixture.h"
#include "data/quarndata.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
namespace sc = spec_class;

// Accuracies H, N, C, P of the assignment settings.
Array<double> accuracies(double h = 0.03, double n = 0.4, double c = 0.3) {
  Array<double> a(1, 4);
  a(1) = h;
  a(2) = n;
  a(3) = c;
  // P has no parameter and stays at 0.5; the spectra made here use H, N and C.
  a(4) = 0.5;
  return a;
}

// A spectrum of the given nuclei and peaks; tol 0 takes the accuracies.
sc::spec make_spec(const std::vector<int>& nuclei, const std::vector<std::vector<double>>& peaks,
                   const Array<double>& acc = accuracies(), double tol = 0.0) {
  const auto nd = static_cast<std::int32_t>(nuclei.size());
  Array<std::int32_t> nuc(1, nd);
  // The identity permutation keeps dimension d of the given peaks as dimension d of the spectrum,
  // so the tests can compare ppm(d, p) with their input directly.
  Array<std::int32_t> perm(1, nd);
  Array<double> t(1, nd);
  for (int d = 1; d <= nd; ++d) {
    nuc(d) = nuclei[static_cast<std::size_t>(d - 1)];
    perm(d) = d;
    t(d) = tol;
  }
  sc::spec s;
  // The number of peaks is fixed here, before the first one is stored, so the loop below must add
  // exactly that many.
  sc::init_spec(s, 1, "test", nuc, nd, perm, static_cast<std::int32_t>(peaks.size()), acc, t);
  std::int32_t row = 0;
  for (const auto& p : peaks) {
    ++row;
    // Only a bare pointer is passed, so a peak must hold at least as many shifts as there are
    // nuclei. Peaks are numbered from 1 in input order, and the tests rely on this when they name
    // a peak.
    sc::add_specpeak(s, p.data(), row, row);
  }
  // Sorting and tree building work on the whole peak table, so they come after the last peak is
  // added; the box searches need the tree.
  sc::sort_peaks(s);
  sc::build_rangetree(s);
  return s;
}

// One row per dimension, with the lower bound in column 1 and the upper bound in column 2. The
// bounds are taken as given, so the caller must order them.
Array2<double> make_box(const std::vector<std::pair<double, double>>& b) {
  Array2<double> box(static_cast<long>(b.size()), 2);
  for (long d = 1; d <= static_cast<long>(b.size()); ++d) {
    box(d, 1) = b[static_cast<std::size_t>(d - 1)].first;
    box(d, 2) = b[static_cast<std::size_t>(d - 1)].second;
  }
  return box;
}

class SpectrumTest : public AssignmentTest {};

TEST_F(SpectrumTest, StoresSortsAndBoundsPeaks) {
  auto s = make_spec({1, 7}, {{8.5, 120.0}, {7.1, 130.0}, {9.0, 110.0}, {7.1, 115.0}});
  EXPECT_EQ(s.inspos, 1);  // wrapped after the fourth peak
  // sortidx(d, k) is the number of the peak at rank k in dimension d. The shift 7.1 occurs twice,
  // so neighbouring ranks may be equal and the test must not demand a strict rise.
  for (long d = 1; d <= 2; ++d)
    for (std::int32_t k = 2; k <= 4; ++k)
      EXPECT_LE(s.ppm(d, s.sortidx(d, k - 1)), s.ppm(d, s.sortidx(d, k)));
  Array<double> lo;
  Array<double> hi;
  sc::get_minmaxfreq(s, lo, hi);
  EXPECT_EQ(lo(1), 7.1);
  EXPECT_EQ(hi(1), 9.0);
  EXPECT_EQ(lo(2), 110.0);
  EXPECT_EQ(s.minmaxfreq(2, 2), 130.0);
  EXPECT_EQ(s.upl(1), 0.0);  // no upper limit given
  EXPECT_EQ(s.weight(3), 1.0);
  sc::del_spec(s);
}

TEST_F(SpectrumTest, SummaryListsNucleiAndResidueClasses) {
  auto s = make_spec({1, 7, 1}, {{8.0, 120.0, 4.0}});
  // Dropping the lines captured so far leaves just the summary in lines_, which the count of six
  // depends on.
  lines_.clear();
  sc::print_spec(s);
  EXPECT_EQ(lines_.size(), 6u);
  std::string all;
  for (const auto& l : lines_) all += l + "\n";
  EXPECT_NE(all.find("Atom types: H N H"), std::string::npos) << all;
  EXPECT_NE(all.find("Number Peaks: 1"), std::string::npos) << all;
  EXPECT_EQ(all.find("Residue classes:"), std::string::npos) << all;
  // Two of the three dimensions get a class, both with the value 4. The summary is then expected
  // to say 2, so equal classes are not merged into one.
  s.resclass(1, 1) = 4;
  s.resclass(1, 3) = 4;
  lines_.clear();
  sc::print_spec(s);
  all.clear();
  for (const auto& l : lines_) all += l + "\n";
  EXPECT_NE(all.find("Residue classes: 2"), std::string::npos) << all;
}

TEST_F(SpectrumTest, PointSearchCases) {
  // Peaks 1 and 2 near (8, 120), peak 3 far away.
  auto s = make_spec({1, 7}, {{8.0, 120.0}, {8.02, 120.5}, {10.0, 100.0}});
  // Each entry holds a value, its width and a flag that it is set.
  Array<value_class::value> centre(1, 2);
  centre(1) = {8.0, 0.05, true};
  centre(2) = {120.0, 1.0, true};
  const auto window = make_box({{7.5, 8.5}, {115.0, 125.0}});
  // A false entry leaves the dimension to the centre and its width; a true entry restricts it by
  // the window alone. The test after this one shows that with all entries true no random deviate
  // is drawn.
  Array<bool> free_dims(1, 2);
  free_dims.fill(false);
  Array<bool> windowed(1, 2);
  windowed.fill(true);
  struct Case {
    const char* what;
    std::vector<int> taken;
    Array2<double> window;
    const Array<bool>* use;
    std::vector<int> allowed;  // chosen must be one of these (0: unchanged)
    bool found;
  };
  const auto empty = make_box({{5.0, 6.0}, {115.0, 125.0}});
  // Peak 3 at (10, 100) lies outside the window 7.5..8.5 by 115..125, so it is never an allowed
  // answer. With peaks 1 and 2 both taken, found is still true while chosen stays 0: found tells
  // that the window holds peaks, not that one was chosen.
  const std::vector<Case> cases = {
      {"one free peak", {2}, window, &free_dims, {1}, true},
      {"either free peak", {}, window, &windowed, {1, 2}, true},
      {"all peaks taken", {1, 2}, window, &free_dims, {0}, true},
      {"empty window", {}, empty, &free_dims, {0}, false},
  };
  math_class::set_randseed(7);
  for (const auto& c : cases) {
    // The spectrum is shared by the cases, so the marks left by the previous case must be cleared
    // first.
    for (std::int32_t p = 1; p <= s.npeaks; ++p) s.nass(p) = 0;
    for (int p : c.taken) s.nass(p) = 1;
    std::int32_t chosen = 0;
    // Starting from the opposite of the wanted answer makes the check fail if the search does not
    // write the flag.
    bool found = !c.found;
    sc::search_pointtree(s, centre, c.window, *c.use, chosen, &found);
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), chosen), c.allowed.end()) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
  }
}

TEST_F(SpectrumTest, PointSearchDrawsNoDeviatesWhenEveryDimensionIsWindowed) {
  auto s = make_spec({1, 7}, {{8.0, 120.0}});
  // The only peak is taken, so there is no free peak to choose between and a random choice cannot
  // disturb the stream either.
  s.nass(1) = 1;
  Array<value_class::value> centre(1, 2);
  centre(1) = {8.0, 0.05, true};
  centre(2) = {120.0, 1.0, true};
  Array<bool> windowed(1, 2);
  windowed.fill(true);
  math_class::set_randseed(11);
  // The first number after the seed is noted and the seed set again. If the search drew even one
  // number, the next call would return the second number of the stream instead.
  const double expected = math_class::random_double();
  math_class::set_randseed(11);
  std::int32_t chosen = 0;
  sc::search_pointtree(s, centre, make_box({{7.0, 9.0}, {110.0, 130.0}}), windowed, chosen);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(math_class::random_double(), expected);  // the stream was not touched
}

TEST_F(SpectrumTest, ClosestSearchPrefersFreePeaksThenDistance) {
  auto s = make_spec({1, 7}, {{8.0, 120.0}, {8.1, 120.0}, {7.9, 120.0}});
  Array<double> at(1, 2);
  at(1) = 8.0;
  at(2) = 120.0;
  const auto box = make_box({{7.0, 9.0}, {110.0, 130.0}});
  // The value -1 is neither a peak number nor the 0 for an empty box, so it would show up if the
  // search left the result unwritten.
  std::int32_t nearest = -1;
  sc::search_closesttree(s, box, at, nearest);
  EXPECT_EQ(nearest, 1);
  s.nass(1) = 1;  // the nearest is taken: one of the two equidistant free ones
  sc::search_closesttree(s, box, at, nearest);
  EXPECT_TRUE(nearest == 2 || nearest == 3);
  s.nass(2) = s.nass(3) = 1;  // nothing free: the nearest of all
  sc::search_closesttree(s, box, at, nearest);
  EXPECT_EQ(nearest, 1);
  sc::search_closesttree(s, make_box({{5.0, 6.0}, {110.0, 130.0}}), at, nearest);
  EXPECT_EQ(nearest, 0);
  // Ties go to the first hit of the tree.
  s.nass(1) = 1;
  s.nass(2) = s.nass(3) = 0;
  // Peaks 2 and 3 are equally far from 8.0, so the winner depends on the order in which the tree
  // returns them. The expected peak is therefore read from a box search instead of being written
  // down as 2 or 3.
  Array<std::int32_t> hits;
  sc::search_rangetree(s, box, hits);
  std::int32_t first_free = 0;
  for (std::int32_t p : hits)
    if (first_free == 0 && p != 1) first_free = p;
  sc::search_closesttree(s, box, at, nearest);
  EXPECT_EQ(nearest, first_free);
}

// Peaks read exactly the tolerance away from a frequency are inside the
// box val -/+ tol, although val - tol and val + tol round beside them
// (8.38 - 0.03 = 8.350000000000001); a thousandth further they are not.
TEST_F(SpectrumTest, RangeSearchKeepsPeaksExactlyOnTheTolerance) {
  struct Case {
    double h, n;
    bool inside;
  };
  // The first four cases sit on the four edges of the box 8.35..8.41 by 113.8..114.6, one edge at
  // a time with the other shift at the centre. The last four lie 0.001 beyond the same edges.
  const double h0 = 8.38, n0 = 114.2, th = 0.03, tn = 0.4;
  const Case cases[] = {{8.35, 114.2, true},    {8.41, 114.2, true},  {8.38, 113.8, true},
                        {8.38, 114.6, true},    {8.349, 114.2, false}, {8.411, 114.2, false},
                        {8.38, 113.799, false}, {8.38, 114.601, false}};
  for (const Case& c : cases) {
    auto s = make_spec({1, 7}, {{c.h, c.n}});
    Array<std::int32_t> hits;
    sc::search_rangetree(s, make_box({{h0 - th, h0 + th}, {n0 - tn, n0 + tn}}), hits);
    // A search without hits leaves the array unallocated, so allocated() alone tells whether the
    // peak was found.
    EXPECT_EQ(hits.allocated(), c.inside) << c.h << " " << c.n;
  }
}

TEST_F(SpectrumTest, SelectionProbabilityTables) {
  auto s = make_spec({1}, {{8.0}});
  Array<double> fixed(1, 1);
  Array<value_class::value> exp(1, 1);
  Array<double> tol(1, 1);
  tol(1) = 0.6;
  struct Case {
    double fixed;
    value_class::value expected;
    double prob;
  };
  // With a fixed frequency the deviation is counted in sixths of the tolerance, here 0.1: 8.25 is
  // 2.5 steps from the peak at 8.0 and takes entry 3, no deviation takes entry 1, and a huge one
  // ends at the last entry, 7. With an expected value the index follows twice the deviation over
  // the width: 4 gives entry 5, and 2 x 72 / 0.1 = 1440 ends at entry 9. A width of 0 also gives
  // entry 9, even at deviation 0.
  const std::vector<Case> cases = {
      {8.0 + 0.6 / 6 * 2.5, {0.0, 0.0, false}, sc::assdistr(3)},
      {8.0, {0.0, 0.0, false}, sc::assdistr(1)},
      {1.0e30, {0.0, 0.0, false}, sc::assdistr(7)},
      {999.0, {8.0, 0.0, true}, sc::expscore(9)},    // deviation 0
      {999.0, {100.0, 0.0, true}, sc::expscore(9)},  // whatever the distance
      {999.0, {9.0, 0.5, true}, sc::expscore(5)},    // 2 x 1 / 0.5 = 4
      {999.0, {80.0, 0.1, true}, sc::expscore(9)},
  };
  for (const auto& c : cases) {
    fixed(1) = c.fixed;
    exp(1) = c.expected;
    double p = -1.0;
    sc::calc_selprob(s, 1, fixed, exp, tol, p);
    EXPECT_DOUBLE_EQ(p, c.prob) << c.fixed << " " << c.expected.val;
  }
  // This is 0.001 in single precision widened to double, so the comparison can be exact.
  EXPECT_EQ(sc::expscore(9), 0.0010000000474974513);
  // The expected value 80 with width 0.1 is still set from the last case. The result is
  // nevertheless the peak's weight of 0.5, so a usable fixed frequency takes precedence over it.
  s.weight(1) = 0.5;
  fixed(1) = 8.0;
  double p = 0.0;
  sc::calc_selprob(s, 1, fixed, exp, tol, p);
  EXPECT_EQ(p, 0.5);
}

TEST_F(SpectrumTest, DegeneratePeaksMatchBruteForce) {
  // A crowded random spectrum: every peak counts the peaks within the
  // nucleus accuracies, itself included.
  math_class::set_randseed(3);
  std::vector<std::vector<double>> peaks;
  // A braced list evaluates its elements from left to right, so the three draws always go to H, N
  // and C in that order and the seed determines the whole spectrum.
  for (int i = 0; i < 300; ++i)
    peaks.push_back({7.0 + 2.0 * math_class::random_double(),
                     105.0 + 25.0 * math_class::random_double(),
                     45.0 + 20.0 * math_class::random_double()});
  peaks.push_back(peaks[0]);
  peaks.back()[0] += 0.03;  // exactly one accuracy away counts
  // The list tolerance of 0.5 differs from the nucleus accuracies on purpose: the counts below
  // must follow the accuracies, and using the tolerance would give larger ones.
  auto s = make_spec({1, 7, 6}, peaks, accuracies(), 0.5);
  sc::set_numdegpeaks(s);
  const double acc[3] = {0.03, 0.4, 0.3};
  for (std::int32_t p = 1; p <= s.npeaks; ++p) {
    int count = 0;
    for (std::int32_t q = 1; q <= s.npeaks; ++q) {
      bool in = true;
      for (long d = 1; d <= 3; ++d)
        in = in && s.ppm(d, q) >= s.ppm(d, p) - acc[d - 1] && s.ppm(d, q) <= s.ppm(d, p) + acc[d - 1];
      count += in ? 1 : 0;
    }
    EXPECT_EQ(s.numdegpeaks(p), count) << p;
  }
  // Peak 1 counts at least itself and its copy shifted by 0.03 in H.
  EXPECT_GE(s.numdegpeaks(1), 2);
}

TEST_F(SpectrumTest, BoxQueriesShareOneBufferAcrossSpectraOfAnySize) {
  // A small spectrum, then one of 400 peaks whose whole range is asked for
  // (the work buffer grows), then the small one again: each query gives the
  // peaks of its own spectrum, in the same order as the copying search.
  auto small = make_spec({1, 7}, {{8.0, 120.0}, {8.2, 121.0}});
  math_class::set_randseed(5);
  std::vector<std::vector<double>> many;
  for (int i = 0; i < 400; ++i)
    many.push_back({7.0 + 2.0 * math_class::random_double(), 105.0 + 25.0 * math_class::random_double()});
  auto large = make_spec({1, 7}, many);
  const auto all = make_box({{6.0, 10.0}, {100.0, 135.0}});
  const auto first = make_box({{7.9, 8.1}, {119.0, 121.0}});
  EXPECT_EQ(sc::query_rangetree(small, all).size(), 2u);
  const auto hits = sc::query_rangetree(large, all);
  ASSERT_EQ(hits.size(), 400u);
  // The hits are copied out before the next search, because the query result refers to the work
  // buffer that later queries reuse.
  std::vector<std::int32_t> sorted(hits.begin(), hits.end());
  Array<std::int32_t> copied;
  sc::search_rangetree(large, all, copied);
  ASSERT_TRUE(copied.allocated());
  // The order is compared before sorting; the sorted copy then shows that each of the 400 peaks
  // occurs exactly once.
  EXPECT_TRUE(std::equal(sorted.begin(), sorted.end(), copied.begin(), copied.end()));
  std::sort(sorted.begin(), sorted.end());
  for (std::int32_t p = 1; p <= 400; ++p) EXPECT_EQ(sorted[static_cast<std::size_t>(p - 1)], p);
  const auto one = sc::query_rangetree(small, first);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], 1);
  EXPECT_TRUE(sc::query_rangetree(small, make_box({{5.0, 6.0}, {100.0, 135.0}})).empty());
  // The array still holds the 400 hits from above, so this also checks that an empty search
  // releases an old result.
  sc::search_rangetree(small, make_box({{5.0, 6.0}, {100.0, 135.0}}), copied);
  EXPECT_FALSE(copied.allocated());
}
TEST_F(SpectrumTest, ProjectionMergesInScanOrder) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> peaks;  // (H, N, C)
    std::vector<std::int32_t> dims;
    std::vector<std::vector<double>> expected;
  };
  // Accuracies H 1.0, N 1.0, C 1.0 through the list tolerance.
  const std::vector<Case> cases = {
      {"chain of three", {{0.0, 0, 0}, {0.75, 0, 5}, {1.5, 0, 9}}, {1}, {{0.375}, {1.5}}},
      {"one accuracy apart", {{0.0, 3, 0}, {1.0, 3, 5}}, {1, 2}, {{0.5, 3}}},
      {"spread too large", {{0.0, 3, 0}, {1.25, 3, 5}}, {1, 2}, {{0.0, 3}, {1.25, 3}}},
      {"single peak", {{2.0, 3, 4}}, {2, 1}, {{3, 2.0}}},
      {"all dimensions sorted", {{2.0, 3, 4}, {1.0, 5, 6}}, {1, 2, 3}, {{1.0, 5, 6}, {2.0, 3, 4}}},
  };
  for (const auto& c : cases) {
    auto s = make_spec({1, 7, 6}, c.peaks, accuracies(), 1.0);
    Array<std::int32_t> dims(1, static_cast<long>(c.dims.size()));
    for (long k = 1; k <= dims.size(); ++k) dims(k) = c.dims[static_cast<std::size_t>(k - 1)];
    Array2<double> proj;
    sc::make_projection(s, dims, proj);
    ASSERT_EQ(proj.extent(2), static_cast<long>(c.expected.size())) << c.what;
    for (long j = 1; j <= proj.extent(2); ++j)
      for (long k = 1; k <= dims.size(); ++k)
        EXPECT_DOUBLE_EQ(proj(k, j), c.expected[static_cast<std::size_t>(j - 1)]
                                               [static_cast<std::size_t>(k - 1)])
            << c.what;
  }
  // A scale of 2 lets the 1.25 pair merge.
  auto s = make_spec({1, 7, 6}, {{0.0, 3, 0}, {1.25, 3, 5}}, accuracies(), 1.0);
  Array<std::int32_t> dims(1, 2);
  dims(1) = 1;
  dims(2) = 2;
  Array2<double> proj;
  sc::make_projection(s, dims, proj, 2.0);
  EXPECT_EQ(proj.extent(2), 1);
}

TEST_F(SpectrumTest, ProjectionOfMoreThanSixThousandPeaks) {
  // 3600 pairs of peaks that agree within the accuracies, 1 ppm apart from
  // the other pairs: one projected peak per pair, at its mean.
  std::vector<std::vector<double>> peaks;
  // The pairs form a 60 by 60 grid, H from 1 to 60 and N from 100 to 690 in steps of 10. Within a
  // pair the scaled distance is sqrt((0.02/0.03)^2 + (0.2/0.4)^2), about 0.83, while neighbours in
  // H are more than 30 accuracies apart. The C shifts differ by 10 but are not projected, so they
  // must not keep a pair from merging.
  for (int i = 0; i < 3600; ++i) {
    const double h = 1.0 + (i % 60), n = 100.0 + 10.0 * (i / 60);
    peaks.push_back({h, n, 50.0});
    peaks.push_back({h + 0.02, n + 0.2, 60.0});
  }
  auto s = make_spec({1, 7, 6}, peaks, accuracies(), 0.0);
  Array<std::int32_t> dims(1, 2);
  dims(1) = 1;
  dims(2) = 2;
  Array2<double> proj;
  sc::make_projection(s, dims, proj);
  ASSERT_EQ(proj.extent(2), 3600);
  EXPECT_DOUBLE_EQ(proj(1, 1), 1.01);
  EXPECT_DOUBLE_EQ(proj(2, 1), 100.1);
  EXPECT_FALSE(haverr());
}

TEST_F(SpectrumTest, ProjectionAgreesWithFullMatrixScan) {
  // The same merges as a plain scan of the whole distance matrix.
  math_class::set_randseed(5);
  std::vector<std::vector<double>> peaks;
  for (int i = 0; i < 120; ++i)
    peaks.push_back({8.0 + 0.5 * math_class::random_double(), 118.0 + 6.0 * math_class::random_double(),
                     50.0 + 4.0 * math_class::random_double()});
  auto s = make_spec({1, 7, 6}, peaks, accuracies(), 0.0);
  Array<std::int32_t> dims(1, 2);
  dims(1) = 1;
  dims(2) = 2;
  Array2<double> proj;
  sc::make_projection(s, dims, proj);
  // Reference: the full n x n scan.
  const int n = s.npeaks;
  const double a[2] = {s.acc(1), s.acc(2)};
  // Only entries with first index below the second are used. The value 999 marks a pair that is
  // closed: rejected, already merged, or belonging to a cluster that no longer exists.
  std::vector<std::vector<double>> D(n + 1, std::vector<double>(n + 1, 999.0));
  std::vector<int> size(n + 1, 1);
  std::vector<std::array<double, 2>> lo(n + 1), hi(n + 1), sum(n + 1);
  for (int p = 1; p <= n; ++p)
    for (int k = 0; k < 2; ++k) lo[p][k] = hi[p][k] = sum[p][k] = s.ppm(k + 1, p);
  // Distances are measured in units of the accuracy of each dimension, so H and N count alike.
  auto dist = [&](std::array<double, 2> x, std::array<double, 2> y) {
    double q = 0;
    for (int k = 0; k < 2; ++k) q += ((x[k] - y[k]) / a[k]) * ((x[k] - y[k]) / a[k]);
    return std::sqrt(q);
  };
  for (int q = 2; q <= n; ++q)
    for (int p = 1; p < q; ++p) D[p][q] = dist(sum[p], sum[q]);
  // The limit is computed in single precision and then widened, which gives a slightly different
  // number than a double square root would.
  const double thr = static_cast<double>(std::sqrt(2.0f));
  for (;;) {
    int bi = 0, bj = 0;
    double m = 0;
    // The strict comparison keeps the first of equal distances, with the higher index j running
    // slowest. Another loop order could merge other pairs on a tie.
    for (int j = 2; j <= n; ++j)
      for (int i = 1; i < j; ++i)
        if (bj == 0 || D[i][j] < m) m = D[i][j], bi = i, bj = j;
    if (m == 999.0 || m > thr) break;
    // The pair is closed before the spread is tested, so a rejected pair is not picked again and
    // the loop ends. Nothing is lost by this, since the bounds of a cluster only grow and the pair
    // would be rejected later as well.
    D[bi][bj] = 999.0;
    bool reject = false;
    std::array<double, 2> nl{}, nh{};
    for (int k = 0; k < 2; ++k) {
      nl[k] = std::min(lo[bi][k], lo[bj][k]);
      nh[k] = std::max(hi[bi][k], hi[bj][k]);
      if (nh[k] - nl[k] > a[k]) reject = true;
    }
    if (reject) continue;
    // The lower index bi survives and bj is marked by size 0, so clusters stay ordered by their
    // smallest peak number.
    size[bi] += size[bj];
    size[bj] = 0;
    for (int k = 0; k < 2; ++k) sum[bi][k] += sum[bj][k], lo[bi][k] = nl[k], hi[bi][k] = nh[k];
    for (int c = 1; c <= n; ++c) D[std::min(c, bj)][std::max(c, bj)] = 999.0;
    // Sums are kept instead of means, so the centre is the plain average over all member peaks,
    // whatever the order of the merges.
    auto cen = [&](int c) { return std::array<double, 2>{sum[c][0] / size[c], sum[c][1] / size[c]}; };
    for (int c = 1; c <= n; ++c) {
      // Closed pairs keep their 999; recomputing them would reopen pairs that were rejected or
      // removed.
      if (c == bi || size[c] == 0 || D[std::min(c, bi)][std::max(c, bi)] == 999.0) continue;
      D[std::min(c, bi)][std::max(c, bi)] = dist(cen(c), cen(bi));
    }
  }
  std::vector<std::array<double, 2>> ref;
  for (int p = 1; p <= n; ++p)
    if (size[p]) ref.push_back({sum[p][0] / size[p], sum[p][1] / size[p]});
  ASSERT_EQ(proj.extent(2), static_cast<long>(ref.size()));
  EXPECT_LT(ref.size(), static_cast<std::size_t>(n));  // some merges happened
  for (long j = 1; j <= proj.extent(2); ++j) {
    // The comparison is exact, so the projection must add up the shifts in the same order as this
    // scan, not just find the same clusters.
    EXPECT_EQ(proj(1, j), ref[static_cast<std::size_t>(j - 1)][0]);
    EXPECT_EQ(proj(2, j), ref[static_cast<std::size_t>(j - 1)][1]);
  }
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

namespace q = quarndata;
namespace sd = spectradata;

// A peak store of lists (name, nuclei, peaks) and expected-peak lists.
class BuildSpectraTest : public AssignmentTest {
 protected:
  struct List {
    std::string name;
    std::vector<int> nuclei;
    std::vector<std::vector<double>> peaks;
    int number = 0;  // list number of its entries (0: its position)
  };
  // Fills the global peak store the way build_spectra reads it: the peaks of all lists lie one
  // after another, ipkl gives the list of each peak and npk its number within that list. It resets
  // the upper limits too, so a test must set its own limits after this call.
  void store(const std::vector<List>& lists, const std::vector<std::string>& expected) {
    int n = 0;
    for (const auto& l : lists) n += static_cast<int>(l.peaks.size());
    q::npeaks = n;
    q::npkl = static_cast<int>(lists.size());
    // At least one element is allocated even without peaks, so the case of an empty store still
    // has valid arrays.
    q::ipkl.allocate(1, std::max(n, 1));
    q::npk.allocate(1, std::max(n, 1));
    q::ppm.allocate(8, std::max(n, 1));
    q::pupl.allocate(1, std::max(n, 1));
    // The value 1.0e10 stands for no upper limit; build_spectra turns it into 0, as the first
    // building test checks.
    q::pupl.fill(1.0e10);
    q::ndim.allocate(1, q::npkl);
    q::ipel.allocate(8, q::npkl);
    q::iperm.allocate(8, q::npkl);
    q::tolpkl.allocate(8, q::npkl);
    q::pklnam.allocate(1, q::npkl);
    q::tolpkl.fill(0.0);
    int e = 0;
    for (int l = 1; l <= q::npkl; ++l) {
      const auto& li = lists[static_cast<std::size_t>(l - 1)];
      q::pklnam(l) = li.name;
      q::ndim(l) = static_cast<int>(li.nuclei.size());
      for (int d = 1; d <= q::ndim(l); ++d) {
        q::ipel(d, l) = li.nuclei[static_cast<std::size_t>(d - 1)];
        q::iperm(d, l) = d;
      }
      // k starts again in each list, while e runs on through the whole store.
      int k = 0;
      for (const auto& p : li.peaks) {
        ++e;
        q::ipkl(e) = li.number != 0 ? li.number : l;
        q::npk(e) = ++k;
        for (int d = 1; d <= q::ndim(l); ++d) q::ppm(d, e) = p[static_cast<std::size_t>(d - 1)];
      }
    }
    sd::nplists = static_cast<int>(expected.size());
    sd::explists.allocate(1, std::max(sd::nplists, 1));
    for (int j = 1; j <= sd::nplists; ++j) sd::explists(j).name = expected[static_cast<std::size_t>(j - 1)];
  }
  // The store is global, so the counts are set back to 0 and the expected lists released to keep
  // them from reaching later tests.
  void TearDown() override {
    q::npeaks = 0;
    sd::nplists = 0;
    sd::explists.deallocate();
    AssignmentTest::TearDown();
  }
  assigndata_class::assigndata data;
  bool ok = true;
  void build() {
    ok = true;
    allspectra_class::build_spectra(data, accuracies(), ok);
  }
};

TEST_F(BuildSpectraTest, PairsListsWithExpectedListsByName) {
  store({{"noe.peaks", {1, 1}, {{8.0, 4.0}, {7.0, 3.0}}}, {"tocsy", {1, 1}, {{8.0, 4.1}}}},
        {"tocsy", "noe"});
  // Entry 2 of the store is the second peak of the first list, which becomes peak 2 of the
  // spectrum "noe".
  q::pupl(2) = 4.5;
  build();
  ASSERT_TRUE(ok);
  ASSERT_EQ(data.nspec, 2);
  // Spectra follow the order of the expected lists, while id keeps the position of the peak list.
  // "noe" is the second expected list but the first peak list, so it becomes spectrum 2 with id 1;
  // the ending ".peaks" is dropped before names are compared.
  EXPECT_EQ(data.spec(2).name, "noe");
  EXPECT_EQ(data.spec(2).id, 1);
  EXPECT_EQ(data.spec(2).npeaks, 2);
  EXPECT_EQ(data.spec(2).upl(1), 0.0);
  EXPECT_EQ(data.spec(2).upl(2), 4.5);
  EXPECT_EQ(data.spec(1).name, "tocsy");
  EXPECT_EQ(data.spec(1).id, 2);
  EXPECT_EQ(data.peaknr, 3);
  EXPECT_EQ(data.spec(1).numdegpeaks(1), 1);
  allspectra_class::calc_minmaxf(data);  // ranges not yet set: nothing read beyond them
}

TEST_F(BuildSpectraTest, ErrorsLeaveNothingBuilt) {
  struct Case {
    const char* what;
    std::vector<List> lists;
    std::vector<std::string> expected;
    const char* message;
  };
  // Nuclei are refused by dimension, and the message names the first bad one: 0 in dimension 2,
  // oxygen in dimension 1.
  const std::vector<Case> cases = {
      {"no expected list of the name", {{"hsqc.peaks", {1, 7}, {{8.0, 120.0}}}}, {"other"},
       "Expected peaks not found for \"hsqc\"."},
      {"nucleus 0", {{"hsqc", {1, 0}, {{8.0, 120.0}}}}, {"hsqc"}, "\"hsqc\": dimension 2"},
      {"oxygen", {{"hsqc", {8, 7}, {{8.0, 120.0}}}}, {"hsqc"}, "\"hsqc\": dimension 1"},
      {"no expected peaks", {{"hsqc", {1, 7}, {{8.0, 120.0}}}}, {}, "No expected peaks"},
      {"no peaks", {{"hsqc", {1, 7}, {}}}, {"hsqc"}, "No peak lists"},
  };
  for (const auto& c : cases) {
    store(c.lists, c.expected);
    lines_.clear();
    // Flag and captured lines are cleared for each case, so an error from an earlier case cannot
    // pass for the expected one.
    tovrakdata::erflag = false;
    build();
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(data.nspec, 0) << c.what;
    std::string all;
    for (const auto& l : lines_) all += l + "\n";
    EXPECT_NE(all.find(c.message), std::string::npos) << c.what << "\n" << all;
  }
}

TEST_F(BuildSpectraTest, ListsBeyondTheExpectedListsEndTheCopying) {
  // List "c" stands in third place with just two expected lists, so its peak is left out without
  // an error. The copied peaks are 1 from "a" and 2 from "b", 3 of the 4 stored.
  store({{"a", {1}, {{8.0}}}, {"b", {1}, {{7.0}, {7.5}}}, {"c", {1}, {{6.0}}}}, {"b", "a"});
  tovrakdata::infos = 5;
  build();
  ASSERT_TRUE(ok);
  EXPECT_EQ(data.spec(1).npeaks, 2);
  EXPECT_EQ(data.spec(2).npeaks, 1);
  std::string all;
  for (const auto& l : lines_) all += l + "\n";
  EXPECT_NE(all.find("3 peaks copied from peak lists"), std::string::npos) << all;
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

using test_data::data_file;

// The HNCA peaks of the deposited 2kpu shifts: (H_i, N_i, CA_i) and
// (H_i, N_i, CA_i-1) for every residue with amide H and N except proline.
std::vector<std::vector<double>> hnca_2kpu() {
  auto [shift, name] = testing_nef::nef_shifts(data_file("real/2kpu/2kpu.nef"));
  std::vector<std::vector<double>> peaks;
  for (const auto& [r, res] : name) {
    if (res == "PRO" || !shift.count({r, "H"}) || !shift.count({r, "N"})) continue;
    // The first residue has no predecessor with a CA shift and gives one peak; others can give two
    // with the same H and N, which differ in CA only.
    for (int q : {r, r - 1})
      if (shift.count({q, "CA"})) peaks.push_back({shift[{r, "H"}], shift[{r, "N"}], shift[{q, "CA"}]});
  }
  return peaks;
}

TEST_F(SpectrumTest, DegeneratePeaksOfTheRealHncaMatchBruteForce) {
  const auto peaks = hnca_2kpu();
  // Too few peaks would make the comparison below empty or trivial, so the test stops here and
  // names the file it needs.
  ASSERT_GT(peaks.size(), 100u) << "no 2kpu shifts in " << data_file("real/2kpu/2kpu.nef");
  auto s = make_spec({1, 7, 6}, peaks, accuracies(0.03, 0.4, 0.3), 0.1);
  sc::set_numdegpeaks(s);
  const double acc[3] = {0.03, 0.4, 0.3};
  int crowded = 0;
  for (std::int32_t p = 1; p <= s.npeaks; ++p) {
    int count = 0;
    for (std::int32_t q = 1; q <= s.npeaks; ++q) {
      bool in = true;
      for (long d = 1; d <= 3; ++d)
        in = in && std::abs(s.ppm(d, q) - s.ppm(d, p)) <= acc[d - 1];
      count += in ? 1 : 0;
    }
    EXPECT_EQ(s.numdegpeaks(p), count) << p;
    // A count of 1 is the peak itself; crowded counts the peaks that have at least one other peak
    // within the accuracies.
    crowded += count > 1 ? 1 : 0;
  }
  EXPECT_GT(crowded, 0);  // the HNCA has peaks that cannot be told apart
}

TEST_F(SpectrumTest, ResidueRowHeadGoesToTheReportLine) {
  sequence_class::sequence seq;
  seq.nres = 12;
  seq.resname.allocate(1, 12);
  seq.resname(12) = "LYS";
  // The output buffer is shared by the whole program, so it is emptied before the call and again
  // at the end.
  output_class::clean_out();
  lines_.clear();
  sequence_class::print_res(seq, 12);
  // print_res only appends to the buffer and does not send a line itself; the caller can add more
  // to the same row.
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(std::string(trimr(output_class::outstr.str())), " 12 LYS");
  output_class::clean_out();
}

}  // namespace
}  // namespace quarn
