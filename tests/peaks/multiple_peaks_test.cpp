// Peak entries at identical positions, on hand-built lists.
#include "peaks/multiple_peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "data/pointers.h"

namespace quarn {
namespace {

namespace q = quarndata;

// The peak store is global, so the fixture builds two lists before each test and sets the counts
// back to zero afterwards. Both lists start with the same ipspec value, which peakmul requires.
class MultiplePeaks : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::npkl = 2;
    q::ipspec.allocate(1, 2);
    q::ipspec.fill(3);
    q::pklnam.allocate(1, 2);
    q::pklnam(1) = "listA.peaks";
    q::pklnam(2) = "listB.peaks";
  }
  void TearDown() override {
    q::npeaks = 0;
    q::npkl = 0;
    InterpreterTest::TearDown();
  }
  // Entries: number, list, position of dimension 1 (dimension 2 at 4.0).
  struct Entry {
    int number, list;
    double p1;
  };
  // Fills the store through its 1-based accessors. pikpoi takes no arguments, so it comes last,
  // once the entries and npeaks are in place.
  static void set_peaks(const std::vector<Entry>& es) {
    const int n = static_cast<int>(es.size());
    alopik(n, 0);
    for (int e = 1; e <= n; ++e) {
      inipik(e);
      q::npk(e) = es[static_cast<std::size_t>(e - 1)].number;
      q::ipkl(e) = es[static_cast<std::size_t>(e - 1)].list;
      q::ppm(1, e) = es[static_cast<std::size_t>(e - 1)].p1;
      q::ppm(2, e) = 4.0;
    }
    q::npeaks = n;
    pikpoi();
  }
  // Reads the numbers in store order, so a comparison checks which entries stay and also their
  // sequence.
  static std::vector<int> numbers() {
    std::vector<int> v;
    for (int e = 1; e <= q::npeaks; ++e) v.push_back(q::npk(e));
    return v;
  }
};

TEST_F(MultiplePeaks, MultiplicityRanges) {
  // Groups {12, 40} across the lists, {20}, {30, 31} and {50}: 1.0E-9 ppm
  // apart is a separate position.
  const std::vector<Entry> input = {{12, 1, 8.0}, {20, 1, 7.0}, {40, 2, 8.0},
                                    {30, 2, 6.0}, {31, 2, 6.0}, {50, 2, 8.0 + 1.0e-9}};
  struct Case {
    int low, high;
    std::vector<int> kept;
    std::string count;
  };
  // A group whose size lies in low..high keeps its first entry, any other group goes entirely.
  // With 2 and above, 12 and 30 stay while 40, 31, 20 and 50 go: four deleted.
  const std::vector<Case> cases = {
      {1, 10000000, {12, 20, 30, 50}, "2 peaks deleted."},
      {2, 10000000, {12, 30}, "4 peaks deleted."},
      {1, 1, {20, 50}, "4 peaks deleted."},
      {3, 3, {}, "6 peaks deleted."},
  };
  for (const Case& c : cases) {
    set_peaks(input);
    lines_.clear();
    peakmul(c.low, c.high, false);
    EXPECT_EQ(numbers(), c.kept) << c.low << ".." << c.high;
    // Stops here when nothing was printed, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.back(), "    " + c.count);
  }
}

TEST_F(MultiplePeaks, ReportColourAndVolumeShare) {
  // The three entries at 8.0 exceed the upper limit of 2 and all go, although two share the number
  // 12. Peak 20 then moves up to entry 1 with colour 1, its group size.
  set_peaks({{12, 1, 8.0}, {12, 1, 8.0}, {40, 2, 8.0}, {20, 1, 7.0}});
  q::volcon(1) = 0.25;
  tovrakdata::infos = 4;
  peakmul(1, 2, true);
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "    Peak 12 (listA.peaks) = 12 (listA.peaks) = 40 (listB.peaks) DELETED",
                        "    Peak 20 (listA.peaks) KEPT", "    3 peaks deleted."}));
  EXPECT_EQ(numbers(), std::vector<int>{20});
  EXPECT_EQ(q::icolor(1), 1);
  set_peaks({{12, 1, 8.0}, {12, 1, 8.0}});
  q::volcon(1) = 0.25;
  lines_.clear();
  peakmul(1, 10000000, true);
  EXPECT_EQ(numbers(), std::vector<int>{12});
  EXPECT_EQ(q::icolor(1), 2);
  // The share of 0.25 set above becomes 1.0 once a single entry of the peak is left.
  EXPECT_EQ(q::volcon(1), 1.0);
  EXPECT_EQ(q::inpk(1), 1);
}

TEST_F(MultiplePeaks, NumbersBelowZeroAreKept) {
  // The deleted entries are marked apart from their numbers: peaks with the
  // numbers -3, 0 and -1 stay, only the copy of -1 goes.
  set_peaks({{-3, 1, 8.0}, {0, 1, 7.0}, {-1, 2, 7.5}, {-1, 2, 7.5}});
  tovrakdata::infos = 4;
  peakmul(1, 10000000, false);
  EXPECT_EQ(numbers(), (std::vector<int>{-3, 0, -1}));
  EXPECT_EQ(lines_, (std::vector<std::string>{"    Peak -3 (listA.peaks) KEPT", "    Peak 0 (listA.peaks) KEPT",
                                              "    Peak -1 (listB.peaks) = -1 (listB.peaks) KEPT",
                                              "    1 peak deleted."}));
}

