// Line-width estimation and the line-shape fit score.
#include "spectra/line_widths.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interpreter/messages.h"
#include "spectra/line_shapes.h"
#include "spectra/spectrum_store.h"
#include "support/fixed_text.h"

namespace quarn::spectrum_util {

namespace {

double sorted_median(const std::vector<double>& v) { return median_sort(static_cast<int>(v.size()), v.data()); }

// The grid point g of spectrum s moved by t along axis d.
float point_at(int s, std::array<std::int32_t, 4> g, int d, int t) {
  // g is a copy, so the caller's point stays put. Nothing checks the moved index here; callers
  // bound t by the axis length first.
  g[static_cast<std::size_t>(d - 1)] += t;
  return public_spectra.intensity(s).points(g[0], g[1], g[2], g[3]);
}

std::array<std::int32_t, 4> peak_point(int s, int k) {
  const Array2<std::int32_t>& pg = public_spectra.intensity(s).peak_grid;
  // Axes beyond the spectrum's dimensions keep index 1, because points takes four indices whatever
  // the dimension.
  std::array<std::int32_t, 4> g{1, 1, 1, 1};
  for (int d = 1; d <= spectrum_ndim(s); ++d) g[static_cast<std::size_t>(d - 1)] = pg(d, k);
  return g;
}

// Whether grid point g lies inside spectrum s. A picked peak without a
// position (999.9) has no grid point: its indices stay 0.
bool on_grid(int s, const std::array<std::int32_t, 4>& g) {
  for (int d = 1; d <= spectrum_ndim(s); ++d) {
    const std::int32_t i = g[static_cast<std::size_t>(d - 1)];
    if (i < 1 || i > axis(s, d).npoints) return false;
  }
  return true;
}

// Up to n passing peaks of spectrum s in increasing number.
std::vector<std::int32_t> passing_peaks(int s, long n) {
  std::vector<std::int32_t> found;
  const int np = public_spectra.intensity(s).npeaks;
  // The size test comes before the symmetry test, so no further peak is examined once n have
  // passed, and n < 1 gives an empty list.
  for (int k = 1; k <= np && static_cast<long>(found.size()) < n; ++k)
    if (peak_symmetrical(k, s)) found.push_back(k);
  return found;
}

}  // namespace

void get_linewidth_in_points(std::array<double, 4>& w, int s) {
  w.fill(0.0);
  const Basis& b = public_spectra.basis(s);
  for (int d = 1; d <= spectrum_ndim(s); ++d) {
    const Axis& a = axis(s, d);
    // Half width over spectrometer frequency is a width in ppm, and dividing by the ppm per point
    // gives points: 20 / 500 / 0.02 = 2.
    w[static_cast<std::size_t>(d - 1)] = b.half_width[static_cast<std::size_t>(d - 1)] /
                                         static_cast<double>(a.freq_mhz) / static_cast<double>(a.ppm_step);
  }
}

double linewidth_from_points_to_ppm(double w, float step) { return w * static_cast<double>(step); }

double linewidth_from_ppm_to_points(double w, float step) { return w / static_cast<double>(step); }

bool peak_symmetrical(int k, int s) {
  const std::array<std::int32_t, 4> g = peak_point(s, k);
  // Has to come before the sign test below, which reads the intensity at g.
  if (!on_grid(s, g)) return false;
  // A negative peak is judged by its magnitude: its flanks are negative
  // too, and a tenth of their (negative) medians would fail every peak.
  const float sign = public_spectra.intensity(s).points(g[0], g[1], g[2], g[3]) < 0.0f ? -1.0f : 1.0f;
  for (int d = 1; d <= spectrum_ndim(s); ++d) {
    const int n = axis(s, d).npoints, c = g[static_cast<std::size_t>(d - 1)];
    std::vector<double> diff, left, right;
    // A pair counts only while both of its points are on the axis, so the two sides have equal
    // numbers of samples. A peak at index 3 yields at most two pairs.
    for (int t = 1; t <= 10 && c - t >= 1 && c + t <= n; ++t) {
      const float l = sign * point_at(s, g, d, -t), r = sign * point_at(s, g, d, t);
      diff.push_back(std::abs(l - r));
      left.push_back(l);
      right.push_back(r);
    }
    // A peak on the first or last point of an axis has no pairs there; that axis is passed over
    // and the others decide.
    if (diff.empty()) continue;
    const double md = sorted_median(diff), ml = sorted_median(left), mr = sorted_median(right);
    // With side medians 50 and 40 the median difference may be at most 5. The larger side sets the
    // limit.
    if (md > std::max(ml, mr) / 10.0) return false;
  }
  return true;
}

void get_isolated_peaks(Array<std::int32_t>& list, int s) {
  const std::vector<std::int32_t> found = passing_peaks(s, list.size());
  std::copy(found.begin(), found.end(), list.begin());
}

void estimate_linewidth(std::array<double, 4>& w, int s, int nmax, std::string_view shape) {
  // The intensities may have been released (structures remove_int).
  if (s < 1 || s > public_spectra.intensity.size() || !public_spectra.intensity(s).points.allocated()) {
    errmsg("Spectrum " + intp(s) + " has no intensities.");
    return;
  }
  const int ndim = spectrum_ndim(s);
  const bool lorentzian = trimr(shape) == "lorentz";
  // With nmax below 1 no peak is taken, so the tables stay empty and the call ends in the error
  // below.
  const std::vector<std::int32_t> peaks = nmax >= 1 ? passing_peaks(s, nmax) : std::vector<std::int32_t>();
  std::array<std::vector<double>, 4> table;
  for (const std::int32_t k : peaks) {
    const std::array<std::int32_t, 4> g = peak_point(s, k);
    const float h = public_spectra.intensity(s).points(g[0], g[1], g[2], g[3]);
    for (int d = 1; d <= ndim; ++d) {
      const float step = axis(s, d).ppm_step;
      std::vector<double> e;
      // Samples lie 2, 4, ... 10 points above the peak, on the side of increasing index only, and
      // stop at the end of the axis.
      for (int j = 1; j <= 5 && g[static_cast<std::size_t>(d - 1)] + 2 * j <= axis(s, d).npoints; ++j) {
        const float r = point_at(s, g, d, 2 * j) / h;
        // The negated form also skips a NaN ratio. The limits keep 1 - r and log(r) away from zero
        // and the roots real. A negative peak works too, since its flank and height share a sign.
        if (!(r > 0.0f && r < 1.0f)) continue;  // no real width from this sample
        // Solves the line shape for its half width, given the height ratio r at a distance of 2 *
        // j points. At r = 0.5 both forms give f = 1, so the half width is that distance itself:
        // for j = 1, two steps.
        const float f = lorentzian ? std::sqrt(r / (1.0f - r)) : std::sqrt(-0.6931472f / std::log(r));
        e.push_back(static_cast<double>(step * 2.0f * f * static_cast<float>(j)));
      }
      // The median is taken per peak first and over the peaks later, so a peak with five usable
      // samples weighs no more than one with a single sample.
      if (!e.empty()) table[static_cast<std::size_t>(d - 1)].push_back(sorted_median(e));
    }
  }
  // All axes are checked before any width is written, so w is either filled for every dimension or
  // left as it was.
  for (int d = 1; d <= ndim; ++d) {
    if (table[static_cast<std::size_t>(d - 1)].empty()) {
      errmsg("Linewidth could not be determined.");
      return;
    }
  }
  for (int d = 1; d <= ndim; ++d)
    w[static_cast<std::size_t>(d - 1)] = sorted_median(table[static_cast<std::size_t>(d - 1)]);
}

void check_spectra_fit(double& score, int s, int shape, const Array<double>& v) {
  const PeakSet& set = public_spectra.all_peaks(s);
  const int ndim = spectrum_ndim(s);
  // Also keeps the division by n_measured at the end from dividing by zero.
  if (set.n_measured < 1) {
    score = -999.0;
    return;
  }
  std::array<double, 4> b{};
  for (int d = 1; d <= ndim; ++d)
    b[static_cast<std::size_t>(d - 1)] =
        public_spectra.basis(s).half_width[static_cast<std::size_t>(d - 1)] / static_cast<double>(axis(s, d).freq_mhz);
  double total = 0.0;
  for (int k = 1; k <= set.npeak; ++k) {
    const PeakRecord& p = set.peak(k);
    // Only measured records add to the total, but a neighbour contributes through v(n) whether or
    // not it is measured. v is therefore indexed by record number, not by measured peak.
    if (!p.measured) continue;
    double sum = v(k);
    for (long m = 1; m <= (p.neighbours.allocated() ? p.neighbours.size() : 0); ++m) {
      const int n = p.neighbours(m);
      // The peak's own share v(k) is already in sum, so an entry for itself in the neighbour list
      // must not count twice.
      if (n == k) continue;
      const PeakRecord& q = set.peak(n);
      double overlap = 1.0;
      for (int d = 1; d <= ndim; ++d) {
        const double bw = b[static_cast<std::size_t>(d - 1)];
        // The overlap is a product over the dimensions, each factor being 1 at equal positions.
        // For the Lorentz shape a neighbour one bw away on one axis, and level on the rest, counts
        // half.
        overlap *= shape == 1 ? lorentz(p.ppm(d), q.ppm(d), bw) : gauss(p.ppm(d), q.ppm(d), bw);
      }
      sum += overlap * v(n);
    }
    total += std::abs(p.intensity - sum);
  }
  score = total / set.n_measured;
}

}  // namespace quarn::spectrum_util
