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

}  // namespace
}  // namespace quarn
