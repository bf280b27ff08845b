// Line-width estimation on synthetic Lorentz and Gauss lines of known width,
// the symmetry test and the fit score.
#include "spectra/line_widths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/spectrum_fixture.h"
#include "common/test_data.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/ucsf_spectrum.h"
#include "spectra/line_shapes.h"
#include "spectra/spectrum_axes.h"
#include "spectra/validation_peaks.h"

namespace quarn::spectrum_util {
namespace {

class LineWidths : public test::SpectraInMemory {
 protected:
  // A two-dimensional spectrum of n x n points, 0.05 ppm per point, with
  // peaks of height 1000 at the given grid points, shaped by f(distance in
  // points) along each axis.
  int make(int n, const std::vector<std::array<int, 2>>& peaks, const std::function<double(double)>& f) {
    const int s = test::add_spectrum(2, {n, n, 1, 1});
    for (int d = 1; d <= 2; ++d) {
      axis(s, d).ppm_step = 0.05f;
      axis(s, d).ppm_max = 10.0f;
      axis(s, d).freq_mhz = 600.0f;
    }
    Intensity& r = public_spectra.intensity(s);
    r.npeaks = static_cast<int>(peaks.size());
    r.peak_grid.allocate(4, r.npeaks);
    r.peak_grid.fill(1);
    for (int k = 1; k <= r.npeaks; ++k) {
      r.peak_grid(1, k) = peaks[static_cast<std::size_t>(k - 1)][0];
      r.peak_grid(2, k) = peaks[static_cast<std::size_t>(k - 1)][1];
    }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double v = 0.0;
        for (const auto& p : peaks) v += 1000.0 * f(i - p[0]) * f(j - p[1]);
        r.points(i, j, 1, 1) = static_cast<float>(v);
      }
    return s;
  }
};

// Isolated peaks on grid points, 70 points apart.
std::vector<std::array<int, 2>> grid_of_peaks() {
  std::vector<std::array<int, 2>> p;
  for (int i : {30, 100, 170})
    for (int j : {30, 100, 170}) p.push_back({i, j});
  return p;
}

TEST_F(LineWidths, EstimateOfLorentzAndGaussLines) {
  const double w = 3.0;  // half width at half height, points
  struct Case {
    const char* shape;
    std::function<double(double)> f;
    double tolerance;  // relative
  };
  const Case cases[] = {
      {"lorentz", [w](double x) { return lorentz(x, 0.0, w); }, 0.02},
      {"gauss", [w](double x) { return std::exp(-std::log(2.0) * (x / w) * (x / w)); }, 0.001},
  };
  for (const Case& c : cases) {
    destroy_public_spectra();
    const int s = make(200, grid_of_peaks(), c.f);
    std::array<double, 4> est{-1, -1, 7, 7};
    estimate_linewidth(est, s, 10, c.shape);
    ASSERT_FALSE(haverr()) << c.shape;
    for (int d = 0; d < 2; ++d)
      EXPECT_NEAR(est[static_cast<std::size_t>(d)], w * 0.05, c.tolerance * w * 0.05) << c.shape;
    EXPECT_EQ(est[2], 7.0);  // slots beyond ndim unchanged
  }
}

TEST_F(LineWidths, NegativeLinesHaveTheWidthsOfPositiveOnes) {
  // The same Lorentz lines (3 points half width) with the sign turned: the
  // peaks pass the symmetry test and give the widths of the positive lines.
  const double w = 3.0;
  std::array<double, 4> up{}, down{};
  for (const double sign : {1.0, -1.0}) {
    destroy_public_spectra();
    const int s = make(200, grid_of_peaks(), [w](double x) { return lorentz(x, 0.0, w); });
    Array4<float>& pts = public_spectra.intensity(s).points;
    for (long i = 0; i < pts.size(); ++i) pts.data()[i] *= static_cast<float>(sign);
    for (int k = 1; k <= 9; ++k) EXPECT_TRUE(peak_symmetrical(k, s)) << sign << " " << k;
    estimate_linewidth(sign > 0 ? up : down, s, 10, "lorentz");
    ASSERT_FALSE(haverr()) << sign;
  }
  EXPECT_NEAR(up[0], w * 0.05, 0.02 * w * 0.05);
  EXPECT_EQ(down[0], up[0]);
  EXPECT_EQ(down[1], up[1]);
}

TEST_F(LineWidths, PeakWithoutGridPointIsNotTaken) {
  // Peak 1 has no position (grid indices 0, as a picked peak at 999.9
  // leaves them), peak 2 lies beyond the last point of axis 2: neither is
  // read or taken; the estimate comes from peak 3 alone.
  const int s = make(40, {{20, 20}, {20, 20}, {20, 20}}, [](double x) { return 1.0 / (1.0 + x * x / 4.0); });
  Intensity& r = public_spectra.intensity(s);
  r.peak_grid(1, 1) = 0;
  r.peak_grid(2, 1) = 0;
  r.peak_grid(2, 2) = 41;
  EXPECT_FALSE(peak_symmetrical(1, s));
  EXPECT_FALSE(peak_symmetrical(2, s));
  EXPECT_TRUE(peak_symmetrical(3, s));
  Array<std::int32_t> list(3);
  list.fill(-5);
  get_isolated_peaks(list, s);
  EXPECT_EQ(list(1), 3);
  EXPECT_EQ(list(2), -5);
  std::array<double, 4> est{};
  estimate_linewidth(est, s, 10, "lorentz");
  ASSERT_FALSE(haverr());
  EXPECT_NEAR(est[0], 2 * 0.05, 0.01 * 2 * 0.05);  // half width 2 points
}

TEST_F(LineWidths, OneSampleOfHalfHeight) {
  // A single peak whose point at offset 2 has half its height: the half
  // width is 2 points for both shapes; the other samples are zero and skipped.
  for (const char* shape : {"lorentz", "gauss  "}) {
    destroy_public_spectra();
    const int s = make(40, {{20, 20}}, [](double x) { return x == 0 ? 1.0 : std::abs(x) == 2 ? 0.5 : 0.0; });
    std::array<double, 4> est{};
    estimate_linewidth(est, s, 10, shape);
    ASSERT_FALSE(haverr());
    EXPECT_NEAR(est[0], 2 * 0.05, 1e-7) << shape;
    EXPECT_NEAR(est[1], 2 * 0.05, 1e-7) << shape;
  }
}

TEST_F(LineWidths, NoUsablePeak) {
  // Right-hand side twice the left: fails the symmetry test.
  const int s = make(40, {{20, 20}}, [](double x) { return x == 0 ? 1.0 : x > 0 ? 0.4 : 0.2; });
  EXPECT_FALSE(peak_symmetrical(1, s));
  std::array<double, 4> est{0.3, 0.3, 0, 0};
  estimate_linewidth(est, s, 10, "lorentz");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lines_.back(), "*** ERROR: Linewidth could not be determined.");
  EXPECT_EQ(est[0], 0.3);
  tovrakdata::erflag = false;
  estimate_linewidth(est, s, 0, "lorentz");
  EXPECT_TRUE(haverr());
}

