// The CSA statistics lines of the csa command's plot action.
#include <gtest/gtest.h>

#include <string>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "restraints/csa_command.h"

namespace quarn::csa_module {
namespace {

namespace q = quarndata;

TEST(CsaStatistics, AverageSmallestLargest) {
  const int kept = q::ncsa;
  q::ncsa = 3;
  Array<double> csa = q::csa, tol = q::tolcsa;
  q::csa.allocate(1, 3);
  q::tolcsa.allocate(1, 3);
  Array<double> calc(1, 3);
  // Restraint 3 deviates by |3 - 6| = 3 and violates by 3 - 1 = 2; restraint 1 deviates by 1 and
  // violates by 0.5.
  const double observed[] = {1.0, 2.0, 6.0}, calculated[] = {2.0, 2.0, 3.0}, tolerance[] = {0.5, 0.0, 1.0};
  for (int i = 1; i <= 3; ++i) {
    q::csa(i) = observed[i - 1];
    calc(i) = calculated[i - 1];
    q::tolcsa(i) = tolerance[i - 1];
  }
  testing::internal::CaptureStdout();
  // Each output column is reduced on its own, so a MIN or MAX line need not describe a single
  // restraint: the smallest observed value is that of restraint 1, the smallest deviation that of
  // restraint 2.
  plotccsa(&calc);
  const std::string out = testing::internal::GetCapturedStdout();
  // Deviations 1, 0, 3; violations 0.5, 0, 2.
  EXPECT_EQ(out,
            "AVERAGE:        3.0000000000        2.3333333333        1.3333333333        0.8333333333\n"
            "MIN    :        1.0000000000        2.0000000000        0.0000000000        0.0000000000\n"
            "MAX    :        6.0000000000        3.0000000000        3.0000000000        2.0000000000\n");
  // The module arrays are shared by the whole test program, so the saved contents and their count
  // go back together.
  q::csa = csa;
  q::tolcsa = tol;
  q::ncsa = kept;
}

}  // namespace
}  // namespace quarn::csa_module
