// Restricted peak picking (module pikfil): the peaks in memory serve as
// references; around each a box of the given ppm tolerances is searched for
// maxima that contour picking would accept. The peaks found replace the
// peaks in memory as one new list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "spectra/contour_pick.h"

namespace quarn::pikfil {

// Options of the filter beyond those of contour picking: the pairs of
// reference-list dimension names and spectrum dimension labels, and the
// tolerance (ppm) per spectrum dimension.
struct PickFilter : pikpeak::ContourPick {
  std::vector<std::string> reference, dimensions;
  std::array<double, 4> piktol{};
};

// Picks spectrum `spectrum` near the peaks in memory; returns the number of
// peaks found (-1 after an error).
int pfil(const PickFilter& o, std::string_view format, int spectrum);

}  // namespace quarn::pikfil
