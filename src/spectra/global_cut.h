// Global-threshold peak picking (module pikpeak): every local maximum of
// the magnitude above a fixed threshold, off the diagonal and outside the
// solvent bands, refined along each dimension by a cubic spline, becomes a
// peak of one new peak list that replaces the peaks in memory.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::pikpeak {

// Options of one run of global_cut; per dimension of the picking spectrum.
struct GlobalCut {
  int method = 2;  // 1: 8 neighbours, 2: the whole 3^4 block
  double step_size = 20.0;
  std::array<double, 4> waterline{};
  std::array<double, 4> water_tol{};
  double diagonal_tol = 0.2;
  double sigcut = 1.0;
  bool include_diagonal = false;
  std::array<bool, 4> solvent{};
  bool only_neg = false;
  bool only_pos = false;
  bool half_pixel_cal = false;
};

// Picks spectrum `spectrum` within quarndata::ppm_range with the
// spectrum-type text format; returns the number of peaks.
int global_cut(const GlobalCut& o, std::string_view format, int spectrum);

// Empties the peak store for the list a picking run makes: no peaks, one
// list without spectrum type and name until its first peak sets the type
// (a list left without peaks kept the type and names of the list it
// replaced, of another number of dimensions perhaps), every atom observable.
void start_picked_list();

// Grid index (as a whole number) of a ppm value on an axis of n points,
// lowest ppm p and ppm step delta: index i lies at p + (n + 1 - i) delta,
// so index 1 at the highest ppm; the lowest ppm p itself gives n + 1.
float ppm_2_point(double delta, int n, double ppm, double p);
// ppm of grid index i counted from index i0 along dimension d (1..4):
// range[d-1][0] + ((i - i0) + h) delta, h = 1 with half, else 0.5, the
// offset (i - i0) + h formed in single precision. range holds the (lower,
// upper) ppm of each dimension.
double point_2_ppm(double delta, int i, int i0, int d, bool half,
                   const std::array<std::array<double, 2>, 4>& range);
// ppm per point of an axis width ppm wide with n points, width / (n - 1) in
// single precision; an axis of fewer than two points has no step (0).
float ppm_per_point_ppm(double width, int n);
// An angle in radians as degrees, in single precision (factor 57.29578).
float rad_to_deg(double angle);
// Resizes a table of the picker by the rule of ialo2 (sizes a1 x a2, extras
// e1, e2; the common block survives); a failed allocation ends the program
// with the source name "pikpeak".
void ialopick2(Array2<std::int32_t>& a, int a1, int a2, int e1, int e2);
// A real point position as a grid index, truncated toward zero and kept in
// a safe range for positions far outside the grid (NaN gives 0).
int point_index(double x);
// Second derivatives of the natural (end values above 9.9e29) or clamped
// cubic spline through (x(i), y(i)), i = 0..n-1.
void spline(const double* x, const double* y, int n, float yp1, float ypn, double* y2);
// Value at x of the spline of spline().
double splint(const double* xa, const double* ya, const double* y2a, int n, double x);

}  // namespace quarn::pikpeak
