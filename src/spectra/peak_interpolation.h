// Peak-position interpolation (module pikpeak): a picked grid maximum is
// refined along one swapped position to a fraction of a point with a
// natural cubic spline through it and its neighbours, sampled finely on the
// side the peak leans to, and converted to ppm.
#pragma once

#include <span>

#include "spectra/swapped_access.h"

namespace quarn::pikpeak {

// Ppm of the peak at p (intensity D) along swapped position k (1..4):
// threshold M chooses between 3 and 4 spline nodes, U samples per point.
// Without half_pixel_cal the result lies half a grid step lower in ppm
// than the axis calibration places grid point x. Neighbours are read
// clamped into the frame's bounds.
double prep_interpolate(const SwapFrame& f, const Point4& p, int k, double D, double M, double U, bool half_pixel_cal);

// Polynomial through the nodes (xa(i), ya(i)), i = 1..n with n the smaller
// of the two lengths, evaluated at x by Neville's scheme, starting from the
// node nearest to x (the first on ties): y the value, dy the last
// correction as error estimate. Two nodes at one position (or no node)
// report "Failure in subroutine polynomial_interpol" and leave y the value
// of the nearest node and dy 0; false is returned then.
bool polynomial_interpol(std::span<const double> xa, std::span<const double> ya, int x, double& y, double& dy);

}  // namespace quarn::pikpeak
