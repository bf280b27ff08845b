/*
 * Converts user to page coordinates with the ranges in grafdata, and prepares the numbers, clip
 * rectangles, thinned polylines and axis ranges for the PostScript output. A page coordinate
 * passes through rshr and shrink before psput writes it. gclip and gclipend share the clip flag,
 * which pairs each gsave with one grestore, and the last rectangle stays in grafdata for reuse.
 * The user range must be set and not empty before any mapping, because the mapping divides by its
 * extent.
 */
#include "plot/coords.h"

#include <algorithm>
#include <cmath>

#include "interpreter/messages.h"
#include "plot/grafdata.h"
#include "plot/psout.h"
#include "plot/settings.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace g = grafdata;

double xgrf(double x) { return g::xd0 + (g::xd1 - g::xd0) / (g::xu1 - g::xu0) * (x - g::xu0); }
double ygrf(double y) { return g::yd0 + (g::yd1 - g::yd0) / (g::yu1 - g::yu0) * (y - g::yu0); }
// A length needs only the scale, not the origin: with user 0 to 10 on page 100 to 300, xgrf(5) is
// 200 and xpt(20) is 1. On a reversed axis the result is negative.
double xpt(double d) { return (g::xu1 - g::xu0) / (g::xd1 - g::xd0) * d; }
double ypt(double d) { return (g::yu1 - g::yu0) / (g::yd1 - g::yd0) * d; }

void shrink(std::string& text, int& length) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t b = 0;
  while (b < text.size() && blank(text[b])) ++b;
  std::size_t e = b;
  while (e < text.size() && !blank(text[e])) ++e;
  const std::string num = text.substr(b, e - b);
  std::size_t point = std::string::npos, expo = std::string::npos;
  std::size_t last = std::string::npos;  // last significant position + 1
  for (std::size_t i = 0; i < num.size(); ++i) {
    const char c = num[i];
    if (c == '.') {
      if (point == std::string::npos) point = i;
      // Storing the position of the point itself drops it unless a nonzero decimal follows, yet
      // keeps the zeros before it: "100.0" is cut at 3, "100.5" at 5.
      if (expo == std::string::npos) last = i;
    } else if (c == 'E' || c == 'e') {
      if (expo == std::string::npos) expo = i;
    } else if (c != '0' && expo == std::string::npos) {
      last = i + 1;
    }
  }
  std::string r;
  if (point == std::string::npos) {
    r = num;
  } else {
    const std::size_t keep = last == std::string::npos ? 0 : last;
    r = num.substr(0, keep);
    if (expo != std::string::npos) r += num.substr(expo);
  }
  if (r.size() > 32) fatmsg("String too long in \"shrink\".");
  if (r == "0E+00" || r == "0e+00") r = "0";
  text = r;
  length = static_cast<int>(r.size());
}

std::string rshr(double x) {
  double v = x;
  if (std::isnan(x)) v = 99999.0;
  else if (std::fabs(x) > 99999.0) v = std::copysign(99999.0, x);
  // The limit makes the longest value, "-99999.0", just fill the 8 columns.
  std::string t = fmt_f(v, 8, 1);
  int n = 0;
  shrink(t, n);
  return t;
}

std::string rshr2(double x, double y) { return rshr(x) + " " + rshr(y); }

void gclip(int mode, double x0, double y0, double x1, double y1) {
  if (!psopen()) return;
  // Tested before the current clip ends, so this error leaves the clipping state unchanged.
  if (mode == 1 && g::xclip0 > g::xclip1) {
    errmsg("No previous clip path.");
    return;
  }
  if (g::clip) {
    gclipend();
    // What was set while clipping holds on after it.
    gunheld();
  }
  if (mode <= 0) return;
  g::clip = true;
  if (mode == 2) {
    g::xclip0 = std::min(xgrf(x0), xgrf(x1));
    g::xclip1 = std::max(xgrf(x0), xgrf(x1));
    g::yclip0 = std::min(ygrf(y0), ygrf(y1));
    g::yclip1 = std::max(ygrf(y0), ygrf(y1));
  }
  // The outer gsave stays open until gclipend. The inner pair restores the current path after the
  // area is painted, so that clip still finds the rectangle.
  psput("gsave " + rshr2(g::xclip0, g::yclip0) + " " + rshr2(g::xclip1, g::yclip1) +
        (mode == 2 && g::border ? " rect gsave borderarea grestore clip"
                                : " rect gsave area grestore clip"));
  gheld();
}

void gclipend() {
  if (!g::clip) return;
  g::clip = false;
  psput("grestore");
}

void redpts(Array<double>& x, Array<double>& y, int& n) {
  bool removed = true;
  while (removed && n > 2) {
    removed = false;
    int m = 1;  // kept points, stored in place (never ahead of the scan)
    int j = 1;
    while (j <= n - 2) {
      const double x1 = xgrf(x(j)), y1 = ygrf(y(j));
      const double x2 = xgrf(x(j + 1)), y2 = ygrf(y(j + 1));
      const double x3 = xgrf(x(j + 2)), y3 = ygrf(y(j + 2));
      // c * c / d2 is the squared distance of the middle point from the line through its
      // neighbours. For (0,0), (10,5.4), (20,10) it is 64 / 500 = 0.128, below 0.25, so the point
      // goes.
      const double c = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
      const double d2 = (x3 - x1) * (x3 - x1) + (y3 - y1) * (y3 - y1);
      const bool keep = (d2 > 0.0 ? c * c / d2 > 0.25 : c * c > 0.0) || y2 > std::max(y1, y3) ||
                        y2 < std::min(y1, y3);
      if (keep) {
        j += 1;
      } else {
        j += 2;
        removed = true;
      }
      ++m;
      x(m) = x(j);
      y(m) = y(j);
    }
    // After a drop j can already be n, with the last point stored; only a scan that stops one
    // short must add it here.
    if (j == n - 1) {
      ++m;
      x(m) = x(n);
      y(m) = y(n);
    }
    n = m;
  }
}

void autos(const Array2<double>& a, int col0, int count, int ncol, double& lower, double& upper,
           bool exact) {
  if (count < 1 || ncol < 1) return;
  double lo = a(1, col0), hi = lo;
  for (int k = col0; k < col0 + ncol; ++k)
    for (int i = 1; i <= count; ++i) {
      lo = std::min(lo, a(i, k));
      hi = std::max(hi, a(i, k));
    }
  if (exact) {
    lower = lo;
    upper = hi;
    return;
  }
  const double d = widen(0.05f) * (hi - lo);
  // Flat data come first, since d is 0 for them and widening would leave an empty range; a
  // constant 4 gives 0 to 8.
  if (lo == 0.0 && hi == 0.0) {
    lower = -1.0, upper = 1.0;
  } else if (lo == hi && lo > 0.0) {
    lower = 0.0, upper = 2.0 * hi;
  } else if (lo == hi && lo < 0.0) {
    lower = 2.0 * lo, upper = 0.0;
  } else if (lo == 0.0) {
    lower = 0.0, upper = hi + d;
  } else if (hi == 0.0) {
    // Zero counts as close within 15 % of the data range: 1 to 11 gives 0 to 11.5, but 5 to 15
    // gives 4.5 to 15.5.
    lower = lo - d, upper = 0.0;
  } else if (lo > 0.0 && 3.0 * d > lo) {
    lower = 0.0, upper = hi + d;
  } else if (hi < 0.0 && 3.0 * d > -hi) {
    lower = lo - d, upper = 0.0;
  } else {
    lower = lo - d, upper = hi + d;
  }
}

}  // namespace quarn
