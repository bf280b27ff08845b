// Tiled layouts of spectrum data files.
#include "io/spectrum_tiles.h"

#include <algorithm>

#include "spectra/spectrum_store.h"

namespace quarn::spectrum_util {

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
    ts[i] = a.tile_size >= 1 ? a.tile_size : std::max(a.npoints, 1);
  }
  return tiling(ndim, n, ts);
}

}  // namespace quarn::spectrum_util
