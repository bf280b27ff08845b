// Contour peak picking.
//
// Every per-dimension value comes from the spectrum picked in. The
// diagonal is tested between the contour-frame positions whose nuclei share
// the element letter. Lines are kept per level for the maximum being
// judged: a level without a line of its own takes no part in the
// acceptance scan. The maxima of a window are listed once per maximum.
// The contour line file is written by the first process only.
#include "spectra/contour_pick.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "data/spectrum_type.h"
#include "data/pointers.h"
#include "spectra/contour_file.h"
#include "spectra/local_noise.h"
#include "spectra/peak_interpolation.h"
#include "spectra/spectrum_store.h"
#include "support/fortran_format.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/text_utils.h"

namespace quarn::pikpeak {

namespace su = spectrum_util;
namespace qd = quarndata;

// Positions a and b are 1-based. The ppm value falls as the index rises, hence npts - p: with pmin
// 0, step 0.01, 100 points and index 90, the value is (10 + 1) * 0.01 = 0.11 ppm with half set and
// 0.105 without.
bool check_diagonal(const SwapFrame& f, const Point4& p, int a, int b, double tol, bool half) {
  const double h = half ? 1.0 : 0.5;
  auto q = [&](int k) {
    const auto j = static_cast<std::size_t>(k - 1);
    return f.pmin[j] + (static_cast<float>(f.npts[j] - p[j]) + h) * f.step[j];
  };
  return std::fabs(q(a) - q(b)) <= tol;
}

int NewPeaks::add(const SwapFrame& fi, const Point4& p, double I, double vol, const Acceptance& q, double t,
                  double step_size, bool half_pixel_cal, bool strict) {
  // Filled by natural dimension, not by frame position: with nat = {2, 1} the value interpolated
  // along position 1 goes to pos[1].
  std::array<double, 4> pos{};
  for (int k = 1; k <= fi.ndim; ++k)
    pos[static_cast<std::size_t>(fi.nat[static_cast<std::size_t>(k - 1)] - 1)] =
        prep_interpolate(fi, p, k, I, t, step_size, half_pixel_cal);
  int ispec = 0;
  pikspc(trimr(format), ispec, list_column(qd::ipel, 1), list_column(qd::iperm, 1));
  qd::ipspec(1) = ispec;
  if (ispec < 1) {
    if (strict) {
      errmsg("Illegal number of dimensions");
      return -1;
    }
    putlin(12, " ERROR");
  }
  // Mixed-radix number with npts + 2 values per position, so that the neighbour indices 0 and npts
  // + 1 at the borders keep keys of their own. In a 10 x 10 x 1 x 1 frame the point (3, 4, 1, 1)
  // gives 1, 4, 52 and finally 627.
  auto key = [&](const Point4& y) {
    long long k = 0;
    for (std::size_t j = 4; j-- > 0;) k = k * (fi.npts[j] + 2) + y[j];
    return k;
  };
  // Neighbours along the spectrum's dimensions; the others hold index 1.
  std::array<int, 4> reach{};
  for (std::size_t k = 0; k < static_cast<std::size_t>(fi.ndim); ++k) reach[k] = 1;
  Point4 o{};
  // Looks up 9 points in two dimensions and 27 in three, p itself included. The peak stored first
  // wins, so the caller's scan order decides which of two adjacent maxima stays.
  for (o[3] = p[3] - reach[3]; o[3] <= p[3] + reach[3]; ++o[3])
    for (o[2] = p[2] - reach[2]; o[2] <= p[2] + reach[2]; ++o[2])
      for (o[1] = p[1] - reach[1]; o[1] <= p[1] + reach[1]; ++o[1])
        for (o[0] = p[0] - reach[0]; o[0] <= p[0] + reach[0]; ++o[0])
          if (taken.count(key(o)) > 0) return 0;
  points.push_back(p);
  taken.insert(key(p));
  // The number of points is also the number of the new peak, so points, taken and the peak store
  // must grow together; a peak stored by another route would be overwritten here.
  const int m = static_cast<int>(points.size());
  alopik(m, 5000);
  inipik(m);
  qd::npk(m) = m;
  for (int k = 1; k <= fi.ndim; ++k) {
    // iperm gives the column of natural dimension k for the recognised spectrum type; without a
    // type the natural order is kept.
    const int col = ispec >= 1 ? qd::iperm(k, 1) : k;
    qd::ppm(std::clamp(col, 1, 8), m) = pos[static_cast<std::size_t>(k - 1)];
  }
  qd::vol(m) = vol;
  qd::icolor(m) = 1;
  qd::intmod(m) = "a";
  qd::qcon(m) = q.qcon;
  qd::qrad(m) = q.qrad;
  qd::qabs(m) = q.qabs;
  qd::ipkl(m) = 1;
  qd::npeaks = m;
  return ispec < 1 ? -1 : 1;
}

// With a local level of 200 and a basefactor of 3 the threshold is 600. In the global case the
// tiny n makes the later test of |I| / n against 2.5 pass for practically any intensity, leaving t
// to decide.
void noise_threshold(const SwapFrame& f, const Point4& p, double basefactor, double& n, double& t) {
  if (f.noise != nullptr) {
    Point4 q = p;
    n = f.get_swap_noise(q);
    t = n * basefactor;
  } else {
    n = widen(1e-9f);
    t = su::global_noise * basefactor;
  }
}

bool in_water_band(const SwapFrame& f, const Point4& p, const std::array<bool, 4>& solvent,
                   const std::array<double, 4>& waterline, const std::array<double, 4>& water_tol) {
  for (std::size_t j = 0; j < static_cast<std::size_t>(f.ndim); ++j) {
    // The solvent arrays are in natural order while p, step and npts follow the frame, so nat has
    // to translate the index.
    const auto d = static_cast<std::size_t>(f.nat[j] - 1);
    if (!solvent[d]) continue;
    const double c = ppm_2_point(f.step[j], f.npts[j], waterline[d], f.pmin[j]);
    // Held in range like every other point count: a half width of more
    // points than a long holds would otherwise round to a negative width
    // and remove no band at all.
    const int w = point_index(std::round(std::fabs(ppm_2_point(f.step[j], f.npts[j], water_tol[d], f.pmin[j]) -
                                                   ppm_2_point(f.step[j], f.npts[j], 0.0, f.pmin[j]))));
    if (std::fabs(p[j] - c) <= static_cast<double>(w)) return true;
  }
  return false;
}

// Walks up to 5 points both ways along each axis. For I = 100 a value below -40 fails the maximum,
// for I = -100 a value above 40 does.
bool passes_dip_test(const SwapFrame& f, const Point4& p, double I) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(f.ndim); ++k)
    for (int dir : {1, -1})
      for (int j = 1; j <= 5; ++j) {
        Point4 q = p;
        q[k] += dir * j;
        // The pick box ends the walk: points outside it are neither read nor held against the
        // maximum.
        if (q[k] < f.lower[k] || q[k] > f.upper[k]) break;
        const double J = f.get_swap_int(q);
        if (I > 0.0 ? J < -0.4 * I : J > -0.4 * I) return false;
        // Past a point higher than the maximum (lower for a negative one) a dip no longer counts.
        // The dip test comes first, so both tests see each point in turn.
        if (I > 0.0 ? J > I : J < I) break;
      }
  return true;
}