TEST_F(LineWidths, SymmetryAtTheEdges) {
  // Peak 1 on index 1 of both axes (no pairs: passes), peak 2 four points
  // from the lower edge of axis 1 (three pairs), peak 3 symmetric.
  const int s = make(40, {{1, 1}, {4, 30}, {20, 20}}, [](double x) { return 1.0 / (1.0 + x * x); });
  EXPECT_TRUE(peak_symmetrical(1, s));
  EXPECT_TRUE(peak_symmetrical(2, s));
  public_spectra.intensity(s).points(6, 30, 1, 1) = 900.0f;  // right-hand side of pairs 2 and 3
  public_spectra.intensity(s).points(7, 30, 1, 1) = 900.0f;
  EXPECT_FALSE(peak_symmetrical(2, s));
  Array<std::int32_t> list(2);
  list.fill(-5);
  get_isolated_peaks(list, s);
  EXPECT_EQ(list(1), 1);
  EXPECT_EQ(list(2), 3);
}

TEST_F(LineWidths, WidthConversions) {
  const int s = make(40, {{20, 20}}, [](double x) { return x == 0 ? 1.0 : 0.0; });
  public_spectra.basis(s).half_width = {15.0, 30.0, 0, 0};  // Hz
  std::array<double, 4> w{9, 9, 9, 9};
  get_linewidth_in_points(w, s);
  EXPECT_NEAR(w[0], 15.0 / 600.0 / 0.05, 1e-6);
  EXPECT_NEAR(w[1], 1.0, 1e-6);
  EXPECT_EQ(w[2], 0.0);
  EXPECT_NEAR(linewidth_from_points_to_ppm(4.0, 0.05f), 0.2, 1e-8);
  EXPECT_NEAR(linewidth_from_ppm_to_points(0.2, 0.05f), 4.0, 1e-6);
}

