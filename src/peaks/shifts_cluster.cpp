// Shift clustering (see shifts_cluster.h).
#include "peaks/shifts_cluster.h"

#include <algorithm>
#include <cmath>

#include "support/single_precision.h"

namespace quarn {

namespace {

// The grid step: a hundredth of the tolerance, at least 0.001 ppm.
double grid_step(double tol) { return std::max(widen(0.01f) * tol, widen(0.001f)); }

}  // namespace

// The grid reaches tol/2 beyond both end values, so it spans hi - lo + tol. A single value with
// tol 0.03 gets the minimum step of 0.001, hence 30 steps and 31 points.
double shifts_grid_points(double lo, double hi, double tol) { return (hi + tol - lo) / grid_step(tol) + 1.0; }

ShiftClusters shifts_cluster(const std::vector<double>& values, const std::vector<double>& weights, double tol,
                             int ambiguity, ShiftGrid& grid) {
  ShiftClusters out;
  const std::size_t m = values.size();
  for (std::size_t i = 0; i < m; ++i) out.weight += weights[i];
  // The negated comparisons also catch NaN, which would slip through a plain "<= 0" test.
  if (m == 0 || !(out.weight > 0.0) || !(tol > 0.0)) return out;

  const double lo = values.front(), hi = values.back();
  if (!(shifts_grid_points(lo, hi, tol) <= kMaxShiftGridPoints)) return out;
  const double h = grid_step(tol);
  const long n = std::lround((hi + tol - lo) / h) + 1;
  const auto un = static_cast<std::size_t>(n);
  if (grid.x.size() < un) {
    // Capacity goes up in blocks of 5000 and never shrinks, so entries from un onwards may be left
    // from another atom. Every loop must stop at un, not at the vector size.
    const std::size_t cap = (un + 4999) / 5000 * 5000;
    grid.x.resize(cap);
    grid.density.resize(cap);
    grid.offset.resize(cap);
    grid.flag.resize(cap);
  }
  const double threshold = widen(1e-8f);
  for (std::size_t k = 0; k < un; ++k) {
    const double x = lo - tol / 2.0 + static_cast<double>(k) * h;
    double r = 0.0, t = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
      const double z = (values[i] - x) / tol;
      r += weights[i] * std::exp(-0.5 * z * z);
      if (std::fabs(values[i] - x) <= tol) t += values[i] * weights[i];
    }
    grid.x[k] = x;
    grid.offset[k] = r > threshold ? std::fabs(x - t / r) : 0.0;
    // Dividing by the total weight makes the density 1 where all values coincide with x and lower
    // the more they scatter.
    grid.density[k] = r / out.weight;
    grid.flag[k] = 1;
  }

  const double nearly = widen(0.99f), floor = widen(0.04f);
  for (int pass = 1; pass <= ambiguity; ++pass) {
    // A pass is used up even when it accepts nothing, so fewer than `ambiguity` shifts can come
    // back.
    long p = -1;
    for (std::size_t k = 0; k < un; ++k)
      if (grid.flag[k] && (p < 0 || grid.density[k] > grid.density[static_cast<std::size_t>(p)]))
        p = static_cast<long>(k);
    if (p < 0) break;
    const double dp = grid.density[static_cast<std::size_t>(p)], xp = grid.x[static_cast<std::size_t>(p)];
    long g = -1;
    double cbest = 1e10;
    for (std::size_t k = 0; k < un; ++k) {
      if (!grid.flag[k] || !(grid.density[k] > nearly * dp) || !(std::fabs(grid.x[k] - xp) < tol)) continue;
      if (grid.offset[k] < cbest) {
        cbest = grid.offset[k];
        g = static_cast<long>(k);
      }
    }
    // Without a choice nothing is accepted; the surroundings of the peak
    // are cleared.
    const long centre = g >= 0 ? g : p;
    // A point beside an already cleared one is the flank of an earlier peak rather than a maximum
    // of its own, so both neighbours must still be flagged. At the ends of the grid the missing
    // neighbour is replaced by the point itself.
    if (g >= 0) {
      const auto before = static_cast<std::size_t>(std::max(g - 1, 0L));
      const auto after = static_cast<std::size_t>(std::min(g + 1, n - 1));
      if (grid.flag[before] && grid.flag[after]) {
        out.shift.push_back(grid.x[static_cast<std::size_t>(g)]);
        out.density.push_back(grid.density[static_cast<std::size_t>(g)]);
      }
    }
    const double xc = grid.x[static_cast<std::size_t>(centre)];
    // Clearing everything within 2 tol of the centre keeps accepted shifts at least that far
    // apart. Points below the density floor drop out for good in the first pass.
    for (std::size_t k = 0; k < un; ++k)
      grid.flag[k] = grid.flag[k] && grid.density[k] >= floor && std::fabs(grid.x[k] - xc) >= 2.0 * tol;
  }
  return out;
}

}  // namespace quarn
