// Peak neighbourhoods.
#include "spectra/peak_neighbours.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/quarndata.h"
#include "spectra/spectrum_store.h"
#include "support/allocation.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn::spectrum_util {

namespace {

// Answers neighbourhood questions about the peaks of a stored spectrum. Two functions rebuild the
// neighbour lists through one shared pairwise scan and differ only in the test they hand to it, an
// ellipse in ppm or a box in grid points. The others compute integer boxes, collect or order peak
// numbers, or drop repeated entries of the central peak store. Dimension numbers start at 1 while
// the four-slot arrays start at 0, so indices pass through the conversion below.
std::size_t slot(int d) { return static_cast<std::size_t>(d - 1); }

// The smallest integer not below x; a reach beyond every axis (widths of
// 1e12 Hz) is held at 2^30 points, so that it converts and pos +- r stays
// an int.
int ceiling(double x) { return static_cast<int>(std::min(std::ceil(x), 1073741824.0)); }

// Replaces the neighbour lists of every record of spectrum s by the
// measured records j for which near(i, j) holds.
template <class Near>
void set_neighbours(int s, Near near) {
  // Every record gets a list, but only measured records enter one. Record i is also tested against
  // itself, so a measured record can be its own neighbour.
  PeakSet& set = public_spectra.all_peaks(s);
  std::vector<std::int32_t> found;
  for (int i = 1; i <= set.npeak; ++i) {
    found.clear();
    for (int j = 1; j <= set.npeak; ++j)
      if (set.peak(j).measured && near(set.peak(i), set.peak(j))) found.push_back(j);
    PeakRecord& p = set.peak(i);
    detail::alo_guard("spectrum_util", __LINE__, [&] { p.neighbours.allocate(static_cast<long>(found.size())); });
    std::copy(found.begin(), found.end(), p.neighbours.begin());
    // The count must match the list's length, since the test file reader refuses a record that
    // counts more neighbours than its list holds.
    p.n_neighbours = static_cast<std::int32_t>(found.size());
  }
}

// sum_d ((ppm_b - ppm_a) / h_d)^2 <= 1 over the first ndim dimensions.
bool in_ellipse(const PeakRecord& a, const PeakRecord& b, const std::array<double, 4>& h, int ndim) {
  double sum = 0.0;
  for (int d = 1; d <= ndim; ++d) {
    // With h = {0.5, 1.0}, offsets of 0.25 and 0.5 ppm give 0.25 + 0.25 = 0.5, inside; offsets of
    // 0.5 and 0.5 give 1.25, outside.
    const double x = (b.ppm(d) - a.ppm(d)) / h[slot(d)];
    sum += x * x;
  }
  return sum <= 1.0;
}

}  // namespace

void get_neighbours_in_ellipse(int s, double factor, const std::array<double, 4>& w) {
  const int ndim = spectrum_ndim(s);
  std::array<double, 4> h{};
  // Slots beyond ndim stay 0; in_ellipse divides by h only up to ndim.
  for (int d = 1; d <= ndim; ++d) h[slot(d)] = factor * w[slot(d)];
  set_neighbours(s, [&](const PeakRecord& a, const PeakRecord& b) { return in_ellipse(a, b, h, ndim); });
}

bool within_ellipse(int i, int j, const std::array<double, 4>& w, int s) {
  const PeakSet& set = public_spectra.all_peaks(s);
  // The half axes are taken as given, so a caller that wants a factor must multiply it in first.
  return in_ellipse(set.peak(i), set.peak(j), w, spectrum_ndim(s));
}

void get_peak_neighbours(int s, const std::array<double, 4>& w, double factor) {
  const int ndim = spectrum_ndim(s);
  std::array<std::int32_t, 4> r{};
  // Rounding up keeps any positive width at one point or more: 1.5 times 1.5 gives 2.25 and
  // reaches 3 points.
  for (int d = 1; d <= ndim; ++d) r[slot(d)] = ceiling(factor * w[slot(d)]);
  set_neighbours(s, [&](const PeakRecord& a, const PeakRecord& b) {
    for (int d = 1; d <= ndim; ++d) {
      const std::size_t k = slot(d);
      const int lo = std::max(1, a.grid_pos[k] - r[k]);
      const int hi = std::min(axis(s, d).npoints, a.grid_pos[k] + r[k]);
      if (b.grid_pos[k] < lo || b.grid_pos[k] > hi) return false;
    }
    return true;
  });
}

