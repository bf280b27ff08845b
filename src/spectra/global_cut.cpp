// Global-threshold peak picking.
//
// Per-dimension values (sizes, ranges, nucleus letters, the border rule)
// all come from the spectrum picked in. The diagonal is tested between
// dimensions whose nuclei share the element letter (the first letter after
// the mass digits of the axis name). An intensity difference counts as
// none only when it is exactly 0, so that picked positions do not depend
// on the magnitude of the data.
#include "spectra/global_cut.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/spectrum_type.h"
#include "data/pointers.h"
#include "spectra/spectrum_store.h"
#include "spectra/swapped_access.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/numint.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn::pikpeak {

namespace su = spectrum_util;
namespace qd = quarndata;

float ppm_2_point(double delta, int n, double ppm, double p) {
  return static_cast<float>(std::round(static_cast<double>(n) + 1.0 - ppm / delta + p / delta));
}

double point_2_ppm(double delta, int i, int i0, int d, bool half,
                   const std::array<std::array<double, 2>, 4>& range) {
  QUARN_BOUNDS("point_2_ppm dimension", d, 1, 4);
  const float offset = static_cast<float>(i - i0) + (half ? 1.0f : 0.5f);
  return range[static_cast<std::size_t>(d - 1)][0] + static_cast<double>(offset) * delta;
}

float ppm_per_point_ppm(double width, int n) {
  return n >= 2 ? static_cast<float>(width / static_cast<double>(n - 1)) : 0.0f;
}

float rad_to_deg(double angle) { return static_cast<float>(angle * widen(static_cast<float>(kDegree))); }

void ialopick2(Array2<std::int32_t>& a, int a1, int a2, int e1, int e2) {
  detail::alo2(a, a1, a2, e1, e2, __LINE__, "pikpeak");
}

// NaN is caught first because clamp would pass it through, and the clamp precedes the cast because
// converting a double outside the range of int is undefined.
int point_index(double x) { return std::isnan(x) ? 0 : static_cast<int>(std::clamp(x, -1.0e9, 1.0e9)); }

void spline(const double* x, const double* y, int n, float yp1, float ypn, double* y2) {
  spline_second_derivatives(x, y, n, yp1 > 9.9e29f, yp1, !(ypn <= 9.9e29f), ypn, y2);
}

// Bisection narrows klo and khi to the two neighbouring knots around x, so xa must ascend. For
// knots 9, 10, 11 and x = 10.3 it ends at 10 and 11 with weights a = 0.7 and b = 0.3. Outside the
// knots the end interval is extended.
double splint(const double* xa, const double* ya, const double* y2a, int n, double x) {
  int klo = 0, khi = n - 1;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (xa[k] > x)
      khi = k;
    else
      klo = k;
  }
  const float h = static_cast<float>(xa[khi] - xa[klo]);
  if (h == 0.0f) {
    errmsg("bad xa input in splint");
    return ya[klo];
  }
  const float a = static_cast<float>((xa[khi] - x) / h), b = static_cast<float>((x - xa[klo]) / h);
  return a * ya[klo] + b * ya[khi] +
         (static_cast<double>(a * a * a - a) * y2a[klo] + static_cast<double>(b * b * b - b) * y2a[khi]) * h * h / 6.0;
}

namespace {

// Dimensions the spectrum lacks keep length 1 and range 1..1, so the code can loop over four
// dimensions throughout.
struct Run {
  int s = 0, n = 0;
  std::array<int, 4> npts{1, 1, 1, 1}, lo{1, 1, 1, 1}, hi{1, 1, 1, 1};
  std::array<double, 4> p{}, delta{};
  const Array4<float>* grid = nullptr;

  // Intensity at x with every index clamped into lo..bound (get_spec_int)
  // and the local-maximum test of a point (is_local_max) of the picker.
  double get_spec_int(std::array<int, 4> x, const std::array<int, 4>& bound) const {
    // The clamp is not symmetric: the lower limit is the start of the picked range, the upper one
    // is by default the end of the axis, not hi.
    for (std::size_t k = 0; k < 4; ++k) x[k] = std::max(lo[k], std::min(bound[k], x[k]));
    return (*grid)(x[0], x[1], x[2], x[3]);
  }
  double get_spec_int(const std::array<int, 4>& x) const { return get_spec_int(x, npts); }

