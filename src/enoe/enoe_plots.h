// Plot files (".grf", drawn by "plot file=") of the exact-NOE analysis:
// the build-up of every cross peak (a mirror pair in one panel) with the
// two-spin model curves and the simulated build-ups, and the decay of
// every diagonal peak with its fitted exponential. 15 panels a page.
#pragma once

#include <string>

#include "support/offset_array.h"

namespace quarn {

// opt: the items to draw, codes 1..9 (other values are ignored). A panel
// whose curves have nothing above 0 reaches up to 1.
void plotbuildup(const Array<int>& opt, const std::string& file);

// opt: code 5 adds the deviation of the fit to each panel.
void plotdecay(const Array<int>& opt, const std::string& file);

}  // namespace quarn
