// Writer of XEASY spectra.
//
// Submatrix size of dimension d: size(d) / 8 (at least 1), dimension 1
// raised to an even number. One record per submatrix, dimension 1 fastest,
// points outside the spectrum 0. A 16-bit code is a mantissa byte m and an
// exponent byte x standing for E(x) (m + 615) / 721 with E(x) = sqrt(2)^(x-1)
// for x = 2..47, -sqrt(2)^(95-x) for x = 48..94 and 0 otherwise.
//
// Magnitudes beyond the largest code (about 1.0e7 after scaling) are
// clamped to the largest mantissa and counted in a warning, instead of
// letting the mantissa spill into the next code; those below the smallest
// (about 1.2), which are written as 0, are counted in a warning when they
// are more than a thousandth of the largest magnitude. Both files are written
// under temporary names and renamed when both are complete; the diagnostic
// lines go through the message routines (process 0). A real of the
// parameter file too wide for its 11 columns is written in exponent form,
// which the reader's columns hold. Each axis's nucleus goes to its
// identifier line; a spectrum of one dimension, which the reader refuses,
// is not written.
#include "io/xeasy_spectrum_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "interpreter/messages.h"
#include "io/getxeasy.h"
#include "interpreter/whole_file.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace su = spectrum_util;

namespace {

struct Tables {
  const std::array<float, 49>& f = getxeasy::powers();  // F(k) = sqrt(2)^k, shared with the decoder
  std::array<int, 97> t{};     // T(k), k = -48..48 at t[k + 48]
  Tables() {
    t[48] = 1;
    for (int k = 1; k <= 48; ++k) {
      t[static_cast<std::size_t>(48 + k)] = std::min(k + 1, 47);
      t[static_cast<std::size_t>(48 - k)] = 95 - std::min(k, 47);
    }
  }
  int code(int k) const { return t[static_cast<std::size_t>(k + 48)]; }
};

const Tables& tables() {
  static const Tables tab;
  return tab;
}

}  // namespace

void bytord(std::uint32_t* words, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t w = words[i];
    words[i] = (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
  }
}

long toeasy(const float* values, std::int32_t* codes, int n, int bits) {
  const Tables& tab = tables();
  long clamped = 0;
  for (int i = 0; i < n; ++i) {
    // A value that is not finite is clamped like one beyond the codes
    // (NaN to 0, infinities to the largest code of their sign).
    double a = values[i];
    const bool finite = std::isfinite(a);
    if (!finite) {
      ++clamped;
      a = std::isnan(a) ? 0.0 : std::copysign(std::numeric_limits<float>::max(), a);
    }
    const double b = std::max(std::fabs(a), 1.1);
    int k = std::min(static_cast<int>(std::log(b) * 2.88539), 47);
    const double lo = tab.f[static_cast<std::size_t>(k)], hi = tab.f[static_cast<std::size_t>(k + 1)];
    if (bits == 8 ? b - lo >= hi - b : hi - b < b - lo) ++k;
    const bool negative = std::trunc(a) < 0.0;
    int code = 1;
    if (bits == 8) {
      code = k == 0 ? 1 : tab.code(negative ? -k : k);
    } else if (k != 0) {
      long m = std::lround(b * 721.0 / tab.f[static_cast<std::size_t>(k)] - 615.0);
      if (m > 255 || m < 0) {
        if (finite) ++clamped;
        m = std::clamp(m, 0L, 255L);
      }
      code = static_cast<int>(m) * 256 + tab.code(negative ? -k : k);
    }
    codes[i] = code;
  }
  if (bits == 8) {
    for (int j = 0; j < n / 4; ++j)
      codes[j] = static_cast<std::int32_t>((static_cast<std::uint32_t>(codes[4 * j]) << 24) |
                                           (static_cast<std::uint32_t>(codes[4 * j + 1]) << 16) |
                                           (static_cast<std::uint32_t>(codes[4 * j + 2]) << 8) |
                                           static_cast<std::uint32_t>(codes[4 * j + 3]));
  } else {
    for (int j = 0; j < n / 2; ++j)
      codes[j] = static_cast<std::int32_t>((static_cast<std::uint32_t>(codes[2 * j]) << 16) |
                                           static_cast<std::uint32_t>(codes[2 * j + 1]));
  }
  return clamped;
}

double fromeasy(int code) { return getxeasy::decode16(code); }

