#include "spectra/contour_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include "spectra/contour_file.h"
#include "spectra/contour_pick.h"
#include "spectra/peak_interpolation.h"
#include "../molecule/standard_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"

namespace quarn::pikpeak {
namespace {

// A two-dimensional frame over grid g: 1 ppm per point, scale (1, 1).
SwapFrame plane(const Array4<float>& g) {
  SwapFrame f;
  f.ndim = 2;
  f.npts = {static_cast<int>(g.extent(1)), static_cast<int>(g.extent(2)), 1, 1};
  f.upper = f.npts;
  f.step = {1.0, 1.0, 0.0, 0.0};
  f.grid = &g;
  return f;
}

// Sum of Gaussians (height, centre x, centre y, sigma x, sigma y).
struct Gauss {
  double h, x, y, sx, sy;
};
Array4<float> gaussians(int n, std::initializer_list<Gauss> peaks) {
  Array4<float> g(n, n, 1, 1);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      double v = 0.0;
      for (const Gauss& p : peaks)
        v += p.h * std::exp(-0.5 * ((i - p.x) * (i - p.x) / (p.sx * p.sx) + (j - p.y) * (j - p.y) / (p.sy * p.sy)));
      g(i, j, 1, 1) = static_cast<float>(v);
    }
  return g;
}

TEST(ContourTracing, OnePointAboveTheLevel) {
  Array4<float> g(11, 11, 1, 1);
  g.fill(0.0f);
  g(6, 6, 1, 1) = 10.0f;
  const SwapFrame f = plane(g);
  const Point4 c{6, 6, 1, 1};
  PatternGrid grid;
  four_point_pattern(f, c, 5, 5.0, grid);
  // Cells with the point as corner D, C, B and A.
  EXPECT_EQ(grid(5, 5), 3);
  EXPECT_EQ(grid(6, 5), 4);
  EXPECT_EQ(grid(5, 6), 2);
  EXPECT_EQ(grid(6, 6), 1);
  int others = 0;
  for (int code : grid.code) others += code != 0;
  EXPECT_EQ(others, 4);
  ContourStore store;
  store.reset(1);
  std::vector<Point4> unresolved;
  ASSERT_TRUE(make_contour(f, grid, c, 1, 5.0, {}, store, unresolved));
  const Polygon& line = store.line[0];
  ASSERT_EQ(line.size(), 5);
  EXPECT_EQ(line.x.front(), line.x.back());
  EXPECT_EQ(line.y.front(), line.y.back());
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      EXPECT_FALSE(line.x[static_cast<std::size_t>(i)] == line.x[static_cast<std::size_t>(j)] &&
                   line.y[static_cast<std::size_t>(i)] == line.y[static_cast<std::size_t>(j)]);
  EXPECT_EQ(store.count, 1);
  // A level above everything: no line.
  four_point_pattern(f, c, 5, 20.0, grid);
  store.reset(1);
  EXPECT_FALSE(make_contour(f, grid, c, 1, 20.0, {}, store, unresolved));
  EXPECT_TRUE(unresolved.empty());
}

TEST(ContourTracing, LineOfMoreThanMaxnpVerticesIsNeverClosed) {
  // A square plateau of side L has a contour line of 4 L vertices:
  // accepted for L = 100 (400), never closed for L = 130 (520 > maxnp).
  for (const auto& [side, accepted] : {std::pair{100, true}, std::pair{130, false}}) {
    const int n = 141, c = 71;
    Array4<float> g(n, n, 1, 1);
    g.fill(0.0f);
    const int lo = c - side / 2;
    for (int j = lo; j < lo + side; ++j)
      for (int i = lo; i < lo + side; ++i) g(i, j, 1, 1) = 10.0f;
    const SwapFrame f = plane(g);
    PatternGrid grid;
    four_point_pattern(f, {c, c, 1, 1}, 70, 5.0, grid);
    ContourStore store;
    store.reset(1);
    std::vector<Point4> unresolved;
    EXPECT_EQ(make_contour(f, grid, {c, c, 1, 1}, 1, 5.0, {}, store, unresolved), accepted) << side;
    if (accepted) {
      EXPECT_EQ(store.line[0].size(), 4 * side + 1) << side;  // the first vertex closes it
    }
  }
}

TEST(ContourTracing, SaddleCodes) {
  Array4<float> g(11, 11, 1, 1);
  g.fill(0.0f);
  g(5, 5, 1, 1) = 10.0f;  // A and D of the cell at (5, 5)
  g(6, 6, 1, 1) = 10.0f;
  g(7, 5, 1, 1) = -10.0f;  // B and C of the cell at (7, 5): magnitudes count
  g(6, 6, 1, 1) = 10.0f;
  const SwapFrame f = plane(g);
  PatternGrid grid;
  four_point_pattern(f, {6, 6, 1, 1}, 5, 5.0, grid);
  EXPECT_EQ(grid(5, 5), 7);  // cell with lower-left corner (5, 5)
  EXPECT_EQ(grid(6, 5), 8);  // corners (6,5) (7,5) (6,6) (7,6): B and C above
}

TEST(ContourTracing, GaussianContoursAreEllipses) {
  // The level at half height of a Gaussian is an ellipse with semi-axes
  // sigma sqrt(2 ln 2).
  const double k = std::sqrt(2.0 * std::log(2.0));
  for (auto [sx, sy] : {std::pair{4.0, 4.0}, std::pair{5.0, 2.5}}) {
    const Array4<float> g = gaussians(41, {{1000.0, 21.0, 21.0, sx, sy}});
    const SwapFrame f = plane(g);
    ContourStore store;
    std::vector<Point4> unresolved;
    trace_levels(f, {21, 21, 1, 1}, 1000.0, {500.0}, 15, 2, store, unresolved);
    ASSERT_TRUE(store.stored[0]);
    const Polygon& c = store.line[0];
    EXPECT_NEAR(std::fabs(get_area(c)) / 2.0, std::numbers::pi * sx * sy * k * k, 0.02 * std::numbers::pi * sx * sy * k * k);
    EXPECT_EQ(inside_product(c, f.u(21), f.v(21)), 1);
    if (sx == sy) {
      EXPECT_GT(roundness(get_area(c), get_circumference(c)), 0.98);
    }
  }
}

TEST(ContourTracing, OtherMaximaInsideTheLine) {
  // One neighbouring maximum inside the line is allowed, two are not; the
  // centre is then recorded once.
  const Array4<float> one = gaussians(41, {{1000.0, 21.0, 21.0, 1.5, 1.5}, {600.0, 27.0, 21.0, 1.5, 1.5}});
  const Array4<float> two =
      gaussians(41, {{1000.0, 21.0, 21.0, 1.5, 1.5}, {600.0, 27.0, 21.0, 1.5, 1.5}, {600.0, 15.0, 21.0, 1.5, 1.5}});
  std::vector<Point4> unresolved;
  ContourStore store;
  // The centre is known by its own intensity.
  trace_levels(plane(one), {21, 21, 1, 1}, one(21, 21, 1, 1), {50.0}, 15, 2, store, unresolved);
  EXPECT_TRUE(store.stored[0]);
  EXPECT_TRUE(unresolved.empty());
  for (int pass = 0; pass < 2; ++pass) {
    trace_levels(plane(two), {21, 21, 1, 1}, two(21, 21, 1, 1), {50.0, 60.0}, 15, 2, store, unresolved);
    EXPECT_FALSE(store.stored[0]);
  }
  ASSERT_EQ(unresolved.size(), 1u);
  EXPECT_EQ(unresolved[0], (Point4{21, 21, 1, 1}));
}

TEST(ContourTracing, ValueGridVariants) {
  // Rows of 2w + 1 = 11 values, one bump of 10 at window point (6, 6).
  const int w = 5, n = 2 * w + 1;
  std::vector<double> values(static_cast<std::size_t>(n * n), 0.0);
  const auto at = [&](int i, int j) -> double& { return values[static_cast<std::size_t>((i - 1) + (j - 1) * n)]; };
  at(6, 6) = 10.0;
  Array4<float> g(n, n, 1, 1);
  g.fill(0.0f);
  g(6, 6, 1, 1) = 10.0f;
  const SwapFrame f = plane(g);
  PatternGrid grid, spectrum_grid;
  four_point_pattern_ovlp(values, w, {1, 1}, {n, n}, 5.0, grid);
  four_point_pattern(f, {6, 6, 1, 1}, w, 5.0, spectrum_grid);
  EXPECT_EQ(grid.code, spectrum_grid.code);
  ContourStore store, spectrum_store;
  store.reset(2);
  spectrum_store.reset(2);
  std::vector<Point4> unresolved;
  ASSERT_TRUE(make_contour_ovlp(f, grid, values, {1, 1}, {n, n}, 2, 5.0, 0, {6, 6}, store));
  ASSERT_TRUE(make_contour(f, spectrum_grid, {6, 6, 1, 1}, 2, 5.0, {}, spectrum_store, unresolved));
  EXPECT_EQ(store.line[1].x, spectrum_store.line[1].x);
  EXPECT_EQ(store.line[1].y, spectrum_store.line[1].y);
  EXPECT_TRUE(store.stored[1]);
  EXPECT_FALSE(store.stored[0]);
  EXPECT_EQ(store.count, 1);
  // A reference point outside the line, or a capacity below its 5
  // vertices: no line.
  for (const auto& [ref, capacity] : {std::pair{WindowPoint{2, 2}, 0}, std::pair{WindowPoint{6, 6}, 4}}) {
    store.reset(1);
    four_point_pattern_ovlp(values, w, {1, 1}, {n, n}, 5.0, grid);
    EXPECT_FALSE(make_contour_ovlp(f, grid, values, {1, 1}, {n, n}, 1, 5.0, capacity, ref, store));
    EXPECT_FALSE(store.stored[0]);
  }
  // Signed values: a negative bump is below a positive level (the
  // spectrum variant compares magnitudes) and above a level below it.
  at(6, 6) = -10.0;
  four_point_pattern_ovlp(values, w, {1, 1}, {n, n}, 5.0, grid);
  for (const int code : grid.code) EXPECT_EQ(code, 0);
  four_point_pattern_ovlp(values, w, {1, 1}, {n, n}, -5.0, grid);
  EXPECT_EQ(grid(5, 5), 3);
  EXPECT_EQ(grid(6, 5), 4);
  EXPECT_EQ(grid(5, 6), 2);
  EXPECT_EQ(grid(6, 6), 1);
  // The block of a window corner at (3, 3): positions move by two points.
  at(6, 6) = 10.0;
  four_point_pattern_ovlp(values, w, {3, 3}, {3 + n - 1, 3 + n - 1}, 5.0, grid);
  store.reset(1);
  ASSERT_TRUE(make_contour_ovlp(f, grid, values, {3, 3}, {3 + n - 1, 3 + n - 1}, 1, 5.0, 0, {8, 8}, store));
  for (std::size_t v = 0; v < store.line[0].x.size(); ++v) {
    EXPECT_DOUBLE_EQ(store.line[0].x[v], spectrum_store.line[1].x[v] - 2.0);
    EXPECT_DOUBLE_EQ(store.line[0].y[v], spectrum_store.line[1].y[v] - 2.0);
  }
}

TEST(ContourTracing, AcceptanceNeedsConsecutiveLevels) {
  const Array4<float> g = gaussians(41, {{1000.0, 21.0, 21.0, 4.0, 4.0}});
  const SwapFrame f = plane(g);
  std::vector<Point4> unresolved;
  ContourStore round;
  const std::vector<double> levels = contour_levels(1000.0, 100.0, 1.3);
  ASSERT_EQ(levels.size(), 8u);  // offsets 1.3 t .. 1.3^8 t
  EXPECT_TRUE(contour_levels(150.0, 100.0, 1.3).empty());
  trace_levels(f, {21, 21, 1, 1}, 1000.0, levels, 15, 2, round, unresolved);
  const Acceptance all = accept_scan(f, round, {21, 21, 1, 1}, false, false);
  EXPECT_TRUE(all.found);
  EXPECT_NEAR(all.qcon, 1.0, 1e-12);
  EXPECT_GT(all.qrad, 0.95);
  // Lines 7 and 5 alone are not consecutive; line 4 completes the pair.
  ContourStore gaps = round;
  for (int k : {1, 2, 3, 4, 6, 8}) gaps.stored[static_cast<std::size_t>(k - 1)] = false;
  EXPECT_FALSE(accept_scan(f, gaps, {21, 21, 1, 1}, false, false).found);
  gaps.stored[3] = true;
  EXPECT_TRUE(accept_scan(f, gaps, {21, 21, 1, 1}, false, false).found);
  // A point outside the lines is not found.
  EXPECT_FALSE(accept_scan(f, round, {5, 5, 1, 1}, false, false).found);
}

TEST(SwappedAccess, GettersAndClampedReads) {
  const std::array<int, 4> v{10, 20, 30, 40};
  const int expected[4] = {20, 40, 10, 30};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(get_swapped_int(v, k, 2, 4), expected[k - 1]);
    EXPECT_EQ(get_swapped_int(v, k, 1, 2), v[static_cast<std::size_t>(k - 1)]);
  }
  EXPECT_EQ(get_swapped_real12({1.23456789012345, 0, 0, 0}, 1, 1, 2), static_cast<float>(1.23456789012345));
  EXPECT_EQ(get_swapped_real12({1.0, 2.0, 3.0, 4.0}, 1, 2, 1), 1.0e8f);
  // Pair (2, 4) of a 4-D grid: swapped (a1, a2, a3, a4) is natural (a3, a1, a4, a2).
  Array4<float> g(3, 4, 5, 6);
  for (int l = 1; l <= 6; ++l)
    for (int k = 1; k <= 5; ++k)
      for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 3; ++i) g(i, j, k, l) = static_cast<float>(1000 * i + 100 * j + 10 * k + l);
  SwapFrame f;
  f.d1 = 2;
  f.d2 = 4;
  f.ndim = 4;
  f.nat = {2, 4, 1, 3};
  f.upper = {4, 6, 3, 5};
  f.grid = &g;
  Point4 a{2, 3, 1, 4};
  EXPECT_EQ(f.get_swap_int(a), 1000 * 1 + 100 * 2 + 10 * 4 + 3);
  Point4 b{4 + 5, 1, 1, 1};
  EXPECT_EQ(f.get_swap_int(b), 1000 + 400 + 10 + 1);
  EXPECT_EQ(b[0], 4);
  // The outermost layer is never a maximum.
  EXPECT_FALSE(f.is_swapped_max(1e9, 2, {1, 3, 2, 3}));
  EXPECT_TRUE(f.is_swapped_max(1e9, 2, {2, 3, 2, 3}));
}

