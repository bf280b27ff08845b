// Allowed intervals on the circle: conversions between point sets with
// allowed flags (the 180 bins of an allowed map, the grid of a search) and
// lists of allowed intervals.
//
// An angle is in radians; its reduced form dihmod(x) lies in [0, 2pi). An
// interval (lower, upper) of reduced angles is the arc from lower
// counter-clockwise to upper, both ends included; lower > upper passes
// through 0. An interval list is held in an Array2<double> (2, capacity),
// row 1 the lower and row 2 the upper ends, with a count: -1 the whole
// circle, 0 nothing, otherwise the number of intervals. The points of a
// point set are given in increasing angle, the last followed by the first.
// None of these routines keeps state or touches global data.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// x modulo 2pi (truncated division), plus 2pi when negative.
double dihmod(double x);

// Counter-clockwise distance from a to b, in [0, 2pi).
double angdis(double a, double b);

// Intervals of the allowed points angles(1..n), flags(1..n) (n >= 1). Two
// neighbouring points farther apart than width (<= 0: 2pi) are not
// adjacent: an allowed point then covers half towards that neighbour.
// Interval ends lie halfway between an allowed and a forbidden entry. The
// interval list is resized to hold the result.
void grtoin(const Array<double>& angles, const Array<bool>& flags, int n, double width, double half,
            Array2<double>& intervals, int& count);

// Sets flags(1..n) of the points angles(1..n): true where the intervals,
// each shrunk by 0.001 rad at both ends, cover the point. mode 1: the
// points inside (the point nearest to an end when none is inside); other
// modes: the points whose cell (from the midpoint with the predecessor to
// the midpoint with the successor) meets the shrunk interval.
void intogr(const Array2<double>& intervals, int count, int mode, const Array<double>& angles,
            Array<bool>& flags, int n);

// grtoin on the source points followed by intogr onto the target points.
void grtogr(const Array<double>& source, const Array<bool>& sflags, int ns, double width,
            double half, int mode, const Array<double>& target, Array<bool>& tflags, int nt);

// The single interval that covers all count (>= 1) intervals and leaves out
// only the widest gap between two consecutive ones (the first of equal
// gaps); 0 and 0 when count < 1.
void oneint(const Array2<double>& intervals, int count, double& lower, double& upper);

// The 180 bin angles of an allowed map: bin b at (b-1)*2 degrees.
const Array<double>& bin_angles();

}  // namespace quarn