void get_peak_environment(std::array<std::int32_t, 8>& env, int i, int s, const std::array<std::int32_t, 4>& r) {
  env.fill(1);
  const PeakRecord& p = public_spectra.all_peaks(s).peak(i);
  for (int d = 1; d <= spectrum_ndim(s); ++d) {
    const std::size_t k = slot(d);
    // Position 2 with reach 3 gives 1 to 5, not -1 to 5.
    env[k] = std::max(1, p.grid_pos[k] - r[k]);
    env[4 + k] = std::min(axis(s, d).npoints, p.grid_pos[k] + r[k]);
  }
}

void get_spectrum_box(const std::array<std::int32_t, 4>& g, int a, GridBox& box, const std::array<double, 4>& w,
                      double factor, int s) {
  for (auto& b : box) b = {1, 1};
  for (int d = 1; d <= spectrum_ndim(s); ++d) {
    const int r = ceiling(factor * w[slot(d)]);
    box[slot(d)] = {g[slot(d)] - r, g[slot(d)] + r};
  }
  // Comes after the loop because it overrides the box of axis a; an a outside 1..ndim leaves every
  // axis boxed.
  if (a >= 1 && a <= spectrum_ndim(s)) box[slot(a)] = {1, axis(s, a).npoints};
}

void get_peaks_in_box(const GridBox& box, Array<std::int32_t>& list, int s, int& count) {
  list.fill(-999);
  count = 0;
  const Intensity& in = public_spectra.intensity(s);
  const int ndim = spectrum_ndim(s);
  for (int k = 1; k <= in.npeaks; ++k) {
    bool inside = true;
    for (int d = 1; d <= ndim && inside; ++d)
      inside = box[slot(d)][0] <= in.peak_grid(d, k) && in.peak_grid(d, k) <= box[slot(d)][1];
    if (!inside) continue;
    ++count;
    // The count has already grown, so a caller detects a full list by comparing count with the
    // list's size.
    if (count <= list.size()) list(list.lbound() + count - 1) = k;
  }
}

void get_peak_zone(std::array<std::int32_t, 4>& zone, const std::array<double, 4>& w, double factor) {
  for (std::size_t k = 0; k < zone.size(); ++k) zone[k] = ceiling(factor * w[k]);
}

void sort_by_peak_index(Array<std::int32_t>& list, int a, int s) {
  const int n = static_cast<int>(list.size());
  if (n < 1) return;
  const Array2<std::int32_t>& grid = public_spectra.intensity(s).peak_grid;
  std::vector<int> key(static_cast<std::size_t>(n)), perm(static_cast<std::size_t>(n));
  // Each entry serves as an index into the grid table, so the -999 padding of get_peaks_in_box
  // must be gone before sorting.
  for (int k = 0; k < n; ++k) key[static_cast<std::size_t>(k)] = grid(a, list.data()[k]);
  isort(key.data(), perm.data(), n, 0);
  // The list is rewritten in place, hence the copy. The permutation counts from 1: {2, 3, 1} turns
  // {7, 4, 9} into {4, 9, 7}.
  const std::vector<std::int32_t> old(list.begin(), list.end());
  for (int k = 0; k < n; ++k) list.data()[k] = old[static_cast<std::size_t>(perm[static_cast<std::size_t>(k)] - 1)];
}

void get_unique_peaks(Array<std::int32_t>& unique, const std::array<std::int32_t, 2>& bounds, int n) {
  namespace qd = quarndata;
  unique.deallocate();
  const int first = bounds[0], last = bounds[1];
  const int m = std::max(last - first + 1, 0);
  std::vector<bool> distinct(static_cast<std::size_t>(std::max(n, m)), false);
  const double tol = widen(1.0e-5f);
  int count = 0;
  for (int j = first; j <= last; ++j) {
    bool repeat = false;
    // Earlier entries count even when they were dropped themselves. Positions 1.000000, 1.000008
    // and 1.000016 keep only the first: the third is too far from it but repeats the second.
    for (int i = first; i < j && !repeat; ++i) {
      bool same = true;
      for (int k = 1; k <= 8 && same; ++k) same = std::abs(qd::ppm(k, i) - qd::ppm(k, j)) < tol;
      repeat = same;
    }
    distinct[static_cast<std::size_t>(j - first)] = !repeat;
    if (!repeat) ++count;
  }
  detail::alo_guard("spectrum_util", __LINE__, [&] { unique.allocate(count); });
  int c = 0;
  for (int j = first; j <= last; ++j)
    if (distinct[static_cast<std::size_t>(j - first)]) unique(++c) = j;
}

}  // namespace quarn::spectrum_util