TEST(SwappedAccess, NegativeMaximaAndPlateaus) {
  Array4<float> g(5, 5, 1, 1);
  g.fill(0.0f);
  g(3, 3, 1, 1) = -50.0f;
  g(2, 3, 1, 1) = -40.0f;
  g(4, 3, 1, 1) = 30.0f;
  g(2, 2, 1, 1) = 45.0f;
  g(1, 1, 1, 1) = -50.0f;
  const SwapFrame f = plane(g);
  EXPECT_TRUE(f.is_swapped_max(-50.0, 2, {3, 3, 1, 1}));
  EXPECT_FALSE(f.is_swapped_max(45.0, 2, {2, 2, 1, 1}));
  EXPECT_TRUE(f.is_swapped_max(45.0, 1, {2, 2, 1, 1}));  // the -50 is a diagonal neighbour
  Array4<float> flat(5, 5, 1, 1);
  flat.fill(7.0f);
  EXPECT_TRUE(plane(flat).is_swapped_max(7.0, 2, {2, 4, 1, 1}));
}

TEST(SwappedAccess, WaterBandCentredOnTheWaterLine) {
  // Index i lies at 12 - i ppm: the water line at 7 ppm is index 5.
  Array4<float> g(11, 11, 1, 1);
  g.fill(0.0f);
  const SwapFrame f = plane(g);
  const std::array<bool, 4> solvent{true, false, false, false};
  const std::array<double, 4> line{7.0, 0.0, 0.0, 0.0};
  // Half widths far wider than the axis, or beyond the range of a point
  // count, remove the whole axis.
  for (auto [tol, first, last] : {std::tuple{1.0, 4, 6}, std::tuple{0.0, 5, 5}, std::tuple{2.0, 3, 7},
                                  std::tuple{-2.0, 3, 7}, std::tuple{1.0e6, 1, 11}, std::tuple{1.0e30, 1, 11},
                                  std::tuple{1.0e300, 1, 11}}) {
    const std::array<double, 4> width{tol, 0.0, 0.0, 0.0};
    for (int i = 1; i <= 11; ++i)
      EXPECT_EQ(in_water_band(f, {i, 6, 1, 1}, solvent, line, width), i >= first && i <= last) << tol << " " << i;
  }
}

