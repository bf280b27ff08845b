// Local noise levels (module pikpeak): every grid point of a spectrum gets
// its own noise level, built from the quietest stretch of each grid line
// through it. The result is the grid spectrum_util::loc_noise.
#pragma once

#include <array>
#include <cstdint>

#include "support/offset_array.h"

namespace quarn::spectrum_util {

// Noise level of every grid point of the spectrum of the last local-noise
// run, shape (N1, N2, N3, N4) with extent 1 beyond its dimensions; not
// allocated before the first run.
inline Array4<float> loc_noise;

}  // namespace quarn::spectrum_util

namespace quarn::pikpeak {

// Number of the line of dimension d (1..4) through point p of the grid with
// index bounds lo..hi: p(a) + c(a)(p(b) - 1) + c(a)c(b)(p(e) - 1) with
// c(k) = hi(k) - lo(k) + 1 and a < b < e the other three dimensions.
std::int64_t get_sec(const std::array<std::int32_t, 4>& p, const std::array<std::int32_t, 4>& hi,
                     const std::array<std::int32_t, 4>& lo, int d);
// Number of lines of dimension d: the product of the other three extents.
std::int64_t get_num_sec(const std::array<std::int32_t, 4>& lo, const std::array<std::int32_t, 4>& hi, int d);

// Fills spectrum_util::loc_noise for spectrum `spectrum` (which must be in
// memory). ncut and solvent are accepted for the caller's sake and not used.
// The peaks in memory are left as they are.
void local_noise(double ncut, int spectrum, const std::array<bool, 4>& solvent);

}  // namespace quarn::pikpeak
