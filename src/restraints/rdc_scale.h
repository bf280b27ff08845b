// Dipolar scale factor of an atom pair: how strongly the residual dipolar
// coupling of the two nuclei responds to alignment, relative to an
// amide nitrogen-hydrogen pair 1.041 A apart (factor 1).
#pragma once

namespace quarn {

// Scale factor of atoms i and j at distance r (angstrom): the product of
// the gyromagnetic ratios of their elements over K d^3, K chosen so that
// N-H at 1.041 A gives 1. d is r when r > 0, else the distance of the atoms
// in the current structure. Errors ("Undefined coordinates for RDC
// distance.", "Zero distance for RDC scale factor.", "Undefined gamma
// factor.", "Undefined gyromagnetic ratio.")
// set the error flag and give 0.
double scardc(int i, int j, double r);

}  // namespace quarn
