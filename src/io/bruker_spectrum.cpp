// Bruker processed spectra, read and written.
#include "io/bruker_spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "interpreter/messages.h"
#include "io/spectrum_tiles.h"
#include "interpreter/whole_file.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::spectrum_util {

namespace {

// Parameter files by place: the last axis first.
constexpr std::array<const char*, 4> kProcs{"procs", "proc2s", "proc3s", "proc4s"};
constexpr std::array<const char*, 4> kTwins{"proc", "proc2", "proc3", "proc4"};

// Values of one parameter file.
struct Procs {
  int axis = 0;  // from AXNAME; 0 when the file names none
  std::string nucleus;
  std::optional<bool> big_endian;
  std::optional<double> sw_hz, offset, sf;
  std::optional<long long> si, xdim;
};

// Directory of the parameter files of a spectrum name, with a final "/".
std::string procs_directory(std::string_view name) {
  const std::string dir = get_filepath(name);
  return (dir.empty() ? std::string() : dir) + "/";
}

std::string data_file(std::string_view name) { return spectrum_data_file(name, ""); }

// The value text after the first "=" of the line.
std::string_view after_equals(std::string_view line) {
  const std::size_t e = line.find('=');
  return e == std::string_view::npos ? std::string_view() : line.substr(e + 1);
}

// The first blank-separated word of text.
std::string first_word(std::string_view text) {
  text = triml(text);
  return std::string(text.substr(0, text.find(' ')));
}

// The text between "<" and ">" of the line (blank without them).
std::string bracketed(std::string_view line) {
  const std::size_t a = line.find('<');
  const std::size_t b = line.rfind('>');
  if (a == std::string_view::npos || b == std::string_view::npos || b <= a) return std::string();
  return std::string(trim(line.substr(a + 1, b - a - 1)));
}

// Reads one parameter file; false after an error message.
bool read_procs_file(const std::string& path, int ndim, Procs& p) {
  std::ifstream in;
  if (!open_spectrum_file(path, in, false)) return false;
  auto illegal = [&] {
    errmsg("Illegal entry in the parameter file: " + strp(path));
    return false;
  };
  std::string raw;
  while (text_line(in, raw)) {
    notabs(raw);
    const std::string_view line = std::string_view(raw).substr(0, std::min<std::size_t>(raw.size(), 200));
    auto has = [&](const char* key) { return line.find(key) != std::string_view::npos; };
    auto real = [&](std::optional<double>& v) {
      v = list_read_r(first_word(after_equals(line)));
      return v.has_value() && std::isfinite(*v);
    };
    auto integer = [&](std::optional<long long>& v) {
      v = list_read_i(first_word(after_equals(line)));
      return v.has_value();
    };
    if (has("##$AXNAME=")) {
      // "<F2>" names axis 2; a name without a digit leaves the file's place.
      const std::string text = bracketed(line);
      if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f')) {
        const auto d = list_read_i(text.substr(1));
        if (!d || *d < 1 || *d > ndim) return illegal();
        p.axis = static_cast<int>(*d);
      } else if (!text.empty()) {
        return illegal();
      }
    } else if (has("##$AXNUC=")) {
      p.nucleus = bracketed(line);
    } else if (has("##$BYTORDP=")) {
      const std::string w = first_word(after_equals(line));
      if (w == "0" || w == "little")
        p.big_endian = false;
      else if (w == "1" || w == "big")
        p.big_endian = true;
      else
        return illegal();
    } else if (has("##$SW_p=")) {
      if (!real(p.sw_hz)) return illegal();
    } else if (has("##$OFFSET=")) {
      if (!real(p.offset)) return illegal();
    } else if (has("##$SF=")) {
      if (!real(p.sf)) return illegal();
    } else if (has("##$SI=")) {
      if (!integer(p.si)) return illegal();
    } else if (has("##$XDIM=")) {
      if (!integer(p.xdim)) return illegal();
    }
  }
  if (!p.si || !p.xdim || *p.si < 1 || *p.xdim < 1 || *p.si % *p.xdim != 0 ||
      *p.si > std::numeric_limits<std::int32_t>::max()) {
    errmsg("Illegal size in the parameter file: " + strp(path) + " (SI a positive multiple of XDIM expected).");
    return false;
  }
  if (!p.sf || *p.sf <= 0.0 || !p.sw_hz || !p.offset) {
    errmsg("Missing frequency, sweep width or offset in the parameter file: " + strp(path));
    return false;
  }
  return true;
}

