// The command calibrate and the program function calscale (see calibrate.h).
#include "restraints/calibrate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "data/pointers.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/listexpr.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/whole_file.h"
#include "calc/descriptors.h"
#include "peaks/entry_commands.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kCurvePoints = 101;  // points of the calibration curve of the command
constexpr int kScalePoints = 351;  // points of the curve of calscale: 2.0 to 9.0 A

bool increases(const Array<double>& f, int n) {
  for (int k = 1; k < n; ++k)
    if (f(k) < f(k + 1)) return true;
  return false;
}

// The two atoms of dimensions 1 and 2 of peak entry e, when both are
// assigned and differ.
bool pair_of(int e, int& a1, int& a2) {
  a1 = q::ipa(1, e);
  a2 = q::ipa(2, e);
  return a1 > 0 && a2 > 0 && a1 != a2;
}

double protons(int a1, int a2) { return static_cast<double>(q::numpro(a1) * q::numpro(a2)); }

// Volume per proton pair of peak entry e, the volume contribution applied
// unless the entry is the only one of its peak.
double pair_volume(int e, int a1, int a2) {
  double v = q::vol(e);
  if (q::inpk(e) != 1) v *= pikcon(e);
  return v / protons(a1, a2);
}

std::string frame_value(double x) { return std::string(trim(fmt_es(x, 10, 2))); }

// A volume of the listing in its 12 columns with 2 decimals; one too large
// for them (in full it would push the columns after it apart) is shown in
// exponent notation instead.
std::string volume_field(double v) {
  return fmt_f(v, 11, 2).find('*') == std::string::npos ? realf(v, 12, 2) : reale(v, 12, 4);
}

// The peak number of the listing in its 5 columns, with a blank before a
// number that fills them, so that it stays apart from the atom before it.
std::string peak_field(int npk) { return intn(npk, npk > 9999 || npk < -999 ? 6 : 5); }

// The plot file: the curve and, with selected structures, one point per
// assigned peak entry at its distance in the structures (entries whose
// atoms some structure lacks are left out). An entry is listed when that
// distance exceeds the limit its volume per proton pair gives; the values
// of the listing are collected in listed, for the caller to print once the
// file is in place (a line made of message arguments must be printed before
// the next one is made, so the lines themselves are made there). False when
// the file could not be written (reported).
struct Excess {
  int peak;
  double x, over;
  std::string name1, name2;
};

bool write_plot(WholeFile& plot, const Array<double>& d, const Array<double>& f, int n, double vmax,
                bool log, bool dmin, std::vector<Excess>& listed) {
  const double floor = widen(10.01f);
  double y0 = 0.0, y1 = 0.0, m = 1.0;
  // Without a peak volume (no entry selected) the frame takes the curve's
  // largest value instead, so that the file still has a range and reads
  // back as a plot.
  const double top = !log && vmax <= 0.0 ? (f(1) > 0.0 ? f(1) : 1.0) : vmax;
  if (log) {
    y0 = 1.0;
    y1 = std::log10(std::max(vmax, floor));
    // Volumes below about 10.1 (none selected, or all of volume 0) put the
    // top at the bottom once the file rounds it: the frame then takes the
    // curve's largest value, or one decade when the curve is as low.
    if (frame_value(y1) == frame_value(y0)) {
      y1 = std::log10(std::max(f(1), floor));
      if (frame_value(y1) == frame_value(y0)) y1 = y0 + 1.0;
    }
  } else if (top < 1.0e6) {
    y1 = top;
  } else {
    m = widen(0.001f);
    y1 = top * m;
  }
  std::ofstream& out = plot.stream();
  out << "# calibration curve plot from MELRIS\n";
  out << "X0=" << frame_value(d(1)) << " X1=" << frame_value(d(n)) << " Y0=" << frame_value(y0)
      << " Y1=" << frame_value(y1) << '\n';
  out << "autoscale=off\n";
  for (int k = 1; k <= n; ++k)
    out << fmt_col(d(k), 10, 3)
        << fmt_col(log ? std::log10(std::max(f(k), floor)) : f(k) * m, 12, 3) << '\n';
  out << (log            ? "frame xtext=distance ytext=log(vol)"
          : m != 1.0 ? "frame xtext=distance ytext=vol/1000"
                     : "frame xtext=distance ytext=vol")
      << '\n';
  out << "line x y1\n";
  if (q::nsstr > 0) {
    const std::vector<bool> placed = q::placed_in_selected_structures();
    for (int e = 1; e <= q::npeaks; ++e) {
      int a1 = 0, a2 = 0;
      if (!q::psel(e) || q::vol(e) <= 0.0 || !pair_of(e, a1, a2) || !placed[static_cast<std::size_t>(a1)] ||
          !placed[static_cast<std::size_t>(a2)])
        continue;
      const double s = protons(a1, a2);
      double y = q::vol(e) * m / s;
      if (log) y = q::vol(e) / s < 1.0 ? 0.0 : std::log10(std::max(q::vol(e) / s, floor));
      double mean = 0.0, sd = 0.0, lo = 0.0, hi = 0.0;
      mdist(a1, a2, mean, sd, lo, hi);
      const double x = (dmin ? lo : mean) - q::pacorr(a1) - q::pacorr(a2);
      out << fmt_col(x, 10, 3) << fmt_col(y, 12, 3) << '\n';
      const double dk = d(curve_index(pair_volume(e, a1, a2), f, n));
      if (x > dk)
        listed.push_back({q::npk(e), x, x - dk, std::string(trimr(q::anam(a1).str())), std::string(trimr(q::anam(a2).str()))});
    }
    out << "dot x y1\n";
  }
  return plot.commit();
}

}  // namespace

