// Writer of dihedral-angle value files (write ang).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace quarn {

// The angle values of the current structure, residue by residue, after the
// header line (when not blank). fixed: also fixed angles; selected: only
// angles whose four atoms are selected and have coordinates.
void putang(std::ostream& out, std::string_view header, bool fixed, bool selected);

// The header that the write command gives a structure with target value f:
// "# Structure from QUARN, f =" and f in ES12.5.
std::string angle_header(double f);

// The ang action of the write command: the current structure, or with all
// every selected structure in turn (the current structure is restored).
void wrtang(std::ostream& out, bool all, bool fixed, bool selected);

}  // namespace quarn
