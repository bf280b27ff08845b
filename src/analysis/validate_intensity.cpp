// Intensities of a validation: overlap-corrected picked intensities, the
// calibration into distances and the upper limits of the peaks; grid
// positions of the picked peaks, residue order parameters and peak weights.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/order_parameters.h"
#include "analysis/validate.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "spectra/line_shapes.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/svd.h"

namespace quarn::spectrum_paraphernalia {

namespace su = spectrum_util;
namespace q = quarndata;

namespace {

// Turns the picked peak heights of one spectrum into distances and weights.
// get_corrected_peak_intensities separates overlapping peaks, calc_calibration_constant derives a
// constant from the median corrected intensity, and dist_from_intensity uses both to fill the
// distances that set_pupl and calc_peak_weights read. The steps share the peak set and basis of
// the spectrum in su::public_spectra, so they must run in that order. calc_avrg_ops supplies the
// residue values that calc_peak_weights takes as its first argument.
constexpr const char* kSource = "spectrum_paraphernalia";

// Opens a debug file of the validation on process 0, written whole or not
// at all (interpreter/whole_file); false (after the error "<name> cannot be
// opened.") when that fails on process 0.
bool open_debug(std::optional<WholeFile>& out, const char* name) {
  if (open_on_leader(out, name)) return true;
  errmsg(std::string(name) + " cannot be opened.");
  return false;
}

// Puts a debug file of open_debug in place (called on every process): a
// file that could not be written is reported on every process.
void close_debug(std::optional<WholeFile>& out, const char* name) {
  if (!commit_on_leader(out)) errmsg("Output file " + strq(name) + " cannot be written.");
}

// Widths of the axes of spectrum s in ppm.
std::array<double, 4> widths_ppm(int s) {
  // The stored widths are in hertz and depend on the axis for their ppm value; entries past the
  // last dimension stay 0.
  std::array<double, 4> w{};
  const int n = su::spectrum_ndim(s);
  for (int d = 1; d <= n; ++d)
    w[static_cast<std::size_t>(d - 1)] =
        su::hertz_diff_to_ppm(su::public_spectra.basis(s).half_width[static_cast<std::size_t>(d - 1)], su::axis(s, d));
  return w;
}

}  // namespace

// Least-squares solution of matrix * solution = rhs by singular value decomposition, with one row
// per sample and n unknown amplitudes. The decomposition works in place, hence the copy of the
// matrix.
void calc_corrected_peak_volumes(Array<double>& solution, const Array2<double>& matrix, const Array<double>& rhs,
                                 int n) {
  const int m = static_cast<int>(matrix.extent(1));
  Array2<double> u = matrix;
  Array<double> w(std::max(n, 1));
  Array2<double> v(std::max(n, 1), std::max(n, 1));
  svd(u, m, n, m, n, w, v);
  double wmax = 0.0;
  for (int j = 1; j <= n; ++j) wmax = std::max(wmax, w(j));
  // Singular values below a millionth of the largest are set to 0: with a largest value of 2.0 the
  // limit is 2e-6. Nearly coincident peaks give almost equal columns, and dividing by such tiny
  // values would yield huge amplitudes of opposite sign.
  const double cut = widen(1e-6f) * wmax;
  for (int j = 1; j <= n; ++j)
    if (w(j) < cut) w(j) = 0.0;
  // A larger array is kept as it is, so only elements 1 to n belong to the result.
  if (!solution.allocated() || solution.size() < n) solution.allocate(std::max(n, 1));
  svdbs(u, w, v, m, n, m, n, rhs, solution);
}

// Models each sample as a sum of line shapes, one per neighbour, and solves for the amplitudes
// within the neighbour group of each measured peak. Neighbour numbers must lie in 1 to np, because
// the sample tables hold picked peaks only, and `corrected` needs room for every measured peak.
void get_corrected_peak_intensities(int s, int q_samples, Array<double>& corrected, int shape) {
  const su::PeakSet& set = su::public_spectra.all_peaks(s);
  su::PeakSet& wset = su::public_spectra.all_peaks(s);
  const int ndim = su::spectrum_ndim(s);
  const int np = std::max(su::public_spectra.intensity(s).npeaks, 0);
  const int qq = std::max(q_samples, 1);
  const std::array<double, 4> w = widths_ppm(s);
  // Sample positions x(d, t, p) and measured values per row.
  std::vector<double> x(static_cast<std::size_t>(ndim * qq * std::max(np, 1)));
  const auto xs = [&](int d, int t, int p) -> double& {
    return x[static_cast<std::size_t>((d - 1) + ndim * ((t - 1) + qq * (p - 1)))];
  };
  std::vector<double> meas(static_cast<std::size_t>(qq * std::max(np, 1)));
  // With an odd count this is the peak centre: 5 samples give 3, and a single sample gives 1.
  const int mid = (qq + 1) / 2;
  for (int p = 1; p <= np; ++p) {
    const su::PeakRecord& r = set.peak(p);
    for (int t = 1; t <= qq; ++t) {
      Array<double> pos(ndim);
      for (int d = 1; d <= ndim; ++d) {
        const double c = r.ppm(d), wd = w[static_cast<std::size_t>(d - 1)];
        // Samples run from one width below the centre to one above: centre 8.00, width 0.02 and 5
        // samples give 7.98, 7.99, 8.00, 8.01, 8.02. All dimensions share t, so the samples lie on
        // a diagonal through the peak. A single sample takes the centre, which also avoids
        // dividing by 0.
        xs(d, t, p) = qq < 2 ? c : c - wd + 2.0 * wd * (t - 1) / (qq - 1);
        pos(d) = xs(d, t, p);
      }
      const std::array<std::int32_t, 4> g = folded_grid_index(s, pos);
      // The middle sample takes the picked intensity instead of the grid value, and its grid index
      // is stored in the record as a side effect.
      if (t == mid) {
        meas[static_cast<std::size_t>((p - 1) * qq + t - 1)] = r.intensity;
        wset.peak(p).grid_pos = g;
      } else {
        meas[static_cast<std::size_t>((p - 1) * qq + t - 1)] = grid_value(s, g);
      }
    }
  }
  // Contribution of a peak j of unit amplitude at sample t of peak p: the product of its
  // one-dimensional shapes, Lorentzian for shape 1 and Gaussian otherwise.
  const auto element = [&](int p, int t, int j) {
    double e = 1.0;
    for (int d = 1; d <= ndim; ++d) {
      const double c = set.peak(j).ppm(d), wd = w[static_cast<std::size_t>(d - 1)];
      e *= shape == 1 ? su::lorentz(xs(d, t, p), c, wd) : su::gauss(xs(d, t, p), c, wd);
    }
    return e;
  };
  // Counts measured peaks only, so corrected(k) belongs to the k-th measured record: if records 1
  // and 3 are measured, record 3 goes to element 2.
  int k = 0;
  for (int i = 1; i <= set.npeak; ++i) {
    const su::PeakRecord& r = set.peak(i);
    if (!r.measured) continue;
    ++k;
    const int n = r.neighbours.allocated() ? static_cast<int>(r.neighbours.size()) : 0;
    if (n < 1) {
      corrected(k) = r.intensity;
      continue;
    }
    // Each neighbour adds qq equations and one unknown: 3 neighbours with 5 samples give 15 rows
    // and 3 columns.
    Array2<double> a(qq * n, n);
    Array<double> b(qq * n);
    int self = 0;
    for (int mrow = 1; mrow <= n; ++mrow) {
      const int g = r.neighbours(mrow);
      // Remembers which unknown is the peak itself; a group that does not contain it leaves the
      // picked intensity unchanged.
      if (g == i) self = mrow;
      for (int t = 1; t <= qq; ++t) {
        const int row = (mrow - 1) * qq + t;
        b(row) = meas[static_cast<std::size_t>((g - 1) * qq + t - 1)];
        for (int col = 1; col <= n; ++col) a(row, col) = element(g, t, r.neighbours(col));
      }
    }
    Array<double> sol;
    calc_corrected_peak_volumes(sol, a, b, n);
    // A decomposition that failed (reported) gives no amplitudes: the
    // correction stops there instead of going on with the other groups.
    if (haverr()) return;
    corrected(k) = self >= 1 ? sol(self) : r.intensity;
  }
}

// Inverts intensity = constant / distance^exponent at the reference distance: a median of 1000 at
// 3.0 with exponent 6 gives 729000. The median covers records with at least one match, so matches
// and corrected intensities must be in place first.
double calc_calibration_constant(double dref, int s, int exponent) {
  float median = 0.0f;
  get_median_peak_intensity(median, s);
  const double c = static_cast<double>(median) * std::pow(dref, exponent);
  su::public_spectra.basis(s).cal_const = c;
  return c;
}

void dist_from_intensity(int s, double exponent) {
  su::PeakSet& set = su::public_spectra.all_peaks(s);
  const double c = su::public_spectra.basis(s).cal_const;
  for (int k = 1; k <= set.npeak; ++k) {
    su::PeakRecord& p = set.peak(k);
    // With constant 729000 and exponent 6, intensity 1000 gives 3.0 and the 64 times weaker 15.625
    // gives 6.0. The absolute value lets negative intensities pass, as a fractional power of a
    // negative number is not a number.
    if (p.measured) p.intensity_distance = std::pow(std::abs(c / p.corr_intensity), 1.0 / exponent);
  }
  if (!su::debug_mode) return;
  std::optional<WholeFile> out;
  if (!open_debug(out, "distances_spectrum.dbg")) return;
  // The first n_measured records are the picked peaks, which get_joined_peaklist places ahead of
  // the simulated ones.
  if (out)
    for (int k = 1; k <= set.n_measured; ++k)
      out->stream() << fmt_i(k, 4) << ' ' << fmt_f(set.peak(k).corr_intensity, 13, 2) << ' '
          << fmt_f(set.peak(k).intensity_distance, 6, 3) << '\n';
  close_debug(out, "distances_spectrum.dbg");
}

// Copies the distances of the picked peaks to their entries in the central list and to `limits`,
// and `values` to the simulated entries from first_sim on. With picked = {101, 150}, record 1 goes
// to entry 101 and record 50 to entry 150. If PUPL is missing, `limits` comes back unallocated.
void set_pupl(int s, int first_sim, const std::array<std::int32_t, 2>& picked, const Array<double>& values,
              Array<double>& limits) {
  if (limits.allocated()) limits.deallocate();
  if (!q::pupl.allocated()) {
    errmsg("PUPL not allocated");
    return;
  }
  const su::PeakSet& set = su::public_spectra.all_peaks(s);
  const int n = picked[1] - picked[0] + 1;
  detail::alo_guard(kSource, __LINE__, [&] { limits.allocate(std::max(n, 0)); });
  for (int k = 1; k <= n; ++k) {
    q::pupl(picked[0] + k - 1) = set.peak(k).intensity_distance;
    limits(k) = set.peak(k).intensity_distance;
  }
  for (int m = 1; m <= set.n_simulated && m <= values.size(); ++m) q::pupl(first_sim + m - 1) = values(m);
}

// Fills the grid indices that get_joined_peaklist copies into the picked records, so it has to run
// before that.
void mark_peak_locations(int s) {
  su::Intensity& in = su::public_spectra.intensity(s);
  const int ndim = su::spectrum_ndim(s);
  for (int p = 1; p <= std::max(in.npeaks, 0); ++p) {
    Array<double> pos(ndim);
    bool usable = true;
    for (int d = 1; d <= ndim; ++d) {
      pos(d) = in.peak_pos(d, p);
      // One coordinate above 999 rules out the whole peak, whose peak_grid column then keeps its
      // previous content.
      if (pos(d) > 999.0) usable = false;
    }
    if (!usable) continue;
    const std::array<std::int32_t, 4> g = folded_grid_index(s, pos);
    for (int a = 1; a <= 4; ++a) in.peak_grid(a, p) = g[static_cast<std::size_t>(a - 1)];
  }
}

// Averages the order parameters of the free angles of each residue: 0.9 and 0.7 give 0.8. A
// residue without any gets -1.0, which calc_peak_weights recognises. `values` must hold at least
// nr elements.
void calc_avrg_ops(Array<double>& values) {
  const int nf = q::ndfree, nr = q::nr;
  Array<double> op(std::max(nf, 1));
  Array<int> num(std::max(nf, 1));
  rmsd_var::get_op_list(q::dval, q::nsstr, q::nd, nf, q::dnam, true, op, num);
  std::vector<double> sum(static_cast<std::size_t>(nr) + 1, 0.0);
  std::vector<int> count(static_cast<std::size_t>(nr) + 1, 0);
  for (int c = 1; c <= nf; ++c) {
    const int r = q::idr(num(c));
    if (r < 1 || r > nr) continue;  // an angle of no residue of the molecule
    sum[static_cast<std::size_t>(r)] += op(c);
    ++count[static_cast<std::size_t>(r)];
  }
  std::optional<WholeFile> out;
  // A debug file that cannot be opened does not cost the caller the averages: they are filled in
  // before the return.
  if (su::debug_mode && !open_debug(out, "OPs.dbg")) {
    for (int r = 1; r <= nr; ++r) values(r) = count[static_cast<std::size_t>(r)] >= 1
                                                   ? sum[static_cast<std::size_t>(r)] / count[static_cast<std::size_t>(r)]
                                                   : -1.0;
    return;
  }
  for (int r = 1; r <= nr; ++r) {
    const int c = count[static_cast<std::size_t>(r)];
    values(r) = c >= 1 ? sum[static_cast<std::size_t>(r)] / c : -1.0;
    if (out) out->stream() << fmt_i(r, 4) << ' ' << fmt_f(values(r), 6, 3) << '\n';
  }
  if (su::debug_mode) close_debug(out, "OPs.dbg");
}

void calc_peak_weights(const Array<double>& ops, int s, std::string_view mode_text, double factor) {
  su::PeakSet& set = su::public_spectra.all_peaks(s);
  const std::string mode(trimr(mode_text));
  if (mode == "one") {
    for (int o = 1; o <= set.npeak; ++o) set.peak(o).weight = 1.0;
    return;
  }
  std::optional<WholeFile> out;
  // Returning here leaves all weights as they were.
  if (su::debug_mode && !open_debug(out, "weights.dbg")) return;
  // A residue without free angles (-1) counts as fully ordered, as with
  // no_OP: the weight of its peaks must stay positive.
  const auto op = [&](int atom) {
    if (mode == "no_OP" || atom < 1 || atom > q::na) return 1.0;
    const int r = q::iar(atom);
    if (r < 1 || r > ops.size()) return 1.0;
    return ops(r) == -1.0 ? 1.0 : ops(r);
  };
  // A distance of 0 or less counts as absent; the large substitute makes the minimum choose the
  // other one. With distance 0, intensity distance 4, two neighbours and factor 1, mode "equal"
  // gives 1 / (2 * 4) = 0.125.
  const auto positive = [](double d) { return d <= 0.0 ? 1000000.0 : d; };
  for (int o = 1; o <= set.npeak; ++o) {
    su::PeakRecord& p = set.peak(o);
    const double n = std::max(p.n_neighbours, 1);
    if (mode == "equal") {
      p.weight = factor / (n * std::min(positive(p.distance), positive(p.intensity_distance)));
    } else if (mode == "density") {
      p.weight = factor / n;
    } else if (mode == "dist") {
      p.weight = factor / std::min(positive(p.distance), positive(p.intensity_distance));
    } else {
      // Handles every remaining mode, including "no_OP" and "no_info". Values of 0.8 and 0.6 for
      // the two atoms, value_5 = 0.5, factor 2 and two neighbours give 0.7 * 0.5 * 2 / 2 = 0.35.
      // Picked peaks without a match have no atoms to look up and are weighted by their distance
      // instead.
      if (p.predicted || (p.measured && p.n_matches >= 1)) {
        const double order = (op(p.atom1) + op(p.atom2)) * 0.5;
        const double info = mode == "no_info" ? 1.0 : p.value_5;
        p.value_12 = order;
        p.weight = info * factor * order / n;
      } else {
        p.weight = factor / (n * p.intensity_distance);
      }
      if (out) out->stream() << fmt_i(o, 4) << ' ' << fmt_f(p.weight, 5, 2) << '\n';
    }
  }
  if (su::debug_mode) close_debug(out, "weights.dbg");
}

}  // namespace quarn::spectrum_paraphernalia
