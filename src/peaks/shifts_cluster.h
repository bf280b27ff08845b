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

// The most grid points one atom may need: at the finest step (0.001 ppm)
// a spread of about 2000 ppm, far beyond any spectrum. Values spread
// wider (a mistyped peak position) could need a grid of gigabytes.
constexpr double kMaxShiftGridPoints = 2.0e6;

// Number of grid points for values from lo to hi with tolerance tol (as a
// real, so that huge spreads do not overflow); not finite for values that
// are not.
double shifts_grid_points(double lo, double hi, double tol);

// values ascending, weights attached (m = values.size()), tol > 0 the
// atom's tolerance. An atom without values, or whose weights are all 0,
// gets no shift, and so does one whose grid would exceed
// kMaxShiftGridPoints (the caller refuses such values beforehand).
ShiftClusters shifts_cluster(const std::vector<double>& values, const std::vector<double>& weights, double tol,
                             int ambiguity, ShiftGrid& grid);

}  // namespace quarn
