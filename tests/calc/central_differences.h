// Central differences of the target function in every free angle, for the
// gradient checks of the calc tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/target_function.h"
#include "data/quarndata.h"

namespace quarn::testing_calc {

// (T(theta_k + h) - T(theta_k - h)) / 2h for k = 1..ndfree at fd[k]; largest
// returns the largest magnitude. The angles are left as they were and the
// target function evaluated at them once more.
inline std::vector<double> central_differences(double h, double& largest) {
  namespace q = quarndata;
  std::vector<double> fd(static_cast<std::size_t>(q::ndfree) + 1);
  largest = 0.0;
  for (int k = 1; k <= q::ndfree; ++k) {
    const double x = q::dval(k);
    double up = 0.0, down = 0.0;
    q::dval(k) = x + h;
    fcn(up);
    q::dval(k) = x - h;
    fcn(down);
    q::dval(k) = x;
    fd[static_cast<std::size_t>(k)] = (up - down) / (2.0 * h);
    largest = std::max(largest, std::fabs(fd[static_cast<std::size_t>(k)]));
  }
  double tf = 0.0;
  fcn(tf);
  return fd;
}

}  // namespace quarn::testing_calc
