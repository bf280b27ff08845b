// Writer of residue library files (write lib).
#pragma once

#include <ostream>

namespace quarn {

// Writes the library of the central data. form: 1 atom references as
// numbers, 0 as names.
void putlib(std::ostream& out, int form);

}  // namespace quarn