// The 32-bit word of v truncated toward zero, clamped to the range (NaN
// gives 0); clamped counts the values that did not fit.
std::int32_t word_of(float v, long& clamped) {
  constexpr double low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(v)) {
    ++clamped;
    return 0;
  }
  const double t = std::trunc(static_cast<double>(v));
  if (t < low || t > high) ++clamped;
  return static_cast<std::int32_t>(std::clamp(t, low, high));
}

// The decimal number that a single-precision value stands for (its
// shortest representation), so that 700.13f is written as 700.13000000.
double decimal_of(float v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return list_read_r(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer))).value_or(v);
}

// A number in its field, widened when it does not fit.
std::string field_i(long long v, int w) {
  const std::string f = fmt_i(v, w);
  return f.find('*') == std::string::npos ? f : fmt_i(v, 0);
}

// The spectrum k can be written: held, 1 to 4 dimensions, a grid of its
// extents. False after an error message.
bool writable(int k) {
  const PublicSpectra& p = public_spectra;
  if (k < 1 || k > p.num_spectra || k > p.basis.size() || k > p.axes.size() || p.basis(k).ndim < 1 ||
      p.basis(k).ndim > 4) {
    errmsg("Illegal spectrum number " + intp(k) + ".");
    return false;
  }
  const std::array<long, 4> n = grid_extents(k);
  const bool grid = k <= p.intensity.size() && p.intensity(k).points.allocated() &&
                    p.intensity(k).points.extent(1) == n[0] && p.intensity(k).points.extent(2) == n[1] &&
                    p.intensity(k).points.extent(3) == n[2] && p.intensity(k).points.extent(4) == n[3];
  if (!grid) {
    errmsg("Spectrum " + intp(k) + " has no intensities.");
    return false;
  }
  return true;
}


}  // namespace

int bruker_tile_size(int npoints, int tile) {
  if (npoints < 1) return 1;
  if (tile < 1 || tile >= npoints) return npoints;
  for (int t = tile; t > 1; --t)
    if (npoints % t == 0) return t;
  return 1;
}

void read_bruker_procs(std::string_view name, bool& ok, bool append, bool not_same_side, const double* lwidth,
                       std::string_view lshape, std::string_view format, bool headers, std::string_view water) {
  ok = false;
  const std::string dir = procs_directory(name);
  int ndim = 0;
  while (ndim < 4 && std::filesystem::is_regular_file(dir + kProcs[static_cast<std::size_t>(ndim)])) ++ndim;
  if (ndim == 0) {
    errmsg("Opening of " + strp(dir + kProcs[0]) + " failed.");
    return;
  }
  // Axis d's values; each file fills the axis it names, else that of its
  // place (procs the last axis, proc2s the one before, ...).
  std::array<Procs, 4> axes;
  std::array<bool, 4> filled{};
  std::optional<bool> big_endian;
  for (int m = 1; m <= ndim; ++m) {
    const std::string path = dir + kProcs[static_cast<std::size_t>(m - 1)];
    Procs p;
    if (!read_procs_file(path, ndim, p)) return;
    const int d = p.axis > 0 ? p.axis : ndim - m + 1;
    if (filled[static_cast<std::size_t>(d - 1)]) {
      errmsg("Illegal entry in the parameter file: " + strp(path) + " (axis " + intp(d) + " described twice).");
      return;
    }
    // The axis as it will be held (single precision, the range formed as
    // set_parameters forms it).
    Axis probe;
    probe.npoints = static_cast<std::int32_t>(*p.si);
    probe.freq_mhz = static_cast<float>(*p.sf);
    probe.sw_hz = static_cast<float>(*p.sw_hz);
    probe.ppm_max = static_cast<float>(*p.offset);
    probe.ppm_min = probe.ppm_max - probe.sw_hz / probe.freq_mhz;
    if (!usable_axis("Bruker parameter file", path, d, probe)) return;
    filled[static_cast<std::size_t>(d - 1)] = true;
    axes[static_cast<std::size_t>(d - 1)] = p;
    if (p.big_endian) big_endian = p.big_endian;
  }
  long long total = 1;
  for (int d = 0; d < ndim; ++d) {
    total *= *axes[static_cast<std::size_t>(d)].si;  // each factor below 2^31: no overflow
    if (total > std::numeric_limits<std::int32_t>::max()) {
      errmsg("Bruker spectrum " + strq(trimr(name)) + " has too many points.");
      return;
    }
  }

  const int k = spectrum_number_for_read(append);
  allocate_basis(k);
  Basis& b = public_spectra.basis(k);
  b = Basis();
  b.name = trimr(name);
  b.ndim = ndim;
  b.byte_order = big_endian.value_or(false) ? "b" : "l";
  num_dim_pub = ndim;
  allocate_axes(k);
  for (int d = 1; d <= ndim; ++d) {
    const Procs& p = axes[static_cast<std::size_t>(d - 1)];
    Axis& a = axis(k, d);
    a = Axis();
    a.name = p.nucleus;
    a.sw_hz = static_cast<float>(*p.sw_hz);
    a.ppm_max = static_cast<float>(*p.offset);
    a.freq_mhz = static_cast<float>(*p.sf);
    a.npoints = static_cast<std::int32_t>(*p.si);
    a.tile_size = static_cast<std::int32_t>(*p.xdim);
  }
  set_parameters(not_same_side, lshape, lwidth, k, "bruker", format, headers, water);
  ok = true;
}

