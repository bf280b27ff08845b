// Spectrum noise, peak groups and peakiness measures.
#include "spectra/spectrum_noise.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "spectra/peak_neighbours.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "support/allocation.h"

namespace quarn::spectrum_paraphernalia {

namespace su = spectrum_util;

std::int32_t group_counter = 1;

namespace {

std::size_t slot(int a) { return static_cast<std::size_t>(a - 1); }

// The intensity at the grid point of ppm positions pos(1..ndim), folded
// into the grid under the spectrum's aliasing rule.
float intensity_at(int s, const double* pos) {
  const int n = su::spectrum_ndim(s);
  const Array4<float>& grid = su::public_spectra.intensity(s).points;
  Array<double> ppm(n);
  for (int a = 1; a <= n; ++a) ppm(a) = pos[a - 1];
  Array<su::Axis> axes(n);
  for (int a = 1; a <= n; ++a) axes(a) = su::axis(s, a);
  std::array<std::int32_t, 4> index = su::index_from_coordinates(ppm, axes);
  std::array<std::int32_t, 4> upper{}, lower{1, 1, 1, 1};
  for (int a = 1; a <= 4; ++a) upper[slot(a)] = static_cast<std::int32_t>(grid.extent(a));
  su::fold_indices(upper, lower, index, su::public_spectra.basis(s).not_same_side);
  return grid(index[0], index[1], index[2], index[3]);
}

// All first n positions of column p are below 999.0.
bool defined(const Array2<double>& pos, long p, int n) {
  for (int a = 1; a <= n; ++a)
    if (pos(a, p) >= 999.0) return false;
  return true;
}

}  // namespace

void average_peak_level(float& level, int s) {
  const su::Intensity& in = su::public_spectra.intensity(s);
  const int n = su::spectrum_ndim(s), np = in.npeaks;
  if (np < 1 || !in.peak_pos.allocated() || !in.points.allocated()) return;
  bool any = false;
  for (int p = 1; p <= std::max(np - 1, 1) && !any; ++p) any = defined(in.peak_pos, p, n);
  if (!any) return;
  int samples = 0;
  std::int32_t seed = 0;
  while (samples < 100) {
    seed += 3;
    const int p = static_cast<int>(su::rand_in_range(seed, {1, np}));
    if (!defined(in.peak_pos, p, n)) continue;
    level += std::abs(intensity_at(s, &in.peak_pos(1, p)));
    ++samples;
  }
  level /= 100.0f;
}

void compare_prediction_to_spectrum(int s, float low, float high, Array<float>& peakiness,
                                    const Array2<double>& positions, const Array<float>& weights) {
  const float range = high - low;
  if (range == 0.0f || !su::public_spectra.intensity(s).points.allocated()) return;
  const int n = su::spectrum_ndim(s);
  if (positions.extent(1) < n) return;
  // Only the predictions that have a place for their value and a weight.
  const long m = std::min({positions.extent(2), peakiness.size(), weights.size()});
  for (long i = 1; i <= m; ++i) {
    if (!defined(positions, i, n)) continue;
    const float x = std::abs(intensity_at(s, &positions(1, i)));
    peakiness(i) = (x - low) * weights(i) / range;
  }
}

float calc_peakiness(float x, float low, float high, float weight) { return (x - low) * weight / (high - low); }

void evaluate_peakiness(const Array<float>& values, float& total) {
  total = 0.0f;
  for (const float v : values) total += v;
}

namespace {

// The groups of peaks formed from the list at level (see
// get_peaks_on_same_axis), in their order, appended to out.
void collect_groups(const std::vector<std::int32_t>& peaks, int level, int s, int stop, int n,
                    std::vector<std::vector<std::int32_t>>& out) {
  if (level == stop) {
    out.push_back(peaks);
    return;
  }
  const Array2<std::int32_t>& grid = su::public_spectra.intensity(s).peak_grid;
  std::map<std::int32_t, std::vector<std::int32_t>> buckets;  // by grid index, ascending
  for (const std::int32_t p : peaks) buckets[grid(level, p)].push_back(p);
  const int next = level == n ? 1 : level + 1;
  for (const auto& [index, members] : buckets) collect_groups(members, next, s, stop, n, out);
}

// Stores the groups from number group_counter on in the table (as far as it
// has room) and their sizes; last becomes the number of the last one.
void store_groups(const std::vector<std::vector<std::int32_t>>& found, Array2<std::int32_t>& groups,
                  Array<std::int32_t>& sizes, int& last) {
  for (const std::vector<std::int32_t>& members : found) {
    const int g = group_counter++;
    last = g;
    if (g > sizes.size() || g > groups.extent(1)) continue;  // no room for this group
    sizes(g) = static_cast<std::int32_t>(members.size());
    for (std::size_t m = 0; m < members.size() && static_cast<long>(m) < groups.extent(2); ++m)
      groups(g, static_cast<long>(m) + 1) = members[m];
  }
}

}  // namespace

void get_peak_groups(int s, Array2<std::int32_t>& groups, int e, int& count, Array<std::int32_t>& sizes) {
  const int np = std::max(su::public_spectra.intensity(s).npeaks, 0), n = su::spectrum_ndim(s);
  const int stop = e == 1 ? n : e - 1;
  std::vector<std::int32_t> all(static_cast<std::size_t>(np));
  for (int p = 1; p <= np; ++p) all[static_cast<std::size_t>(p - 1)] = p;
  std::vector<std::vector<std::int32_t>> found;
  if (np > 0) collect_groups(all, e, s, stop, n, found);
  // The table holds one row per group and as many columns as the largest
  // group needs (at most N x N).
  std::size_t widest = 0;
  for (const auto& members : found) widest = std::max(widest, members.size());
  detail::alo_guard("spectrum_paraphernalia", __LINE__, [&] {
    sizes.allocate(np);
    groups.allocate(static_cast<long>(found.size()), static_cast<long>(widest));
  });
  sizes.fill(0);
  groups.fill(0);
  count = 0;
  group_counter = 1;
  store_groups(found, groups, sizes, count);
}

void get_peaks_on_same_axis(const std::vector<std::int32_t>& peaks, Array2<std::int32_t>& groups, int level, int s,
                            int stop, bool reset, Array<std::int32_t>& sizes, int& last, int n) {
  if (!reset) group_counter = 1;
  std::vector<std::vector<std::int32_t>> found;
  collect_groups(peaks, level, s, stop, n, found);
  store_groups(found, groups, sizes, last);
}

void get_noise_for_each_1d_slice(int s, const std::array<double, 4>& widths, double factor) {
  su::Intensity& in = su::public_spectra.intensity(s);
  const int n = su::spectrum_ndim(s), np = std::max(in.npeaks, 0);
  if (np < 1 || !in.slice_noise.allocated()) return;
  std::array<std::int32_t, 4> zone{};
  su::get_peak_zone(zone, widths, factor);
  Array2<std::int32_t> groups;
  Array<std::int32_t> sizes, inbox;
  Array<bool> flags;  // the own peaks of the group being walked
  detail::alo_guard("spectrum_paraphernalia", __LINE__, [&] {
    flags.allocate(np);
    inbox.allocate(np);
  });
  flags.fill(false);
  for (int e = 1; e <= n; ++e) {
    // The groups of the next axis have e as their stop axis: their peaks
    // share every grid index but that on e, so they lie on the one line
    // along e that is walked for the group.
    int count = 0;
    get_peak_groups(s, groups, e == n ? 1 : e + 1, count, sizes);
    for (int g = 1; g <= count; ++g) {
      const int m = sizes(g);
      for (int k = 1; k <= m; ++k) flags(groups(g, k)) = true;
      std::array<std::int32_t, 4> point{1, 1, 1, 1};
      for (int a = 1; a <= 4; ++a) point[slot(a)] = in.peak_grid(a, groups(g, 1));
      // A peak that was never placed on the grid (no position) has no line
      // in the spectrum: its group keeps its noise levels.
      bool on_grid = true;
      for (int a = 1; a <= n; ++a)
        if (a != e && (point[slot(a)] < 1 || point[slot(a)] > su::axis(s, a).npoints)) on_grid = false;
      if (!on_grid) {
        for (int k = 1; k <= m; ++k) flags(groups(g, k)) = false;
        continue;
      }
      su::GridBox box{};
      su::get_spectrum_box(point, e, box, widths, factor, s);
      int c = 0;
      su::get_peaks_in_box(box, inbox, s, c);
      Array<std::int32_t> members(m + c);
      for (int k = 1; k <= m; ++k) members(k) = groups(g, k);
      for (int k = 1; k <= c; ++k) members(m + k) = inbox(k);
      sizes(g) = m + c;
      su::sort_by_peak_index(members, e, s);
      determine_noise_environment(s, members, zone, e, m + c, widths, point, flags.data());
      for (int k = 1; k <= m; ++k) flags(groups(g, k)) = false;
    }
  }
}

void determine_noise_environment(int s, const Array<std::int32_t>& members, const std::array<std::int32_t, 4>& zone,
                                 int e, int count, const std::array<double, 4>& widths,
                                 std::array<std::int32_t, 4>& point, const bool* flags) {
  if (count < 1) return;
  su::Intensity& in = su::public_spectra.intensity(s);
  const int big_p = su::axis(s, e).npoints, w = zone[slot(e)];
  const double gap = 3.0 * widths[slot(e)];
  double sum = 0.0;
  long used = 0;
  auto add = [&](int a, int b) {  // held to the line (negative widths reach past its ends)
    for (int x = std::max(a, 1); x <= std::min(b, big_p); ++x) {
      point[slot(e)] = x;
      sum += in.points(point[0], point[1], point[2], point[3]);
      ++used;
    }
  };
  // Members off the line (never placed on the grid) bound no stretch.
  std::vector<int> xs;
  for (int k = 1; k <= count; ++k) {
    const int v = in.peak_grid(e, members(k));
    if (v >= 1 && v <= big_p) xs.push_back(v);
  }
  if (xs.empty()) return;
  auto x = [&](int k) { return xs[static_cast<std::size_t>(k - 1)]; };
  const int placed = static_cast<int>(xs.size());
  const int before = x(1) - w - 1;
  if (before >= gap && before >= 1) add(1, before);
  for (int k = 1; k < placed; ++k) {
    const int a = x(k) + w + 1, b = x(k + 1) - w - 1;
    if (b - a >= gap && b >= a) add(a, b);
  }
  // After the last member there are only the points beyond its zone: a
  // member on the last point (no zone, no width) leaves none, and its own
  // point is not noise.
  if (big_p - w - x(placed) >= gap && x(placed) + w + 1 <= big_p) add(x(placed) + w + 1, big_p);
  const float level = used > 0 ? static_cast<float>(sum / static_cast<double>(used)) : -999.0f;
  for (int k = 1; k <= count; ++k) {
    const int p = members(k), v = in.peak_grid(e, p);
    if (flags[p - 1] && v >= 1 && v <= big_p) in.slice_noise(p, e) = level;
  }
}

}  // namespace quarn::spectrum_paraphernalia
