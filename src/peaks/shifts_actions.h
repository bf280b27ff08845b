// The actions of the shifts command behind its frame (shifts_command.cpp).
// Each takes the atom selection of the command (one flag per atom) and
// reads its options from the parse made by the frame; none keeps state.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// shifts_checks.cpp
void shifts_unusual(const Array<bool>& sel);
void shifts_check(const Array<bool>& sel);
void shifts_collapse(const Array<bool>& sel);
void shifts_stereosort(const Array<bool>& sel);

// shifts_adjust.cpp
void shifts_adapt(const Array<bool>& sel);
void shifts_offset(const Array<bool>& sel);
void shifts_randomcoil(const Array<bool>& sel);

// shifts_converge.cpp
void shifts_converge(const Array<bool>& sel);

// shifts_compare.cpp: parses its own option reference.
void shifts_compare(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
