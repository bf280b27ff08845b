// Shift clustering: one atom's candidate shift values with weights become
// at most `ambiguity` consensus shifts, the maxima of a Gaussian-smoothed
// density on a fine grid, picked one after the other.
#pragma once

#include <vector>

namespace quarn {

struct ShiftClusters {
  double weight = 0.0;          // total weight W of the candidates
  std::vector<double> shift;    // accepted positions (ppm), in order of acceptance
  std::vector<double> density;  // normalised density at each accepted position
};

// Grid arrays reused from one atom to the next.
struct ShiftGrid {
  std::vector<double> x, density, offset;
  std::vector<char> flag;
};

// values ascending, weights attached (m = values.size()), tol > 0 the
// atom's tolerance. An atom without values, or whose weights are all 0,
// gets no shift.
ShiftClusters shifts_cluster(const std::vector<double>& values, const std::vector<double>& weights, double tol,
                             int ambiguity, ShiftGrid& grid);

}  // namespace quarn
