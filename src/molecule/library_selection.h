// Selections over the residue library: sellib selects atoms (mode 1) or
// dihedral angles (mode 2) of library entries, sellis items of a plain
// list of names. Terms of name patterns, class words ("HEAVY", "BACKBONE",
// ...; atoms only), "RENAMED" and residue patterns ("@ALA", "@~ALA") are
// combined by the operator words "=", "+", "-", "/" and "!" from left to
// right. "*" or a blank text selects everything.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// flags(1..max, 1..naa) for every library entry; max is maxat (mode 1) or
// maxdih (mode 2). status is set to 0.
void sellib(std::string_view text, int mode, Array2<bool>& flags, int max, int& status);

// flags(1..n) among names(1..n) ("FIRST", "LAST" and name patterns); with
// n < 1 nothing is done. status is set to 0.
void sellis(std::string_view text, Array<bool>& flags, const Array<Str<5>>& names, int n,
            int& status);

}  // namespace quarn