// Having no local levels in memory is no error: the result is true with use false, and the caller
// falls back on the global level.
bool local_noise_usable(int s, bool& use) {
  use = su::loc_noise.allocated();
  if (!use) return true;
  const std::array<long, 4> e = su::grid_extents(s);
  for (int d = 1; d <= 4; ++d)
    if (su::loc_noise.extent(d) != e[static_cast<std::size_t>(d - 1)]) {
      errmsg("The local noise levels in memory belong to a spectrum of another size.@/Please determine them again "
             "with \"spectrum noise type=local\".");
      return false;
    }
  return true;
}

namespace {

// The pick box of the picking range in frame f.
void pick_box(SwapFrame& f) {
  // High ppm means low index, so the lower end of the ppm range gives the upper index and the
  // upper end the lower one. Both are clipped to the grid, 1 to npts.
  for (std::size_t j = 0; j < static_cast<std::size_t>(f.ndim); ++j) {
    const int d = f.nat[j];
    f.upper[j] = std::min(f.npts[j], point_index(ppm_2_point(f.step[j], f.npts[j], qd::ppm_range(1, d), f.pmin[j])));
    f.lower[j] = std::max(1, point_index(ppm_2_point(f.step[j], f.npts[j], qd::ppm_range(2, d), f.pmin[j])));
  }
}

// Widths (ppm) of line b of the store: (along position 2, along position 1).
std::array<double, 2> widths(const SwapFrame& f, const Polygon& c) {
  // The x extent is divided by scale[1] and the y extent by scale[0], which gives plain ppm. The
  // line must not be empty, since the iterators are dereferenced.
  const auto [ulo, uhi] = std::minmax_element(c.x.begin(), c.x.end());
  const auto [vlo, vhi] = std::minmax_element(c.y.begin(), c.y.end());
  return {(*vhi - *vlo) / f.scale[0], (*uhi - *ulo) / f.scale[1]};
}

std::string fixed3(double x) { return std::string(trim(fmt_f(x, 20, 3))); }

}  // namespace

