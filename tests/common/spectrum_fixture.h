// A spectrum in memory for tests: appended to the store with the given
// dimensions and points per axis, every intensity 0.
#pragma once

#include <array>

#include "spectra/spectrum_store.h"

namespace quarn::test {

inline int add_spectrum(int ndim, const std::array<int, 4>& size) {
  namespace su = spectrum_util;
  const int k = su::nspectra() + 1;
  su::allocate_basis(k);
  su::public_spectra.basis(k).ndim = ndim;
  su::allocate_axes(k);
  for (int d = 1; d <= ndim; ++d) {
    su::axis(k, d).npoints = size[static_cast<std::size_t>(d - 1)];
    su::axis(k, d).tile_size = size[static_cast<std::size_t>(d - 1)];
  }
  su::new_intensity_grid(k);
  su::public_spectra.intensity(k).points.fill(0.0f);
  return k;
}

}  // namespace quarn::test