void get_bruker_intensities(std::string_view name, bool& ok, bool append, bool validate) {
  ok = false;
  const int k = spectrum_just_read(append);
  if (k < 1 || k > public_spectra.basis.size() || k > public_spectra.axes.size() ||
      public_spectra.basis(k).ndim < 1) {
    errmsg("Bruker parameters of " + strq(trimr(name)) + " have not been read.");
    return;
  }
  const std::string file = data_file(name);
  std::ifstream in;
  if (!open_spectrum_file(file, in)) return;
  const Tiling t = tiling(k);
  in.seekg(0, std::ios::end);
  const long long bytes = in.tellg();
  in.seekg(0);
  if (bytes < 4 * t.tiles() * t.tile_words()) {
    errmsg("Bruker data file " + strq(file) + " is too short for the data its parameter files describe.");
    return;
  }
  // Processing programs start each submatrix on a block of 256 words; a
  // file of exactly that length holds padding after each submatrix (the
  // writer below writes none).
  const long blocked = (t.tile_words() + 255) / 256 * 256;
  const long skip = blocked != t.tile_words() && bytes == 4 * t.tiles() * blocked ? blocked - t.tile_words() : 0;
  prepare_intensity(k, validate);
  Array4<float>& points = public_spectra.intensity(k).points;
  const bool big = trimr(public_spectra.basis(k).byte_order.str()) == "b";
  const bool good = read_tiles(in, t, true, points, [big](const unsigned char* c) {
    const std::uint32_t u = big ? big_endian_word(c) : little_endian_word(c);
    return static_cast<float>(static_cast<std::int32_t>(u));
  }, skip);
  if (!good) {
    errmsg("There was an error during reading of " + strp(trimr(name)));
    return;
  }
  public_spectra.basis(k).name = trimr(name);
  ok = true;
}

