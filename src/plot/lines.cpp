/*
 * Turns point lists in user coordinates into PostScript paths written by psput. gline chooses by
 * kind between straight segments, gcurve and gsplin; gsplin gets its second derivatives from
 * spline and its values from splint, then draws a polyline. The drawing functions stop with an
 * error when no output file is open.
 */
#include "plot/lines.h"

#include "interpreter/messages.h"
#include "plot/coords.h"
#include "plot/grafdata.h"
#include "plot/psout.h"
#include "support/numint.h"
#include "support/single_precision.h"

namespace quarn {

namespace {

std::string point(double x, double y) { return rshr2(xgrf(x), ygrf(y)); }

void closeshape() { psput(grafdata::border ? "closepath borderarea" : "closepath area"); }

// The 200 samples of a spline, reused by every call.
Array<double> xs(1, 200), ys(1, 200);

}  // namespace

void gline(const Array<double>& x, const Array<double>& y, int n, int kind) {
  if (!psopen()) return;
  if (n < 2) return;
  if (kind == kSpline) {
    gsplin(x, y, n, x(1), x(n));
  } else if (kind == kLongSpline) {
    gsplin(x, y, n, grafdata::xu0, grafdata::xu1);
  } else if (kind == kLine || kind == kPolygon) {
    psput(point(x(1), y(1)) + " newpath moveto");
    for (int i = 2; i <= n; ++i) psput(point(x(i), y(i)) + " lineto");
    if (kind == kLine) psput("stroke");
    else closeshape();
  } else if (kind == kCurve || kind == kShape) {
    // kCurve and kShape are neighbours, so the difference is the closure, 0 or 1.
    gcurve(x, y, n, kind - kCurve);
  }
}

void gline2(double x1, double y1, double x2, double y2) {
  Array<double> x(1, 2), y(1, 2);
  x(1) = x1, x(2) = x2, y(1) = y1, y(2) = y2;
  gline(x, y, 2, kLine);
}

void gcurve(const Array<double>& x, const Array<double>& y, int n, int closure) {
  if (!psopen()) return;
  // An open curve needs 4, 7 or 10 points and so on; a closed shape takes one fewer, such as 6 or
  // 9, since its last segment ends at the first point.
  if ((n + closure - 1) % 3 != 0) {
    errmsg("Illegal number of points.");
    return;
  }
  if (n < 4) return;
  psput(point(x(1), y(1)) + " newpath moveto");
  // For a shape of 6 points i takes 4 and 7; 7 lies past n, so points 5 and 6 steer the segment
  // back to point 1.
  for (int i = 4; i <= n + closure; i += 3) {
    const int e = i > n ? 1 : i;
    psput(point(x(i - 2), y(i - 2)) + " " + point(x(i - 1), y(i - 1)) + " " + point(x(e), y(e)) +
          " curveto");
  }
  if (closure == 0) psput("stroke");
  else closeshape();
}

void gsplin(const Array<double>& x, const Array<double>& y, int n, double xa, double xb) {
  if (!psopen()) return;
  if (n < 2) return;
  // Equal x values would give splint an interval of width zero.
  for (int i = 2; i <= n; ++i)
    if (x(i - 1) >= x(i)) {
      errmsg("x-values for spline are not increasing.");
      return;
    }
  Array<double> y2(1, n);
  spline(x, y, n, 1.0e30, 1.0e30, y2);
  for (int k = 1; k <= 200; ++k) {
    // Dividing by 199 makes the 200 samples include both xa and xb.
    xs(k) = xa + (k - 1) * (xb - xa) / 199.0;
    ys(k) = splint(x, y, y2, n, xs(k));
    if (haverr()) return;
  }
  int m = 200;
  redpts(xs, ys, m);
  psput(point(xs(1), ys(1)) + " newpath moveto");
  for (int k = 2; k <= m; ++k) psput(point(xs(k), ys(k)) + " lineto");
  psput("stroke");
}

void spline(const Array<double>& x, const Array<double>& y, int n, double yp1, double ypn,
            Array<double>& y2) {
  const double big = widen(0.99e30f);
  spline_second_derivatives(&x(1), &y(1), n, yp1 > big, yp1, ypn > big, ypn, &y2(1));
}

double splint(const Array<double>& x, const Array<double>& y, const Array<double>& y2, int n,
              double t) {
  // Bisection for the interval around t. A t outside the points ends in the first or last
  // interval, whose cubic is continued there; the long spline depends on this.
  int lo = 1, hi = n;
  while (hi - lo > 1) {
    const int m = (hi + lo) / 2;
    if (x(m) > t) hi = m;
    else lo = m;
  }
  const double h = x(hi) - x(lo);
  if (h == 0.0) fatmsg("Illegal parameter for spline.");
  const double a = (x(hi) - t) / h, b = (t - x(lo)) / h;
  return a * y(lo) + b * y(hi) + ((a * a * a - a) * y2(lo) + (b * b * b - b) * y2(hi)) * h * h / 6.0;
}

}  // namespace quarn