TEST_F(MultiplePeaks, MixedFormatsAreRefused) {
  // Both entries have the same position and would merge into one, so a count of 2 shows that the
  // refusal comes before any deletion.
  set_peaks({{1, 1, 8.0}, {2, 2, 8.0}});
  q::ipspec(2) = 4;
  peakmul(1, 10000000, false);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lines_,
            std::vector<std::string>{"*** ERROR: All peak lists must have the same format."});
  EXPECT_EQ(q::npeaks, 2);
}

// Random lists with repeated positions, positions 1.0E-9 ppm and a little
// less apart, at the edges of the index cells and far out, against the
// rule pair by pair (every entry compared with every other in store
// order).
TEST_F(MultiplePeaks, SameGroupsAsComparingEveryPair) {
  std::mt19937 gen(5);
  const double tol = 9.999999717180685e-10;
  // Offsets on both sides of the tolerance, which is 1.0E-9 in single precision. At 1.0e7
  // neighbouring doubles are about 1.86e-9 apart, so half the tolerance rounds away and 0.999 of
  // it becomes a full step.
  const double near[] = {0.0, 0.5 * tol, 0.999 * tol, tol, 1.5 * tol, 1.0e-6, 2.0e-6};
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 2 + static_cast<int>(gen() % 60);
    alopik(n, 0);
    for (int e = 1; e <= n; ++e) {
      inipik(e);
      q::npk(e) = e;
      q::ipkl(e) = 1 + static_cast<int>(gen() % 2);
      for (int d = 1; d <= 8; ++d) {
        const bool copy = e > 1 && gen() % 3 != 0;
        // The source entry is drawn anew for each dimension, so an entry can agree with different
        // predecessors in different dimensions.
        const int from = copy ? 1 + static_cast<int>(gen() % (e - 1)) : e;
        const double base = trial % 5 == 0 ? 1.0e7 : 4.0 + 1.0e-6 * static_cast<double>(gen() % 4);
        q::ppm(d, e) = copy ? q::ppm(d, from) + near[gen() % 7] * (gen() % 2 ? 1.0 : -1.0)
                            : (d <= 2 ? base : 0.0);
      }
    }
    q::npeaks = n;
    pikpoi();
    // The rule pair by pair.
    std::vector<int> number(n + 1), group(n + 1);
    for (int e = 1; e <= n; ++e) number[e] = q::npk(e), group[e] = e;
    const int low = 1 + trial % 2, high = trial % 3 == 0 ? 2 : 10000000;
    for (int i = 1; i <= n; ++i) {
      if (group[i] != i) continue;
      std::vector<int> members;
      // Starts at 1, not at i, because closeness is not transitive. With entries at 0, 0.6 and 1.2
      // tolerances, entry 1 takes 2; entry 3 then finds 2 and itself, 2 counts as the first
      // member, and 3 is dropped too.
      for (int j = 1; j <= n; ++j) {
        bool same = true;
        for (int d = 1; d <= 8; ++d) same = same && std::fabs(q::ppm(d, i) - q::ppm(d, j)) < tol;
        if (!same) continue;
        members.push_back(j);
        group[j] = i;
      }
      // -1 can serve as the mark here because the numbers in this test run from 1 to n.
      for (std::size_t k = 1; k < members.size(); ++k) number[members[k]] = -1;
      const int c = static_cast<int>(members.size());
      if (c < low || c > high) number[members.front()] = -1;
    }
    // Collected before peakmul runs, since that call changes the store.
    std::vector<int> kept;
    for (int e = 1; e <= n; ++e)
      if (number[e] >= 0) kept.push_back(number[e]);
    peakmul(low, high, false);
    EXPECT_EQ(numbers(), kept) << "trial " << trial;
  }
}

TEST(PushRun, StartOfLastRun) {
  struct Case {
    std::vector<int> in;
    int n, newval, old;
    std::vector<int> out;
  };
  // Only the first n elements are searched, from the end: in the first case the last run of 5
  // starts at element 5, which becomes 9. A run may reach element 1, and without a match or with n
  // = 0 the array stays as it is.
  const std::vector<Case> cases = {
      {{1, 5, 5, 2, 5, 5}, 6, 9, 5, {1, 5, 5, 2, 9, 5}},
      {{5, 5, 1}, 3, 9, 5, {9, 5, 1}},
      {{1, 2, 3}, 3, 9, 5, {1, 2, 3}},
      {{5, 5}, 0, 9, 5, {5, 5}},
  };
  for (const Case& c : cases) {
    Array<int> v(1, static_cast<long>(c.in.size()));
    for (std::size_t k = 0; k < c.in.size(); ++k) v(static_cast<long>(k + 1)) = c.in[k];
    push(v, c.n, c.newval, c.old);
    std::vector<int> out(v.begin(), v.end());
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
}  // namespace quarn
