// UCSF spectrum files, read and written.
#include "io/ucsf_spectrum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "io/spectrum_tiles.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "spectra/spectrum_summary.h"
#include "support/fixed_text.h"

namespace quarn::spectrum_util {

namespace {

// Sizes in bytes. The axis headers follow the main header directly, so the intensities begin at
// 180 + 128 * ndim, byte 436 for two dimensions; reading, seeking and writing all rely on this
// sum.
constexpr long kMainHeader = 180;
constexpr long kAxisHeader = 128;

// Reverses the four bytes, 0x11223344 to 0x44332211, whatever the byte order of the host. Applying
// it twice gives the word back, so one function serves both directions.
std::uint32_t swap_word(std::uint32_t w) {
  return (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
}

// Header values of one axis as the file gives them.
struct AxisHeader {
  std::string name;
  std::int32_t npoints = 0, tile_size = 0;
  float freq_mhz = 0.0f, sw_hz = 0.0f, centre_ppm = 0.0f;
};

// The totals start at 1 because read_header multiplies them up axis by axis. Entries of axes from
// ndim on keep their defaults.
struct Header {
  int ndim = 0, ncomp = 0, version = 0;
  std::array<AxisHeader, 4> axes;
  long long npoints_total = 1, ntiles_total = 1;
};

// The last header read failed only because the file is shorter than the
// data its (whole) headers describe.
bool data_cut = false;

// Reads and checks the headers of file `path`; false after an error message.
bool read_header(std::ifstream& in, const std::string& path, Header& h) {
  // The length is taken first, since every check below compares what the headers claim with what
  // the file holds.
  in.seekg(0, std::ios::end);
  const long long bytes = in.tellg();
  in.seekg(0);
  unsigned char main[kMainHeader];
  if (bytes < kMainHeader || !in.read(reinterpret_cast<char*>(main), kMainHeader)) {
    errmsg("UCSF file " + strq(path) + " is too short for its headers.");
    return false;
  }
  h.ndim = main[10];
  h.ncomp = main[11];
  h.version = main[13];
  // Four is also the size of Header::axes, so this test keeps the loop below inside the array.
  if (h.ndim < 1 || h.ndim > 4) {
    errmsg("UCSF file " + strq(path) + " has an illegal number of dimensions, " + intp(h.ndim) + ".");
    return false;
  }
  // With this checked once for all axes, the loop can read each axis header without testing for
  // the end of the file.
  if (bytes < kMainHeader + kAxisHeader * h.ndim) {
    errmsg("UCSF file " + strq(path) + " is too short for its headers.");
    return false;
  }
  // Words of data the file holds; every product below is kept under it.
  const long long words = (bytes - kMainHeader - kAxisHeader * h.ndim) / 4;
  // Points including the padding of part-filled tiles: 100 points in tiles of 64 need 2 tiles and
  // count as 128.
  long long padded = 1;
  for (int d = 0; d < h.ndim; ++d) {
    unsigned char a[kAxisHeader];
    in.read(reinterpret_cast<char*>(a), kAxisHeader);
    AxisHeader& x = h.axes[static_cast<std::size_t>(d)];
    // The nucleus name fills its 6 bytes with NUL characters.
    std::size_t len = 0;
    while (len < 6 && a[len] != 0) ++len;
    x.name.assign(reinterpret_cast<const char*>(a), len);
    // A word with its top bit set turns negative here and is caught by the test for values below
    // 1.
    x.npoints = static_cast<std::int32_t>(big_endian_word(a + 8));
    x.tile_size = static_cast<std::int32_t>(big_endian_word(a + 16));
    x.freq_mhz = std::bit_cast<float>(big_endian_word(a + 20));
    x.sw_hz = std::bit_cast<float>(big_endian_word(a + 24));
    x.centre_ppm = std::bit_cast<float>(big_endian_word(a + 28));
    if (x.npoints < 1 || x.tile_size < 1) {
      errmsg("UCSF file " + strq(path) + " has an illegal number of points or tile size in dimension " + intp(d + 1) +
             ".");
      return false;
    }
    // Rounded up, (100 + 63) / 64 = 2. The sum is formed in 64 bits because two large 32-bit
    // values could exceed the 32-bit range.
    const long long ntiles = (static_cast<long long>(x.npoints) + x.tile_size - 1) / x.tile_size;
    // Each factor is below 2^31 and each product stays below the word
    // count, so no product overflows.
    h.npoints_total *= x.npoints;
    h.ntiles_total *= ntiles;
    padded *= ntiles * x.tile_size;
    // Tested after each axis, before the next multiplication. The second limit lets the totals be
    // stored as 32-bit integers later; the tile count never exceeds the point count, so it fits
    // too.
    if (padded > words || h.npoints_total > std::numeric_limits<std::int32_t>::max()) {
      data_cut = true;
      errmsg("UCSF file " + strq(path) + " is too short for the data its headers describe.");
      return false;
    }
    // A temporary axis takes the file's values, so that an unusable one is refused before
    // read_ucsf_headers changes the stored basis or axes.
    Axis probe;
    probe.npoints = x.npoints;
    probe.freq_mhz = x.freq_mhz;
    probe.sw_hz = x.sw_hz;
    probe.centre_ppm = x.centre_ppm;
    std::tie(probe.ppm_min, probe.ppm_max) = spectral_range(probe);
    if (!usable_axis("UCSF file", path, d + 1, probe)) return false;
  }
  return true;
}

}  // namespace

// Works on the bit pattern, not the number: 1.0f, 0x3f800000, becomes the float with the bits
// 0x0000803f.
void convert_endian_real(float in, float& out) {
  out = std::bit_cast<float>(swap_word(std::bit_cast<std::uint32_t>(in)));
}

// The swap is done unsigned so that its right shifts bring in zeros instead of copies of the sign
// bit; 1 becomes 16777216.
void convert_endian_int(std::int32_t in, std::int32_t& out) {
  out = static_cast<std::int32_t>(swap_word(static_cast<std::uint32_t>(in)));
}

// Fills basis and axes of the spectrum only once the whole header has passed its checks; ok stays
// false on the earlier returns. get_ucsf_intensities relies on these entries and must follow with
// the same append.
void read_ucsf_headers(std::string_view name, bool& ok, bool not_same_side, const double* lwidth,
                       std::string_view lshape, bool append, std::string_view format, bool headers,
                       std::string_view water) {
  ok = false;
  // Cleared before the file is opened, so that a failure to open does not report the cut of an
  // earlier file.
  data_cut = false;
  const int k = spectrum_number_for_read(append);
  const std::string stem = spectrum_stem(trimr(name));
  const std::string path = spectrum_data_file(name, ".ucsf");
  std::ifstream in;
  if (!open_spectrum_file(path, in, true, stem)) return;
  Header h;
  if (!read_header(in, path, h)) return;

  allocate_basis(k);
  Basis& b = public_spectra.basis(k);
  // Back to defaults first, so that no field of a spectrum stored earlier under this number
  // survives.
  b = Basis();
  b.name = trimr(name);
  b.byte_order = "b";
  // Matches the capitals anywhere in the format; an empty format gives false.
  b.is_noesy = format.find("NOESY") != std::string_view::npos;
  b.ndim = h.ndim;
  b.ncomp = h.ncomp;
  b.file_version = h.version;
  b.npoints_total = static_cast<std::int32_t>(h.npoints_total);
  b.ntiles_total = static_cast<std::int32_t>(h.ntiles_total);
  b.tile_points = static_cast<std::int32_t>(h.npoints_total / h.ntiles_total);
  num_dim_pub = h.ndim;
  allocate_axes(k);
  for (int d = 1; d <= h.ndim; ++d) {
    const AxisHeader& x = h.axes[static_cast<std::size_t>(d - 1)];
    Axis& a = axis(k, d);
    a = Axis();
    a.name = x.name;
    a.npoints = x.npoints;
    a.tile_size = x.tile_size;
    a.freq_mhz = x.freq_mhz;
    a.sw_hz = x.sw_hz;
    a.centre_ppm = x.centre_ppm;
    a.ntiles = static_cast<std::int32_t>((static_cast<long long>(x.npoints) + x.tile_size - 1) / x.tile_size);
    const auto [low, high] = spectral_range(a);
    a.ppm_min = low;
    a.ppm_max = high;
    // Divided by the number of points, not by the intervals between them: 10 ppm over 1000 points
    // gives 0.01 ppm.
    a.ppm_step = (a.ppm_max - a.ppm_min) / static_cast<float>(a.npoints);
  }
  ok = true;
  if (!headers) set_parameters(not_same_side, lshape, lwidth, k, "ucsf", format, headers, water);
}

// Tells, after read_ucsf_headers has failed, whether the data were short; a file too short for the
// headers themselves gives false. The next header read resets it.
bool ucsf_data_cut_short() { return data_cut; }

void get_ucsf_intensities(std::string_view name, bool& ok, bool append, bool validate) {
  ok = false;
  // The spectrum whose headers were just read: the last one with append.
  const int k = spectrum_just_read(append);
  // Both stores are indexed by k below, so both sizes are checked.
  if (k < 1 || k > public_spectra.basis.size() || k > public_spectra.axes.size()) {
    errmsg("UCSF headers of " + strq(trimr(name)) + " have not been read.");
    return;
  }
  prepare_intensity(k, validate);
  const std::string path = spectrum_data_file(name, ".ucsf");
  std::ifstream in;
  if (!open_spectrum_file(path, in)) return;
  Array4<float>& points = public_spectra.intensity(k).points;
  // Clears the grid, so that points a broken-off read does not reach are zero.
  points.fill(0.0f);
  const Tiling t = tiling(k);
  // The headers are skipped, not read again; the dimension count comes from the stored basis.
  in.seekg(kMainHeader + kAxisHeader * public_spectra.basis(k).ndim);
  const bool good = read_tiles(in, t, true, points,
                               [](const unsigned char* c) { return std::bit_cast<float>(big_endian_word(c)); });
  if (!good) {
    errmsg("There was an error during reading of " + strp(path));
    return;
  }
  // Reading every tile is not enough: ok is set only after the values have passed this check too.
  if (!finite_intensities(points, "UCSF file", path)) return;
  ok = true;
}

void write_ucsf_file(std::string_view name, bool headers_only, int k) {
  const std::string file(trimr(name));
  const PublicSpectra& p = public_spectra;
  // The sizes are tested before p.basis(k) is touched, so the order of the conditions matters.
  if (k < 1 || k > p.num_spectra || k > p.basis.size() || k > p.axes.size() || p.basis(k).ndim < 1 ||
      p.basis(k).ndim > 4) {
    errmsg("Illegal spectrum number " + intp(k) + ".");
    return;
  }
  const std::array<long, 4> n = grid_extents(k);
  // The stored array must match the axes in all four extents, because the tile walk below indexes
  // it by them. A headers-only file does without it.
  const bool grid = k <= p.intensity.size() && p.intensity(k).points.allocated() &&
                    p.intensity(k).points.extent(1) == n[0] && p.intensity(k).points.extent(2) == n[1] &&
                    p.intensity(k).points.extent(3) == n[2] && p.intensity(k).points.extent(4) == n[3];
  if (!headers_only && !grid) {
    errmsg("Spectrum " + intp(k) + " has no intensities.");
    return;
  }
  const Basis& b = p.basis(k);
  WholeFile whole(file, [&] { errmsg("Writing of " + strp(file) + " failed."); });
  if (!whole.is_open()) return;
  std::ofstream& out = whole.stream();
  // Zero-filled, so bytes not set below are NUL, among them the rest of a short nucleus name,
  // where read_header stops.
  std::vector<unsigned char> head(static_cast<std::size_t>(kMainHeader + kAxisHeader * b.ndim), 0);
  std::copy_n("UCSF NMR", 8, head.begin());
  // The same bytes that read_header takes these from; each has room for 0 to 255 only.
  head[10] = static_cast<unsigned char>(b.ndim);
  head[11] = static_cast<unsigned char>(b.ncomp);
  head[13] = static_cast<unsigned char>(b.file_version);
  // Stores one word at byte offset `at` of the header, swapped as the intensities are.
  auto put = [&](std::size_t at, std::uint32_t w) {
    w = swap_word(w);
    std::copy_n(reinterpret_cast<const unsigned char*>(&w), 4, head.begin() + static_cast<long>(at));
  };
  const Tiling t = tiling(k);
  for (int d = 1; d <= b.ndim; ++d) {
    const Axis& a = axis(k, d);
    const auto at = static_cast<std::size_t>(kMainHeader + kAxisHeader * (d - 1));
    const std::string nm = pad(a.name.str(), 6);
    const std::string first(trimr(nm.substr(0, 4))), second(trimr(nm.substr(4, 2)));
    std::copy(first.begin(), first.end(), head.begin() + static_cast<long>(at));
    std::copy(second.begin(), second.end(), head.begin() + static_cast<long>(at + 4));
    put(at + 8, static_cast<std::uint32_t>(a.npoints));
    // Taken from the tiling that the walk below uses, so that the header describes the tiles as
    // they are laid out.
    put(at + 16, static_cast<std::uint32_t>(t.ts[static_cast<std::size_t>(d - 1)]));
    put(at + 20, std::bit_cast<std::uint32_t>(a.freq_mhz));
    put(at + 24, std::bit_cast<std::uint32_t>(a.sw_hz));
    put(at + 28, std::bit_cast<std::uint32_t>(a.centre_ppm));
  }
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  if (!headers_only) {
    const Array4<float>& points = p.intensity(k).points;
    // One tile, reused throughout, so memory does not grow with the number of tiles.
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(t.tile_words()));
    walk_tiles(
        t, true,
        [&] {
          // An edge tile is written at full size, and its words beyond the grid must be zero, not
          // left from the tile before: with 100 points in tiles of 64, the second holds 36 points
          // and 28 zeros.
          std::fill(buffer.begin(), buffer.end(), 0u);
          return true;
        },
        [&](const std::array<long, 4>& i, long w) {
          buffer[static_cast<std::size_t>(w)] = swap_word(std::bit_cast<std::uint32_t>(points(i[0], i[1], i[2], i[3])));
        },
        [&] {
          out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size() * 4));
          // Hands a failed write back to walk_tiles as false.
          return static_cast<bool>(out);
        });
  }
  whole.commit();
}

}  // namespace quarn::spectrum_util
