// Axis conversions and grid indexing of the spectra in memory.
#include "spectra/spectrum_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "interpreter/messages.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/random.h"

namespace quarn::spectrum_util {

std::pair<float, float> spectral_range(const Axis& a) {
  const float h = static_cast<float>(0.5 * static_cast<double>(a.sw_hz) / static_cast<double>(a.freq_mhz));
  return {a.centre_ppm - h, a.centre_ppm + h};
}

bool usable_axis(std::string_view kind, std::string_view path, int d, const Axis& a) {
  // Bounds far beyond any spectrometer: 10 GHz, a sweep of 10 MHz, shifts
  // of 100000 ppm.
  constexpr double max_frequency = 1.0e4, max_sweep = 1.0e7, max_ppm = 1.0e5;
  auto illegal = [&](std::string_view what, const std::string& value) {
    errmsg(std::string(kind) + " " + strq(path) + " has an illegal " + std::string(what) + ", " + value +
           ", in dimension " + intp(d) + ".");
    return false;
  };
  const double f = a.freq_mhz, w = a.sw_hz, lo = a.ppm_min, hi = a.ppm_max;
  if (!(f > 0.0 && f <= max_frequency)) return illegal("spectrometer frequency", realp(f, 6) + " MHz");
  if (!(w > 0.0 && w <= max_sweep)) return illegal("sweep width", realp(w, 6) + " Hz");
  const float step = (a.ppm_max - a.ppm_min) / static_cast<float>(std::max(a.npoints, 1));
  // The step at least a millionth of the largest shift, so that grid
  // indices stay apart in single precision.
  const double least = 1.0e-6 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
  if (!(std::fabs(lo) <= max_ppm && std::fabs(hi) <= max_ppm && std::isfinite(step) && step >= least))
    return illegal("spectral range", realp(lo, 6) + " .. " + realp(hi, 6) + " ppm");
  return true;
}

double ppm_diff_to_hertz(double ppm, const Axis& a) { return ppm * static_cast<double>(a.freq_mhz); }

double hertz_diff_to_ppm(double hz, const Axis& a) { return hz / static_cast<double>(a.freq_mhz); }

namespace {

// Frequency of the low end of the axis in Hz, formed in single precision.
float low_end_hz(const Axis& a) { return a.freq_mhz * 1000000.0f - 0.5f * a.sw_hz; }

// Grid index of one ppm value on axis a.
std::int32_t grid_index(double ppm, const Axis& a) {
  float x = static_cast<float>((static_cast<double>(a.ppm_max) - ppm) / static_cast<double>(a.ppm_step));
  // A position a billion points or more off the axis (a mistyped ppm, or
  // none at all) is held there, outside every spectrum, so that the index
  // stays a number the integer holds.
  constexpr float kFar = 1.0e9f;
  if (!(x > -kFar)) x = -kFar;
  if (x > kFar) x = kFar;
  const auto lo = static_cast<std::int32_t>(std::floor(x));
  const auto hi = static_cast<std::int32_t>(std::ceil(x));
  return static_cast<float>(hi) - x < x - static_cast<float>(lo) ? hi + 1 : lo + 1;
}

}  // namespace

double ppm_to_hertz(double ppm, const Axis& a) {
  return ppm * static_cast<double>(a.freq_mhz) * 1000000.0 + static_cast<double>(low_end_hz(a));
}

double hertz_to_ppm(double hz, const Axis& a) {
  return (hz - static_cast<double>(low_end_hz(a))) / static_cast<double>(a.freq_mhz * 1000000.0f);
}

std::array<std::int32_t, 4> index_from_coordinates(const Array<double>& ppm, const Array<Axis>& axes) {
  std::array<std::int32_t, 4> index{1, 1, 1, 1};
  for (long d = 1; d <= std::min(axes.size(), 4L); ++d) index[static_cast<std::size_t>(d - 1)] = grid_index(ppm(d), axes(d));
  return index;
}

long index_from_coordinates_1d(const Array<double>& ppm, const Array<Axis>& axes) {
  const std::array<std::int32_t, 4> index = index_from_coordinates(ppm, axes);
  const long n = std::min(axes.size(), 4L);
  if (n < 1) return 1;
  long linear = index[static_cast<std::size_t>(n - 1)];
  long stride = 1;
  for (long d = n - 1; d >= 1; --d) {
    stride *= axes(d + 1).npoints;
    linear += (index[static_cast<std::size_t>(d - 1)] - 1) * stride;
  }
  return linear;
}

double coordinates_from_index_scalar(std::int32_t index, const Axis& a) {
  return static_cast<double>(a.ppm_max - static_cast<float>(index - 1) * a.ppm_step);
}

Array<double> coordinates_from_index_array(const Array<std::int32_t>& index, const Array<Axis>& axes) {
  Array<double> ppm(axes.size());
  for (long d = 1; d <= axes.size(); ++d) ppm(d) = coordinates_from_index_scalar(index(d), axes(d));
  return ppm;
}

void fold_indices(const std::array<std::int32_t, 4>& upper, const std::array<std::int32_t, 4>& lower,
                  std::array<std::int32_t, 4>& index, bool alias) {
  for (std::size_t d = 0; d < 4; ++d) {
    const std::int32_t u = upper[d], l = lower[d];
    std::int32_t& v = index[d];
    if (v <= u && v >= l) continue;
    if (u <= l || u <= 0) {
      v = l;
    } else if (alias) {
      const std::int32_t r = l + v % u - 1;
      v = r > 0 ? r : u + r;
    } else {
      // Each reflection shortens the distance to the range; a long way out
      // is first reduced by whole periods of the mirror pattern.
      const long long period = 2LL * (u - l);
      long long w = v;
      if (w > u) w = u - (w - u) % period;
      if (w < l) w = l + (l - w) % period;
      while (w < l || w > u) w = w > u ? 2LL * u - w : 2LL * l - w;
      v = static_cast<std::int32_t>(w);
    }
  }
}

float rand_in_range(std::int32_t seed, const std::array<std::int32_t, 2>& range) {
  std::int32_t s = seed > 0 ? -seed : seed;
  const double r = ran1(s);
  const std::int32_t width = std::max(range[1] - range[0], 0);
  return static_cast<float>(range[0] + static_cast<std::int32_t>(r * width));
}

namespace {

// One field of real_split: at most 8 characters, blanks ignored. A blank
// field is 0 when it is the whole text and otherwise leaves the value as
// it is (not given).
bool read_field(std::string_view field, double& value, bool whole) {
  std::string digits;
  for (char c : field.substr(0, std::min<std::size_t>(8, field.size())))
    if (c != ' ') digits += c;
  if (digits.empty()) {
    if (whole) value = 0.0;
    return true;
  }
  const auto v = list_read_r(digits);
  if (!v) {
    errmsg("Illegal number " + strq(trim(field)) + ".");
    return false;
  }
  value = *v;
  return true;
}

}  // namespace

void real_split(std::string_view text, char delim, Array<double>& values) {
  values.fill(-999.0);
  const std::string_view t = trimr(text);
  std::size_t p = 0;
  long i = values.lbound();
  for (;;) {
    const std::size_t c = t.find(delim, p);
    if (c == std::string_view::npos) break;
    if (i > values.ubound() || !read_field(t.substr(p, c - p), values(i), false)) return;
    ++i;
    if (i > values.ubound()) {
      errmsg("Too many delimiters!");
      return;
    }
    p = c + 1;
  }
  if (i <= values.ubound()) read_field(t.substr(p), values(i), p == 0);
}

std::string get_filepath(std::string_view name) {
  const std::size_t k = name.rfind('/');
  if (k == std::string_view::npos) return ".";
  if (k == 0) return std::string();
  return std::string(name.substr(0, k));
}

std::string spectrum_stem(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.find('.', slash == std::string_view::npos ? 0 : slash + 1);
  return std::string(name.substr(0, dot));
}

}  // namespace quarn::spectrum_util
