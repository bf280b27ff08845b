// Reader of AZARA spectra.
#include "io/azara_spectrum.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "io/spectrum_tiles.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "spectra/spectrum_summary.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::spectrum_util {

namespace {

// Turns a text parameter file into checked axes in the shared spectrum store, then fills that
// spectrum's grid from a binary file in a second call. read_azara_param must succeed before
// get_azara_intensities, with the same append value, because the second step takes its sizes from
// the stored axes. Both set ok to false on entry and to true only as their last step, so every
// early return reports failure.
struct AzaraAxis {
  // Optional, so that a key absent from the file can be told from a value of zero.
  std::optional<double> sf, sw, refppm, refpt;
  std::optional<long long> npts, block;
  std::string nucleus;
};

struct AzaraParams {
  int ndim = 0;
  std::array<AzaraAxis, 4> axes;
};

// Parses the parameter file; false after an error message.
bool read_params(const std::string& path, AzaraParams& p) {
  auto illegal = [&] { return illegal_param_entry(path); };
  // The dimension chosen by the latest "dim" line; it carries over from line to line, and 0 means
  // none has come yet.
  int d = 0;
  const bool read = read_param_records(path, "ndim ", 5, p.ndim, [&](const std::string& line) {
    auto key = [&](std::string_view k) { return line.compare(0, k.size(), k) == 0; };
    auto integer = [&](std::string_view k) { return read_i(std::string_view(line).substr(k.size(), 20)); };
    auto real = [&](std::string_view k) {
      const auto v = read_f(std::string_view(line).substr(k.size(), 40));
      // An infinite or NaN number counts as unreadable; sw, refppm and refpt get no range check in
      // this function.
      return v && std::isfinite(*v) ? v : std::nullopt;
    };
    if (key("dim")) {
      const auto v = integer("dim");
      if (!v || *v < 1 || *v > p.ndim) return illegal();
      d = static_cast<int>(*v);
      return true;
    }
    // The positions here are the case labels of the switch below, so both must change together. No
    // key is a prefix of another, so the search order does not matter.
    static constexpr std::array<std::string_view, 7> kKeys{"sf", "sw", "npts", "nuc", "block", "refppm", "refpt"};
    std::size_t which = kKeys.size();
    for (std::size_t j = 0; j < kKeys.size() && which == kKeys.size(); ++j)
      if (key(kKeys[j])) which = j;
    // Lines with other keys are passed over, even before the first "dim".
    if (which == kKeys.size()) return true;
    if (d == 0) return illegal();  // no dimension selected yet
    AzaraAxis& a = p.axes[static_cast<std::size_t>(d - 1)];
    const std::string_view k = kKeys[which];
    switch (which) {
      // This tests whether a value was read, not whether it is nonzero. A repeated key replaces
      // the earlier value.
      case 0: if (!(a.sf = real(k))) return illegal(); break;
      case 1: if (!(a.sw = real(k))) return illegal(); break;
      case 2: if (!(a.npts = integer(k))) return illegal(); break;
      case 3: a.nucleus = trim(std::string_view(line).substr(k.size(), 10)); break;
      case 4: if (!(a.block = integer(k))) return illegal(); break;
      case 5: if (!(a.refppm = real(k))) return illegal(); break;
      default: if (!(a.refpt = real(k))) return illegal(); break;
    }
    return true;
  });
  if (!read) return false;
  for (int d = 1; d <= p.ndim; ++d) {
    const AzaraAxis& a = p.axes[static_cast<std::size_t>(d - 1)];
    const bool complete = a.sf && *a.sf > 0.0 && a.sw && a.refppm && a.refpt && a.npts && a.block;
    // The values are dereferenced only once complete holds. The upper limits let npts and block
    // fit the 32-bit fields of Axis.
    if (!complete || *a.npts < 1 || *a.block < 1 || *a.npts > std::numeric_limits<std::int32_t>::max() ||
        *a.block > std::numeric_limits<std::int32_t>::max()) {
      errmsg("The parameter file " + strp(path) + " gives no complete description of dimension " + intp(d) +
             " (npts, block, sf, sw, refppm, refpt).");
      return false;
    }
  }
  return true;
}

}  // namespace

