/*
 * Back-calculates dipolar couplings either from tensor atoms or from a least-squares fit of the
 * alignment to the observed values. rdcval picks the route, fills one coupling per restraint and
 * averages these over restraint groups; both routes mark a restraint without a result as NaN. The
 * choice is held in the shared flag useten, which rdcval may clear, and the fit also depends on
 * the selection in rdcsel. During static initialization the unit registers rdcval and pcsval with
 * the violation code.
 */
#include "restraints/rdc_calc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "calc/restraint_violations.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "restraints/pcs_calc.h"
#include "support/linalg.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/svd.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Unit vector from atom a to atom b (current structure).
std::array<double, 3> direction(int a, int b) {
  // Two coinciding atoms give 0/0, hence NaN components; callers that need a real direction check
  // rdc_placed.
  std::array<double, 3> v{};
  double s = 0.0;
  for (int k = 1; k <= 3; ++k) {
    v[k - 1] = q::coo(k, b) - q::coo(k, a);
    s += v[k - 1] * v[k - 1];
  }
  s = std::sqrt(s);
  for (double& x : v) x /= s;
  return v;
}

// Unit bond vector of restraint i, its atoms read through the stereo
// permutation.
std::array<double, 3> bond(int i) { return direction(q::ias(q::irdca(1, i)), q::ias(q::irdca(2, i))); }

// True when all four atoms of RDC tensor t lack coordinates.
bool tensor_without_coordinates(int t) {
  for (int k = 1; k <= 4; ++k)
    if (!undefined_atom(q::irtena(k, t))) return false;
  return true;
}

// Atom 4 of a tensor is its origin and atoms 1 to 3 give the x, y and z axes. A bond along z has c
// = (0, 0, 1) and a coupling of 2 * scale * magnitude.
void tensor_couplings(Array<double>& d) {
  for (int t = 1; t <= q::nrten; ++t)
    for (int k = 1; k <= 3; ++k) {
      const auto e = direction(q::irtena(4, t), q::irtena(k, t));
      for (int l = 1; l <= 3; ++l) q::rtene(l, k, t) = e[l - 1];
    }
  for (int i = q::nrdc; i >= 1; --i) {
    const int t = q::irdct(i);
    const auto v = bond(i);
    double c[3] = {0.0, 0.0, 0.0};
    for (int k = 1; k <= 3; ++k) {
      q::rdce(k, i) = v[k - 1];
      // This skip keeps an invalid tensor index from being used to read rtene; the bond vector in
      // rdce is still stored.
      if (t < 1 || t > q::nrten) continue;
      for (int l = 1; l <= 3; ++l) c[k - 1] += v[l - 1] * q::rtene(l, k, t);
      q::rdcf(k, i) = c[k - 1];
    }
    if (t < 1 || t > q::nrten || !rdc_placed(i)) {
      d(i) = kNoValue;
      continue;
    }
    d(i) = q::rdcsca(i) * q::rdcmag(t) *
           ((3.0 * c[2] * c[2] - 1.0) + 1.5 * q::rdcrho(t) * (c[0] * c[0] - c[1] * c[1]));
  }
}

}  // namespace

bool undefined_atom(int a) { return a <= 0 || !q::atom_defined(a); }

bool rdc_placed(int i) {
  const int a = q::ias(q::irdca(1, i)), b = q::ias(q::irdca(2, i));
  if (undefined_atom(a) || undefined_atom(b)) return false;
  // Atoms at one place give no direction.
  return q::coo(1, a) != q::coo(1, b) || q::coo(2, a) != q::coo(2, b) || q::coo(3, a) != q::coo(3, b);
}

bool rdc_fitted(int i, int t) {
  return q::irdct(i) == t && q::rdcsel(i) && rdc_placed(i) && std::isfinite(q::rdc(i) / q::rdcsca(i));
}

void rdcval(Array<double>& values) {
  const int n = q::nrdc;
  if (n <= 0) return;
  if (q::useten) {
    for (int t = 1; t <= q::nrten; ++t) {
      if (!tensor_without_coordinates(t)) continue;
      // One tensor without any placed atom switches all tensors to the fit, and the flag stays
      // cleared after the call.
      q::useten = false;
      wrnmsg("Missing tensor coordinates. Using SVD for RDC calculation.");
      break;
    }
  }
  Array<double> d(1, n);
  if (q::useten) {
    tensor_couplings(d);
  } else {
    // rdcsvd writes only the restraints it fits, so the rest must hold NaN beforehand.
    for (int i = 1; i <= n; ++i) d(i) = kNoValue;
    const int m = std::max(q::nrten, 1);
    Array<double> mag(1, m), rho(1, m);
    rdcsvd(mag, rho, d);
  }
  double sum = 0.0;
  // Couplings of later group members are summed before the first one, with inrdc >= 0, takes their
  // mean and resets the sum.
  for (int i = n; i >= 1; --i) {
    sum += d(i);
    if (q::inrdc(i) >= 0) {
      values(i) = sum / q::inrdc(i);
      sum = 0.0;
    }
  }
}

