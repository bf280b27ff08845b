// Spectra in memory for tests: a spectrum appended to the store with the
// given dimensions and points per axis, every intensity 0; and the fixture
// of tests on spectra in memory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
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

// Fixture: the screen lines collected, no spectra in memory before and
// after, the error flag cleared.
class SpectraInMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
    spectrum_util::destroy_public_spectra();
  }
  void TearDown() override {
    set_screen_sink(previous_);
    tovrakdata::erflag = false;
    spectrum_util::destroy_public_spectra();
  }
  // Whether a line shown so far holds text.
  bool shown(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> lines_;
  ScreenSink previous_;
};

}  // namespace quarn::test
