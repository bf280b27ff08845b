// Distance potentials: splines, energy term, gradient and the hook that
// puts the term into the target function.
#include "restraints/distpot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "calc/target_function.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "support/allocation.h"
#include "support/numint.h"

namespace quarn::distpotential_module {

namespace qd = quarndata;

namespace {

const double* atom_xyz(int a) { return &qd::coo(1, a); }

double pair_distance(int i) {
  const double* p = atom_xyz(pairlist(1, i));
  const double* q = atom_xyz(pairlist(2, i));
  const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One column of the value table: element r (from 0) is row r + 1. The
// table is stored column first, so the rows of a column are strided.
struct Column {
  const double* p;
  long stride;
  double operator[](long r) const { return p[r * stride]; }
};

Column column(int c) { return {&values(c, 1), static_cast<long>(values.extent(1))}; }

// Second derivatives of pair i, row r (from 1).
struct PairY2 {
  int i;
  double operator()(int r) const { return splines(i, r); }
};

template <class X>
int locate_in(const X& xx, int n, double x) {
  if (n >= 1 && x == xx[0]) return 1;
  if (n >= 1 && x == xx[n - 1]) return n - 1;
  int lo = 0, hi = n + 1;
  while (hi - lo > 1) {
    const int mid = (hi + lo) / 2;
    if (x >= xx[mid - 1]) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Value and first derivative of a spline over x(0..n-1), y(0..n-1) whose
// second derivatives are y2(r), r = 1..n.
template <class X, class Y, class Y2>
double splint(const X& x, const Y& y, const Y2& y2, int n, double v) {
  const int j = locate_in(x, n, v);
  if (j < 1) return y[0];
  if (j == n) return y[n - 1];
  const double h = x[j] - x[j - 1];
  const double a = (x[j] - v) / h;
  const double b = (v - x[j - 1]) / h;
  return a * y[j - 1] + b * y[j] + ((a * a * a - a) * y2(j) + (b * b * b - b) * y2(j + 1)) * (h * h) / 6.0;
}

template <class X, class Y, class Y2>
double splint_deriv(const X& x, const Y& y, const Y2& y2, int n, double v) {
  const int j = locate_in(x, n, v);
  if (j < 1 || j == n) return 0.0;
  const double h = x[j] - x[j - 1];
  const double a = (x[j] - v) / h;
  const double b = (v - x[j - 1]) / h;
  return (y[j] - y[j - 1]) / h + h * ((1.0 - 3.0 * a * a) * y2(j) + (3.0 * b * b - 1.0) * y2(j + 1)) / 6.0;
}

bool present() { return qd::ndpotpairs > 0; }

// Moment-and-force sums of the rigid units -1..ndfree, kept between calls
// so that a step allocates nothing once the tree is known.
Array2<double> unit_sums;

}  // namespace

bool takes_part(int i) {
  // A pair whose atoms lie beyond the molecule (the molecule was rebuilt
  // since the pairs were read) is left out.
  return hasspline(i) && nvalues(i) >= 1 && std::max(pairlist(1, i), pairlist(2, i)) <= qd::na;
}

std::vector<double> curve_x(int i) {
  std::vector<double> x(static_cast<std::size_t>(std::max(nvalues(i), 0)));
  for (int r = 1; r <= nvalues(i); ++r) x[static_cast<std::size_t>(r - 1)] = values(paircol(1, i), r);
  return x;
}

std::vector<double> curve_y(int i) {
  std::vector<double> y(static_cast<std::size_t>(std::max(nvalues(i), 0)));
  for (int r = 1; r <= nvalues(i); ++r) y[static_cast<std::size_t>(r - 1)] = values(paircol(2, i), r);
  return y;
}

void set_curve_y(int i, const std::vector<double>& y) {
  for (int r = 1; r <= nvalues(i); ++r) values(paircol(2, i), r) = y[static_cast<std::size_t>(r - 1)];
}

void spline(const double* x, const double* y, int n, double yp1, double ypn, double* y2) {
  if (n < 1) return;
  if (n == 1) {
    y2[0] = 0.0;
    return;
  }
  spline_second_derivatives(x, y, n, yp1 == free_end, yp1, ypn == free_end, ypn, y2);
}

bool spline_finite(const std::vector<double>& x, const std::vector<double>& y) {
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  std::vector<double> y2(static_cast<std::size_t>(n));
  if (n >= 1) spline(x.data(), y.data(), n, free_end, free_end, y2.data());
  const auto finite = [](double v) { return std::isfinite(v); };
  return std::all_of(y.begin(), y.begin() + n, finite) && std::all_of(y2.begin(), y2.end(), finite);
}

int locate(const double* xx, int n, double x) { return locate_in(xx, n, x); }

double splintfromvalues(const double* xa, const double* ya, const double* y2a, int n, double x) {
  return splint(xa, ya, [y2a](int r) { return y2a[r - 1]; }, n, x);
}

double splintfromvaluesderiv(const double* xa, const double* ya, const double* y2a, int n, double x) {
  return splint_deriv(xa, ya, [y2a](int r) { return y2a[r - 1]; }, n, x);
}

double splintfrompair(int i, double x) {
  return splint(column(paircol(1, i)), column(paircol(2, i)), PairY2{i}, nvalues(i), x);
}

double splintfrompairderiv(int i, double x) {
  return splint_deriv(column(paircol(1, i)), column(paircol(2, i)), PairY2{i}, nvalues(i), x);
}

namespace {

// The values makesplines gives a curve's y values y: scaled to 0..1
// (normalize) and inverted to 1 - y (invert).
void scale_values(std::vector<double>& y, bool invert, bool normalize) {
  const int n = static_cast<int>(y.size());
  if (normalize && n >= 1) {
    double f = y[0], e = y[0];
    for (int r = 0; r < n; ++r) {
      f = std::min(f, y[r]);
      e = std::max(e, y[r]);
    }
    if (f == 0.0) f = 1.0;
    if (e == 0.0) e = 1.0;
    for (int r = 0; r < n; ++r) y[r] = y[r] < 0.0 ? y[r] / (-f) : y[r] / (-e);
    double d = y[0];
    for (int r = 0; r < n; ++r) d = std::min(d, y[r]);
    double c = -std::numeric_limits<double>::max();
    for (int r = 0; r < n; ++r) {
      y[r] -= d;
      c = std::max(c, y[r]);
    }
    if (c > 0.0)
      for (int r = 0; r < n; ++r) y[r] /= c;
  }
  if (invert)
    for (int r = 0; r < n; ++r) y[r] = 1.0 - y[r];
}

}  // namespace

bool curve_spline_finite(const std::vector<double>& x, std::vector<double> y, bool invert, bool normalize) {
  scale_values(y, invert, normalize);
  return spline_finite(x, y);
}

void makesplines(int i, bool invert, bool normalize) {
  const int n = std::max(nvalues(i), 0);
  std::vector<double> y = curve_y(i);
  scale_values(y, invert, normalize);
  // A curve lengthened by resampling may need more rows than the store has.
  const int rows = splines.allocated() ? static_cast<int>(splines.extent(2)) : 0;
  if (!splines.allocated() || splines.extent(1) < qd::ndpotpairs || rows < n)
    ralo2(splines, qd::ndpotpairs, std::max(rows, n), 0, 0);
  std::vector<double> y2(static_cast<std::size_t>(n));
  set_curve_y(i, y);
  const std::vector<double> x = curve_x(i);
  if (n >= 1) spline(x.data(), y.data(), n, free_end, free_end, y2.data());
  for (int r = 1; r <= n; ++r) splines(i, r) = y2[static_cast<std::size_t>(r - 1)];
  hasspline(i) = true;
}

double distpotential_fcn() {
  double sum = 0.0;
  for (int i = 1; i <= qd::ndpotpairs; ++i) {
    if (!takes_part(i)) continue;
    const double d = pair_distance(i);
    potdist(i) = d;
    const int n = nvalues(i);
    const Column x = column(paircol(1, i));
    sum += (d < x[0] || d > x[n - 1]) ? 1.0 : splintfrompair(i, d);
  }
  return sum;
}

void distpotential_grad(Array<double>& g) {
  const int nf = qd::ndfree;
  if (!unit_sums.allocated() || unit_sums.ubound(2) != nf) unit_sums.allocate(1, 6, -1, nf);
  unit_sums.fill(0.0);
  bool any = false;
  for (int i = 1; i <= qd::ndpotpairs; ++i) {
    // Only the pairs that the energy evaluated, at a distance where the
    // direction of the pair is defined.
    if (!takes_part(i)) continue;
    const double d = potdist(i);
    const int n = nvalues(i);
    const Column x = column(paircol(1, i));
    if (d < x[0] || d > x[n - 1] || !(d > 0.0)) continue;
    const double u = splintfrompairderiv(i, d) * qd::wdpot / d;
    if (u == 0.0) continue;
    const int a = pairlist(1, i), b = pairlist(2, i);
    const double* p = atom_xyz(a);
    const double* q = atom_xyz(b);
    const double v[6] = {u * (p[1] * q[2] - p[2] * q[1]), u * (p[2] * q[0] - p[0] * q[2]),
                         u * (p[0] * q[1] - p[1] * q[0]), u * (p[0] - q[0]),
                         u * (p[1] - q[1]),               u * (p[2] - q[2])};
    const int ua = qd::iaunit(a), ub = qd::iaunit(b);
    if (ua == ub) continue;
    for (int l = 1; l <= 6; ++l) {
      unit_sums(l, ua) += v[l - 1];
      unit_sums(l, ub) -= v[l - 1];
    }
    any = true;
  }
  if (!any) return;
  for (int k = nf; k >= 1; --k)
    for (int l = 1; l <= 6; ++l) unit_sums(l, qd::iprev(k)) += unit_sums(l, k);
  for (int k = 1; k <= nf; ++k) {
    const double* c = atom_xyz(qd::ida(3, k));
    const double* b = atom_xyz(qd::ida(2, k));
    const double e[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    const double exc[3] = {e[1] * c[2] - e[2] * c[1], e[2] * c[0] - e[0] * c[2], e[0] * c[1] - e[1] * c[0]};
    // The axis is normalised by its length in these coordinates, as in the
    // other terms of the gradient.
    const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const double inv = len > 0.0 ? 1.0 / len : qd::dinvbl(k);
    g(k) += inv * (unit_sums(1, k) * e[0] + unit_sums(2, k) * e[1] + unit_sums(3, k) * e[2] +
                   unit_sums(4, k) * exc[0] + unit_sums(5, k) * exc[1] + unit_sums(6, k) * exc[2]);
  }
}

double getcurvemax(int i) {
  const int n = nvalues(i);
  double m = -std::numeric_limits<double>::max();
  if (n <= 0) return m;
  const Column y = column(paircol(2, i));
  for (int r = 0; r < n; ++r) m = std::max(m, y[r]);
  return m;
}

void grow_pairs(int n) {
  ialo2(pairlist, 2, n, 0, 0);
  ialo2(paircol, 2, n, 0, 0);
  ialo(nvalues, n, 0);
  lalo(hasspline, n, 0);
  ralo(potdist, n, 0);
  const int rows = splines.allocated() ? static_cast<int>(splines.extent(2)) : 0;
  ralo2(splines, n, std::max(rows, 1), 0, 0);
}

void grow_values(int cols, int rows) {
  const int c = values.allocated() ? static_cast<int>(values.extent(1)) : 0;
  const int r = values.allocated() ? static_cast<int>(values.extent(2)) : 0;
  if (values.allocated() && c >= cols && r >= rows) return;
  ralo2(values, std::max(c, std::max(cols, 1)), std::max(r, std::max(rows, 1)), 0, 0);
}

namespace {
// The target function finds the term once this unit is linked.
const bool hook_installed = [] {
  target_hooks::distpot.present = &present;
  target_hooks::distpot.value = &distpotential_fcn;
  target_hooks::distpot.gradient = &distpotential_grad;
  return true;
}();
}  // namespace

}  // namespace quarn::distpotential_module
