// The angles command: selection, counting and editing of the dihedral
// angles and their analysis over the selected structures.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Command handler "angles".
void angles(Array<Str<1000>>& params, int& nparam);

// Ramachandran statistics of the residues whose PHI and PSI angles are
// selected in sel(1..nd), over the selected structures.
void rama(const Array<bool>& sel);

// Region code (3 most favoured, 2 additionally allowed, 1 generously
// allowed, 0 disallowed) of the backbone angles phi and psi (radians,
// any range) and the 1-based map row and column they fall into.
int rama_region(double phi, double psi, int& row, int& col);

// Makes symmetric groups of the angles selected in sel(1..nd) consistent
// over the selected structures by 180-degree turns.
void flip(const Array<bool>& sel);

// x reduced modulo 2 pi into (-pi, pi].
double angwrap(double x);

// Has dihedral angle a a value in stored structure s? Not in a rigid
// structure that lacks one of its four atoms: the coordinate reader holds
// 0 for such an angle, which the bundle analyses must not take for one.
bool angle_defined(int a, int s);

// Is the name of dihedral angle a the given one (trailing blanks aside)?
bool dnamed(int a, std::string_view name);

}  // namespace quarn
