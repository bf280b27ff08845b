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

// Temporary file beside the target file, one per process (the processes of
// a parallel run that all write the same file do not share it); renamed to
// the target when the whole file is written.
std::string temporary_name(const std::string& file);

}  // namespace quarn