bool upl_values_usable(int most) {
  if (q::nuv >= 1 && q::nuv <= most) return true;
  errmsg("Illegal number of values in upl_values: " + intp(q::nuv) + ".");
  return false;
}

int curve_index(double v, const Array<double>& f, int n) {
  // j: the number of curve points with a volume above v.
  const double* begin = f.data();
  const int j = static_cast<int>(std::lower_bound(begin, begin + n, v, std::greater<double>()) - begin);
  return std::min(j + 1, n);
}

void melris(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "function=* weight=@r=1.0 plot=@f.grf= log dmin qfactor");
  if (haverr()) return;
  const std::string function(trim(getpar("function")));
  const double weight = rparam("weight");
  const std::string plot(trim(getpar("plot")));
  const bool log = option("log"), dmin = option("dmin"), qfactor = option("qfactor");
  if (!upl_values_usable(kCurvePoints)) return;

  // The grid: 101 even steps between the first and the last value, or the
  // values themselves.
  const int n = q::nuv <= 2 ? kCurvePoints : q::nuv;
  Array<double> d(1, n), f(1, n);
  for (int k = 1; k <= n; ++k)
    d(k) = q::nuv <= 2 ? q::uplval(1) + (k - 1) * (q::uplval(q::nuv) - q::uplval(1)) / 100.0
                       : q::uplval(k);
  f = d;
  bool err = false;
  funcr(function, "d", f, n, err);
  if (err) {
    illegal_function(function);
    return;
  }
  if (increases(f, n)) {
    errmsg("Calibration curve is not monotonically decreasing.");
    return;
  }

  // The plot file is opened before any restraint is added, and the
  // restraints are taken back when it cannot be written: a failed command
  // leaves the restraint store as it was.
  std::optional<WholeFile> plot_file;
  if (!plot.empty()) {
    chknam(plot);
    plot_file.emplace(plot);
    if (!plot_file->is_open()) return;
  }

  double vmax = 0.0, sum = 0.0;
  int lower = 0, upper = 0;
  const int first = q::ndco;
  int c = first;
  for (int e = 1; e <= q::npeaks; ++e) {
    int a1 = 0, a2 = 0;
    if (!q::psel(e) || !pair_of(e, a1, a2)) continue;
    const double v = pair_volume(e, a1, a2);
    vmax = std::max(vmax, v);
    const int k = curve_index(v, f, n);
    const double corr = q::pacorr(a1) + q::pacorr(a2);
    ++c;
    alodco(c, 1000);
    inidco(c);
    int i = a1, j = a2;
    sorta(i, j);
    q::idcoa(1, c) = i;
    q::idcoa(2, c) = j;
    q::dco(c) = d(k) + corr;
    q::weidco(c) = pikcon(e) * weight * (qfactor ? q::qf(e) : 1.0);
    q::indco(c) = 1;
    q::idcpk(c) = q::npk(e);
    q::idcpkl(c) = q::ipkl(e);
    if (inflev() >= 4) {
      std::string line = strn(adescr(a1), -14) + "  " + strn(adescr(a2), -14) + peak_field(q::npk(e)) +
                         volume_field(q::vol(e)) + realf(d(k), 12, 2);
      if (corr != 0.0) line += " +" + realf(corr, 6, 2);
      putlin(4, line);
    }
    if (k == 1) ++lower;
    if (k == n) ++upper;
    sum += q::dco(c);
  }
  q::ndco = c;
  alodco(c, 0);
  std::vector<Excess> listed;
  if (plot_file && !write_plot(*plot_file, d, f, n, vmax, log, dmin, listed)) {
    q::ndco = first;
    alodco(first, 0);
    return;
  }
  const int m = c - first;
  if (m > 0)
    putlin(2, plural(m, "upper limit") + " added, " + intp(lower) + " at lower, " + intp(upper) +
                  " at upper limit, average " + realf(sum / m, 0, 2) + " A.");
  else
    putlin(2, plural(0, "upper limit") + " added.");
  for (const Excess& l : listed)
    putlin(4, intn(l.peak, 4) + realf(l.x, 8, 2) + realf(l.over, 8, 2) + "  " + strn(l.name1, -5) + "  " +
                  strn(l.name2, -5));
}