void write_bruker_param_files(int k, std::string_view file, int axis_number) {
  const Axis& a = axis(k, axis_number);
  const std::string path(trimr(file));
  // The nucleus up to a NUL (names taken from binary headers may hold some).
  const std::string nucleus = a.name.str().substr(0, a.name.str().find('\0'));
  write_whole_file(path, [&](std::ofstream& out) {
    out << "##$TITLE= Parameter file, QUARN\n"
        << "##$JCAMPDX= 5.0\n"
        << "##$DATATYPE= Parameter Values\n"
        << "##$ORIGIN= QUARN\n"
        << "##$AXNAME= <F" << fmt_i(axis_number, 1) << ">\n"
        << "##$AXNUC= <" << trim(nucleus) << ">\n"
        << "##$BYTORDP= 0\n"
        << "##$FT_mod= 6\n"
        << "##$NC_proc= 0\n"
        << "##$OFFSET= " << fmt_fw(decimal_of(a.ppm_max), 9, 5) << '\n'
        << "##$SF= " << fmt_fw(decimal_of(a.freq_mhz), 12, 8) << '\n'
        << "##$SI= " << field_i(a.npoints, 4) << '\n'
        << "##$SW_p= " << fmt_fw(decimal_of(a.sw_hz), 12, 6) << '\n'
        << "##$XDIM= " << field_i(bruker_tile_size(a.npoints, a.tile_size), 3) << '\n'
        << "##END=\n";
  }, [&] { errmsg("Could not write to file " + strp(path)); });
}

bool write_bruker_intensities(std::string_view name, int k) {
  const std::string file(trimr(name));
  const int ndim = public_spectra.basis(k).ndim;
  std::array<long, 4> n{1, 1, 1, 1}, ts{1, 1, 1, 1};
  for (int d = 1; d <= ndim; ++d) {
    const auto i = static_cast<std::size_t>(d - 1);
    n[i] = axis(k, d).npoints;
    ts[i] = bruker_tile_size(axis(k, d).npoints, axis(k, d).tile_size);
  }
  const Tiling t = tiling(ndim, n, ts);
  const Array4<float>& points = public_spectra.intensity(k).points;
  // The words hold whole numbers: magnitudes below 1 are written as 0.
  // Counted where they are more than a hundredth of the largest magnitude,
  // that is where the file loses the spectrum, not the digits of its noise.
  float largest = 0.0f;
  for (long i = 0; i < points.size(); ++i) largest = std::max(largest, std::fabs(points.data()[i]));
  long lost = 0;
  if (largest < 1.0e2f)
    for (long i = 0; i < points.size(); ++i) {
      const float a = std::fabs(points.data()[i]);
      if (a > 0.0f && a < 1.0f && a >= 1.0e-2f * largest) ++lost;
    }
  long clamped = 0;
  const bool written = write_whole_file(file, [&](std::ofstream& out) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(t.tile_words()) * 4);
    walk_tiles(
        t, true, [] { return true; },
        [&](const std::array<long, 4>& i, long w) {
          const auto u = static_cast<std::uint32_t>(word_of(points(i[0], i[1], i[2], i[3]), clamped));
          for (int b = 0; b < 4; ++b) buffer[static_cast<std::size_t>(4 * w + b)] = static_cast<unsigned char>(u >> (8 * b));
        },
        [&] {
          out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
          return static_cast<bool>(out);
        });
  }, [&] { errmsg("Writing of " + strp(file) + " failed."); });
  if (!written) return false;
  if (clamped > 0)
    wrnmsg(intp(static_cast<int>(std::min<long>(clamped, std::numeric_limits<int>::max()))) +
           " intensities outside the range of 32-bit integers were clamped to it.");
  if (lost > 0)
    wrnmsg(intp(static_cast<int>(std::min<long>(lost, std::numeric_limits<int>::max()))) +
           " intensities below 1 in magnitude were written as 0 (the data file holds whole numbers); scale= of "
           "read spectrum enlarges them.");
  return true;
}

void write_bruker_files(int k, std::string_view name) {
  if (!writable(k)) return;
  const int ndim = public_spectra.basis(k).ndim;
  std::string file(trimr(name));
  if (file.empty()) file = fmt_i(ndim, 1) + std::string(static_cast<std::size_t>(ndim), 'r');
  const std::size_t p = file.find(".spectrum");
  if (p != std::string::npos) file.resize(p);
  const std::string dir = file.find('/') == std::string::npos ? std::string() : procs_directory(file);
  // The data first: when it cannot be written (a missing folder, a folder
  // of its name), the parameter files of the data set stay as they were.
  if (!write_bruker_intensities(file, k)) return;
  for (int m = 1; m <= ndim; ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    write_bruker_param_files(k, dir + kProcs[i], ndim - m + 1);
    write_bruker_param_files(k, dir + kTwins[i], ndim - m + 1);
  }
}

}  // namespace quarn::spectrum_util
