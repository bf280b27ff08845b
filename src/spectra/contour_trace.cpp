// Contour tracing.
//
// Lines entering the window from its border are traced and consumed first
// (phases 1 to 4 of the start-cell search), so that the interior search
// (phase 5, every second column) meets closed lines only.
#include "spectra/contour_trace.h"

#include <algorithm>
#include <cmath>

#include "peaks/pikpeak_data.h"
#include "support/single_precision.h"

namespace quarn::pikpeak {

namespace {

// Pattern code from the corners above the level, index A*8 + B*4 + C*2 + D.
constexpr int kCode[16] = {0, 3, 4, 6, 2, 5, 8, 1, 1, 7, 5, 2, 6, 4, 3, 0};

// The values start at 1 so that 0 can mean no exit. They name the direction of travel: a cell
// entered with kUp is entered through its bottom edge.
enum Direction { kUp = 1, kRight = 2, kDown = 3, kLeft = 4 };

// Exit direction and code left in the cell, per code and entry direction;
// {0, 0} cannot arise.
struct Exit {
  int dir, left;
};
// A saddle (7 or 8) is crossed twice; the walk takes one crossing and leaves the code of the
// other. Code 7 has A and D above the level: entered upwards it is left to the left, which cuts
// off A, and code 3 stays for the crossing that cuts off D. Both saddles are split so that their
// two high corners are separated.
constexpr Exit kExit[9][4] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{kLeft, 0}, {kDown, 0}, {0, 0}, {0, 0}},
    {{kRight, 0}, {0, 0}, {0, 0}, {kDown, 0}},
    {{0, 0}, {0, 0}, {kRight, 0}, {kUp, 0}},
    {{0, 0}, {kUp, 0}, {kLeft, 0}, {0, 0}},
    {{kUp, 0}, {0, 0}, {kDown, 0}, {0, 0}},
    {{0, 0}, {kRight, 0}, {0, 0}, {kLeft, 0}},
    {{kLeft, 3}, {kDown, 3}, {kRight, 1}, {kUp, 1}},
    {{kRight, 4}, {kUp, 2}, {kLeft, 2}, {kDown, 4}},
};

// These four tests must agree with kExit: a code crosses the bottom exactly where its kUp entry is
// not {0, 0}, the right edge where kLeft is not, the top where kDown is not, the left where kRight
// is not.
bool crosses_bottom(int c) { return c == 1 || c == 2 || c == 5 || c == 7 || c == 8; }
bool crosses_right(int c) { return c == 2 || c == 3 || c == 6 || c == 7 || c == 8; }
bool crosses_top(int c) { return c == 3 || c == 4 || c == 5 || c == 7 || c == 8; }
bool crosses_left(int c) { return c == 1 || c == 4 || c == 6 || c == 7 || c == 8; }

double magnitude(const SwapFrame& f, const Point4& centre, int x, int y) {
  Point4 q{x, y, centre[2], centre[3]};
  return std::fabs(static_cast<double>(f.get_swap_int(q)));
}

// Resumable search for the start cells of a block of nx by ny cells.
struct StartSearch {
  int nx = 0, ny = 0;
  int phase = 1;
  int pos = 1;    // next index of phases 1-4; column index of phase 5
  int row = 1;    // row of phase 5

