// The angstat command: counts of the rotatable dihedral angles per 10-degree
// interval over a series of structures.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Command handler "angstat".
void acostt(Array<Str<1000>>& params, int& nparam);

// Row 1..36 of the statistics for the angle value x (radians).
int angbin(double x);

}  // namespace quarn
