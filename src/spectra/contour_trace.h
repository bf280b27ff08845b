// Contour tracing (module pikpeak): for one candidate maximum and one
// level, four_point_pattern classifies the cells of a square window around
// it by marching squares and make_contour walks the classified cells into
// contour lines, returning the first closed line that surrounds the
// candidate and encloses at most one other local maximum of the window.
// The levels, the window and the acceptance scan over the traced lines are
// shared by contour picking, its overlap pass and the pick filter.
//
// Cells: cell (i, j), 1 <= i, j <= 2w + 1, has its lower-left corner at the
// window point (cx - w + i - 1, cy - w + j - 1); corners are read clamped
// into the frame's bounds. Cells 1..2w are traced.
#pragma once

#include <vector>

#include "spectra/contour_geometry.h"
#include "spectra/swapped_access.h"

namespace quarn::pikpeak {

// Pattern codes of the cells of a window, (2w+1) x (2w+1), i fastest.
struct PatternGrid {
  int w = 0;
  std::vector<int> code;
  int& operator()(int i, int j) { return code[static_cast<std::size_t>((i - 1) + (j - 1) * (2 * w + 1))]; }
};

// A window point (x, y) of the contour plane.
struct WindowPoint {
  int x = 0, y = 0;
};

// Lines accepted for the levels of one maximum: line k - 1 holds level k
// when stored[k - 1] is set; count is the number of accepted lines.
struct ContourStore {
  std::vector<Polygon> line;
  std::vector<bool> stored;
  int count = 0;
  void reset(int nlevels) {
    line.assign(static_cast<std::size_t>(nlevels), Polygon{});
    stored.assign(static_cast<std::size_t>(nlevels), false);
    count = 0;
  }
};

// The other local maxima (mode as in is_swapped_max) of the window of half
// width w around centre: every window point whose intensity differs from
// the centre's and that passes the local-maximum test.
std::vector<WindowPoint> window_maxima(const SwapFrame& f, const Point4& centre, int w, double centre_value, int mode);

// Pattern code of every cell of the window for the level's magnitude.
void four_point_pattern(const SwapFrame& f, const Point4& centre, int w, double level, PatternGrid& grid);
// Magnitudes of the window points (2w + 2 per row and column, from the
// lower-left corner), read once per maximum, and the classification of
// the cells from them.
std::vector<double> window_magnitudes(const SwapFrame& f, const Point4& centre, int w);
void four_point_pattern(const std::vector<double>& magnitudes, int w, double level, PatternGrid& grid);

// Traces the lines of a classified window (consumed in place). A line that
// does not close within maxnp vertices never counts as closed. A closed
// line around the centre with at most one listed maximum inside is stored
// as line k of the store and true is returned; a closed line around it with
// two or more inside records the centre in `unresolved` (once).
bool make_contour(const SwapFrame& f, PatternGrid& grid, const Point4& centre, int k, double level,
                  const std::vector<WindowPoint>& maxima, ContourStore& store, std::vector<Point4>& unresolved);

// Variants for a value grid of the caller instead of the spectrum: values
// holds rows of 2w + 1 entries (x fastest) for the window points from
// lower on (row 1 is lower.y). four_point_pattern_ovlp classifies the
// leading (upper.x - lower.x) by (upper.y - lower.y) cells with signed
// values (a corner is above when its value exceeds the signed level);
// cells beyond the grid stay 0. make_contour_ovlp traces that block with
// the same phases and tables, interpolating signed values and converting
// grid positions offset by lower; the first closed line within capacity
// vertices (0: any number) that contains the reference window point is
// stored as line k of the store and true is returned. It counts no maxima
// and records no unresolved maxima.
void four_point_pattern_ovlp(const std::vector<double>& values, int w, const WindowPoint& lower,
                             const WindowPoint& upper, double level, PatternGrid& grid);
bool make_contour_ovlp(const SwapFrame& f, PatternGrid& grid, const std::vector<double>& values,
                       const WindowPoint& lower, const WindowPoint& upper, int k, double level, int capacity,
                       const WindowPoint& reference, ContourStore& store);

// Levels I - a factor^(k-1), a = +-t factor with the sign of I, while the
// offset does not exceed |I|, at most 500; empty when fewer than 2.
std::vector<double> contour_levels(double intensity, double t, double factor);

// Half size of the window around p: W, or less where W would cross the
// bounds of position 1 or 2.
int window_half(const SwapFrame& f, const Point4& p, int W);

// Traces every level around p (window half size s) into the store.
void trace_levels(const SwapFrame& f, const Point4& p, double intensity, const std::vector<double>& levels, int s,
                  int mode, ContourStore& store, std::vector<Point4>& unresolved);

// Result of the acceptance scan over the lines of one maximum.
struct Acceptance {
  bool found = false;
  double qcon = 0.0, qrad = 0.0, qabs = 0.0;
};
// Scans the stored lines from the highest level down for two accepted
// lines of consecutive levels around p. Roundness is 1 in an autoscale run;
// relaxed lets dents sharper than 90 degrees count by their angle.
Acceptance accept_scan(const SwapFrame& f, const ContourStore& store, const Point4& p, bool autoscale, bool relaxed);

}  // namespace quarn::pikpeak
