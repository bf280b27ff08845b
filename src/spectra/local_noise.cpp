/*
 * Estimates a noise level for each grid point from the lines of the grid that run through it. A
 * window slides along every line in each dimension, and the smallest standard deviation it meets
 * becomes the level of that line. The lowest line level serves as a common base, each line keeps
 * only its excess over it, and a point's level joins the base with the excesses of its lines. Line
 * numbers from get_sec tie the passes together, so the same numbering must be used when levels are
 * stored and when they are read back.
 */
#include "spectra/local_noise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "spectra/spectrum_store.h"
#include "support/allocation.h"
#include "support/single_precision.h"

namespace quarn::pikpeak {

namespace {

// The three dimensions other than d, in increasing order (0-based).
std::array<int, 3> others(int d) {
  std::array<int, 3> o{};
  int k = 0;
  for (int i = 0; i < 4; ++i)
    if (i != d - 1) o[static_cast<std::size_t>(k++)] = i;
  return o;
}

}  // namespace

std::int64_t get_sec(const std::array<std::int32_t, 4>& p, const std::array<std::int32_t, 4>& hi,
                     const std::array<std::int32_t, 4>& lo, int d) {
  const auto [a, b, e] = others(d);
  const std::int64_t ca = hi[a] - lo[a] + 1;
  const std::int64_t cb = hi[b] - lo[b] + 1;
  // The coordinate along d plays no part, so all points of one line share a number. With other
  // extents 8, 4 and 1 and coordinates 3, 2 and 1 the number is 3 + 8 * 1 + 0 = 11. Numbers start
  // at 1 when the coordinates do.
  return p[a] + ca * (p[b] - 1) + ca * cb * (p[e] - 1);
}

std::int64_t get_num_sec(const std::array<std::int32_t, 4>& lo, const std::array<std::int32_t, 4>& hi, int d) {
  std::int64_t n = 1;
  for (int k : others(d)) n *= hi[static_cast<std::size_t>(k)] - lo[static_cast<std::size_t>(k)] + 1;
  return n;
}

void local_noise(double /*ncut*/, int spectrum, const std::array<bool, 4>& /*solvent*/) {
  namespace su = spectrum_util;
  const int n = su::public_spectra.basis(spectrum).ndim;
  const std::array<long, 4> ext = su::grid_extents(spectrum);
  const std::array<std::int32_t, 4> hi = {static_cast<std::int32_t>(ext[0]), static_cast<std::int32_t>(ext[1]),
                                          static_cast<std::int32_t>(ext[2]), static_cast<std::int32_t>(ext[3])};
  const std::array<std::int32_t, 4> lo = {1, 1, 1, 1};
  const Array4<float>& pts = su::public_spectra.intensity(spectrum).points;

  // Line levels L(d, line), 1-based lines, and the window half-widths.
  std::vector<std::vector<float>> level;
  std::array<int, 4> w{};
  try {
    // The grid of the previous run is released first, so its shape need not match the new one.
    su::loc_noise.deallocate();
    su::loc_noise.allocate(ext[0], ext[1], ext[2], ext[3]);
    level.resize(static_cast<std::size_t>(n));
    for (int d = 1; d <= n; ++d)
      level[static_cast<std::size_t>(d - 1)].assign(static_cast<std::size_t>(get_num_sec(lo, hi, d)) + 1, 9.9e31f);
  } catch (const std::bad_alloc&) {
    aloerr("pikpeak", 1);
  }
  for (int d = 1; d <= n; ++d) {
    const double x = (widen(0.05f * static_cast<float>(hi[static_cast<std::size_t>(d - 1)])) - 1.0) * 0.5;
    // The window spans about a twentieth of the axis but at least 5 points: 512 points give 12.3,
    // rounded to a half-width of 12, while 64 points give 1.1, raised to 2.
    w[static_cast<std::size_t>(d - 1)] = std::max(2, static_cast<int>(std::lround(x)));
  }

  // Smallest windowed standard deviation along every line.
  const std::array<long, 4> stride = {1, ext[0], ext[0] * ext[1], ext[0] * ext[1] * ext[2]};
  const float* data = pts.data();
  for (int d = 1; d <= n; ++d) {
    const std::size_t dd = static_cast<std::size_t>(d - 1);
    const int wd = w[dd];
    const long sd = stride[dd];
    const double width = 2.0 * wd + 1.0;
    std::vector<float>& ld = level[dd];
    std::array<std::int32_t, 4> p{};
    for (p[3] = 1; p[3] <= hi[3]; ++p[3])
      for (p[2] = 1; p[2] <= hi[2]; ++p[2])
        for (p[1] = 1; p[1] <= hi[1]; ++p[1])
          for (p[0] = 1; p[0] <= hi[0]; ++p[0]) {
            // The window is read without index checks, so centres whose window would leave the
            // grid must be skipped here.
            if (p[dd] - wd < 1 || p[dd] + wd >= hi[dd]) continue;
            const long centre = (p[0] - 1) + stride[1] * (p[1] - 1) + stride[2] * (p[2] - 1) + stride[3] * (p[3] - 1);
            const float* win = data + centre - wd * sd;
            double sum = 0.0;
            for (int j = 0; j <= 2 * wd; ++j) sum += static_cast<double>(win[j * sd]);
            const double mean = sum / width;
            double sq = 0.0;
            for (int j = 0; j <= 2 * wd; ++j) {
              const double dv = static_cast<double>(win[j * sd]) - mean;
              sq += dv * dv;
            }
            // The divisor 2 * wd is the number of window points less one, as for a sample standard
            // deviation.
            const double s = std::sqrt(sq / (2.0 * wd));
            float& l = ld[static_cast<std::size_t>(get_sec(p, hi, lo, d))];
            // Keeping the minimum means that windows crossing a peak do not raise the level as
            // long as a quieter stretch exists on the line.
            if (s < static_cast<double>(l)) l = static_cast<float>(s);
          }
  }

  // Base level and each line's excess over it. A line at the base level
  // can square to slightly less than m² in single precision; its excess is
  // zero, not the root of a negative number.
  double m = widen(std::numeric_limits<float>::max());
  for (const std::vector<float>& ld : level)
    for (std::size_t i = 1; i < ld.size(); ++i) m = std::min(m, static_cast<double>(ld[i]));
  // Replaces the levels in place, so the base m has to be final by now. A line at 5 over a base of
  // 3 keeps an excess of 4.
  for (std::vector<float>& ld : level)
    for (std::size_t i = 1; i < ld.size(); ++i) {
      const float sq = ld[i] * ld[i];
      ld[i] = static_cast<float>(std::sqrt(std::max(0.0, static_cast<double>(sq) - m * m)));
    }

  // Level of every point: the base once plus the excesses in quadrature.
  std::array<std::int32_t, 4> p{};
  for (p[3] = 1; p[3] <= hi[3]; ++p[3])
    for (p[2] = 1; p[2] <= hi[2]; ++p[2])
      for (p[1] = 1; p[1] <= hi[1]; ++p[1])
        for (p[0] = 1; p[0] <= hi[0]; ++p[0]) {
          double sum = m * m;
          for (int d = 1; d <= n; ++d) {
            const float l = level[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(get_sec(p, hi, lo, d))];
            // With base 3 and excesses 4 and 12 the sum is 9 + 16 + 144 = 169, a level of 13.
            // Adding the full line levels instead would count the base once per dimension.
            sum += static_cast<double>(l * l);
          }
          su::loc_noise(p[0], p[1], p[2], p[3]) = static_cast<float>(std::sqrt(sum));
        }
}

}  // namespace quarn::pikpeak