  // The border is walked counterclockwise from the lower-left cell, with dir pointing into the
  // block. The position survives between calls, so each call sees the codes that the last trace
  // consumed.
  bool next(PatternGrid& g, int& i, int& j, int& dir) {
    while (phase <= 4) {
      const int last = phase % 2 == 1 ? nx : ny;
      for (; pos <= last; ++pos) {
        int ci = 0, cj = 0;
        bool hit = false;
        switch (phase) {
          case 1: ci = pos, cj = 1, hit = crosses_bottom(g(ci, cj)), dir = kUp; break;
          case 2: ci = nx, cj = pos, hit = crosses_right(g(ci, cj)), dir = kLeft; break;
          case 3: ci = nx + 1 - pos, cj = ny, hit = crosses_top(g(ci, cj)), dir = kDown; break;
          default: ci = 1, cj = ny + 1 - pos, hit = crosses_left(g(ci, cj)), dir = kRight; break;
        }
        if (hit) {
          ++pos;
          i = ci;
          j = cj;
          return true;
        }
      }
      ++phase;
      pos = 1;
    }
    // Interior: columns 1, 3, 5, ... alternately upwards and downwards; a
    // start cell is looked at again (a saddle may keep a crossing).
    for (; pos <= nx; pos += 2, row = 1) {
      // Column 1 gives 0 and runs upwards, column 3 gives 1 and runs downwards. Every second
      // column is enough because a closed line surrounds a grid point and so passes through two
      // neighbouring columns, one of them odd.
      const bool upwards = (pos / 2) % 2 == 0;
      for (; row <= ny; ++row) {
        const int cj = upwards ? row : ny + 1 - row;
        const int c = g(pos, cj);
        if (c < 1 || c > 8) continue;
        i = pos;
        j = cj;
        // The direction must be one for which kExit has an exit. Otherwise the trace would stop
        // without consuming the cell, and the search, which does not advance here, would return
        // the same cell without end.
        dir = (c == 3) ? kDown : (c == 4 || c == 6) ? kRight : kUp;
        return true;
      }
    }
    return false;
  }
};

// The corners P and Q (grid offsets from the cell's lower-left corner) of
// the edge through which a cell is entered in direction d; P is the left
// corner of a bottom or top edge and the lower corner of a side edge.
void entry_edge(int d, int& px, int& py, int& qx, int& qy) {
  // Two cells that share an edge name its ends in the same order: the top of cell (i, j) and the
  // bottom of cell (i, j + 1) give the same P and Q.
  px = py = qx = qy = 0;
  switch (d) {
    case kUp: qx = 1; break;                                  // bottom A-B
    case kRight: qy = 1; break;                               // left A-C
    case kDown: py = 1, qx = 1, qy = 1; break;                // top C-D
    default: px = 1, qx = 1, qy = 1; break;                   // right B-D
  }
}

// Traces the lines of a classified block of nx by ny cells (consumed in
// place); vertex(i, j, d, u, v) gives the vertex on the entry edge of cell
// (i, j). Every closed line goes to closed(line), which returns true to
// end the search. With a capacity above 0 a line that does not close
// within that many vertices is traced to its end and never counts as
// closed.
template <class Vertex, class Closed>
void trace_block(PatternGrid& grid, int nx, int ny, int capacity, Vertex vertex, Closed closed) {
  const double tol = widen(1e-5f);
  StartSearch search;
  search.nx = nx;
  search.ny = ny;
  Polygon line;
  int i = 0, j = 0, dir = 0;
  while (search.next(grid, i, j, dir)) {
    line.x.clear();
    line.y.clear();
    double u = 0.0, v = 0.0;
    vertex(i, j, dir, u, v);
    line.x.push_back(u);
    line.y.push_back(v);
    bool is_closed = false, overflow = false;
    for (;;) {
      int& code = grid(i, j);
      const Exit e = (code >= 1 && code <= 8) ? kExit[code][dir - 1] : Exit{0, 0};
      if (e.dir == 0) break;
      code = e.left;
      dir = e.dir;
      i += dir == kRight ? 1 : dir == kLeft ? -1 : 0;
      j += dir == kUp ? 1 : dir == kDown ? -1 : 0;
      vertex(i, j, dir, u, v);
      // With a capacity of 100 the 101st vertex sets overflow. The walk then goes on without
      // storing or testing for closure, so that the rest of the line is consumed and cannot be met
      // later as a new start.
      if (capacity > 0 && line.size() >= capacity) overflow = true;
      if (!overflow) {
        line.x.push_back(u);
        line.y.push_back(v);
        // This test must come before the one for an emptied cell: back at the start, the cell is
        // usually 0 already and the line would end as open. The matching vertex is stored too, so
        // a closed line repeats its first vertex at the end.
        if (std::fabs(u - line.x.front()) < tol && std::fabs(v - line.y.front()) < tol) {
          is_closed = true;
          break;
        }
      }
      // The range tests come first because grid(i, j) does not check its indices.
      if (i < 1 || i > nx || j < 1 || j > ny || grid(i, j) == 0) break;
    }
    if (is_closed && closed(line)) return;
  }
}

}  // namespace

