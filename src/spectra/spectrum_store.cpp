// Spectra in memory.
#include "spectra/spectrum_store.h"

#include <deque>

namespace quarn::spectrum_util {

namespace {

// A deque keeps references to the spectra valid while more are added.
std::deque<Spectrum>& store() {
  static std::deque<Spectrum> spectra;
  return spectra;
}

}  // namespace

int nspectra() { return static_cast<int>(store().size()); }

Spectrum& spectrum(int n) { return store()[static_cast<std::size_t>(n - 1)]; }

int add_spectrum(int ndim, const std::array<std::int32_t, 4>& size) {
  Spectrum s;
  s.ndim = ndim;
  for (int d = 0; d < 4; ++d) s.size[static_cast<std::size_t>(d)] = d < ndim ? size[static_cast<std::size_t>(d)] : 1;
  s.data = Array<float>(1, s.points());
  s.data.fill(0.0f);
  store().push_back(std::move(s));
  return nspectra();
}

void del_spectra() { store().clear(); }

}  // namespace quarn::spectrum_util
