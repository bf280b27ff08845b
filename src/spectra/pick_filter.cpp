// Restricted peak picking.
//
// The reference peaks are copied before the peak store is emptied. A
// reference or dimension label that names no dimension, and a reference
// list without spectrum type, are errors (nothing is changed). Capacities
// grow with the number of peaks. Positions are refined with the
// neighbours inside the picking range, as in contour picking, also when a
// maximum lies on the border of its box (a box need not be centred on its
// reference: the point of a ppm value is rounded).
#include "spectra/pick_filter.h"

#include <algorithm>
#include <cmath>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/pointers.h"
#include "data/spectradata.h"
#include "spectra/local_noise.h"
#include "spectra/spectrum_store.h"
#include "support/text_utils.h"

namespace quarn::pikfil {

namespace su = spectrum_util;
namespace qd = quarndata;
using pikpeak::Point4;

// Picks peaks only inside boxes around the positions of the peak list in memory, which the new
// picks then replace. It first sets up a frame with swapped axes and its picking range, pairs list
// columns with spectrum dimensions and copies the reference positions. Only then does it empty the
// store and scan each box, passing every grid point through a chain of tests before contour
// tracing decides on acceptance. It returns -1 for an error found before the store is touched,
// otherwise the number of peaks.
int pfil(const PickFilter& o, std::string_view format, int spectrum) {
  if (qd::npeaks < 1) {
    errmsg("No peak list has been read. Please provide a peak list.");
    return -1;
  }
  pikpeak::SwapFrame f = pikpeak::swap_frame(spectrum, o.d1, o.d2);
  bool local = false;
  if (!pikpeak::local_noise_usable(spectrum, local)) return -1;
  f.noise = local ? &su::loc_noise : nullptr;
  // Pick-range bounds and tolerances (points) per swapped position.
  std::array<int, 4> tol{};
  for (std::size_t j = 0; j < static_cast<std::size_t>(f.ndim); ++j) {
    // Position j of the swapped frame belongs to natural dimension nat[j]; user options such as
    // piktol are indexed by the natural one.
    const auto d = static_cast<std::size_t>(f.nat[j] - 1);
    const float lo = static_cast<float>(qd::ppm_range(1, f.nat[j]));
    const float hi = static_cast<float>(qd::ppm_range(2, f.nat[j]));
    // Point numbers fall as ppm rises, so the low ppm bound gives the upper point and the high
    // bound the lower point.
    f.upper[j] = std::min(f.npts[j], pikpeak::point_index(pikpeak::ppm_2_point(f.step[j], f.npts[j], lo, f.pmin[j])));
    f.lower[j] = std::max(1, pikpeak::point_index(pikpeak::ppm_2_point(f.step[j], f.npts[j], hi, f.pmin[j])));
    // The difference of two converted positions cancels the axis offset and leaves a width: 0.05
    // ppm at 0.01 ppm per point is about 5 points.
    tol[j] = pikpeak::point_index(std::fabs(pikpeak::ppm_2_point(f.step[j], f.npts[j], 0.0, f.pmin[j]) -
                                pikpeak::ppm_2_point(f.step[j], f.npts[j], o.piktol[d], f.pmin[j])));
  }
  f.scale = o.scale;
  // Pairing of reference columns with spectrum dimensions.
  const int list = qd::npkl;
  const int ispec = qd::ipspec(list);
  if (ispec < 1 || ispec > spectradata::nspec) {
    errmsg("The peak list " + intp(list) + " has no spectrum type.@/Please read it with a format.");
    return -1;
  }
  const spectradata::spectrum_type& type = spectradata::spec(ispec);
  std::vector<int> column, dimension;
  for (std::size_t i = 0; i < o.reference.size(); ++i) {
    // Zero means not found. If several labels match, the last one wins.
    int c = 0, e = 0;
    for (int k = 1; k <= std::min(qd::ndim(list), 8); ++k)
      if (txteq(type.dimnam(k), fit(o.reference[i], 6))) c = k;
    for (int d = 1; d <= f.ndim; ++d)
      if (txteq(su::axis(spectrum, d).label, o.dimensions[i])) e = d;
    if (c == 0) {
      errmsg("Dimension " + strq(o.reference[i]) + " is not a dimension of the peak list.");
      return -1;
    }
    if (e == 0) {
      errmsg("Dimension " + strq(o.dimensions[i]) + " is not a dimension of the spectrum.");
      return -1;
    }
    column.push_back(c);
    dimension.push_back(e);
  }
  // Reference positions in the swapped frame.
  struct Reference {
    std::array<float, 4> x{};
    std::array<bool, 4> has{};
  };
  std::vector<Reference> refs(static_cast<std::size_t>(qd::npeaks));
  for (int r = 1; r <= qd::npeaks; ++r) {
    std::array<double, 4> pos{};
    std::array<bool, 4> has{};
    for (std::size_t i = 0; i < column.size(); ++i) {
      // Gathered in natural dimension order first, because the swap functions below expect that
      // order. If two pairs name one dimension, the later pair supplies the position.
      pos[static_cast<std::size_t>(dimension[i] - 1)] = qd::ppm(column[i], r);
      has[static_cast<std::size_t>(dimension[i] - 1)] = true;
    }
    Reference& ref = refs[static_cast<std::size_t>(r - 1)];
    for (int j = 1; j <= 4; ++j) {
      ref.x[static_cast<std::size_t>(j - 1)] = pikpeak::get_swapped_real12(pos, j, o.d1, o.d2);
      ref.has[static_cast<std::size_t>(j - 1)] = j <= f.ndim && pikpeak::get_swapped_logical(has, j, o.d1, o.d2);
    }
  }
  // Replaces the shared noise level, which stays changed after this call; a value of zero or less
  // keeps the present one. No error return follows from here on.
  if (o.userglobal > 0.0) su::global_noise = o.userglobal;
  alopik(0, 0);
  qd::npeaks = 0;
  pikpoi();
  pikvol();
  pikpeak::start_picked_list();
  pikpeak::NewPeaks peaks;
  peaks.format = std::string(format);
  squeze(peaks.format, 1);
  std::vector<Point4> unresolved;
  pikpeak::ContourStore store;
  for (const Reference& ref : refs) {
    Point4 lo = f.lower, hi = f.upper;
    for (std::size_t j = 0; j < static_cast<std::size_t>(f.ndim); ++j) {
      // A dimension without a reference keeps the whole picking range, so the box becomes a strip
      // or plane along it.
      if (!ref.has[j]) continue;
      const float x = pikpeak::ppm_2_point(f.step[j], f.npts[j], ref.x[j], f.pmin[j]);
      const int blo = pikpeak::point_index(x - static_cast<float>(tol[j])), bhi = pikpeak::point_index(x + static_cast<float>(tol[j]));
      // Clipping can leave lo above hi when the reference lies outside the picking range; the
      // loops below then run zero times and the reference yields nothing.
      lo[j] = std::max(lo[j], blo);
      hi[j] = std::min(hi[j], bhi);
    }
    Point4 p{};
    for (p[3] = lo[3]; p[3] <= hi[3]; ++p[3])
      for (p[2] = lo[2]; p[2] <= hi[2]; ++p[2])
        for (p[1] = lo[1]; p[1] <= hi[1]; ++p[1])
          for (p[0] = lo[0]; p[0] <= hi[0]; ++p[0]) {
            double n = 0.0, t = 0.0;
            pikpeak::noise_threshold(f, p, o.basefactor, n, t);
            Point4 q = p;
            const double I = f.get_swap_int(q);
            // The threshold applies to the magnitude unless one sign is requested; only_pos takes
            // precedence if both are set.
            const bool candidate =
                o.only_pos ? I > 0.0 && I > t : o.only_neg ? I < 0.0 && std::fabs(I) > t : std::fabs(I) > t;
            if (!candidate || !f.is_swapped_max(I, o.method, p)) continue;
            if (pikpeak::in_water_band(f, p, o.solvent, o.waterline, o.water_tol)) continue;
            // A floor that holds however low basefactor puts the threshold: an intensity of -20
            // over a noise of 10 gives 2.0 and is dropped.
            if (std::fabs(I / n) < 2.5) continue;
            const std::vector<double> levels = pikpeak::contour_levels(I, t, o.factor);
            if (levels.empty()) continue;
            // Fills the store that accept_scan reads next, so the two calls must stay in this
            // order and for the same point.
            pikpeak::trace_levels(f, p, I, levels, pikpeak::window_half(f, p, o.window), o.method, store, unresolved);
            const pikpeak::Acceptance a = pikpeak::accept_scan(f, store, p, false, false);
            if (!a.found) {
              if (o.resolve_ovlp) unresolved.push_back(p);
              continue;
            }
            // A negative result ends the whole pick, not just this box. The peaks added so far
            // stay and are counted in the return value.
            if (peaks.add(f, p, I, I, a, t, o.step_size, o.half_pixel_cal, true) < 0) {
              pikpoi();
              return qd::npeaks;
            }
          }
  }
  // Run again because peaks were added since the call before the scan; the early exit above does
  // the same.
  pikpoi();
  // The picked peaks form list 1, which takes its dimension count from the spectrum and zero
  // tolerances.
  qd::ndim(1) = f.ndim;
  for (int d = 1; d <= f.ndim; ++d) qd::tolpkl(d, 1) = 0.0;
  return qd::npeaks;
}

}  // namespace quarn::pikfil
