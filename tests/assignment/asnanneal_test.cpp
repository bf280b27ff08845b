// The temperature schedule of the per-residue annealing and its guard
// before a population block was scored.
#include <gtest/gtest.h>

#include "assignment/asnanneal.h"
#include "assignment/asnrun.h"
#include "asn_problem.h"

namespace quarn {
namespace {

namespace ac = assign_class;

// The temperatures of iterations 1..n.
std::vector<double> schedule(std::int32_t n) {
  std::vector<double> ts;
  double t = ac::simres_start_temperature();
  for (std::int32_t i = 1; i <= n; ++i) ts.push_back(t = ac::simres_temperature(t, i, n));
  return ts;
}

TEST(AsnAnneal, TemperatureSchedule) {
  const double t0 = 0.03999999910593033;
  const double step = 0.004000000189989805;
  EXPECT_DOUBLE_EQ(ac::simres_start_temperature(), t0);
  // fewer than 10 iterations: never lowered
  for (double t : schedule(9)) EXPECT_DOUBLE_EQ(t, t0);
  // 20 iterations: lowered at every second, 0 from iteration 18 on
  const auto ts = schedule(20);
  EXPECT_DOUBLE_EQ(ts[0], t0);
  EXPECT_DOUBLE_EQ(ts[1], t0 - step);
  EXPECT_DOUBLE_EQ(ts[2], t0 - step);
  EXPECT_NEAR(ts[15], t0 - 8 * step, 1e-15);
  EXPECT_DOUBLE_EQ(ts[16], t0 - 8 * step);
  for (std::size_t i = 17; i < ts.size(); ++i) EXPECT_EQ(ts[i], 0.0) << i;
}

TEST(AsnAnneal, NothingBeforeAScoredBlock) {
  assigndata_class::assigndata d;
  testing_asn::build(d, {1.0}, {{1, 0, {1}}});
  d.seq.nres = 1;
  ac::assign a;
  ac::init_assignres(a, d, 1);
  testing::internal::CaptureStdout();
  ac::run_simresopt(a, 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(a.resflags(1), 1);
  ac::del_assign(a);
}

}  // namespace
}  // namespace quarn
