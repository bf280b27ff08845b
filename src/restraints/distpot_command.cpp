// The command distpot: distance sets, energy curves from them, Gaussian
// sums, and the resampling of curves (expand, mergex).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_structures.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "restraints/distpot.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/text_utils.h"

namespace quarn::distpotential_module {

namespace qd = quarndata;

namespace {

using Params = Array<Str<1000>>;

// Mode code of a mode text: 1 norm, 2 relative, 0 otherwise.
int mode_code(const std::string& text) {
  if (text == "norm") return 1;
  if (text == "relative") return 2;
  return 0;
}

// Pairs lo..hi of the parameter "index" that exist.
void index_range(int& lo, int& hi) {
  irange("index", lo, hi);
  lo = std::max(lo, 1);
  hi = std::min(hi, qd::ndpotpairs);
}

Array<bool> index_selection() {
  int lo = 0, hi = 0;
  index_range(lo, hi);
  Array<bool> sel;
  lalo(sel, qd::ndpotpairs, 0);
  sel.fill(false);
  for (int i = lo; i <= hi; ++i) sel(i) = true;
  return sel;
}

// Appends one distance set.
void add_set(const std::vector<double>& v) {
  ++npairdist;
  ralo2(pairdist, qd::ndpotpairs, npairdist, 0, 0);
  for (int i = 1; i <= qd::ndpotpairs; ++i) pairdist(i, npairdist) = v[static_cast<std::size_t>(i - 1)];
}

void distadd(Params& args, int& nargs) {
  params(args, nargs, "list=*= fromstruct append");
  if (haverr()) return;
  const int n = qd::ndpotpairs;
  std::vector<double> v(static_cast<std::size_t>(n), 0.0);
  if (havpar("list")) {
    std::string text = fit(getpar("list"), 400);
    const std::size_t last = lenstr(text);
    for (std::size_t k = 0; k < last; ++k)
      if (text[k] == ',') text[k] = ' ';
    Array<Str<20>> w(1, 100);
    int nw = 0;
    ssplit(text, w, nw, 100);
    if (nw == 0 && n > 0) {
      // There is no last distance to stand for the pairs.
      errmsg("Expected nummeric distance in list. Got " + strq("") + ".");
      return;
    }
    for (int k = 1; k <= nw; ++k) {
      if (k > n) {
        wrnmsg("Too many distances specified. Expected " + intp(n) + " got " + intp(nw) + ".");
        break;
      }
      int status = 0;
      v[static_cast<std::size_t>(k - 1)] = atof(w(k).str(), status);
      if (status != 0) {
        errmsg("Expected nummeric distance in list. Got " + strq(w(k).str()) + ".");
        return;
      }
    }
    for (int k = nw + 1; k <= n; ++k) v[static_cast<std::size_t>(k - 1)] = v[static_cast<std::size_t>(nw - 1)];
    add_set(v);
  } else if (option("fromstruct")) {
    for (int i = 1; i <= n; ++i) {
      const int a = pairlist(1, i), b = pairlist(2, i);
      if (!qd::coo.allocated() || std::max(a, b) > qd::coo.ubound(2)) {
        errmsg("No structure present.");
        return;
      }
      // A distance to an atom without coordinates would be one to the
      // undefined-coordinate marker: no set is added.
      for (const int atom : {a, b})
        if (!qd::atom_defined(atom)) {
          errmsg("Coordinates of " + std::string(trimr(adesc(atom))) + " missing.");
          return;
        }
      const double dx = qd::coo(1, a) - qd::coo(1, b), dy = qd::coo(2, a) - qd::coo(2, b),
                   dz = qd::coo(3, a) - qd::coo(3, b);
      v[static_cast<std::size_t>(i - 1)] = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    add_set(v);
  } else {
    putlin(2, "No distances added.");
  }
}

// Error for a curve whose values are too large for the spacing of its
// distances: the spline through it overflows.
void too_steep(int i, const std::string& effect) {
  errmsg("Curve " + intp(i) + " is too steep for a spline (values too large for the spacing of its distances); " +
         effect + ".");
}

bool all_finite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

void maketf(Params& args, int& nargs) {
  params(args, nargs, "index=@ii=1..999999 inverse noscale");
  if (haverr()) return;
  int lo = 0, hi = 0;
  index_range(lo, hi);
  const bool inverse = option("inverse"), noscale = option("noscale");
  for (int i = lo; i <= hi; ++i) {
    // Values too large for the spacing of the distances (kept as they are,
    // or scaled to 0..1 over distances too close together) overflow the
    // spline, whose energy and samples would all be NaN.
    if (!curve_spline_finite(curve_x(i), curve_y(i), inverse, !noscale)) {
      too_steep(i, "it keeps its previous state");
      continue;
    }
    makesplines(i, inverse, !noscale);
  }
}

// The width of the Gaussian sums: the densities divide by sigma squared, so
// a width whose square is 0 (0 itself, or too small for its square to be
// kept) would put NaN into every value of the curves. Such a width is
// refused with the interpreter's message for an illegal value.
bool width_usable(double sigma) {
  if (sigma * sigma > 0.0) return true;
  errmsg("Illegal value " + strq(trimr(fit(getpar("std"), 400))) + " for parameter " + strq("std") + ".");
  return false;
}

void set(Params& args, int& nargs) {
  params(args, nargs,
         "index=@ii=1..999999 function=value|sum=value value=*= scale=@r=1.0 std=@r=0.5 number=@i=-1 "
         "mode=scale|norm|relative=scale");
  if (haverr()) return;
  const std::string function(trimr(fit(getpar("function"), 400)));
  const double scale = rparam("scale");
  const int number = iparam("number");
  const int mode = mode_code(std::string(trimr(fit(getpar("mode"), 100))));
  if (haverr()) return;
  int lo = 0, hi = 0;
  index_range(lo, hi);
  if (function == "sum") {
    const double sigma = rparam("std");
    if (haverr() || !width_usable(sigma)) return;
    // A scale so large that the sums overflow would leave infinite values,
    // which the spline turns into NaN: refused before any curve changes.
    for (int i = lo; i <= hi; ++i) {
      Array<double> g;
      scaledgaussum(i, sigma, number > 0 ? getcurvemax(i) / number : scale, mode, g);
      for (int r = 1; r <= nvalues(i); ++r)
        if (!std::isfinite(g(r))) {
          errmsg("The sum of normal densities of curve " + intp(i) + " is too large for a value; no curve changed.");
          return;
        }
    }
    for (int i = 1; i <= qd::ndpotpairs; ++i) {
      const double s = number > 0 ? getcurvemax(i) / number : scale;
      if (i >= lo && i <= hi) settogauss(i, sigma, s, mode);
    }
  } else if (havpar("value")) {
    for (int i = lo; i <= hi; ++i) {
      if (nvalues(i) < 1) continue;
      set_curve_y(i, std::vector<double>(static_cast<std::size_t>(nvalues(i)), scale));
    }
  }
}

void correct(Params& args, int& nargs) {
  params(args, nargs,
         "index=@ii=1..999999 std=@r=0.5 scale=@r=1.0 heightcut=@r=-1.0 mode=scale|norm|relative=scale");
  if (haverr()) return;
  const double sigma = rparam("std");
  const double scale = rparam("scale");
  const double heightcut = rparam("heightcut");
  const int mode = mode_code(std::string(trimr(fit(getpar("mode"), 100))));
  if (haverr() || !width_usable(sigma)) return;
  int lo = 0, hi = 0;
  index_range(lo, hi);
  for (int i = lo; i <= hi; ++i) substractgauss(i, sigma, scale, heightcut, mode);
}

// Second derivatives of pair i's present curve.
std::vector<double> second_derivatives(int i) {
  const int n = nvalues(i);
  std::vector<double> y2(static_cast<std::size_t>(std::max(n, 0)));
  if (n >= 1) spline(curve_x(i).data(), curve_y(i).data(), n, free_end, free_end, y2.data());
  return y2;
}

// Largest grid of one curve, and largest value table (columns x rows).
constexpr double kMaxGridPoints = 100000.0;
constexpr double kMaxTableCells = 2.0e7;

// Grid lo, lo + step, ... up to the last value not above hi.
std::vector<double> grid(double lo, double hi, double step) {
  std::vector<double> g;
  // A step below the precision of the grid values does not advance them:
  // the grid ends there instead of repeating one distance (a curve that
  // holds a distance twice has no spline).
  for (double v = lo; v <= hi && g.size() < static_cast<std::size_t>(kMaxGridPoints); v += step) {
    g.push_back(v);
    if (!(v + step > v)) break;
  }
  return g;
}

}  // namespace

bool grid_fits(double lo, double hi, double step, int columns) {
  const double points = std::floor((hi - lo) / step) + 1.0;
  if (points <= kMaxGridPoints && points * std::max(columns, 1) <= kMaxTableCells) return true;
  errmsg("The grid from " + realp(lo, 6) + " to " + realp(hi, 6) + " in steps of " + realp(step, 6) +
         " is too large (at most " + intp(static_cast<int>(kMaxGridPoints)) + " points).");
  return false;
}

void scaledgaussum(int i, double sigma, double s, int mode, Array<double>& g) {
  const int n = std::max(nvalues(i), 0);
  ralo(g, n, 0);
  const std::vector<double> x = curve_x(i);
  const double norm = std::sqrt(2.0 * kPi * sigma * sigma);
  double largest = 0.0;
  for (int r = 1; r <= n; ++r) {
    double sum = 0.0;
    for (int k = 1; k <= npairdist; ++k) {
      const double d = x[r - 1] - pairdist(i, k);
      sum += std::exp(-(d * d) / (2.0 * sigma * sigma)) / norm;
    }
    g(r) = sum;
    largest = r == 1 ? sum : std::max(largest, sum);
  }
  double c = 0.0;
  if (mode == 0) {
    c = s;
  } else if (mode == 1) {
    c = npairdist < 1 ? s : s / npairdist;
  } else if (mode == 2) {
    c = largest != 0.0 ? s * getcurvemax(i) / largest : 0.0;
  }
  for (int r = 1; r <= n; ++r) g(r) *= c;
}

void settogauss(int i, double sigma, double s, int mode) {
  Array<double> g;
  scaledgaussum(i, sigma, s, mode, g);
  std::vector<double> y = curve_y(i);
  for (int r = 1; r <= nvalues(i); ++r) y[static_cast<std::size_t>(r - 1)] = std::max(g(r), 0.0);
  set_curve_y(i, y);
}

void substractgauss(int i, double sigma, double s, double heightcut, int mode) {
  Array<double> g;
  scaledgaussum(i, sigma, s, mode, g);
  const int n = nvalues(i);
  if (n < 1) return;
  std::vector<double> y = curve_y(i);
  for (int r = 1; r <= n; ++r) y[static_cast<std::size_t>(r - 1)] = std::max(y[static_cast<std::size_t>(r - 1)] - g(r), 0.0);
  if (heightcut > 0.0 && heightcut < 1.0) {
    const double cap = heightcut * *std::max_element(y.begin(), y.end());
    for (double& v : y) v = std::min(v, cap);
  }
  set_curve_y(i, y);
}

void expandcurve(const Array<bool>& selection, double step) {
  if (!(step > 0.0)) {
    errmsg("Illegal step for expand, it must be positive.");
    return;
  }
  const int np = qd::ndpotpairs;
  std::vector<std::vector<double>> gx(static_cast<std::size_t>(np) + 1), gy(static_cast<std::size_t>(np) + 1);
  for (int i = 1; i <= np; ++i) {
    if (!selection(i) || nvalues(i) < 1) continue;
    const int n = nvalues(i);
    const std::vector<double> x = curve_x(i), y = curve_y(i);
    const std::vector<double> y2 = second_derivatives(i);
    const double xmin = *std::min_element(x.begin(), x.end()), xmax = *std::max_element(x.begin(), x.end());
    // Each curve may get two columns of its own.
    if (!grid_fits(xmin, xmax, step, nvaluecol + 2 * np)) return;
    std::vector<double>& vx = gx[static_cast<std::size_t>(i)];
    vx = grid(xmin, xmax, step);
    for (const double v : vx)
      gy[static_cast<std::size_t>(i)].push_back(splintfromvalues(x.data(), y.data(), y2.data(), n, v));
    if (!all_finite(gy[static_cast<std::size_t>(i)])) {
      too_steep(i, "the curves are unchanged");
      return;
    }
  }
  for (int i = 1; i <= np; ++i) {
    if (!selection(i)) continue;
    const std::vector<double>& vx = gx[static_cast<std::size_t>(i)];
    // A pair that shares its x column with a pair keeping another grid
    // gets a column of its own.
    for (int j = 1; j <= np; ++j) {
      if (j == i || paircol(1, j) != paircol(1, i)) continue;
      if (!selection(j) || gx[static_cast<std::size_t>(j)] != vx) {
        paircol(1, i) = ++nvaluecol;
        break;
      }
    }
    const int k = static_cast<int>(vx.size());
    int rows = k;
    for (int j = 1; j <= np; ++j) rows = std::max(rows, nvalues(j));
    grow_values(nvaluecol, rows);
    for (int r = 1; r <= k; ++r) {
      values(paircol(1, i), r) = vx[static_cast<std::size_t>(r - 1)];
      values(paircol(2, i), r) = gy[static_cast<std::size_t>(i)][static_cast<std::size_t>(r - 1)];
    }
    nvalues(i) = k;
    hasspline(i) = false;
  }
}

void mergexcol(const Array<bool>& selection) {
  const int np = qd::ndpotpairs;
  if (np < 1) return;
  // Range and step over the selected curves.
  double lo = 0.0, hi = 0.0;
  bool started = false;
  if (nvalues(1) >= 1) {
    lo = hi = values(paircol(1, 1), 1);
    started = true;
  }
  double step = 1.0e5;
  const double tiny = 9.99999993922529e-9;
  for (int i = 1; i <= np; ++i) {
    const int n = nvalues(i);
    if (!selection(i) || n < 1) continue;
    const std::vector<double> x = curve_x(i);
    if (!started) lo = hi = x[0];
    started = true;
    lo = std::min(lo, *std::min_element(x.begin(), x.end()));
    hi = std::max(hi, *std::max_element(x.begin(), x.end()));
    for (int r = 0; r + 1 < n; ++r) {
      const double d = x[r + 1] - x[r];
      if (d > tiny) step = std::min(step, d);
    }
  }
  if (started && lo <= hi && !grid_fits(lo, hi, step, 1 + 2 * np)) return;
  const std::vector<double> common = started && lo <= hi ? grid(lo, hi, step) : std::vector<double>();
  const int k = static_cast<int>(common.size());
  // New columns: 1 the common grid, then the selected curves, then two
  // columns for each unselected curve.
  std::vector<std::vector<double>> g(1, common);
  std::vector<int> newx(static_cast<std::size_t>(np) + 1), newy(static_cast<std::size_t>(np) + 1);
  std::vector<int> newn(static_cast<std::size_t>(np) + 1);
  for (int i = 1; i <= np; ++i) {
    if (!selection(i)) continue;
    const int n = nvalues(i);
    std::vector<double> col;
    if (n >= 1) {
      const std::vector<double> y2 = second_derivatives(i);
      const std::vector<double> x = curve_x(i), y = curve_y(i);
      for (const double v : common) col.push_back(splintfromvalues(x.data(), y.data(), y2.data(), n, v));
      if (!all_finite(col)) {
        too_steep(i, "the curves are unchanged");
        return;
      }
    }
    g.push_back(std::move(col));
    newx[static_cast<std::size_t>(i)] = 1;
    newy[static_cast<std::size_t>(i)] = static_cast<int>(g.size());
    newn[static_cast<std::size_t>(i)] = n >= 1 ? k : 0;
  }
  for (int i = 1; i <= np; ++i) {
    if (selection(i)) continue;
    const int n = std::max(nvalues(i), 0);
    g.push_back(curve_x(i));
    newx[static_cast<std::size_t>(i)] = static_cast<int>(g.size());
    g.push_back(curve_y(i));
    newy[static_cast<std::size_t>(i)] = static_cast<int>(g.size());
    newn[static_cast<std::size_t>(i)] = n;
  }
  nvaluecol = static_cast<int>(g.size());
  int rows = 0;
  for (int i = 1; i <= np; ++i) rows = std::max(rows, newn[static_cast<std::size_t>(i)]);
  grow_values(nvaluecol, rows);
  for (int i = 1; i <= np; ++i) {
    paircol(1, i) = newx[static_cast<std::size_t>(i)];
    paircol(2, i) = newy[static_cast<std::size_t>(i)];
    nvalues(i) = newn[static_cast<std::size_t>(i)];
    for (int r = 1; r <= nvalues(i); ++r) {
      values(paircol(1, i), r) = g[static_cast<std::size_t>(paircol(1, i) - 1)][static_cast<std::size_t>(r - 1)];
      values(paircol(2, i), r) = g[static_cast<std::size_t>(paircol(2, i) - 1)][static_cast<std::size_t>(r - 1)];
    }
    hasspline(i) = false;
  }
}

void distpotential_cmd(Array<Str<1000>>& args, int& nargs) {
  using Args = Array<Str<1000>>;
  using Run = void (*)(Args& a, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"show", [](Args&, int&) { putlin(2, "!!! implement show !!!"); }},
      {"distadd", distadd},
      {"maketf", maketf},
      {"correct", correct},
      {"expand",
       [](Args& a, int& n) {
         params(a, n, "index=@ii=1..999999 step=@r=");
         if (haverr()) return;
         const Array<bool> sel = index_selection();
         expandcurve(sel, rparam("step"));
       }},
      {"set", set},
      {"mergex",
       [](Args& a, int& n) {
         params(a, n, "index=@ii=1..999999");
         if (!haverr()) mergexcol(index_selection());
       }},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=show **", args, nargs, "distpot ", action))
    (*run)(args, nargs);
}

}  // namespace quarn::distpotential_module
