// Tiled layouts of spectrum data files.
#include "io/spectrum_tiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "interpreter/messages.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::spectrum_util {

// The rounding up gives a partly filled last tile its own place: 130 points in tiles of 64 make
// (130 + 63) / 64 = 3 tiles. Axes from ndim on keep extent 1, so walk_tiles passes through them
// once.
Tiling tiling(int ndim, const std::array<long, 4>& n, const std::array<long, 4>& ts) {
  Tiling t;
  for (std::size_t d = 0; d < static_cast<std::size_t>(std::clamp(ndim, 0, 4)); ++d) {
    t.n[d] = std::max(n[d], 1L);
    t.ts[d] = std::max(ts[d], 1L);
    t.nt[d] = (t.n[d] + t.ts[d] - 1) / t.ts[d];
  }
  return t;
}

Tiling tiling(int k) {
  const int ndim = std::min(public_spectra.basis(k).ndim, 4);
  std::array<long, 4> n{1, 1, 1, 1}, ts{1, 1, 1, 1};
  for (int d = 1; d <= ndim; ++d) {
    const Axis& a = axis(k, d);
    const auto i = static_cast<std::size_t>(d - 1);
    n[i] = a.npoints;
    // An axis without a tile size becomes one tile of its full length. The lower bound of 1 keeps
    // the division in the other overload defined for an axis without points.
    ts[i] = a.tile_size >= 1 ? a.tile_size : std::max(a.npoints, 1);
  }
  return tiling(ndim, n, ts);
}

// The basis entry is allocated before b refers to it, and the returned reference is that entry, so
// callers fill the spectrum in place. The totals start at 1 because 0 would stay 0 under
// multiplication.
Basis& start_spectrum(int k, int ndim, std::string_view byte_order, std::string_view name) {
  allocate_basis(k);
  Basis& b = public_spectra.basis(k);
  b = Basis();
  b.ndim = ndim;
  b.ncomp = 1;
  b.file_version = 2;
  b.npoints_total = 1;
  b.ntiles_total = 1;
  b.byte_order = byte_order;
  b.name = name;
  num_dim_pub = ndim;
  allocate_axes(k);
  reset_module_tables();
  return b;
}

bool illegal_param_entry(const std::string& path) {
  errmsg("Illegal entry in the parameter file: " + strp(path));
  return false;
}

bool open_spectrum_file(const std::string& path, std::ifstream& in, bool binary, const std::string& shown) {
  const std::string name = shown.empty() ? path : shown;
  std::error_code ec;
  const auto kind = std::filesystem::status(path, ec).type();
  // A missing path passes this test, so the open below fails and its message carries the shown
  // name.
  if (kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::regular &&
      kind != std::filesystem::file_type::directory && !ec) {
    errmsg("Opening of " + strp(path) + " failed: it is no regular file.");
    return false;
  }
  in.open(path, binary ? std::ios::in | std::ios::binary : std::ios::in);
  if (!in) {
    errmsg("Opening of " + strp(name) + " failed.");
    return false;
  }
  return true;
}

std::string spectrum_data_file(std::string_view name, std::string_view suffix) {
  const std::string whole(trimr(name));
  const std::string file = spectrum_stem(whole) + std::string(suffix);
  std::error_code ec;
  // The file with the suffix wins when both exist. When neither does, its name is returned too, so
  // a later open fails on that name.
  if (file != whole && !std::filesystem::exists(file, ec) && std::filesystem::is_regular_file(whole, ec)) return whole;
  return file;
}

bool read_param_records(const std::string& path, std::string_view ndim_key, std::size_t ndim_column, int& ndim,
                        const std::function<bool(const std::string& record)>& entry) {
  constexpr std::size_t kRecord = 100;
  // The file is opened afresh for each pass, so entry sees ndim already set even for records that
  // stand before the one with the dimension count.
  for (int pass = 1; pass <= 2; ++pass) {
    std::ifstream in;
    if (!open_spectrum_file(path, in, false)) return false;
    std::string raw;
    while (text_line(in, raw)) {
      notabs(raw);
      // The padding to 100 columns lets fixed-column substr calls work on short lines; a start
      // beyond column 100 would throw.
      const std::string record = pad(fit(raw, kRecord), kRecord);
      if (pass == 2) {
        if (!entry(record)) return false;
      } else if (record.compare(0, ndim_key.size(), ndim_key) == 0) {
        const auto n = read_i(std::string_view(record).substr(ndim_column, 20));
        if (!n || *n < 2 || *n > 4) return illegal_param_entry(path);
        ndim = static_cast<int>(*n);
      }
    }
    // ndim must come in as 0, since any other value counts here as a number found.
    if (pass == 1 && ndim == 0) {
      errmsg("The parameter file " + strp(path) + " gives no number of dimensions.");
      return false;
    }
  }
  return true;
}

}  // namespace quarn::spectrum_util
