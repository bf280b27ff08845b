// Point lists drawn in user coordinates: polylines, polygons, Bezier
// curves and shapes, and interpolating cubic splines.
#pragma once

#include "support/offset_array.h"

namespace quarn {

// Line kinds of gline.
inline constexpr int kLine = 0, kPolygon = 1, kCurve = 2, kShape = 3, kSpline = -1,
                     kLongSpline = -2;

// Draws x(1..n), y(1..n) as the kind says; fewer than two points draw
// nothing.
void gline(const Array<double>& x, const Array<double>& y, int n, int kind);

// The straight segment from (x1, y1) to (x2, y2).
void gline2(double x1, double y1, double x2, double y2);

// Bezier curve (closure 0) or closed shape (closure 1): after the first
// point, two control points and an end point per segment.
void gcurve(const Array<double>& x, const Array<double>& y, int n, int closure);

// Natural cubic spline through the points, sampled at 200 x values from xa
// to xb, thinned and drawn as a polyline.
void gsplin(const Array<double>& x, const Array<double>& y, int n, double xa, double xb);

// Second derivatives y2(1..n) of the cubic spline through (x, y); an end
// derivative above 0.99e30 asks for a natural end.
void spline(const Array<double>& x, const Array<double>& y, int n, double yp1, double ypn,
            Array<double>& y2);

// Value at t of the spline given by x, y and y2.
double splint(const Array<double>& x, const Array<double>& y, const Array<double>& y2, int n,
              double t);

}  // namespace quarn