long putall(std::ostream& out, const Array4<float>& s, const std::array<int, 4>& first, const std::array<int, 4>& count,
            const std::array<int, 4>& sub, int bits, int perword, float scale, bool swap) {
  const int nsub = sub[0] * sub[1] * sub[2] * sub[3];
  std::vector<float> values(static_cast<std::size_t>(nsub));
  std::vector<std::int32_t> codes(static_cast<std::size_t>(nsub));
  long clamped = 0;
  int record = 0;
  auto last = [&](int d) { return first[static_cast<std::size_t>(d)] + count[static_cast<std::size_t>(d)] - 1; };
  for (int p4 = first[3]; p4 <= last(3); p4 += sub[3]) {
    for (int p3 = first[2]; p3 <= last(2); p3 += sub[2]) {
      for (int p2 = first[1]; p2 <= last(1); p2 += sub[1]) {
        for (int p1 = first[0]; p1 <= last(0); p1 += sub[0]) {
          std::fill(values.begin(), values.end(), 0.0f);
          std::size_t v = 0;
          float vmin = 0.0f, vmax = 0.0f;
          for (int i4 = p4; i4 < p4 + sub[3]; ++i4) {
            for (int i3 = p3; i3 < p3 + sub[2]; ++i3) {
              for (int i2 = p2; i2 < p2 + sub[1]; ++i2) {
                for (int i1 = p1; i1 < p1 + sub[0]; ++i1, ++v) {
                  if (i1 > last(0) || i2 > last(1) || i3 > last(2) || i4 > last(3)) continue;
                  values[v] = s(i1, i2, i3, i4) * scale;
                }
              }
            }
          }
          ++record;
          const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
          vmin = *lo;
          vmax = *hi;
          putlin(4, "Submatrix " + intp(record) + ": scale " + realp(scale, 6) + ", values " + realp(vmin, 6) +
                        " to " + realp(vmax, 6));
          clamped += toeasy(values.data(), codes.data(), nsub, bits);
          const int nwords = nsub / perword;
          std::vector<std::uint32_t> words(static_cast<std::size_t>(nwords));
          for (int j = 0; j < nwords; ++j) words[static_cast<std::size_t>(j)] = static_cast<std::uint32_t>(codes[static_cast<std::size_t>(j)]);
          if (swap) bytord(words.data(), nwords);
          out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(nwords * 4));
        }
      }
    }
  }
  return clamped;
}

