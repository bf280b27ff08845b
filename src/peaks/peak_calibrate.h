// Calibration of peaks: upper distance limits of peaks from their volumes
// (simplecal) and distance restraints from peaks (calibrate).
#pragma once

#include "support/offset_array.h"

namespace quarn {

// One restraint per selected peak (only the flag of a peak's first entry
// counts), ambiguous over the peak's assignments, with the calibrated
// distance of the peak (or its own upper limit with simple) as the bound.
// Without append the new restraints replace the store; when a calibration
// factor is missing the store is left as it was.
void pikcal(double weight, bool append, bool simple, const Array<bool>& flags);

// Calibration constant per peak list (the given constant, or dref^exponent
// times the median off-diagonal volume of the list's selected peaks),
// stored in acal and calcon, and the upper limits of the selected peaks.
void simcal(double dref, double constant, double exponent, const Array<bool>& flags);

// Calibrated distance of the peak whose first entry is i (r^-6 sum over its
// assignments, snapped to and clamped by upl_values), or -1.
double pdists(int i);

// Calibrated distance of the single entry i (no clamping), or -1; 100 for
// a volume of 0.
double pdist(int i);

// x as written with 2 decimals in a 10-column field and read back; a value
// that does not fit the field stays as it is.
double hundredth(double x);

}  // namespace quarn