std::vector<WindowPoint> window_maxima(const SwapFrame& f, const Point4& centre, int w, double centre_value, int mode) {
  std::vector<WindowPoint> out;
  const int x0 = std::max(centre[0] - w, f.lower[0]), x1 = std::min(centre[0] + w, f.upper[0]);
  const int y0 = std::max(centre[1] - w, f.lower[1]), y1 = std::min(centre[1] + w, f.upper[1]);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      Point4 q{x, y, centre[2], centre[3]};
      const double value = f.get_swap_int(q);
      if (value == centre_value) continue;
      if (f.is_swapped_max(value, mode, q)) out.push_back({x, y});
    }
  return out;
}

std::vector<double> window_magnitudes(const SwapFrame& f, const Point4& centre, int w) {
  // A row of 2w + 1 cells has 2w + 2 corner points. For w = 3 that makes 8 by 8 values, with the
  // centre at offset (3, 3).
  const int n = 2 * w + 1;
  std::vector<double> m(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      m[static_cast<std::size_t>(i + j * (n + 1))] = magnitude(f, centre, centre[0] - w + i, centre[1] - w + j);
  return m;
}

void four_point_pattern(const std::vector<double>& m, int w, double level, PatternGrid& grid) {
  const int n = 2 * w + 1;
  grid.w = w;
  grid.code.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
  const double l = std::fabs(level);
  // A corner exactly at the level counts as not above it. A crossed edge therefore has one end
  // above and one not, so its two values differ and the interpolation in make_contour does not
  // divide by 0.
  auto above = [&](int i, int j) { return m[static_cast<std::size_t>(i + j * (n + 1))] > l ? 1 : 0; };
  // With A and B above the level and C and D not, the index is 8 + 4 = 12 and the code 6, a line
  // between the left and right edges.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      grid(i, j) = kCode[above(i - 1, j - 1) * 8 + above(i, j - 1) * 4 + above(i - 1, j) * 2 + above(i, j)];
}

void four_point_pattern(const SwapFrame& f, const Point4& centre, int w, double level, PatternGrid& grid) {
  four_point_pattern(window_magnitudes(f, centre, w), w, level, grid);
}

bool make_contour(const SwapFrame& f, PatternGrid& grid, const Point4& centre, int k, double level,
                  const std::vector<WindowPoint>& maxima, ContourStore& store, std::vector<Point4>& unresolved) {
  const int w = grid.w;
  const double l = std::fabs(level);
  const double cu = f.u(centre[0]), cv = f.v(centre[1]);
  bool found = false;
  const auto vertex = [&](int i, int j, int d, double& u, double& v) {
    const int x = centre[0] - w + i - 1, y = centre[1] - w + j - 1;
    int px = 0, py = 0, qx = 0, qy = 0;
    entry_edge(d, px, py, qx, qy);
    const double ip = magnitude(f, centre, x + px, y + py), iq = magnitude(f, centre, x + qx, y + qy);
    // The fraction runs from P to Q whichever end is higher: for l = 5, ends of 4 and 8 give 0.25,
    // ends of 8 and 4 give 0.75.
    const double t = (l - ip) / (iq - ip);
    u = f.u(x + px + (qx - px) * t);
    v = f.v(y + py + (qy - py) * t);
  };
  const auto closed = [&](const Polygon& line) {
    if (inside_product(line, cu, cv) != 1) return false;
    int inside = 0;
    for (const WindowPoint& p : maxima)
      if (inside_product(line, f.u(p.x), f.v(p.y)) == 1) ++inside;
    // True ends the trace with this line stored. With two or more maxima inside, false lets the
    // trace go on to the other lines of the level.
    if (inside <= 1) {
      ++store.count;
      store.line[static_cast<std::size_t>(k - 1)] = line;
      store.stored[static_cast<std::size_t>(k - 1)] = true;
      found = true;
      return true;
    }
    if (std::find(unresolved.begin(), unresolved.end(), centre) == unresolved.end()) unresolved.push_back(centre);
    return false;
  };
  // Cell 2w has its right corners at cx + w, the last column of the window; cell 2w + 1 would
  // reach one point beyond it.
  trace_block(grid, 2 * w, 2 * w, maxnp, vertex, closed);
  return found;
}

void four_point_pattern_ovlp(const std::vector<double>& values, int w, const WindowPoint& lower,
                             const WindowPoint& upper, double level, PatternGrid& grid) {
  const int n = 2 * w + 1;
  grid.w = w;
  grid.code.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
  const int nx = std::min(upper.x - lower.x, n - 1), ny = upper.y - lower.y;
  const auto rows = static_cast<int>(values.size() / static_cast<std::size_t>(n));
  auto above = [&](int i, int j) {
    return values[static_cast<std::size_t>((i - 1) + (j - 1) * n)] > level ? 1 : 0;
  };
  for (int j = 1; j <= std::min(ny, std::min(rows - 1, n)); ++j)
    for (int i = 1; i <= nx; ++i)
      grid(i, j) = kCode[above(i, j) * 8 + above(i + 1, j) * 4 + above(i, j + 1) * 2 + above(i + 1, j + 1)];
}

bool make_contour_ovlp(const SwapFrame& f, PatternGrid& grid, const std::vector<double>& values,
                       const WindowPoint& lower, const WindowPoint& upper, int k, double level, int capacity,
                       const WindowPoint& reference, ContourStore& store) {
  const int n = 2 * grid.w + 1;
  const auto rows = static_cast<int>(values.size() / static_cast<std::size_t>(n));
  // The block must not exceed the one classified by four_point_pattern_ovlp; a cell also needs the
  // values to its right and above, hence n - 1 and rows - 1.
  const int nx = std::min(upper.x - lower.x, n - 1), ny = std::min(upper.y - lower.y, std::min(rows - 1, n));
  if (nx < 1 || ny < 1 || k < 1 || k > static_cast<int>(store.line.size())) return false;
  const auto value = [&](int i, int j) { return values[static_cast<std::size_t>((i - 1) + (j - 1) * n)]; };
  const auto vertex = [&](int i, int j, int d, double& u, double& v) {
    int px = 0, py = 0, qx = 0, qy = 0;
    entry_edge(d, px, py, qx, qy);
    const double ip = value(i + px, j + py), iq = value(i + qx, j + qy);
    const double t = (level - ip) / (iq - ip);
    u = f.u(lower.x + i - 1 + px + (qx - px) * t);
    v = f.v(lower.y + j - 1 + py + (qy - py) * t);
  };
  const double ru = f.u(reference.x), rv = f.v(reference.y);
  bool found = false;
  trace_block(grid, nx, ny, capacity, vertex, [&](const Polygon& line) {
    if (inside_product(line, ru, rv) != 1) return false;
    // Only an empty slot raises the count, so tracing a level again replaces its line without
    // counting it twice.
    if (!store.stored[static_cast<std::size_t>(k - 1)]) ++store.count;
    store.line[static_cast<std::size_t>(k - 1)] = line;
    store.stored[static_cast<std::size_t>(k - 1)] = true;
    found = true;
    return true;
  });
  return found;
}

std::vector<double> contour_levels(double intensity, double t, double factor) {
  std::vector<double> levels;
  // The sign makes the levels run from the peak towards 0 for either sign of intensity. For
  // intensity 100, t = 10 and factor 1.5 the offsets are 15, 22.5, 33.75, 50.625 and 75.9375; the
  // next, about 113.9, ends the list at five levels.
  const double a = intensity > 0.0 ? t * factor : -t * factor;
  double power = 1.0;
  for (int k = 1; k <= 500; ++k) {
    const double offset = a * power;
    if (std::fabs(offset) > std::fabs(intensity)) break;
    levels.push_back(intensity - offset);
    power *= factor;
  }
  // accept_scan needs lines of two consecutive levels, so a single level could not lead to an
  // accepted peak.
  if (levels.size() < 2) levels.clear();
  return levels;
}

int window_half(const SwapFrame& f, const Point4& p, int W) {
  int s[2];
  // For p = 95, an upper bound of 100 and W = 10 the half size is 5. The smaller of the two keeps
  // the window square, and a point on a bound gives 0.
  for (std::size_t k = 0; k < 2; ++k)
    s[k] = p[k] + W > f.upper[k] ? f.upper[k] - p[k] : p[k] - W < f.lower[k] ? p[k] - f.lower[k] : W;
  return std::min(s[0], s[1]);
}

void trace_levels(const SwapFrame& f, const Point4& p, double intensity, const std::vector<double>& levels, int s,
                  int mode, ContourStore& store, std::vector<Point4>& unresolved) {
  // The reset comes before the early return, so that no lines of an earlier maximum stay in the
  // store.
  store.reset(static_cast<int>(levels.size()));
  if (s < 1) return;
  const std::vector<WindowPoint> maxima = window_maxima(f, p, s, intensity, mode);
  const std::vector<double> m = window_magnitudes(f, p, s);
  PatternGrid grid;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    // Tracing consumes the codes, so the grid is classified anew for each level.
    four_point_pattern(m, s, levels[k], grid);
    make_contour(f, grid, p, static_cast<int>(k + 1), levels[k], maxima, store, unresolved);
  }
}

