// Polygon measures of contour picking.
#include "spectra/contour_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "support/constants.h"
#include "support/single_precision.h"

namespace quarn::pikpeak {

int local_max_in_poly(double px, double py, double& ax, double& ay, double& bx, double& by) {
  if (ay == py && by == py) return (ax <= px && px <= bx) || (bx <= px && px <= ax) ? 0 : 1;
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  if (py == ay && px == ax) return 0;
  if (py <= ay || py > by) return 1;
  const double d = (ax - px) * (by - py) - (ay - py) * (bx - px);
  return d > 0.0 ? -1 : d < 0.0 ? 1 : 0;
}

int inside_product(const Polygon& p, double px, double py) {
  int t = -1;
  for (int i = 0; i + 1 < p.size() && t != 0; ++i) {
    double ax = p.x[static_cast<std::size_t>(i)], ay = p.y[static_cast<std::size_t>(i)];
    double bx = p.x[static_cast<std::size_t>(i + 1)], by = p.y[static_cast<std::size_t>(i + 1)];
    t *= local_max_in_poly(px, py, ax, ay, bx, by);
  }
  return t;
}

float get_circumference(const Polygon& p) {
  float c = 0.0f;
  for (std::size_t i = 0; i + 1 < p.x.size(); ++i)
    c += static_cast<float>(std::sqrt((p.x[i] - p.x[i + 1]) * (p.x[i] - p.x[i + 1]) + (p.y[i] - p.y[i + 1]) * (p.y[i] - p.y[i + 1])));
  return c;
}

float get_area(const Polygon& p) {
  float a = 0.0f;
  for (std::size_t i = 0; i + 1 < p.x.size(); ++i) a += static_cast<float>(p.x[i] * p.y[i + 1] - p.x[i + 1] * p.y[i]);
  return a;
}

void get_scalarproduct(const Polygon& p, std::vector<double>& angles) {
  const int n = p.size();
  angles.assign(static_cast<std::size_t>(n > 1 ? n - 1 : 0), 0.0);
  if (n < 2) return;
  // Vertex j (1-based) with point n standing for point 1.
  auto at = [&](int j) { return static_cast<std::size_t>((j == n ? 1 : j) - 1); };
  for (int j = 1; j <= n - 1; ++j) {
    const std::size_t c = at(j), a = at(j == 1 ? n - 1 : j - 1), b = at(j + 1);
    const double ux = p.x[a] - p.x[c], uy = p.y[a] - p.y[c], vx = p.x[b] - p.x[c], vy = p.y[b] - p.y[c];
    // Held in [-1, 1]: rounding can carry the quotient of (nearly) parallel
    // edges just outside, where acos has no value.
    const double cosine =
        std::clamp((ux * vx + uy * vy) / (std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy)), -1.0, 1.0);
    angles[static_cast<std::size_t>(j - 1)] = static_cast<float>(std::acos(cosine) * widen(static_cast<float>(kDegree)));
  }
}

void check_convexity(const Polygon& p, std::vector<double>& turns, double& mean) {
  const int n = p.size();
  turns.assign(static_cast<std::size_t>(n > 1 ? n - 1 : 0), 0.0);
  if (n < 2) return;
  for (int j = 1; j <= n - 1; ++j) {
    const auto c = static_cast<std::size_t>(j - 1);
    const auto prev = static_cast<std::size_t>(j == 1 ? n - 2 : j - 2);
    const auto next = static_cast<std::size_t>(j == n - 1 ? 0 : j);
    const double t = (p.x[next] - p.x[c]) * (p.y[c] - p.y[prev]) - (p.x[c] - p.x[prev]) * (p.y[next] - p.y[c]);
    turns[c] = t;
    mean += t / (n - 1);
  }
}

// A vertex at which the line runs straight on (180 degrees to the precision
// of the angle table) makes no turn: its product is rounding noise, whose
// sign would otherwise outvote the true corners of a convex line with
// straight stretches (a flat top) and make those corners its dents.
double dent_factor(const std::vector<double>& turns, const std::vector<double>& angles, bool relaxed) {
  auto sign = [&](std::size_t j) {
    if (j < angles.size() && angles[j] >= 180.0) return 0;
    return turns[j] < 0.0 ? -1 : turns[j] > 0.0 ? 1 : 0;
  };
  int neg = 0, pos = 0;
  for (std::size_t j = 0; j < turns.size(); ++j) {
    if (sign(j) < 0) ++neg;
    if (sign(j) > 0) ++pos;
  }
  if (neg == static_cast<int>(turns.size()) || pos == static_cast<int>(turns.size()) || neg == pos) return 1.0;
  const bool dent_negative = neg < pos;
  double d = 1.0;
  for (std::size_t j = 0; j < turns.size(); ++j) {
    if (sign(j) != (dent_negative ? -1 : 1)) continue;
    if (!relaxed && angles[j] < 90.0) return 0.0;
    d *= (angles[j] - 90.0) * (angles[j] - 90.0) * widen(0.00012345679f);
  }
  return d;
}

double roundness(float area, float circumference) {
  const double q = std::fabs(area) * 0.5 / (static_cast<double>(circumference) * circumference) - widen(0.08f);
  return std::exp(-750.0 * q * q);
}

}  // namespace quarn::pikpeak