TEST(PeakInterpolation, RefinedPositionInPpm) {
  Array4<float> g(512, 1, 1, 1);
  g.fill(0.0f);
  g(100, 1, 1, 1) = 10.0f;
  g(101, 1, 1, 1) = 8.0f;
  SwapFrame f;
  f.ndim = 1;
  f.npts = {512, 1, 1, 1};
  f.upper = f.npts;
  f.step = {0.01, 0, 0, 0};
  f.grid = &g;
  // Natural spline through 0, 10, 8 sampled at quarter points: largest at
  // 100.25.
  EXPECT_NEAR(prep_interpolate(f, {100, 1, 1, 1}, 1, 10.0, 100.0, 4.0, true), 4.1275, 1e-9);
  EXPECT_NEAR(prep_interpolate(f, {100, 1, 1, 1}, 1, 10.0, 100.0, 4.0, false), 4.1225, 1e-9);
  // Equal neighbour below: half a point lower in index.
  g(99, 1, 1, 1) = 10.0f;
  EXPECT_NEAR(prep_interpolate(f, {100, 1, 1, 1}, 1, 10.0, 100.0, 4.0, true), 0.01 * (513 - 99.5), 1e-6);
  // The same shape scaled by 1e-6 gives the same position.
  Array4<float> small(512, 1, 1, 1);
  small.fill(0.0f);
  small(100, 1, 1, 1) = 10.0e-6f;
  small(101, 1, 1, 1) = 8.0e-6f;
  f.grid = &small;
  EXPECT_NEAR(prep_interpolate(f, {100, 1, 1, 1}, 1, 10.0e-6, 100.0e-6, 4.0, true), 4.1275, 1e-9);
}

