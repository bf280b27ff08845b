// Reader of XEASY spectra.
#include "io/xeasy_spectrum_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "data/spectrum_type.h"
#include "interpreter/messages.h"
#include "io/getxeasy.h"
#include "io/spectrum_tiles.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::spectrum_util {

namespace {

// Values of one axis as the parameter file gives them.
struct XeasyAxis {
  // The sweep width and maximum shift are in ppm, since the sweep is multiplied by the frequency
  // in MHz to give Hz. A size or sub of 0 means that the file gave none, as the parser accepts
  // only values of at least 1.
  float freq = 0.0f, sweep = 0.0f, max_shift = 0.0f;
  long size = 0, sub = 0;
  // Which of frequency, sweep width and maximum shift the file gave (bits
  // 1, 2, 4): a line left out must not pass as 0.
  int given = 0;
  std::string identifier;
};

// Element 0 of axes is the file's highest-numbered w, so the order is the reverse of the file's.
// bits stays 0 until the file type line is read, which marks that line as missing.
struct XeasyParams {
  int ndim = 0, bits = 0;
  std::array<XeasyAxis, 4> axes;
};

// Parses the parameter file; false after an error message.
bool read_params(const std::string& path, XeasyParams& p) {
  auto illegal = [&] { return illegal_param_entry(path); };
  constexpr std::string_view kDimensions = "Number of dimensions ........";
  // The callback needs p.ndim to be set before the first axis record: while it is still 0, every
  // axis digit is refused as illegal.
  const bool read = read_param_records(path, kDimensions, 31, p.ndim, [&](const std::string& padded) {
    // The values begin at offset 31, and substr throws when a record is shorter than that, so both
    // readers depend on the padding of the record.
    auto integer = [&] { return read_i(std::string_view(padded).substr(31, 20)); };
    auto real = [&] { return read_f(std::string_view(padded).substr(31, 40)); };
    auto key = [&](std::string_view k) { return padded.compare(0, k.size(), k) == 0; };
    if (key("Version .....................")) {
      const auto v = integer();
      if (!v || *v != 1) return illegal();
      return true;
    }
    if (key("16 or 8 bit file type .......")) {
      const auto v = integer();
      if (!v || (*v != 8 && *v != 16)) return illegal();
      p.bits = static_cast<int>(*v);
      return true;
    }
    // The order matters: positions 0 to 2 are real values and also the bit numbers in given, 3 is
    // the size, 4 the identifier and 5 the submatrix size.
    static constexpr std::array<std::string_view, 6> kAxisKeys{
        "Spectrometer frequency in w", "Spectral sweep width in w", "Maximum chemical shift in w",
        "Size of spectrum in w",       "Identifier for dimension w", "Submatrix size in w"};
    std::size_t which = kAxisKeys.size();
    for (std::size_t j = 0; j < kAxisKeys.size() && which == kAxisKeys.size(); ++j)
      if (key(kAxisKeys[j])) which = j;
    // Records with an unknown key are skipped without an error.
    if (which == kAxisKeys.size()) return true;
    // The digit after the "w" must lie within 1 to ndim, which keeps the index into axes in range.
    // In a 3D file w3 goes to element 0 and w1 to element 2.
    const char digit = padded[kAxisKeys[which].size()];
    if (digit < '1' || digit > '0' + p.ndim) return illegal();
    XeasyAxis& a = p.axes[static_cast<std::size_t>(p.ndim - (digit - '0'))];
    if (which == 4) {
      a.identifier = trim(std::string_view(padded).substr(31, 10));
      return true;
    }
    if (which <= 2) {
      const auto v = real();
      if (!v || !std::isfinite(*v)) return illegal();
      (which == 0 ? a.freq : which == 1 ? a.sweep : a.max_shift) = static_cast<float>(*v);
      a.given |= 1 << which;
    } else {
      const auto v = integer();
      // The upper bound lets the sizes be narrowed to 32 bits later and keeps the products of the
      // point counts within 64 bits.
      if (!v || *v < 1 || *v > std::numeric_limits<std::int32_t>::max()) return illegal();
      (which == 3 ? a.size : a.sub) = static_cast<long>(*v);
    }
    return true;
  });
  if (!read) return false;
  if (p.bits == 0) {
    errmsg("The parameter file " + strp(path) + " gives no bit type.");
    return false;
  }
  for (int d = 1; d <= p.ndim; ++d) {
    const XeasyAxis& a = p.axes[static_cast<std::size_t>(d - 1)];
    if (a.size < 1 || a.sub < 1) {
      // The message turns the axis index back into the file's own numbering: d = 1 of a 3D file is
      // reported as w3.
      errmsg("The parameter file " + strp(path) + " gives no size or submatrix size in w" + intp(p.ndim - d + 1) +
             ".");
      return false;
    }
    for (int j = 0; j < 3; ++j) {
      if (a.given & (1 << j)) continue;
      static constexpr std::array<std::string_view, 3> kWhat{"spectrometer frequency", "spectral sweep width",
                                                             "maximum chemical shift"};
      errmsg("The parameter file " + strp(path) + " gives no " + std::string(kWhat[static_cast<std::size_t>(j)]) +
             " in w" + intp(p.ndim - d + 1) + ".");
      return false;
    }
  }
  return true;
}

}  // namespace

