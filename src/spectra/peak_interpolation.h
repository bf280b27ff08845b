// Peak-position interpolation (module pikpeak): a picked grid maximum is
// refined along one swapped position to a fraction of a point with a
// natural cubic spline through it and its neighbours, sampled finely on the
// side the peak leans to, and converted to ppm.
#pragma once

#include "spectra/swapped_access.h"

namespace quarn::pikpeak {

// Ppm of the peak at p (intensity D) along swapped position k (1..4):
// threshold M chooses between 3 and 4 spline nodes, U samples per point.
// Without half_pixel_cal the result lies half a grid step lower in ppm
// than the axis calibration places grid point x. Neighbours are read
// clamped into the frame's bounds.
double prep_interpolate(const SwapFrame& f, const Point4& p, int k, double D, double M, double U, bool half_pixel_cal);

}  // namespace quarn::pikpeak