TEST(PeakInterpolation, PolynomialThroughNodes) {
  // A cubic through four nodes is reproduced exactly, its error estimate
  // is the last correction.
  const std::vector<double> xa{1.0, 2.0, 4.0, 5.0};
  std::vector<double> ya;
  const auto cubic = [](double x) { return 2.0 * x * x * x - x * x + 3.0; };
  for (double x : xa) ya.push_back(cubic(x));
  double y = 0.0, dy = 0.0;
  ASSERT_TRUE(polynomial_interpol(xa, ya, 3, y, dy));
  EXPECT_NEAR(y, cubic(3.0), 1e-12);
  // Through the first two nodes only: the line, corrected once.
  ASSERT_TRUE(polynomial_interpol(std::span<const double>(xa).first(2), std::span<const double>(ya).first(2), 3, y, dy));
  EXPECT_NEAR(y, ya[1] + (ya[1] - ya[0]), 1e-12);
  EXPECT_NEAR(dy, ya[1] - ya[0], 1e-12);
  // One node: its value, no correction.
  ASSERT_TRUE(polynomial_interpol(std::span<const double>(xa).first(1), std::span<const double>(ya).first(1), 9, y, dy));
  EXPECT_EQ(y, ya[0]);
  EXPECT_EQ(dy, 0.0);
  // Two nodes at one position: the error, the nearest node's value.
  testing_molecule::ScreenCapture screen;
  tovrakdata::erflag = false;
  const std::vector<double> twice{1.0, 1.0, 4.0};
  EXPECT_FALSE(polynomial_interpol(twice, ya, 4, y, dy));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(y, ya[2]);
  EXPECT_EQ(screen.lines.back(), "*** ERROR: Failure in subroutine polynomial_interpol");
  tovrakdata::erflag = false;
}

