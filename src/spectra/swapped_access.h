// Dimension-swapped access (module pikpeak): contour picking and the pick
// filter work in a frame where the two contour dimensions (d1 < d2) take
// positions 1 and 2 and the other two dimensions follow in ascending
// order. The frame holds the per-position axis values of the picking
// spectrum and reads its intensities and local noise levels by swapped
// points, every index clamped into the frame's bounds.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::pikpeak {

using Point4 = std::array<int, 4>;

// Natural dimension at swapped position (1..4) for the pair (d1, d2); 0
// for an unsupported pair.
int swapped_dimension(int position, int d1, int d2);

// Element of values (natural order) at a swapped position.
template <class T>
T get_swapped(const std::array<T, 4>& values, int position, int d1, int d2) {
  const int k = swapped_dimension(position, d1, d2);
  return values[static_cast<std::size_t>(k >= 1 ? k - 1 : position - 1)];
}
inline int get_swapped_int(const std::array<int, 4>& v, int position, int d1, int d2) {
  return get_swapped(v, position, d1, d2);
}
inline bool get_swapped_logical(const std::array<bool, 4>& v, int position, int d1, int d2) {
  return get_swapped(v, position, d1, d2);
}
inline float get_swapped_real(const std::array<float, 4>& v, int position, int d1, int d2) {
  return get_swapped(v, position, d1, d2);
}
inline char get_swapped_char(const std::array<char, 4>& v, int position, int d1, int d2) {
  return get_swapped(v, position, d1, d2);
}
// The element rounded to single precision; 1.0e8 for an unsupported pair.
float get_swapped_real12(const std::array<double, 4>& v, int position, int d1, int d2);

// The picking spectrum seen in the swapped frame. Positions beyond the
// spectrum's dimensions have one point and bounds 1..1.
struct SwapFrame {
  int d1 = 1, d2 = 2;
  int ndim = 0;                        // dimensions of the picking spectrum
  Point4 nat{1, 2, 3, 4};              // natural dimension of each position
  Point4 npts{1, 1, 1, 1};             // points per position
  std::array<double, 4> pmin{}, pmax{}, step{};  // ppm_min, ppm_max, ppm_step
  std::array<char, 4> letter{' ', ' ', ' ', ' '};  // element letter of the nucleus
  Point4 upper{1, 1, 1, 1}, lower{1, 1, 1, 1};  // point bounds of reads
  std::array<double, 2> scale{1.0, 1.0};  // (s1, s2): s2 stretches position 1, s1 position 2
  const Array4<float>* grid = nullptr;
  const Array4<float>* noise = nullptr;  // local noise levels, when used

  // Clamps a into the bounds (written back) and reads the intensity.
  float get_swap_int(Point4& a) const;
  // The same for the local noise level.
  float get_swap_noise(Point4& a) const;
  // value >= every neighbour by magnitude (mode 1: the 8 face neighbours,
  // 2: the whole 3^4 block); false on the outermost layer of the bounds.
  bool is_swapped_max(double value, int mode, const Point4& p) const;
  // Contour-plane coordinates of a (fractional) grid position along
  // position 1 (u) or 2 (v).
  double u(double i) const { return scale[1] * (pmin[0] + step[0] * (npts[0] + 1 - i)); }
  double v(double j) const { return scale[0] * (pmin[1] + step[1] * (npts[1] + 1 - j)); }
};

// The frame of spectrum `spectrum` for the contour pair (d1, d2), bounds
// the whole grid, no local noise.
SwapFrame swap_frame(int spectrum, int d1, int d2);

// Element letter of a nucleus name: its first letter after any mass digits.
char element_letter(std::string_view name);

}  // namespace quarn::pikpeak
