// Branches of the read command for peak lists (peaks, xpk) and spectra.
#pragma once

#include <istream>
#include <string>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void read_peak_list(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& kind,
                    const std::string& file, int mode);

}  // namespace quarn
