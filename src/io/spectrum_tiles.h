// Tiled (submatrix) layouts of spectrum data files, shared by the UCSF,
// Bruker, AZARA and XEASY units: the extents of the walk and the walk over
// the tiles in file order.
//
// A file stores the grid in tiles of ts(d) points along each axis d, with
// nt(d) = ceiling(n(d) / ts(d)) tiles along it. Two orders occur: the last
// axis fastest (UCSF, Bruker: tile index and point inside a tile both run
// last axis fastest) and the first axis fastest (AZARA, XEASY). Edge tiles
// are whole tiles in the file; their points beyond an axis end are padding.
// Also the two-pass reading of the AZARA and XEASY text parameter files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "support/offset_array.h"

namespace quarn::spectrum_util {

// Extents of a tile walk: points, tile size and tiles per axis, 1 beyond
// the spectrum's dimensions.
struct Tiling {
  std::array<long, 4> n{1, 1, 1, 1}, ts{1, 1, 1, 1}, nt{1, 1, 1, 1};
  long tile_words() const { return ts[0] * ts[1] * ts[2] * ts[3]; }
  long long tiles() const { return static_cast<long long>(nt[0]) * nt[1] * nt[2] * nt[3]; }
};

// Tiling of spectrum k of the spectra in memory (a tile size below 1 counts
// as the whole axis).
Tiling tiling(int k);
// Tiling of explicit point counts and tile sizes of ndim axes (both at
// least 1).
Tiling tiling(int ndim, const std::array<long, 4>& n, const std::array<long, 4>& ts);

// Walks the tiles in file order: before() for each tile, then point(index,
// word in the tile) for each of its points that lies inside the spectrum,
// then after(). before or after returning false ends the walk. Indices are
// 1-based grid indices.
template <class Before, class Point, class After>
void walk_tiles(const Tiling& t, bool last_fastest, Before&& before, Point&& point, After&& after) {
  // Axes from the slowest to the fastest.
  const std::array<std::size_t, 4> ax = last_fastest ? std::array<std::size_t, 4>{0, 1, 2, 3}
                                                     : std::array<std::size_t, 4>{3, 2, 1, 0};
  const std::size_t a0 = ax[0], a1 = ax[1], a2 = ax[2], a3 = ax[3];
  std::array<long, 4> tile{}, off{}, i{};
  for (tile[a0] = 0; tile[a0] < t.nt[a0]; ++tile[a0])
    for (tile[a1] = 0; tile[a1] < t.nt[a1]; ++tile[a1])
      for (tile[a2] = 0; tile[a2] < t.nt[a2]; ++tile[a2])
        for (tile[a3] = 0; tile[a3] < t.nt[a3]; ++tile[a3]) {
          if (!before()) return;
          long w = 0;
          for (off[a0] = 0; off[a0] < t.ts[a0]; ++off[a0])
            for (off[a1] = 0; off[a1] < t.ts[a1]; ++off[a1])
              for (off[a2] = 0; off[a2] < t.ts[a2]; ++off[a2])
                for (off[a3] = 0; off[a3] < t.ts[a3]; ++off[a3], ++w) {
                  bool inside = true;
                  for (std::size_t d = 0; d < 4; ++d) {
                    i[d] = tile[d] * t.ts[d] + off[d] + 1;
                    inside = inside && i[d] <= t.n[d];
                  }
                  if (inside) point(i, w);
                }
          if (!after()) return;
        }
}

// The 32-bit word of four bytes in big-endian and in little-endian order.
inline std::uint32_t big_endian_word(const unsigned char* c) {
  return std::uint32_t{c[0]} << 24 | std::uint32_t{c[1]} << 16 | std::uint32_t{c[2]} << 8 | c[3];
}
inline std::uint32_t little_endian_word(const unsigned char* c) {
  return std::uint32_t{c[3]} << 24 | std::uint32_t{c[2]} << 16 | std::uint32_t{c[1]} << 8 | c[0];
}

// Reads the tiles of t, 4-byte words tile after tile from the current
// position of in, into grid; value(bytes) gives the intensity of the four
// bytes of a word; skip_words words after each tile are passed over. False
// when the file ends before the last tile (the tiles before it are stored).
template <class Value>
bool read_tiles(std::istream& in, const Tiling& t, bool last_fastest, Array4<float>& grid, Value&& value,
                long skip_words = 0) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(t.tile_words()) * 4);
  bool good = true;
  walk_tiles(
      t, last_fastest,
      [&] {
        good = static_cast<bool>(
            in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size())));
        if (good && skip_words > 0) in.ignore(static_cast<std::streamsize>(skip_words) * 4);
        return good;
      },
      [&](const std::array<long, 4>& i, long w) {
        grid(i[0], i[1], i[2], i[3]) = value(buffer.data() + 4 * static_cast<std::size_t>(w));
      },
      [] { return true; });
  return good;
}

// Opens a spectrum file (a parameter or a data file) for reading; false
// after the error "Opening of <shown> failed." (shown: the path when
// empty). A named pipe or a device is not opened: a pipe would wait for a
// writer, and a device such as /dev/zero has no end.
bool open_spectrum_file(const std::string& path, std::ifstream& in, bool binary = true,
                        const std::string& shown = "");

// Reads a text parameter file of records of up to 100 columns in two passes.
// The first takes the number of dimensions (2 to 4) from the record starting
// with ndim_key, its value in the 20 columns from column ndim_column (0-based);
// the second hands each record (control characters blanked, cut or padded to
// 100 columns) to entry, which returns false after its own message. False
// after an error message (file not opened, illegal or missing number of
// dimensions, or entry failing).
bool read_param_records(const std::string& path, std::string_view ndim_key, std::size_t ndim_column, int& ndim,
                        const std::function<bool(const std::string& record)>& entry);
// Reports an illegal entry in the parameter file path; returns false.
bool illegal_param_entry(const std::string& path);

// The data file of a spectrum name: its stem followed by suffix; where that
// file does not exist but the whole name does (write spectrum writes the
// UCSF and Bruker data files under the whole name), the whole name.
std::string spectrum_data_file(std::string_view name, std::string_view suffix);

// Starts spectrum k of a single-component file read: its basis cleared and
// set to ndim dimensions, the byte order and name, point and tile totals 1
// (to be multiplied up axis by axis), and its axes allocated.
struct Basis;
Basis& start_spectrum(int k, int ndim, std::string_view byte_order, std::string_view name);

}  // namespace quarn::spectrum_util
