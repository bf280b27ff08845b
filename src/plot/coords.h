// Coordinates of the plot output: user to page mapping, the short number
// form of every number written to the PostScript file, clipping, thinning
// of dense polylines and automatic scaling of an axis.
#pragma once

#include <string>

#include "support/offset_array.h"

namespace quarn {

// Page coordinate of a user coordinate, and user length of a page length.
double xgrf(double x);
double ygrf(double y);
double xpt(double d);
double ypt(double d);

// Shortens a number written in a fixed-field format: leading blanks,
// trailing decimal zeros and a bare decimal point go ("  100.0" -> "100",
// "1.50000E+03" -> "1.5E+03"); text receives the result, length its size.
void shrink(std::string& text, int& length);

// The short number form: magnitude limited to 99999 (NaN gives 99999),
// one decimal, shortened. rshr2 joins two of them with one blank.
std::string rshr(double x);
std::string rshr2(double x, double y);

// Clipping: mode 0 ends it, 1 clips again to the last rectangle, 2 clips
// to the rectangle with the user corners (x0, y0) and (x1, y1).
void gclip(int mode, double x0, double y0, double x1, double y1);
// Ends clipping at the end of a page, where nothing is drawn after it.
void gclipend();

// Drops points of the polyline x(1..n), y(1..n) that change its drawn
// shape by at most half a point and are no local extreme in page y.
void redpts(Array<double>& x, Array<double>& y, int& n);

// Scales an axis to count values in each of ncol columns of a (column
// col0 onwards): exact gives the data range, otherwise a range widened by
// 5 % at each end and extended to 0 when 0 lies close.
void autos(const Array2<double>& a, int col0, int count, int ncol, double& lower, double& upper,
           bool exact);

}  // namespace quarn
