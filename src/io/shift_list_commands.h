// Branches of the read command for chemical-shift lists (prot, bmrb, nmrview).
#pragma once

#include <istream>
#include <string>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// code: the form of the list, kShiftXeasy (prot), kShiftNmrStar (bmrb) or
// kShiftNmrView (nmrview) of io/shift_list_reader.h.
void read_shift_list(Array<Str<1000>>& args, int& nargs, std::istream& in, int code, const std::string& file,
                     int mode);

}  // namespace quarn
