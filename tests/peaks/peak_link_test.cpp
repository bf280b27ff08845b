// The link of two peak lists stopped by an interrupt: no report, no plot
// and no error; the same lists linked afterwards in full.
#include "peaks/peak_link.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/peak_store.h"
#include "data/pointers.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/interrupt.h"

namespace quarn {
namespace {

namespace q = quarndata;

class PeakLink : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::npkl = 2;
    alopkl();
    for (int l = 1; l <= 2; ++l) {
      q::ndim(l) = 2;
      q::pklnam(l) = l == 1 ? "a.peaks" : "b.peaks";
      for (int d = 1; d <= 8; ++d) {
        q::ipel(d, l) = 1;
        q::tolpkl(d, l) = 0.02;
      }
    }
    // Two lists of four peaks; the second crosses the first, so that the
    // solver needs its augmenting paths.
    const double x[] = {8.0, 8.1, 8.2, 8.3};
    alopik(8, 0);
    for (int e = 1; e <= 8; ++e) {
      inipik(e);
      const int k = (e - 1) % 4;
      q::ipkl(e) = e <= 4 ? 1 : 2;
      q::npk(e) = k + 1;
      q::ppm(1, e) = e <= 4 ? x[k] : x[3 - k] + 0.01;
      q::ppm(2, e) = e <= 4 ? 4.0 : 4.0 + 0.1 * k;
    }
    q::npeaks = 8;
    pikpoi();
  }
  void TearDown() override {
    interrupt::clear();
    q::npeaks = 0;
    q::npkl = 0;
    InterpreterTest::TearDown();
  }
};

TEST_F(PeakLink, InterruptStopsWithoutReport) {
  Array<bool> all(1, 8);
  all.fill(true);
  std::ostringstream plot;
  interrupt::request();
  plink(all, &plot, 1);
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(plot.str().empty());
  EXPECT_FALSE(haverr());
  interrupt::clear();
  plink(all, &plot, 1);
  ASSERT_GE(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], "    Peak list 1: 4 peaks");
  EXPECT_FALSE(plot.str().empty());
}

}  // namespace
}  // namespace quarn
