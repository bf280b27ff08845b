// Closed shapes and data marks of the plot output: rectangles, elliptic
// arcs, the six marks of a data point and error bars. Positions are user
// coordinates; mark and cap sizes are page lengths (the mark size).
#pragma once

#include <string_view>

namespace quarn {

// The rectangle with the corners (x0, y0) and (x1, y1), in any order.
void grect(double x0, double y0, double x1, double y1);

// The elliptic arc around (x, y) with half axes a and b (user lengths;
// b <= 0 gives a circle of a's page radius) from t1 to t2 degrees. An arc
// whose page half axis is below the output's resolution draws nothing.
void garc(double x, double y, double a, double b, double t1, double t2);

// A mark at (x, y): "dot", "square", "caro", "plus", "cross", "triangle".
void gmark(double x, double y, std::string_view type);

// The error bar at x from y1 to y2 with its two caps.
void gbar(double x, double y1, double y2);

}  // namespace quarn