double calsca(std::string_view function, double dref, double vmin, bool& error) {
  error = true;
  if (dref <= 2.0 || dref >= 9.0) {
    errmsg("Illegal average distance.");
    return 0.0;
  }
  // The curve has a grid of its own; upl_values only gives the cap, its
  // last value, so any number of values from one on will do.
  if (!upl_values_usable(q::nuv)) return 0.0;
  Array<double> d(1, kScalePoints), f(1, kScalePoints);
  for (int k = 1; k <= kScalePoints; ++k) d(k) = 2.0 + (k - 1) * 0.02;
  f = d;
  bool err = false;
  funcr(function, "d", f, kScalePoints, err);
  if (err) {
    errmsg("Illegal calibration function " + strq(function) + ".");
    return 0.0;
  }
  if (increases(f, kScalePoints)) {
    errmsg("Calibration curve is not monotonically decreasing.");
    return 0.0;
  }
  Array<double> h(1, std::max(q::npeaks, 1));
  int nh = 0;
  double hmax = -1.0;
  const double min_contribution = widen(0.8f);
  for (int e = 1; e <= q::npeaks; ++e) {
    int a1 = 0, a2 = 0;
    if (!q::psel(e) || q::vol(e) <= vmin || !pair_of(e, a1, a2) || pikcon(e) < min_contribution)
      continue;
    h(++nh) = pair_volume(e, a1, a2);
    hmax = std::max(hmax, h(nh));
  }
  if (nh == 0) {
    errmsg("At least one peak should be selected.");
    return 0.0;
  }
  const int k0 = static_cast<int>((dref - 2.0) / 0.02 + 1.0);
  const double fr = f(k0);
  if (fr <= 0.0) {
    errmsg("Calibration function is not positive at " + realf(d(k0), 0, 2) + " A.");
    return 0.0;
  }
  // The scale is positive: a negative vmin lets peaks of volume 0 or below
  // take part (they get the last distance at every scale), but a bracket
  // that reached below 0 gave a negative scale, at which every peak has the
  // last distance.
  if (hmax <= 0.0) {
    errmsg("At least one peak with a positive volume should be selected.");
    return 0.0;
  }
  double lo = std::max(vmin, 0.0) / fr, hi = hmax / fr, s = 0.0, mean = 0.0;
  const double cap = q::uplval(q::nuv);
  for (int pass = 1; pass <= 20; ++pass) {
    s = (lo + hi) * 0.5;
    double sum = 0.0;
    for (int i = 1; i <= nh; ++i) sum += std::min(cap, d(curve_index(h(i) / s, f, kScalePoints)));
    mean = sum / nh;
    if (dref > mean)
      lo = s;
    else
      hi = s;
  }
  putlin(4, "Deviation from reference distance: " + realf((mean - dref) * 100.0 / dref, 0, 2) + " %%");
  error = false;
  return s;
}

}  // namespace quarn
