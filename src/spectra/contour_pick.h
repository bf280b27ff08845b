// Contour peak picking (module pikpeak): a local maximum above the noise
// threshold becomes a peak when two contour lines of consecutive levels,
// traced around it in the plane of the two contour dimensions, are closed,
// contain it, are round and free of deep dents. An autoscale run measures
// the half-height widths of such peaks instead and returns the scale pair
// that makes them round. The peaks found replace the peaks in memory as
// one new list. The overlap pass revisits the maxima that failed.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "spectra/contour_trace.h"
#include "spectra/global_cut.h"

namespace quarn::pikpeak {

// Number of widths the last autoscale run used.
inline int scalenum = 0;

// Options of contour picking beyond those of global picking (sigcut is not
// used). Per-dimension arrays are in natural dimension order.
struct ContourPick : GlobalCut {
  std::array<double, 2> scale{1.0, 1.0};  // (s1, s2)
  double userglobal = 0.0;
  int search_area = 3;
  int window = 0;  // W, half size of the contour window in points
  double factor = 1.3;
  int d1 = 1, d2 = 2;  // contour dimensions, d1 < d2
  double basefactor = 3.0;
  bool resolve_ovlp = false;
  bool cells = false;
  bool autoscale = false;
  std::string contourfile;
};

// Picks spectrum `spectrum`; returns the number of peaks. An autoscale run
// stores no peaks and sets o.scale.
int contour(ContourPick& o, std::string_view format, int spectrum);

// True when the point's positions a and b (swapped) lie within tol ppm of
// each other; half: whole-point convention, else half-point.
bool check_diagonal(const SwapFrame& f, const Point4& p, int a, int b, double tol, bool half);

// The peaks a picking run stores: their swapped points for the duplicate
// test, and the list's spectrum-type text.
struct NewPeaks {
  std::vector<Point4> points;
  std::string format;  // compressed
  // The stored points by their place in a grid one point wider on each
  // side than the frame, so that the duplicate test looks up the
  // neighbours of a maximum instead of going through every peak.
  std::unordered_set<long long> taken;
  // Stores the maximum p (intensity I, volume vol, quality q) as the next
  // peak of list 1, its position interpolated in frame fi (threshold t),
  // unless it lies within one point of an earlier peak along every
  // dimension. Returns 1 when stored, 0 for a duplicate, -1 when the format
  // gives no spectrum type (stored all the same unless strict, after the
  // word "ERROR"). The peak pointers are left to the caller (pikpoi once
  // the run has stored its peaks).
  int add(const SwapFrame& fi, const Point4& p, double I, double vol, const Acceptance& q, double t, double step_size,
          bool half_pixel_cal, bool strict);
};

// Noise level and threshold at p: the local level when the frame reads
// local noise, else 1e-9 and the global level.
void noise_threshold(const SwapFrame& f, const Point4& p, double basefactor, double& n, double& t);

// The water band flag of p: along a solvent position its index lies within
// the band's half width (points) of the water line's point.
bool in_water_band(const SwapFrame& f, const Point4& p, const std::array<bool, 4>& solvent,
                   const std::array<double, 4>& waterline, const std::array<double, 4>& water_tol);

// False when a dip below -0.4 I lies within 5 points of the maximum p
// (intensity I) along an axis of the frame before the intensity rises
// above I again.
bool passes_dip_test(const SwapFrame& f, const Point4& p, double I);

// Local noise levels usable for spectrum s (same grid shape); false after
// an error when they belong to a spectrum of another shape.
bool local_noise_usable(int s, bool& use);

// The overlap pass: every maximum of the list is contoured again below the
// height of a mirror-symmetric envelope through it, with relaxed dents.
void overlap_pass(const ContourPick& o, const SwapFrame& f, const std::vector<Point4>& unresolved, NewPeaks& peaks);

// Envelope value at the maximum for one refined cut z(1..R) with top T and
// the maximum's refined index q; false when not set.
bool envelope_value(const std::vector<double>& z, int T, int q, double I, double& e);

}  // namespace quarn::pikpeak