TEST(OverlapPass, EnvelopeValues) {
  std::vector<double> z(10, 1.0);
  double e = 0.0;
  z[3] = 9.0;  // q = 4, top T = 5, mirror index 6
  z[5] = 4.0;
  ASSERT_TRUE(envelope_value(z, 5, 4, 10.0, e));
  EXPECT_DOUBLE_EQ(e, 6.0);
  z[5] = 16.0;
  ASSERT_TRUE(envelope_value(z, 5, 4, 10.0, e));
  EXPECT_DOUBLE_EQ(e, 9.0);
  ASSERT_TRUE(envelope_value(z, 4, 4, 10.0, e));  // top on the maximum
  EXPECT_DOUBLE_EQ(e, 9.0);
  z[5] = 0.0;
  EXPECT_FALSE(envelope_value(z, 5, 4, 10.0, e));
  z[5] = -16.0;  // a deep negative mirror image pulls the envelope down
  ASSERT_TRUE(envelope_value(z, 5, 4, 10.0, e));
  EXPECT_DOUBLE_EQ(e, -12.0);
  z[5] = -4.0;
  ASSERT_TRUE(envelope_value(z, 5, 4, 10.0, e));
  EXPECT_DOUBLE_EQ(e, 9.0);
}

TEST(ContourFile, VertexLinesAndSeparators) {
  ContourStore store;
  store.reset(3);
  store.line[1].x = {9.0, 9.5};
  store.line[1].y = {240.0, 240.5};
  store.stored[1] = true;
  std::ostringstream out;
  write_contour_line(out, store, {1.0, 2.0}, 1.0);
  EXPECT_EQ(out.str(), " 4.5000000000 240.0000000000 1\n 4.7500000000 240.5000000000 1\n \n \n");
  std::ostringstream none;
  store.stored[1] = false;
  store.line[0].x = {1e10};
  store.line[0].y = {1.0};
  store.stored[0] = true;
  write_contour_line(none, store, {1.0, 1.0}, 0.9);
  EXPECT_EQ(none.str(), " ******************** 1.0000000000 0\n \n \n");
}

TEST(ContourFile, ShowContourAppendsToOneFile) {
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quarn-contour-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream old(dir / "contour.txt");
    old << "old content\n";
  }
  std::filesystem::current_path(dir);
  ContourStore store;
  store.reset(1);
  store.line[0].x = {9.0};
  store.line[0].y = {240.0};
  store.stored[0] = true;
  int calls = 0;
  EXPECT_TRUE(show_contour(store, {1.0, 2.0}, 1.0, &calls));
  EXPECT_EQ(calls, 1);
  store.line[0].x = {1.0};
  EXPECT_TRUE(show_contour(store, {1.0, 1.0}, 2.0, &calls));
  EXPECT_EQ(calls, 2);
  std::ifstream in("contour.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, " 4.5000000000 240.0000000000 1\n \n \n 1.0000000000 240.0000000000 2\n \n \n");
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quarn::pikpeak
