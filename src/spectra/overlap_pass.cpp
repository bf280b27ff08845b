// The overlap pass of contour picking: maxima that were contoured but not
// accepted get a new height from a mirror-symmetric envelope of the
// intensity along the two contour dimensions (cuts through the maximum
// refined by natural cubic splines) and are contoured again below it, with
// dents sharper than 90 degrees counted by their angle.
//
// When no refined top is found along a cut, the maximum's own refined index
// stands for it. A maximum that gets no envelope value is passed over.
#include <cmath>

#include "spectra/contour_pick.h"

namespace quarn::pikpeak {

bool envelope_value(const std::vector<double>& z, int T, int q, double I, double& e) {
  const int R = static_cast<int>(z.size());
  if (q < 1 || q > R || T < 1 || T > R) return false;
  auto at = [&](int l) { return z[static_cast<std::size_t>(l - 1)]; };
  if (q == T) {
    e = at(q);
    return true;
  }
  const int l0 = std::max(1, 2 * T - R);
  if (q < l0 || q > 2 * T - l0 || 2 * T - q < 1 || 2 * T - q > R) return false;
  const double s = at(q), m = at(2 * T - q);
  if (m == 0.0 || s == 0.0) return false;
  if (I > 0.0) {
    if (m > 0.0 && s > 0.0)
      e = std::min(std::sqrt(m * s), s);
    else if (m < 0.0 && s < 0.0)
      e = std::min(-std::sqrt(m * s), s);
    else if (m > 0.0)
      e = std::fabs(s) > m ? s : -std::sqrt(m * std::fabs(s));
    else if (q < T)
      e = s > std::fabs(m) ? s : -std::sqrt(std::fabs(m) * s);
    else
      e = std::min(std::sqrt(std::fabs(m) * s), s);
  } else {
    if (m > 0.0 && s > 0.0)
      e = std::min(std::sqrt(m * s), s);
    else if (m < 0.0 && s < 0.0)
      e = std::min(-std::sqrt(m * s), s);
    else if (m > 0.0)
      e = m;
    else
      e = s;
  }
  return true;
}

void overlap_pass(const ContourPick& o, const SwapFrame& f, const std::vector<Point4>& unresolved, NewPeaks& peaks) {
  const int W = o.window;
  const double S = o.step_size;
  if (W < 1 || !(S > 0.0)) return;
  const auto Si = static_cast<int>(S);
  const auto R = static_cast<int>(2.0 * W * S);
  const auto c = static_cast<int>(W * S);
  const bool whole = W * S == std::floor(W * S);
  const int q = whole ? c + 1 : 0;
  std::vector<Point4> scratch;
  ContourStore store;
  std::vector<double> xs(static_cast<std::size_t>(2 * W + 1)), ys(xs.size()), y2(xs.size()), z(static_cast<std::size_t>(R));
  for (const Point4& p : unresolved) {
    if (p[0] - W < 1 || p[1] - W < 1 || p[0] + W > f.upper[0] || p[1] + W > f.upper[1]) continue;
    Point4 pr = p;
    const double I = f.get_swap_int(pr);
    bool set[2] = {false, false};
    double e[2] = {0.0, 0.0};
    for (std::size_t d = 0; d < 2; ++d) {
      for (int i = 0; i <= 2 * W; ++i) {
        Point4 r = p;
        r[d] = p[d] - W + i;
        xs[static_cast<std::size_t>(i)] = r[d];
        ys[static_cast<std::size_t>(i)] = f.get_swap_int(r);
      }
      spline(xs.data(), ys.data(), 2 * W + 1, 1.0e30f, 1.0e30f, y2.data());
      for (int l = 1; l <= R; ++l)
        z[static_cast<std::size_t>(l - 1)] = splint(xs.data(), ys.data(), y2.data(), 2 * W + 1, p[d] - W + (l - 1) / S);
      int T = 0;
      for (int l = std::max(2, c - Si); l <= std::min(R - 1, c + Si); ++l) {
        const double here = std::fabs(z[static_cast<std::size_t>(l - 1)]);
        if (here > std::fabs(z[static_cast<std::size_t>(l - 2)]) && here > std::fabs(z[static_cast<std::size_t>(l)])) T = l;
      }
      if (T == 0) T = q;
      if (whole) set[d] = envelope_value(z, T, q, I, e[d]);
    }
    double height = 1.0e9;
    if (set[1] && std::fabs(e[1]) < std::fabs(height)) height = e[1];
    if (set[0] && std::fabs(e[0]) < std::fabs(height)) height = e[0];
    if (!set[0] && !set[1]) continue;
    double n = 0.0, t = 0.0;
    noise_threshold(f, p, o.basefactor, n, t);
    const std::vector<double> levels = contour_levels(height, t, o.factor);
    if (levels.empty()) continue;
    trace_levels(f, p, I, levels, window_half(f, p, W), o.method, store, scratch);
    const Acceptance a = accept_scan(f, store, p, false, true);
    if (a.found) peaks.add(f, p, I, height, a, t, o.step_size, o.half_pixel_cal, false);
  }
}

}  // namespace quarn::pikpeak
