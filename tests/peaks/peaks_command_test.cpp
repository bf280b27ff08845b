// The peaks command called by other routines with parameter strings of
// their own length: the same result as typed input.
#include "peaks/peaks_command.h"

#include <gtest/gtest.h>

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

class PeaksCommand : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::npkl = 2;
    q::ndim.allocate(1, 2);
    q::ndim.fill(2);
    q::pklnam.allocate(1, 2);
    // Peaks (number, list, ppm of dimension 1): peak 2 of list 1 has two
    // assignments; the undefined position 999.9 marks peaks to drop.
    const std::vector<std::tuple<int, int, double>> rows = {
        {1, 1, 4.0},   {2, 1, 999.9}, {2, 1, 999.9}, {3, 1, 5.0},
        {1, 2, 999.9}, {4, 1, 999.9}, {5, 1, 6.0}};
    const int n = static_cast<int>(rows.size());
    alopik(n, 0);
    for (int e = 1; e <= n; ++e) {
      inipik(e);
      q::npk(e) = std::get<0>(rows[e - 1]);
      q::ipkl(e) = std::get<1>(rows[e - 1]);
      q::ppm(1, e) = std::get<2>(rows[e - 1]);
      q::ppm(2, e) = 8.0;
      q::volcon(e) = 0.5;
    }
    q::npeaks = n;
    pikpoi();
  }
  void TearDown() override {
    q::npeaks = 0;
    q::npkl = 0;
    InterpreterTest::TearDown();
  }
  static std::vector<int> numbers() {
    std::vector<int> v;
    for (int e = 1; e <= q::npeaks; ++e) v.push_back(q::npk(e));
    return v;
  }
};

TEST_F(PeaksCommand, DeleteWithShortParameterStrings) {
  Array<Str<200>> args(1, 2);
  args(1) = "delete";
  args(2) = "selection=list=1 ppm1=999.0..1000.0 **";
  int n = 2;
  peaks(args, n);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(lines_, std::vector<std::string>{"    3 peaks deleted."});
  // Survivors in their old order, pointers rebuilt and shares normalised.
  EXPECT_EQ(numbers(), (std::vector<int>{1, 3, 1, 5}));
  for (int e = 1; e <= q::npeaks; ++e) {
    EXPECT_EQ(q::inpk(e), 1) << e;
    EXPECT_EQ(q::volcon(e), 1.0) << e;
  }
  EXPECT_EQ(q::ipkl(3), 2);
}

TEST_F(PeaksCommand, ShortAndLongStringsAgree) {
  Array<Str<1000>> typed(1, 2);
  typed(1) = "count";
  typed(2) = "selection=ppm1=3.0..5.5 **";
  int n = 2;
  peaks(typed, n);
  Array<Str<200>> built(1, 2);
  built(1) = "count";
  built(2) = "selection=ppm1=3.0..5.5 **";
  n = 2;
  peaks(built, n);
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0], "    2 of 6 peaks, 2 of 7 assignments selected.");
  EXPECT_EQ(lines_[1], lines_[0]);
}

TEST_F(PeaksCommand, RenumberRefusesNumbersOfOtherPeaks) {
  // A new number that an entry left alone holds in the same list would join
  // the two peaks at the next pointer rebuild.
  struct Case {
    std::string selection;
    int start;
    std::string message;
    std::vector<int> numbers;
  };
  const std::vector<Case> cases = {
      {"numbers=1 list=1 **", 3, "*** ERROR: Peak number 3 given to two peaks of peak list 1.",
       {1, 2, 2, 3, 1, 4, 5}},
      {"numbers=4..5 **", 1, "*** ERROR: Peak number 1 given to two peaks of peak list 1.",
       {1, 2, 2, 3, 1, 4, 5}},
      {"list=2 **", 3, "    1 peak renumbered.", {1, 2, 2, 3, 3, 4, 5}},
      {"numbers=2 **", 6, "    2 peaks renumbered.", {1, 6, 7, 3, 1, 4, 5}},
      {"**", 10, "    7 peaks renumbered.", {10, 11, 12, 13, 14, 15, 16}},
      // The new numbers end at the largest peak number, or nothing changes.
      {"numbers=2 **", 2147483646, "    2 peaks renumbered.", {1, 2147483646, 2147483647, 3, 1, 4, 5}},
      {"numbers=2 **", 2147483647,
       "*** ERROR: Peak numbers from 2147483647 for 2 peaks go beyond the largest peak number 2147483647.",
       {1, 2, 2, 3, 1, 4, 5}},
  };
  const std::vector<int> original = numbers();
  for (const Case& c : cases) {
    for (int e = 1; e <= q::npeaks; ++e) q::npk(e) = original[static_cast<std::size_t>(e - 1)];
    Array<Str<1000>> args(1, 3);
    args(1) = "renumber";
    args(2) = "selection=" + c.selection;
    args(3) = "start=" + std::to_string(c.start);
    int n = 3;
    lines_.clear();
    tovrakdata::erflag = false;
    peaks(args, n);
    ASSERT_EQ(lines_.size(), 1u) << c.selection;
    EXPECT_EQ(lines_[0], c.message) << c.selection;
    EXPECT_EQ(numbers(), c.numbers) << c.selection;
  }
}

TEST_F(PeaksCommand, UniqueKeepsAPeakNumberedMinusOne) {
  // Peak -1 of list 1 and peak 1 of list 2 carry (5, 9) and (9, 5): the
  // second goes, the first stays with the average volume.
  q::npk(1) = -1;
  q::ipa(1, 1) = 5, q::ipa(2, 1) = 9, q::vol(1) = 2.0;
  q::ipa(1, 5) = 9, q::ipa(2, 5) = 5, q::vol(5) = 4.0;
  Array<Str<1000>> args(1, 2);
  args(1) = "unique";
  args(2) = "selection=**";
  int n = 2;
  testing::internal::CaptureStdout();
  peaks(args, n);
  const std::string equiv = testing::internal::GetCapturedStdout();
  EXPECT_EQ(equiv, " EQUIV           -1           1\n");
  EXPECT_EQ(lines_, std::vector<std::string>{"    1 duplicate peak eliminated."});
  EXPECT_EQ(numbers(), (std::vector<int>{-1, 2, 2, 3, 4, 5}));
  EXPECT_EQ(q::vol(1), 3.0);
}

}  // namespace
}  // namespace quarn
