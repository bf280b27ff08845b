// The couplings command: selection, listing, editing, deletion and making
// of scalar (J) coupling restraints with their Karplus curves
// J(phi) = A cos^2 phi + B cos phi + C.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void jcoupl(Array<Str<1000>>& params, int& nparam);

// Coefficients c(1..3) = C, B, A of the Karplus curve written as an
// expression of the command language in the variable named inside its
// first "cos(...)". A curve that is not of the Karplus form in that
// variable gives the error "Illegal Karplus curve " with the quoted text
// (error flag set, c unchanged).
void karpar(std::string_view curve, Array<double>& c);

}  // namespace quarn