// Scans the pick box point by point, drops candidates by the point tests before any contour is
// traced, then ends in one of three ways: a scale pair (autoscale), a count (cells) or stored
// peaks. Returns of 0 before the scan leave no new peak stored.
int contour(ContourPick& o, std::string_view format, int spectrum) {
  // Widths must be measured in unscaled ppm; a scale kept from an earlier run would carry over
  // into the new ratio.
  if (o.autoscale) o.scale = {1.0, 1.0};
  start_picked_list();
  pikpoi();
  // Sets the shared global level, which stays in force after this run.
  if (o.userglobal > 0.0) su::global_noise = o.userglobal;
  scalenum = 0;
  SwapFrame f = swap_frame(spectrum, o.d1, o.d2);
  for (int d = 1; d <= f.ndim; ++d) {
    const su::Axis& a = su::axis(spectrum, d);
    // Allows 0.1 ppm beyond either end: on a spectrum ending at 10.0 ppm an upper limit of 10.05
    // passes and pick_box clips it, while 10.2 is refused.
    if (a.ppm_min > qd::ppm_range(1, d) + widen(0.1f) || qd::ppm_range(2, d) - widen(0.1f) > a.ppm_max) {
      errmsg("Illegal spectral range selected for peak picking");
      return 0;
    }
  }
  bool local = false;
  if (!local_noise_usable(spectrum, local)) return 0;
  f.noise = local ? &su::loc_noise : nullptr;
  pick_box(f);
  f.scale = o.scale;
  // Contour line file.
  const std::string file(trimr(o.contourfile));
  std::optional<WholeFile> lines;  // on the leader; in place once complete
  int opened = 0;
  if (!file.empty()) {
    chknam(file);
    if (parallel::leader()) {
      // The callback is empty because the failure is reported below, after the broadcast, on all
      // processes.
      lines.emplace(file, [] {});
      opened = lines->is_open() ? 1 : 0;
    }
    // All processes must learn the leader's result, or the others would go on picking after the
    // leader has returned.
    parallel::bcast(opened);
    // The pick fails with its file: the peaks in memory stay as they were
    // (the pick action puts them back), so none is picked to be dropped.
    if (opened == 0) {
      errmsg("Output file " + strq(file) + " cannot be opened.");
      return 0;
    }
  }
  // Diagonal pair among positions 1..3.
  int da = 0, db = 0;
  if (!o.include_diagonal && !o.cells) {
    auto same = [&](int a, int b) {
      return b <= f.ndim && f.letter[static_cast<std::size_t>(a - 1)] == f.letter[static_cast<std::size_t>(b - 1)];
    };
    // The first matching pair wins, so at most one pair is tested. da stays 0 when no letters
    // match, which turns the diagonal test off.
    if (same(1, 2))
      da = 1, db = 2;
    else if (same(1, 3))
      da = 1, db = 3;
    else if (same(2, 3))
      da = 2, db = 3;
  }
  NewPeaks peaks;
  peaks.format = std::string(format);
  squeze(peaks.format, 1);
  std::vector<Point4> unresolved;
  std::vector<std::array<double, 2>> width;
  ContourStore store;
  long cells = 0;
  Point4 p{};
  for (p[3] = f.lower[3]; p[3] <= f.upper[3]; ++p[3])
    for (p[2] = f.lower[2]; p[2] <= f.upper[2]; ++p[2])
      for (p[1] = f.lower[1]; p[1] <= f.upper[1]; ++p[1])
        for (p[0] = f.lower[0]; p[0] <= f.upper[0]; ++p[0]) {
          double n = 0.0, t = 0.0;
          noise_threshold(f, p, o.basefactor, n, t);
          Point4 q = p;
          const double I = f.get_swap_int(q);
          // only_pos takes precedence when both flags are set. With t = 600 an intensity of -700
          // passes for only_neg or with neither flag, but not for only_pos.
          const bool candidate = o.only_pos ? I > 0.0 && I > t : o.only_neg ? I < 0.0 && std::fabs(I) > t : std::fabs(I) > t;
          if (!candidate || !f.is_swapped_max(I, o.method, p)) continue;
          if (!(o.only_pos && o.cells) && !passes_dip_test(f, p, I)) continue;
          if (o.cells) {
            // A cell counts from 2.5 times n, ahead of the water, diagonal and contour tests, none
            // of which apply to it.
            if (std::fabs(I) / n >= 2.5) ++cells;
            continue;
          }
          if (in_water_band(f, p, o.solvent, o.waterline, o.water_tol)) continue;
          if (da != 0 && check_diagonal(f, p, da, db, o.diagonal_tol, o.half_pixel_cal)) continue;
          // With local noise this matters only for a basefactor below 2.5, as the threshold is
          // already stricter otherwise.
          if (std::fabs(I) / n < 2.5) continue;
          std::vector<double> levels = contour_levels(I, t, o.factor);
          if (levels.empty()) continue;
          int half = 0;
          if (o.autoscale) {
            // Moves the level nearest to half height exactly onto it, so that the width is a true
            // half-height width. For I = 100 and levels 40, 52 and 67.6 the second becomes 50.
            for (std::size_t k = 1; k < levels.size(); ++k)
              if (std::fabs(levels[k] - I / 2.0) < std::fabs(levels[static_cast<std::size_t>(half)] - I / 2.0))
                half = static_cast<int>(k);
            levels[static_cast<std::size_t>(half)] = I / 2.0;
          }
          trace_levels(f, p, I, levels, window_half(f, p, o.window), o.method, store, unresolved);
          const Acceptance a = accept_scan(f, store, p, o.autoscale, false);
          if (!a.found && o.resolve_ovlp) unresolved.push_back(p);
          // Rejected maxima are written too, with colour 0 against 1 for accepted ones. opened is
          // set on every process but lines exists only on the leader, hence both conditions.
          if (opened != 0 && lines) write_contour_line(lines->stream(), store, o.scale, a.found ? 1.0 : 0.0);
          if (!a.found) continue;
          if (o.autoscale) {
            // An accepted maximum may still lack a line of its own at half height; it then adds no
            // width.
            if (store.stored[static_cast<std::size_t>(half)]) {
              width.push_back(widths(f, store.line[static_cast<std::size_t>(half)]));
              ++scalenum;
            }
            continue;
          }
          // The intensity stands in for the volume as well.
          peaks.add(f, p, I, I, a, t, o.step_size, o.half_pixel_cal, false);
        }
  // add leaves the peak pointers unset, so they are rebuilt once here after the scan.
  pikpoi();
  qd::ndim(1) = f.ndim;
  for (int d = 1; d <= f.ndim; ++d) qd::tolpkl(d, 1) = 0.0;
  if (opened != 0) {
    // The 1 on the other processes is only a placeholder that the leader's value replaces.
    int written = lines ? (lines->commit() ? 1 : 0) : 1;
    parallel::bcast(written);
    if (written == 0) {
      // The peaks just found are dropped as well: none is reported.
      errmsg("Output file " + strq(file) + " cannot be written.");
      return 0;
    } else {
      putlin(2, "Peak contours file " + strq(file) + " written.");
      putlin(2, "You can use gnuplot command 'plot " + strq(file) +
                    " with lines linecolor variable' to visualize the used contours.");
    }
  }
  const int m = static_cast<int>(peaks.points.size());
  if (o.autoscale) {
    if (width.empty()) {
      errmsg("No peaks have been identified for the scale factor determination.");
      errmsg("Please make sure that the format is set accurately and retry!");
      return 0;
    }
    const int nw = static_cast<int>(width.size());
    std::vector<double> wg(width.size()), wf(width.size());
    // The two widths are sorted independently, so the medians may come from different peaks.
    for (std::size_t k = 0; k < width.size(); ++k) wg[k] = width[k][0], wf[k] = width[k][1];
    std::sort(wg.begin(), wg.end());
    std::sort(wf.begin(), wf.end());
    // Takes the lower median for an even count: index 1 of 4 values, index 2 of 5.
    const double med_g = wg[static_cast<std::size_t>((nw + 1) / 2 - 1)];
    const double med_f = wf[static_cast<std::size_t>((nw + 1) / 2 - 1)];
    putlin(2, plural(nw, "peak") + " used for scale factor determination. Median half width set to \"" + fixed3(med_g) +
                  ", " + fixed3(med_f) + "\".");
    // Stretches the narrower direction and leaves the other at 1, so neither factor is below 1.
    // Medians of 0.3 and 0.1 give {1, 3}, and 0.1 * 3 matches 0.3.
    if (med_g > med_f)
      o.scale = {1.0, med_g / med_f};
    else if (med_g < med_f)
      o.scale = {med_f / med_g, 1.0};
    else
      o.scale = {1.0, 1.0};
    // Zero is the normal result of an autoscale run; its outcome is in o.scale and scalenum.
    return 0;
  }
  // A cells run stores no peaks, so m is 0 there and must not lead to the error below.
  if (m > 0 || o.cells) {
    putlin(2, plural(m, "peak") + " identified.");
    // Runs only when the first pass found a peak. The pass may add to the store, so the pointers
    // are set again, and the count printed above does not include its peaks.
    if (o.resolve_ovlp && m > 0 && !unresolved.empty()) {
      overlap_pass(o, f, unresolved, peaks);
      pikpoi();
    }
    if (o.cells) putlin(12, " Number of counted cells: " + intp(static_cast<int>(cells)));
  } else {
    errmsg("No peaks have been identified.");
    errmsg("Please make sure that the format and scale parameter are set accurately and retry!");
  }
  return qd::npeaks;
}

}  // namespace quarn::pikpeak
