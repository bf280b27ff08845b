// Reader of residue library files (read lib).
#pragma once

#include <istream>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Reads a library file into the central data, in addition to the library
// already present. mode: unknown names in the CSTABLE section are
// 0 an error, 1 a warning (line skipped), 2 skipped silently.
// On an error the library is left as it was before the call.
void getlib(std::istream& in, int mode);

// Names of the library hold 5 characters: a longer one, cut, would become
// another name without notice (or one already present). True when `name`
// fits; else the error "<kind> name "..." is longer than 5 characters.".
bool library_name_fits(std::string_view kind, std::string_view name);

// Atom number of the reference ref within entry k, whose atom names are
// names(1..nat(k)); -1 after an error message.
int libat(const Str<5>& ref, const Array<Str<5>>& names, int k);

// Puts the standard coordinates of entry k into the entry's own frame:
// atom 1 at the origin, atom 3 on the positive x axis, atom 2 in the x-z
// plane with z < 0.
void librot(int k);

}  // namespace quarn
