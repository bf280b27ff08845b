// Plot settings (font, colour, dash pattern, fill, line width, sizes, plot
// area and user coordinates, autoscaling) and the panel layout.
#pragma once

#include <string_view>

namespace quarn {

// Text settings: font, color, dash, align, autoscale.
void gsets(std::string_view name, std::string_view value);
// Real settings: linewidth, textsize, marksize, x0, y0, x1, y1, X0, Y0, X1, Y1.
void gsetr(std::string_view name, double value);
// Integer setting: fill (0..15).
void gseti(std::string_view name, int value);
// Logical settings: bold, italic, rotate, border.
void gsetl(std::string_view name, bool value);

// rows >= 1 defines a layout of rows x columns panels over x0..x1, y0..y1
// (panel < 0 switches the layout off); rows < 1 selects panel `panel`, or
// the next one when panel < 1, beginning a new page when they are used up.
void glaout(int panel, int rows, int columns, double x0, double x1, double y0, double y1,
            double xgap, double ygap, double aspect);

// Writes the colour, line width, dash pattern and fill procedure in force
// again (at the top of a page that keeps the settings).
void gredo();
// Clipping saves the PostScript graphics state and its end restores it,
// which undoes the colour, line width, dash pattern and font written in
// between: gheld notes what the page holds when clipping begins, gunheld,
// after the restore, writes again what has changed since and tells the
// text output which font the page holds.
void gheld();
void gunheld();

}  // namespace quarn
