// Spectra in memory: up to four dimensions of single-precision intensities
// with the axis data needed to write them (size, spectrometer frequency,
// largest shift, shift step per point).
#pragma once

#include <array>
#include <cstdint>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::spectrum_util {

struct Spectrum {
  std::int32_t ndim = 0;                  // 1..4
  Str<200> type;                          // peak-list type given when it was read
  std::array<std::int32_t, 4> size{1, 1, 1, 1};  // points per dimension (1 beyond ndim)
  std::array<float, 4> sf{};              // spectrometer frequency, MHz
  std::array<float, 4> pmax{};            // largest chemical shift, ppm
  std::array<float, 4> step{};            // shift step per point, ppm
  Array<float> data;                      // intensities, dimension 1 fastest

  // Intensity at the point (i, j, k, l), each counted from 1.
  float& at(int i, int j = 1, int k = 1, int l = 1) { return data(index(i, j, k, l)); }
  float at(int i, int j = 1, int k = 1, int l = 1) const { return data(index(i, j, k, l)); }
  long points() const { return static_cast<long>(size[0]) * size[1] * size[2] * size[3]; }

 private:
  long index(int i, int j, int k, int l) const {
    return i + static_cast<long>(size[0]) * ((j - 1) + static_cast<long>(size[1]) * ((k - 1) + static_cast<long>(size[2]) * (l - 1)));
  }
};

// Number of spectra in memory.
int nspectra();
// Spectrum n (1..nspectra()).
Spectrum& spectrum(int n);
// Adds an empty spectrum of ndim dimensions with the given sizes (all
// intensities 0) and returns its number.
int add_spectrum(int ndim, const std::array<std::int32_t, 4>& size);
// Frees every spectrum in memory.
void del_spectra();

}  // namespace quarn::spectrum_util