  bool is_local_max(double value, int method, const std::array<int, 4>& x) const {
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
      if (x[k] + 1 > npts[k] || x[k] - 1 < 1) return false;
    if (method == 1) {
      for (std::size_t k = 0; k < 4; ++k)
        for (int sgn : {-1, 1}) {
          std::array<int, 4> y = x;
          y[k] += sgn;
          // Only a strictly larger neighbour refuses the point. This lets a missing dimension
          // pass, where the clamp returns the point itself, but it also lets two equal neighbours
          // both count as maxima; global_cut drops the second of them in two and three dimensions.
          if (std::fabs(value) < std::fabs(get_spec_int(y))) return false;
        }
      return true;
    }
    if (method != 2) return false;
    for (int a = -1; a <= 1; ++a)
      for (int b = -1; b <= 1; ++b)
        for (int c = -1; c <= 1; ++c)
          for (int d = -1; d <= 1; ++d) {
            if (a == 0 && b == 0 && c == 0 && d == 0) continue;
            if (std::fabs(value) < std::fabs(get_spec_int({x[0] + a, x[1] + b, x[2] + c, x[3] + d}))) return false;
          }
    return true;
  }
};

}  // namespace

void start_picked_list() {
  qd::npeaks = 0;
  qd::npkl = 1;
  alopkl();
  qd::ipspec(1) = 0;
  qd::pklnam(1) = "";
  // Every atom is observable in every dimension of the new list, as in a
  // list read from a file: the flags left from an earlier list (or none at
  // all) would hide the list from assign.
  for (int d = 1; d <= qd::aobs.extent(3); ++d)
    for (int a = 1; a <= qd::na; ++a) qd::aobs(a, 1, d) = true;
}

