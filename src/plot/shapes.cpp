/*
 * Turns shapes given in user coordinates into page positions and writes them as calls of
 * PostScript procedures, with or without a border as g::border says. Marks and error bars are put
 * together from grect, garc and the line routines; their page lengths are first converted to user
 * lengths, because those routines map to the page themselves.
 */
#include "plot/shapes.h"

#include <algorithm>

#include "interpreter/messages.h"
#include "plot/coords.h"
#include "plot/grafdata.h"
#include "plot/lines.h"
#include "plot/psout.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace g = grafdata;

void grect(double x0, double y0, double x1, double y1) {
  if (!psopen()) return;
  const double ax = xgrf(x0), bx = xgrf(x1), ay = ygrf(y0), by = ygrf(y1);
  // Sorted after the mapping, because an axis may run backwards and swap the corners.
  psput(rshr2(std::min(ax, bx), std::min(ay, by)) + " " +
        rshr2(std::max(ax, bx), std::max(ay, by)) +
        (g::border ? " rect borderarea" : " rect area"));
}

void garc(double x, double y, double a, double b, double t1, double t2) {
  if (!psopen()) return;
  const double cx = xgrf(x), cy = ygrf(y);
  const double ha = xgrf(x + a) - cx;
  // Reusing ha keeps the circle round on the page even when the two axes have different scales.
  const double hb = b > 0.0 ? ygrf(y + b) - cy : ha;
  const std::string sa = rshr(ha), sb = rshr(hb);
  // The arc path divides by both half axes as written: a zero one would
  // stop the whole page in the PostScript interpreter.
  if (list_read_r(sa).value_or(0.0) == 0.0 || list_read_r(sb).value_or(0.0) == 0.0) return;
  psput(rshr2(cx, cy) + " " + sa + " " + sb + " " + rshr2(t1, t2) +
        (g::border ? " arcpath borderarea" : " arcpath area"));
}

void gmark(double x, double y, std::string_view type) {
  if (!psopen()) return;
  const double sx = xpt(g::sizem), sy = ypt(g::sizem);
  const double r2 = widen(1.41421356f), r3 = widen(1.7320508f);
  Array<double> px(1, 4), py(1, 4);
  auto poly = [&](int n) { gline(px, py, n, kPolygon); };
  if (type == "dot") {
    garc(x, y, sx, 0.0, 0.0, 360.0);
  } else if (type == "square") {
    grect(x - sx, y - sy, x + sx, y + sy);
  } else if (type == "caro") {
    // The factor r2 gives the tilted square sides of 2s, the same as "square".
    px(1) = x, py(1) = y - r2 * sy;
    px(2) = x + r2 * sx, py(2) = y;
    px(3) = x, py(3) = y + r2 * sy;
    px(4) = x - r2 * sx, py(4) = y;
    poly(4);
  } else if (type == "plus") {
    gline2(x, y - r2 * sy, x, y + r2 * sy);
    gline2(x - r2 * sx, y, x + r2 * sx, y);
  } else if (type == "cross") {
    gline2(x - sx, y - sy, x + sx, y + sy);
    gline2(x - sx, y + sy, x + sx, y - sy);
  } else if (type == "triangle") {
    // An equilateral triangle with its centre of gravity at (x, y): for s = 3 the base lies 1.73
    // below, the tip 3.46 above, and the sides are 6.
    px(1) = x - sx, py(1) = y - sy / r3;
    px(2) = x + sx, py(2) = y - sy / r3;
    px(3) = x, py(3) = y + 2.0 * sy / r3;
    poly(3);
  } else {
    errmsg("Illegal mark type " + strq(type) + ".");
  }
}

void gbar(double x, double y1, double y2) {
  if (!psopen()) return;
  // Half the cap width equals half the mark size.
  const double c = xpt(g::sizem);
  gline2(x - c, y1, x + c, y1);
  gline2(x - c, y2, x + c, y2);
  gline2(x, y1, x, y2);
}

}  // namespace quarn