void putspc(int number, std::string& name, std::string_view type, double scale, bool swap) {
  if (type != "xeasy") {
    fatmsg("Unknown spectrum format " + strq(type) + ".");
    return;
  }
  if (number < 1 || number > su::nspectra() || number > su::public_spectra.axes.size()) {
    errmsg("Illegal spectrum number " + intp(number) + ".");
    return;
  }
  // A spectrum whose intensities were released (structures remove_int).
  if (number > su::public_spectra.intensity.size() || !su::public_spectra.intensity(number).points.allocated()) {
    errmsg("Spectrum " + intp(number) + " has no intensities.");
    return;
  }
  const su::Basis& b = su::public_spectra.basis(number);
  const Array4<float>& grid = su::public_spectra.intensity(number).points;
  if (b.ndim >= 5) {
    fatmsg("Too many dimensions.");
    return;
  }
  // The reader takes 2 to 4 dimensions: a file it refuses is not written.
  if (b.ndim < 2) {
    errmsg("Spectrum " + intp(number) + " has " + plural(b.ndim, "dimension") + "; an XEASY spectrum has 2 to 4.");
    return;
  }
  const int ndim = b.ndim;
  // Per dimension: points, spectrometer frequency, largest shift and shift
  // step per point.
  std::array<int, 4> size{}, sub{}, first{1, 1, 1, 1};
  std::array<float, 4> sf{}, pmax{}, step{};
  for (int d = 0; d < 4; ++d) {
    const auto i = static_cast<std::size_t>(d);
    size[i] = static_cast<int>(grid.extent(d + 1));
    if (d >= ndim) continue;
    const su::Axis& a = su::axis(number, d + 1);
    sf[i] = a.freq_mhz;
    pmax[i] = a.ppm_max;
    step[i] = a.ppm_step;
  }
  for (int d = 0; d < 4; ++d) sub[static_cast<std::size_t>(d)] = std::max(size[static_cast<std::size_t>(d)] / 8, 1);
  if (sub[0] % 2 != 0) ++sub[0];
  putlin(3, "Spectrum " + intp(number) + ": " + intp(size[0]) + " x " + intp(size[1]) + " x " + intp(size[2]) +
                " x " + intp(size[3]) + " points (" + intp(static_cast<int>(grid.size())) + ")");

  const std::string base(trimr(name));
  const std::string param = base + ".3D.param", data = base + ".3D.16";
  // Both files are written before either replaces its old one.
  WholeFile param_file(param);
  if (!param_file.is_open()) return;
  {
    std::ofstream& p = param_file.stream();
    auto dim = [&](int i) { return static_cast<std::size_t>(ndim - i); };  // w_i is dimension ndim + 1 - i
    p << "Version ......................." << fmt_i(1, 11) << '\n';
    p << "Number of dimensions .........." << fmt_i(ndim, 11) << '\n';
    p << "16 or 8 bit file type ........." << fmt_i(16, 11) << '\n';
    for (int i = 1; i <= ndim; ++i)
      p << "Spectrometer frequency in w" << fmt_i(i, 0) << " .." << fmt_fw(std::max(0.0f, sf[dim(i)]), 11, 4) << '\n';
    for (int i = 1; i <= ndim; ++i) {
      const double sw = sf[dim(i)] != 0.0f && step[dim(i)] != 0.0f ? size[dim(i)] * double(step[dim(i)]) : 0.0;
      p << "Spectral sweep width in w" << fmt_i(i, 0) << " ...." << fmt_fw(sw, 11, 4) << '\n';
    }
    for (int i = 1; i <= ndim; ++i)
      p << "Maximum chemical shift in w" << fmt_i(i, 0) << " .." << fmt_fw(pmax[dim(i)] > -1e19f ? pmax[dim(i)] : 0.0f, 11, 4) << '\n';
    for (int i = 1; i <= ndim; ++i) p << "Size of spectrum in w" << fmt_i(i, 0) << " ........" << fmt_i(size[dim(i)], 11) << '\n';
    for (int i = 1; i <= ndim; ++i) p << "Submatrix size in w" << fmt_i(i, 0) << " .........." << fmt_i(sub[dim(i)], 11) << '\n';
    // The nucleus of each axis, up to a NUL (names taken from binary
    // headers may hold some); an axis without one gets no line.
    for (int i = 1; i <= ndim; ++i) {
      const std::string& full = su::axis(number, static_cast<int>(dim(i)) + 1).name.str();
      const std::string nucleus(trim(full.substr(0, full.find('\0'))));
      if (!nucleus.empty()) p << "Identifier for dimension w" << fmt_i(i, 0) << " .. " << nucleus << '\n';
    }
    for (int i = 1; i <= ndim; ++i) p << "Permutation for w" << fmt_i(i, 0) << " ............" << fmt_i(ndim + 1 - i, 11) << '\n';
    for (int i = 1; i <= ndim; ++i) p << "Folding in w" << fmt_i(i, 0) << " ................. RSH\n";
    p << "Type of spectrum .............. " << trimr(b.format.str()) << '\n';
    if (!p.flush()) {
      param_file.commit();  // reports the failure
      return;
    }
  }
  WholeFile data_file(data);
  if (!data_file.is_open()) return;
  std::ofstream& out = data_file.stream();
  float smin = 0.0f, smax = 0.0f;
  long small = 0;
  for (long i = 0; i < grid.size(); ++i) {
    const float v = grid.data()[i];
    if (i == 0 || v < smin) smin = v;
    if (i == 0 || v > smax) smax = v;
    if (std::fabs(v) < 0.001f) ++small;
  }
  putlin(3, "Intensities " + realp(smin, 6) + " to " + realp(smax, 6) + ", " + intp(static_cast<int>(small)) +
                " below 0.001");
  // The codes hold no magnitude below about 1.2: such values are written
  // as 0. Counted where they are more than a thousandth of the largest
  // magnitude, that is where the file loses the spectrum, not its noise.
  const float sc = static_cast<float>(scale);
  const float largest = std::max(std::fabs(smin * sc), std::fabs(smax * sc));
  long lost = 0;
  if (largest < 1.0e4f) {
    for (long i = 0; i < grid.size(); ++i) {
      const float a = grid.data()[i] * sc;
      if (a == 0.0f || std::fabs(a) >= 1.5f || std::fabs(a) < 1.0e-3f * largest) continue;
      std::int32_t c[2];
      const float pair[2] = {a, 0.0f};
      toeasy(pair, c, 2, 16);
      if (static_cast<std::uint32_t>(c[0]) >> 16 == 1u) ++lost;
    }
  }
  const long clamped = putall(out, grid, first, size, sub, 16, 2, static_cast<float>(scale), swap);
  if (!out.flush()) {
    data_file.commit();  // reports the failure
    return;
  }
  if (!param_file.commit() || !data_file.commit()) return;
  if (clamped > 0)
    wrnmsg(intp(static_cast<int>(clamped)) + " intensities beyond the largest XEASY code were clamped to it.");
  if (lost > 0)
    wrnmsg(intp(static_cast<int>(lost)) + " intensities below the smallest XEASY code (1.2) were written as 0; "
           "scale= enlarges them.");
  name = data;
}

}  // namespace quarn
