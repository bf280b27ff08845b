// Frames of the plot output: round tick spacings, ticks with number
// labels on the bottom and left edges, axis texts, grid and zero lines,
// the outline of the plot area and clipping to it.
#pragma once

#include <string_view>

namespace quarn {

// Ticks for the range a..b at k * step, k = i1..i2 (none when i2 < i1):
// about ten per range, step 1, 2 or 5 times a power of ten. A range that
// is empty, inverted or too fine for whole tick numbers gives none.
void ticpts(double a, double b, int& i1, int& i2, double& step);

// Draws the frame of the current plot area (in the next or the given
// panel of a layout) and clips later drawing to the area.
void gframe(std::string_view xtext, std::string_view ytext, bool xtics, bool ytics, bool xlabels,
            bool ylabels, double ygap, int panel, bool grid, bool zero);

}  // namespace quarn