Acceptance accept_scan(const SwapFrame& f, const ContourStore& store, const Point4& p, bool autoscale, bool relaxed) {
  struct Slot {
    double d = 0.0, r = 0.0, dr = 0.0;
  } slot[2];
  int h = 0, last = 0;
  const double pu = f.u(p[0]), pv = f.v(p[1]);
  const double tol = widen(1e-5f);
  std::vector<double> turns, angles;
  for (int k = static_cast<int>(store.line.size()); k >= 1; --k) {
    if (!store.stored[static_cast<std::size_t>(k - 1)]) continue;
    const Polygon& c = store.line[static_cast<std::size_t>(k - 1)];
    const int n = c.size();
    // A closed line repeats its first vertex, so six vertices mean five different ones. A single
    // stored line cannot form a pair.
    if (store.count <= 1 || n < 6) continue;
    if (!(std::fabs(c.x.front() - c.x.back()) < tol && std::fabs(c.y.front() - c.y.back()) < tol)) continue;
    if (inside_product(c, pu, pv) != 1) continue;
    double mean = 0.0;
    check_convexity(c, turns, mean);
    get_scalarproduct(c, angles);
    const double d = dent_factor(turns, angles, relaxed);
    const double r = autoscale ? 1.0 : roundness(get_area(c), get_circumference(c));
    // The product is a limit of its own: d = 0.8 and r = 0.74 both pass 0.7, but 0.592 fails 0.6.
    if (!(d * r > widen(0.6f) && d > widen(0.7f) && r > widen(0.7f))) continue;
    if (h == 2) break;
    if (last == k + 1)
      ++h;
    else
      h = std::max(h, 1);
    slot[h - 1] = {d, r, d * r};
    last = k;
  }
  Acceptance a;
  a.found = h == 2;
  if (a.found) {
    a.qcon = (slot[0].d + slot[1].d) / 2.0;
    a.qrad = (slot[0].r + slot[1].r) / 2.0;
    a.qabs = (slot[0].dr + slot[1].dr) / 2.0;
  }
  return a;
}

}  // namespace quarn::pikpeak