TEST_F(LineWidths, FitScore) {
  const int s = make(40, {{20, 20}}, [](double x) { return x == 0 ? 1.0 : 0.0; });
  public_spectra.basis(s).half_width = {60.0, 60.0, 0, 0};  // 0.1 ppm
  allocate_all_peaks(s, 3);
  PeakSet& set = public_spectra.all_peaks(s);
  set.n_measured = 2;
  const double pos[3][2] = {{8.0, 4.0}, {8.1, 4.0}, {8.0, 4.1}};
  const double listed[3] = {100.0, 50.0, 0.0};
  for (int i = 1; i <= 3; ++i) {
    PeakRecord& p = set.peak(i);
    p.measured = i <= 2;
    p.ppm(1) = pos[i - 1][0];
    p.ppm(2) = pos[i - 1][1];
    p.intensity = listed[i - 1];
    p.neighbours.allocate(1);
    p.neighbours(1) = i;
  }
  Array<double> v(3);
  v(1) = 90.0;
  v(2) = 48.0;
  v(3) = 0.0;
  double score = 0.0;
  check_spectra_fit(score, s, 1, v);  // only themselves: mean |intensity - v|
  EXPECT_DOUBLE_EQ(score, (10.0 + 2.0) / 2.0);
  // Peak 1 sees peak 2 at one half width along axis 1.
  set.peak(1).neighbours.allocate(2);
  set.peak(1).neighbours(1) = 1;
  set.peak(1).neighbours(2) = 2;
  check_spectra_fit(score, s, 1, v);
  EXPECT_NEAR(score, (std::abs(100.0 - 90.0 - 0.5 * 48.0) + 2.0) / 2.0, 1e-12);
  check_spectra_fit(score, s, 2, v);
  const double g = gauss(8.0, 8.1, 0.1);
  EXPECT_NEAR(score, (std::abs(100.0 - 90.0 - g * 48.0) + 2.0) / 2.0, 1e-12);
}

// The synthetic HSQC of 2kpu (noise at 1 % of the peak heights, peaks off
// the grid): no peak passes the symmetry test, so no width can be estimated
// and a validation of such a spectrum needs lwidth=.
TEST_F(LineWidths, SyntheticHsqcHasNoSymmetricPeak) {
  const std::string spectrum = test_data::optional_data_file("synthetic/2kpu/hsqc.ucsf");
  const std::string table = test_data::optional_data_file("synthetic/2kpu/hsqc_peaks.csv");
  if (spectrum.empty()) GTEST_SKIP() << test_data::missing_optional("synthetic/2kpu/hsqc.ucsf");
  if (table.empty()) GTEST_SKIP() << test_data::missing_optional("synthetic/2kpu/hsqc_peaks.csv");
  const double widths[8] = {40, 30, -999, -999, -999, -999, -999, -999};
  bool ok = false;
  read_ucsf_headers(spectrum, ok, true, widths, "lorentz", false, "N15HSQC N H", false, "");
  ASSERT_TRUE(ok);
  get_ucsf_intensities(spectrum, ok, false, false);
  ASSERT_TRUE(ok);
  // The true peak positions, as grid points.
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // column names
  std::vector<std::array<std::int32_t, 4>> grid;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string id, p1, p2;
    std::getline(fields, id, ',');
    std::getline(fields, p1, ',');
    std::getline(fields, p2, ',');
    Array<double> ppm(2);
    ppm(1) = std::stod(p1);
    ppm(2) = std::stod(p2);
    grid.push_back(index_from_coordinates(ppm, public_spectra.axes(1)));
  }
  ASSERT_EQ(grid.size(), 83u);
  Intensity& r = public_spectra.intensity(1);
  r.npeaks = 83;
  r.peak_grid.allocate(4, 83);
  for (int k = 1; k <= 83; ++k)
    for (int d = 1; d <= 4; ++d)
      r.peak_grid(d, k) = grid[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(d - 1)];
  int passing = 0;
  for (int k = 1; k <= 83; ++k) passing += peak_symmetrical(k, 1);
  EXPECT_EQ(passing, 0);
  std::array<double, 4> w{-1, -1, -1, -1};
  estimate_linewidth(w, 1, 10, "lorentz");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lines_.back(), "*** ERROR: Linewidth could not be determined.");
  EXPECT_EQ(w[0], -1.0);
}

}  // namespace
}  // namespace quarn::spectrum_util