// The full name is used only when the shortened one has no parameter file and the full one has.
// For "a.b" that means "a" wins whenever a.3D.param exists.
std::string xeasy_stem(std::string_view file) {
  const std::string whole(trimr(file));
  std::string stem = spectrum_stem(whole);
  std::error_code ec;
  if (stem != whole && !std::filesystem::exists(stem + ".3D.param", ec) &&
      std::filesystem::exists(whole + ".3D.param", ec))
    stem = whole;
  return stem;
}

// The parameters and the length of the data file are checked before start_spectrum, so a refusal
// up to there leaves the spectra in memory alone. ok becomes true only at the very end.
void read_xeasy_param(std::string_view file, bool swap, bool append, bool not_same_side, const double* lwidth,
                      std::string_view lshape, std::string_view format, bool headers, std::string_view water,
                      bool validate, bool& ok) {
  ok = false;
  const std::string stem = xeasy_stem(file);
  const std::string param = stem + ".3D.param";
  XeasyParams p;
  if (!read_params(param, p)) return;
  // Parameter files that give an axis no identifier (this program wrote
  // none before it wrote the nuclei): the axis takes the nucleus of its
  // dimension in the format, so that the pickers still find the diagonal
  // between the two 1H axes of a 3D NOESY.
  for (int d = 1; d <= p.ndim; ++d) {
    std::string& nucleus = p.axes[static_cast<std::size_t>(d - 1)].identifier;
    if (nucleus.empty()) nucleus = element_isotope(format_column_element(format, d));
  }

  // Axes beyond ndim keep size 1 and submatrix size 1, which leaves products over all four
  // unchanged.
  std::array<long, 4> n{1, 1, 1, 1}, s{1, 1, 1, 1};
  // Points, and words of the padded submatrices, below 2^31 (each factor
  // is, so no product overflows).
  long long total = 1, padded = 1;
  for (int d = 0; d < p.ndim; ++d) {
    const auto i = static_cast<std::size_t>(d);
    n[i] = p.axes[i].size;
    s[i] = p.axes[i].sub;
    total *= n[i];
    // The size is rounded up to whole submatrices: 100 points in submatrices of 32 count as 128.
    // The cap bounds the factor, and the test after each axis bounds the running product.
    padded *= std::min<long long>((n[i] + s[i] - 1) / s[i] * s[i], std::numeric_limits<std::int32_t>::max());
    if (total > std::numeric_limits<std::int32_t>::max() || padded > std::numeric_limits<std::int32_t>::max()) {
      errmsg("XEASY spectrum " + strq(stem) + " has too many points.");
      return;
    }
  }
  std::array<Axis, 4> axes;
  for (int d = 1; d <= p.ndim; ++d) {
    const XeasyAxis& x = p.axes[static_cast<std::size_t>(d - 1)];
    Axis& a = axes[static_cast<std::size_t>(d - 1)];
    a.name = fit(x.identifier, 4);
    a.npoints = static_cast<std::int32_t>(x.size);
    a.tile_size = static_cast<std::int32_t>(x.sub);
    a.freq_mhz = x.freq;
    // With 600 MHz, a sweep of 10 ppm and a maximum of 11 ppm, this gives 6000 Hz, a minimum of 1
    // ppm and a centre of 6 ppm; 1000 points make the step 0.01 ppm.
    a.sw_hz = x.freq * x.sweep;
    a.ppm_max = x.max_shift;
    a.ppm_min = x.max_shift - x.sweep;
    a.centre_ppm = a.ppm_min + (a.ppm_max - a.ppm_min) * 0.5f;
    a.ppm_step = (a.ppm_max - a.ppm_min) / static_cast<float>(a.npoints);
    if (!usable_axis("XEASY parameter file", param, d, a)) return;
  }
  const Tiling t = tiling(p.ndim, n, s);
  // A 32-bit word holds four 8-bit or two 16-bit values. A submatrix of 3 by 3 values is therefore
  // refused at either width.
  const long per_word = 32 / p.bits;
  if (t.tile_words() % per_word != 0 || t.tile_words() > std::numeric_limits<std::int32_t>::max()) {
    errmsg("Illegal entry in the parameter file: " + strp(param) + " (a submatrix of " + intp(t.tile_words()) +
           " values does not fill whole words).");
    return;
  }
  const std::string data = stem + (p.bits == 8 ? ".3D.8" : ".3D.16");
  std::ifstream in;
  if (!open_spectrum_file(data, in)) return;
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(data, ec);
  // Eight submatrices of 4096 values at 16 bits need 65536 bytes. A longer file is accepted, and
  // the floating-point product cannot overflow as an integer one could.
  if (ec || static_cast<long double>(bytes) < static_cast<long double>(t.tiles()) * t.tile_words() / per_word * 4) {
    errmsg("XEASY data file " + strq(data) + " is too short for the data its parameter file describes.");
    return;
  }

  const int k = spectrum_number_for_read(append);
  Basis& b = start_spectrum(k, p.ndim, "b", trimr(file));
  for (int d = 1; d <= p.ndim; ++d) {
    Axis& a = axis(k, d);
    // The assignment replaces the whole axis, so the tile count has to be set after it.
    a = axes[static_cast<std::size_t>(d - 1)];
    a.ntiles = static_cast<std::int32_t>(t.nt[static_cast<std::size_t>(d - 1)]);
    // This passes the identifier as parsed, up to 10 characters, whereas the axis name was cut to
    // 4.
    record_module_axis(d, a, p.axes[static_cast<std::size_t>(d - 1)].identifier);
    b.npoints_total *= a.npoints;
    b.ntiles_total *= a.ntiles;
  }
  b.tile_points = b.npoints_total / b.ntiles_total;

  prepare_intensity(k, validate);
  Array4<float>& points = public_spectra.intensity(k).points;
  points.fill(1.0f);
  // The spectrum is already registered here, so a failed read has to drop it again, or a partly
  // filled grid would remain.
  if (!getxeasy::getsmx(in, points, n, s, p.bits, swap, false, 0.0f, 0.0f)) {
    errmsg("There was an error during reading of " + strp(data));
    drop_spectrum(k);
    return;
  }
  set_parameters(not_same_side, lshape, lwidth, k, "xeasy", format, headers, water);
  ok = true;
}

}  // namespace quarn::spectrum_util
