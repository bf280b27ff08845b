// Dimension-swapped access.
#include "spectra/swapped_access.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "spectra/spectrum_store.h"

namespace quarn::pikpeak {

namespace su = spectrum_util;

namespace {

// Swapped order of the natural dimensions per supported pair.
constexpr int kOrder[6][4] = {{1, 2, 3, 4}, {1, 3, 2, 4}, {1, 4, 2, 3}, {2, 3, 1, 4}, {2, 4, 1, 3}, {3, 4, 1, 2}};

// Gives the row of kOrder for the pair. The order of the arguments matters: (1,3) is row 1, but
// (3,1) gives -1 like any other unsupported pair.
int pair_index(int d1, int d2) {
  if (d1 == 1 && d2 == 2) return 0;
  if (d1 == 1 && d2 == 3) return 1;
  if (d1 == 1 && d2 == 4) return 2;
  if (d1 == 2 && d2 == 3) return 3;
  if (d1 == 2 && d2 == 4) return 4;
  if (d1 == 3 && d2 == 4) return 5;
  return -1;
}

}  // namespace

// For the pair (2,4) the row is {2, 4, 1, 3}, so position 3 stands for natural dimension 1. A
// position outside 1..4 gives 0 as well.
int swapped_dimension(int position, int d1, int d2) {
  const int p = pair_index(d1, d2);
  if (p < 0 || position < 1 || position > 4) return 0;
  return kOrder[p][position - 1];
}

float get_swapped_real12(const std::array<double, 4>& v, int position, int d1, int d2) {
  const int k = swapped_dimension(position, d1, d2);
  // Here an unsupported pair yields a marker value, whereas the get_swapped template falls back to
  // the element at the unswapped position.
  return k >= 1 ? static_cast<float>(v[static_cast<std::size_t>(k - 1)]) : 1.0e8f;
}

// "15N" gives 'N', and a name without letters gives a blank. The casts to unsigned char are needed
// because the cctype functions are undefined for negative char values.
char element_letter(std::string_view name) {
  for (char c : name)
    if (std::isalpha(static_cast<unsigned char>(c))) return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ' ';
}

SwapFrame swap_frame(int spectrum, int d1, int d2) {
  SwapFrame f;
  f.d1 = d1;
  f.d2 = d2;
  f.ndim = std::min(su::public_spectra.basis(spectrum).ndim, 4);
  // The frame points at the stored grid and does not own it, so it can be read only while that
  // grid stays in place.
  f.grid = &su::public_spectra.intensity(spectrum).points;
  for (int k = 1; k <= 4; ++k) f.nat[static_cast<std::size_t>(k - 1)] = swapped_dimension(k, d1, d2);
  // With d2 no larger than ndim, the first ndim positions cover exactly the spectrum's own
  // dimensions: in 3D the pair (2,3) gives 2, 3, 1. Later positions keep their single-point
  // defaults.
  for (int k = 1; k <= f.ndim; ++k) {
    const auto j = static_cast<std::size_t>(k - 1);
    const su::Axis& a = su::axis(spectrum, f.nat[j]);
    f.npts[j] = a.npoints;
    f.pmin[j] = a.ppm_min;
    f.pmax[j] = a.ppm_max;
    f.step[j] = a.ppm_step;
    f.letter[j] = element_letter(a.name.str());
    f.upper[j] = a.npoints;
  }
  return f;
}

namespace {

// Clamps in swapped order, then scatters to natural order. With nat {2, 4, 1, 3}, the in-bounds
// point (5,6,7,8) reads g(7,5,8,6). Every nat entry must be 1..4, so the pair has to be a
// supported one.
inline float read(const Array4<float>& g, const SwapFrame& f, Point4& a) {
  std::array<int, 4> n{1, 1, 1, 1};
  for (std::size_t k = 0; k < 4; ++k) {
    a[k] = std::max(f.lower[k], std::min(f.upper[k], a[k]));
    n[static_cast<std::size_t>(f.nat[k] - 1)] = a[k];
  }
  return g(n[0], n[1], n[2], n[3]);
}

}  // namespace

float SwapFrame::get_swap_int(Point4& a) const { return read(*grid, *this, a); }

// The noise pointer must be set beforehand, since swap_frame leaves it null.
float SwapFrame::get_swap_noise(Point4& a) const { return read(*noise, *this, a); }

bool SwapFrame::is_swapped_max(double value, int mode, const Point4& p) const {
  for (std::size_t k = 0; k < static_cast<std::size_t>(ndim); ++k)
    if (p[k] - 1 < lower[k] || p[k] + 1 > upper[k]) return false;
  // Magnitudes are compared, so negative extrema qualify too. Ties pass, which means that several
  // points of a flat top can each count as a maximum.
  const double m = std::fabs(value);
  if (mode == 1) {
    for (std::size_t k = 0; k < 4; ++k)
      for (int sgn : {-1, 1}) {
        // Works on a copy because get_swap_int writes the clamped indices back. Along a position
        // with a single point, the step is clamped back onto p itself.
        Point4 q = p;
        q[k] += sgn;
        // Written as a negated >= so that a NaN on either side rejects the point.
        if (!(m >= std::fabs(static_cast<double>(get_swap_int(q))))) return false;
      }
    return true;
  }
  if (mode != 2) return false;
  for (int a = -1; a <= 1; ++a)
    for (int b = -1; b <= 1; ++b)
      for (int c = -1; c <= 1; ++c)
        for (int d = -1; d <= 1; ++d) {
          if (a == 0 && b == 0 && c == 0 && d == 0) continue;
          // The block holds 80 neighbours in 4D. In 2D the clamping folds them onto the 8 around
          // the point and the point itself.
          Point4 q{p[0] + a, p[1] + b, p[2] + c, p[3] + d};
          if (!(m >= std::fabs(static_cast<double>(get_swap_int(q))))) return false;
        }
  return true;
}

}  // namespace quarn::pikpeak
