// The command write.
#pragma once

#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Handler of the command write; version is the program's version text
// (for the headers of coordinate files).
void writef(Array<Str<1000>>& params, int& nparam, std::string_view version);

}  // namespace quarn