void read_azara_param(std::string_view name, bool /*byteswap*/, bool append, bool not_same_side, const double* lwidth,
                      std::string_view lshape, std::string_view format, bool headers, std::string_view water,
                      bool& ok) {
  ok = false;
  const std::string stem = spectrum_stem(trimr(name));
  AzaraParams p;
  if (!read_params(stem + ".spc.par", p)) return;
  long long total = 1, words = 1;
  for (int d = 0; d < p.ndim; ++d) {
    const AzaraAxis& a = p.axes[static_cast<std::size_t>(d)];
    total *= *a.npts;
    // Each axis is rounded up to whole blocks: 100 points in blocks of 32 count as 131 / 32 * 32 =
    // 128.
    words *= (*a.npts + *a.block - 1) / *a.block * *a.block;
    // Tested after each axis, so that the next 64-bit product cannot overflow.
    if (total > std::numeric_limits<std::int32_t>::max() || words > std::numeric_limits<std::int32_t>::max()) {
      errmsg("AZARA spectrum " + strq(stem) + " has too many points.");
      return;
    }
  }

  // Built locally first, so that an unusable axis returns before the store is changed.
  std::array<Axis, 4> axes;
  for (int d = 1; d <= p.ndim; ++d) {
    const AzaraAxis& x = p.axes[static_cast<std::size_t>(d - 1)];
    Axis& a = axes[static_cast<std::size_t>(d - 1)];
    a.name = fit(x.nucleus, 4);
    a.freq_mhz = static_cast<float>(*x.sf);
    a.sw_hz = static_cast<float>(*x.sw);
    a.npoints = static_cast<std::int32_t>(*x.npts);
    a.tile_size = static_cast<std::int32_t>(*x.block);
    const float range = a.sw_hz / a.freq_mhz;
    a.ppm_step = range / static_cast<float>(a.npoints);
    a.ntiles = static_cast<std::int32_t>((*x.npts + *x.block - 1) / *x.block);
    // Places the 1-based point refpt at refppm, with shifts falling as the index rises. With sw
    // 8000, sf 500 and 160 points, the step is 0.1 ppm; refppm 4.7 at refpt 81 gives ppm_min 4.7 -
    // 80 * 0.1 = -3.3 and ppm_max 12.7, the shift of point 1.
    a.ppm_min = static_cast<float>(*x.refppm) -
                (static_cast<float>(a.npoints) + 1.0f - static_cast<float>(*x.refpt)) * a.ppm_step;
    a.ppm_max = a.ppm_min + range;
    a.centre_ppm = (a.ppm_max - a.ppm_min) * 0.5f + a.ppm_min;
    if (!usable_axis("AZARA parameter file", stem + ".spc.par", d, a)) return;
  }

  const int k = spectrum_number_for_read(append);
  Basis& b = start_spectrum(k, p.ndim, "l", trimr(name));
  for (int d = 1; d <= p.ndim; ++d) {
    Axis& a = axis(k, d);
    a = axes[static_cast<std::size_t>(d - 1)];
    record_module_axis(d, a, p.axes[static_cast<std::size_t>(d - 1)].nucleus);
    b.npoints_total *= a.npoints;
    b.ntiles_total *= a.ntiles;
  }
  b.tile_points = b.npoints_total / b.ntiles_total;
  set_parameters(not_same_side, lshape, lwidth, k, "azara", format, headers, water);
  ok = true;
}

void get_azara_intensities(std::string_view name, bool& ok, bool append, bool validate) {
  ok = false;
  const int k = spectrum_just_read(append);
  const std::string stem = spectrum_stem(trimr(name));
  if (k < 1 || k > public_spectra.basis.size() || k > public_spectra.axes.size() ||
      public_spectra.basis(k).ndim < 1) {
    errmsg("AZARA parameters of " + strq(stem) + " have not been read.");
    return;
  }
  const std::string file = stem + ".spc";
  std::ifstream in;
  if (!open_spectrum_file(file, in)) return;
  const Tiling t = tiling(k);
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file, ec);
  // Compared in floating point, so a large size product cannot wrap round. This is a minimum only:
  // a longer file is accepted.
  if (ec || static_cast<long double>(bytes) < static_cast<long double>(t.tiles()) * t.tile_words() * 4) {
    errmsg("AZARA data file " + strq(file) + " is too short for the data its parameter file describes.");
    return;
  }
  // Done only after the length check, so a file that is too short leaves the grid alone.
  prepare_intensity(k, validate);
  Array4<float>& points = public_spectra.intensity(k).points;
  points.fill(0.0f);
  // Words in the host's byte order.
  const bool good = read_tiles(in, t, false, points, [](const unsigned char* c) {
    float v = 0.0f;
    // Copied bytewise, since the buffer need not be aligned for a float.
    std::memcpy(&v, c, 4);
    return v;
  });
  if (!good) {
    errmsg("There was an error during reading of " + strp(stem));
    return;
  }
  // Runs after the grid is filled, so a failure here leaves the values read in place with ok
  // false.
  if (!finite_intensities(points, "AZARA data file", file)) return;
  ok = true;
}

}  // namespace quarn::spectrum_util
