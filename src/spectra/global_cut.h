// Global-threshold peak picking (module pikpeak): every local maximum of
// the magnitude above a fixed threshold, off the diagonal and outside the
// solvent bands, refined along each dimension by a cubic spline, becomes a
// peak of one new peak list that replaces the peaks in memory.
#pragma once

#include <array>
#include <string_view>

namespace quarn::pikpeak {

// Options of one run of global_cut; per dimension of the picking spectrum.
struct GlobalCut {
  int method = 2;  // 1: 8 neighbours, 2: the whole 3^4 block
  double step_size = 20.0;
  std::array<double, 4> waterline{};
  std::array<double, 4> water_tol{};
  double diagonal_tol = 0.2;
  double sigcut = 1.0;
  std::array<double, 4> range_low{};   // picking range in ppm
  std::array<double, 4> range_high{};
  bool include_diagonal = false;
  std::array<bool, 4> solvent{};
  bool only_neg = false;
  bool only_pos = false;
  bool half_pixel_cal = false;
};

// Picks spectrum `spectrum` with the spectrum-type text format; returns the
// number of peaks.
int global_cut(const GlobalCut& o, std::string_view format, int spectrum);

// Grid index (as a whole number) of a ppm value on an axis of n points,
// lowest ppm p and ppm step delta: index i lies at p + (n + 1 - i) delta,
// so index 1 at the highest ppm; the lowest ppm p itself gives n + 1.
float ppm_2_point(double delta, int n, double ppm, double p);
// A real point position as a grid index, truncated toward zero and kept in
// a safe range for positions far outside the grid (NaN gives 0).
int point_index(double x);
// Second derivatives of the natural (end values above 9.9e29) or clamped
// cubic spline through (x(i), y(i)), i = 0..n-1.
void spline(const double* x, const double* y, int n, float yp1, float ypn, double* y2);
// Value at x of the spline of spline().
double splint(const double* xa, const double* ya, const double* y2a, int n, double x);

}  // namespace quarn::pikpeak