void rdcsvd(Array<double>& mag, Array<double>& rho, Array<double>& values) {
  const double cut = widen(1.0e-6f);
  for (int t = 1; t <= q::nrten; ++t) {
    int n = 0;
    for (int i = 1; i <= q::nrdc; ++i)
      if (rdc_fitted(i, t)) ++n;
    if (n == 0) continue;
    // Fewer than five rows are padded with zero rows, which leave the
    // least-squares solution as it is.
    const int rows = std::max(n, 5);
    Array2<double> a(rows, 5), u(rows, 5), v(5, 5);
    Array<double> b(1, rows), w(1, 5), s(1, 5);
    Array<int> member(1, n);
    for (int m = 1; m <= rows; ++m) {
      b(m) = 0.0;
      for (int k = 1; k <= 5; ++k) a(m, k) = 0.0;
    }
    int m = 0;
    for (int i = 1; i <= q::nrdc; ++i) {
      if (!rdc_fitted(i, t)) continue;
      member(++m) = i;
      b(m) = q::rdc(i) / q::rdcsca(i);
      const auto e = bond(i);
      const double x = e[0], y = e[1], z = e[2];
      // The order matrix has zero trace, so Sxx = -Syy - Szz and five unknowns remain: Syy, Szz,
      // Sxy, Sxz, Syz. A bond along z gives the row (0, 1, 0, 0, 0), whose coupling is Szz alone.
      a(m, 1) = y * y - x * x;
      a(m, 2) = z * z - x * x;
      a(m, 3) = 2.0 * x * y;
      a(m, 4) = 2.0 * x * z;
      a(m, 5) = 2.0 * y * z;
    }
    // The decomposition works on a copy because the rows of a are needed again for the fitted
    // couplings.
    for (int r = 1; r <= rows; ++r)
      for (int k = 1; k <= 5; ++k) u(r, k) = a(r, k);
    svd(u, rows, 5, rows, 5, w, v);
    double wmax = 0.0;
    for (int k = 1; k <= 5; ++k) wmax = std::max(wmax, w(k));
    // Singular values far below the largest belong to combinations the bonds hardly determine;
    // with wmax = 10, those under about 1e-5 are zeroed to keep them from dominating the solution.
    for (int k = 1; k <= 5; ++k)
      if (w(k) < cut * wmax) w(k) = 0.0;
    svdbs(u, w, v, rows, 5, rows, 5, b, s);
    Array2<double> order(3, 3), vec(3, 3);
    order(1, 1) = -s(1) - s(2);
    order(2, 2) = s(1);
    order(3, 3) = s(2);
    order(1, 2) = order(2, 1) = s(3);
    order(1, 3) = order(3, 1) = s(4);
    order(2, 3) = order(3, 2) = s(5);
    Array<double> lambda(1, 3), size(1, 3);
    Array<int> perm(1, 3);
    int nrot = 0;
    jacobi(order, 3, 3, lambda, vec, nrot);
    // Axes are ordered by the absolute eigenvalue: the largest becomes z, the smallest x.
    for (int k = 1; k <= 3; ++k) size(k) = std::fabs(lambda(k));
    rsort(size, perm, 3, 0);
    for (int k = 1; k <= 3; ++k)
      for (int l = 1; l <= 3; ++l) q::rtene(l, k, t) = vec(l, perm(k));
    // Couplings that are all zero give the zero tensor (magnitude +0, not
    // the -0 of a negative zero eigenvalue), which has no rhombicity of
    // its own.
    mag(t) = lambda(perm(3)) / 2.0 + 0.0;
    // Eigenvalues -1, -2, 3 for x, y, z give magnitude 1.5 and rhombicity (-1 + 2) / 4.5 = 0.22.
    // The coupling formula then returns 1.5 * (-1 + 0.33) = -1 along x, as it must.
    rho(t) = mag(t) != 0.0 ? (lambda(perm(1)) - lambda(perm(2))) / (3.0 * mag(t)) : 0.0;
    for (int r = 1; r <= n; ++r) {
      double c = 0.0;
      for (int k = 1; k <= 5; ++k) c += a(r, k) * s(k);
      // The fit was made on couplings divided by their scale factors, so the scale is multiplied
      // back in.
      values(member(r)) = q::rdcsca(member(r)) * c;
    }
  }
}

namespace {

void install_orientation_hooks() {
  // pcsval is registered here as well, so its hook also depends on this unit being linked.
  target_hooks::rdcval = &rdcval;
  target_hooks::pcsval = &pcsval;
}

// The violation code finds the back-calculations once this unit is linked.
const bool hooks_installed = (install_orientation_hooks(), true);

}  // namespace

}  // namespace quarn