// Grid points pass the cheap tests first, then the local-maximum and duplicate tests; a survivor
// is refined per dimension and stored at once. Peak j is the j-th accepted point, with dimension 1
// running fastest.
int global_cut(const GlobalCut& o, std::string_view format, int spectrum) {
  Run r;
  r.s = spectrum;
  r.n = std::min(su::public_spectra.basis(spectrum).ndim, 4);
  r.grid = &su::public_spectra.intensity(spectrum).points;
  std::array<char, 4> letter{' ', ' ', ' ', ' '};
  for (int d = 1; d <= r.n; ++d) {
    const auto k = static_cast<std::size_t>(d - 1);
    const su::Axis& a = su::axis(spectrum, d);
    r.npts[k] = a.npoints;
    r.p[k] = a.ppm_min;
    r.delta[k] = a.ppm_step;
    // The index falls as ppm rises, so the first range value gives the upper index and the second
    // the lower. With 100 points, step 0.1 and lowest ppm 0, a range of 2 to 5 ppm gives hi = 81
    // and lo = 51. A range off the axis leaves lo above hi, and the loops do not run.
    r.hi[k] = std::min(a.npoints, point_index(ppm_2_point(r.delta[k], a.npoints, qd::ppm_range(1, d), r.p[k])));
    r.lo[k] = std::max(1, point_index(ppm_2_point(r.delta[k], a.npoints, qd::ppm_range(2, d), r.p[k])));
    letter[k] = element_letter(a.name.str());
  }
  start_picked_list();
  // step_size is the number of spline samples per grid point: 20 gives steps of 0.05 and 60 or 80
  // samples. Three knots span 40 steps and four span 60, so the samples reach past the last knot;
  // the interval test below skips the excess.
  const int e3 = static_cast<int>(3.0 * o.step_size), e4 = static_cast<int>(4.0 * o.step_size);
  const double dt = 1.0 / o.step_size;
  // Diagonal pair: the first of (1,2), (1,3), (2,3) with one element.
  int da = 0, db = 0;
  // Without a match da stays 0 and the diagonal test is left out. Dimension 4 takes no part.
  for (auto [a, b] : {std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}})
    if (da == 0 && b <= std::min(r.n, 3) && letter[static_cast<std::size_t>(a - 1)] == letter[static_cast<std::size_t>(b - 1)]) {
      da = a;
      db = b;
    }
  std::vector<std::array<int, 4>> accepted;
  // The accepted points by their place in a grid one point wider on each
  // side than the first three axes, so that a neighbour is found among
  // them at once, not by a search of all.
  std::unordered_set<long long> taken;
  // The coordinates are packed as digits, in 64 bits because the product can exceed an int. For
  // axes of 100, 50 and 1 points, (10, 20, 1) gives (2 * 52 + 21) * 102 + 11 = 12761.
  auto key = [&](const std::array<int, 3>& y) {
    return (static_cast<long long>(y[2] + 1) * (r.npts[1] + 2) + (y[1] + 1)) * (r.npts[0] + 2) + (y[0] + 1);
  };
  const double h = o.half_pixel_cal ? 1.0 : 0.5;
  std::array<int, 4> x{};
  for (x[3] = r.lo[3]; x[3] <= r.hi[3]; ++x[3])
    for (x[2] = r.lo[2]; x[2] <= r.hi[2]; ++x[2])
      for (x[1] = r.lo[1]; x[1] <= r.hi[1]; ++x[1])
        for (x[0] = r.lo[0]; x[0] <= r.hi[0]; ++x[0]) {
          const double v = r.get_spec_int(x);
          // Written as a negation so that a NaN intensity is skipped as well.
          if (!(std::fabs(v) > o.sigcut)) continue;
          // only_pos wins when both options are set.
          if (o.only_pos ? v <= 0.0 : o.only_neg && v >= 0.0) continue;
          if (!o.include_diagonal && da != 0) {
            auto q = [&](int k) {
              const auto i = static_cast<std::size_t>(k - 1);
              return r.p[i] + (static_cast<float>(r.npts[i] - x[i]) + h) * r.delta[i];
            };
            if (std::fabs(q(da) - q(db)) <= o.diagonal_tol) continue;
          }
          bool in_band = false;
          for (std::size_t d = 0; d < static_cast<std::size_t>(r.n) && !in_band; ++d) {
            if (!o.solvent[d]) continue;
            const float w0 = ppm_2_point(r.delta[d], r.npts[d], o.waterline[d], r.p[d]);
            // The difference of the two indices cancels the axis origin and turns the tolerance
            // into points. With a step of 0.02, a tolerance of 0.1 gives m = 5, so five points on
            // either side of the waterline are skipped too. One dimension inside its band is
            // enough to drop the point.
            const int m = point_index(std::round(std::fabs(ppm_2_point(r.delta[d], r.npts[d], o.water_tol[d], r.p[d]) -
                                                           ppm_2_point(r.delta[d], r.npts[d], 0.0, r.p[d]))));
            in_band = std::abs(static_cast<long>(x[d]) - point_index(std::round(w0))) <= m;
          }
          if (in_band || !r.is_local_max(v, o.method, x)) continue;
          // Duplicate of an accepted neighbour (two and three dimensions).
          if (r.n == 2 || r.n == 3) {
            bool dup = false;
            const int c = r.n == 3 ? 1 : 0;
            // The first point in scan order wins: of two equal maxima at x = 10 and 11, the point
            // at 11 finds the key of 10 and is dropped.
            for (int a = -1; a <= 1 && !dup; ++a)
              for (int b = -1; b <= 1 && !dup; ++b)
                for (int e = -c; e <= c && !dup; ++e) dup = taken.count(key({x[0] + a, x[1] + b, x[2] + e})) > 0;
            if (dup) continue;
          }
          accepted.push_back(x);
          taken.insert(key({x[0], x[1], x[2]}));
          const int j = static_cast<int>(accepted.size());
          std::array<double, 4> pos{};
          for (int m = 1; m <= r.n; ++m) {
            const auto k = static_cast<std::size_t>(m - 1);
            auto shifted = [&](int by) {
              std::array<int, 4> y = x;
              y[k] += by;
              return r.get_spec_int(y);
            };
            const double i0 = v, im = shifted(-1), ip = shifted(1);
            const double d1 = i0 - im, d2 = i0 - ip;
            // An equal neighbour puts the maximum halfway between the two points. For 100 points
            // and x = 10, equality with x - 1 gives 91.5 steps above the lowest ppm, equality with
            // x + 1 gives 90.5; the grid point itself is at 91.
            if (d1 == 0.0) {
              pos[k] = static_cast<float>(r.p[k] + (r.npts[k] + 1.5 - x[k]) * r.delta[k]);
              continue;
            }
            if (d2 == 0.0) {
              pos[k] = static_cast<float>(r.p[k] + (r.npts[k] + 0.5 - x[k]) * r.delta[k]);
              continue;
            }
            double xs[4], ys[4], y2[4];
            int ns = 3, evals = e3;
            // The larger difference is on the side away from the maximum. With im = 60, i0 = 100
            // and ip = 90 the maximum leans towards x + 1, and if the differences of 40 and 10 are
            // more than sigcut apart, x + 2 joins as a fourth knot. The next branch mirrors this.
            if (std::fabs(d1) > std::fabs(d2) && std::fabs(d1) - std::fabs(d2) > o.sigcut) {
              ns = 4;
              evals = e4;
              const double v2 = shifted(2);
              for (int t = 0; t < 4; ++t) xs[t] = x[k] - 1 + t;
              ys[0] = im, ys[1] = i0, ys[2] = ip, ys[3] = v2;
            } else if (std::fabs(d1) <= std::fabs(d2) && std::fabs(d2) - std::fabs(d1) > o.sigcut) {
              ns = 4;
              evals = e4;
              const double v2 = shifted(-2);
              for (int t = 0; t < 4; ++t) xs[t] = x[k] - 2 + t;
              ys[0] = v2, ys[1] = im, ys[2] = i0, ys[3] = ip;
            } else {
              for (int t = 0; t < 3; ++t) xs[t] = x[k] - 1 + t;
              ys[0] = im, ys[1] = i0, ys[2] = ip;
            }
            spline(xs, ys, ns, 1.0e30f, 1.0e30f, y2);
            const bool up = std::fabs(d1) > std::fabs(d2);
            // The search is confined to the open interval between the point and its higher
            // neighbour, so the refined position stays within one grid step.
            const double low = up ? x[k] : x[k] - 1, high = up ? x[k] + 1 : x[k];
            double best = 0.0, where = x[k];
            double t = xs[0];
            for (int e = 1; e <= evals; ++e) {
              t += dt;
              if (t <= low || t >= high) continue;
              const double y = splint(xs, ys, y2, ns, t);
              // Magnitudes are compared so that negative peaks are refined in the same way; on a
              // tie the later sample wins.
              if (std::fabs(y) >= best) where = t;
              best = std::max(best, std::fabs(y));
            }
            pos[k] = r.p[k] + (r.npts[k] + 1 - where) * r.delta[k];
          }
          std::string text(format);
          squeze(text, 1);
          int ispec = 0;
          pikspc(trimr(text), ispec, list_column(qd::ipel, 1), list_column(qd::iperm, 1));
          qd::ipspec(1) = ispec;
          if (ispec < 1) putlin(12, " ERROR");
          alopik(j, 5000);
          inipik(j);
          qd::npk(j) = j;
          for (int m = 1; m <= r.n; ++m) {
            // With a known spectrum type iperm gives the ppm column of the dimension; otherwise
            // the dimension number itself is used. The clamp keeps the column within 1 to 8.
            const int col = ispec >= 1 ? qd::iperm(m, 1) : m;
            qd::ppm(std::clamp(col, 1, 8), j) = pos[static_cast<std::size_t>(m - 1)];
          }
          qd::vol(j) = v;
          qd::icolor(j) = 1;
          qd::intmod(j) = "a";
          qd::ipkl(j) = 1;
          qd::npeaks = j;
        }
  pikpoi();
  qd::ndim(1) = r.n;
  for (int d = 1; d <= r.n; ++d) qd::tolpkl(d, 1) = 0.0;
  return qd::npeaks;
}

}  // namespace quarn::pikpeak
