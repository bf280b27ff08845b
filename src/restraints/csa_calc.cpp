/*
 * Calculates CSA values for the current structure and turns their violations into a target term
 * and a gradient. violcsa first obtains tensor axes, from the tensor atoms or by a fit to the
 * dipolar couplings, then builds each restraint's frame, projects it on the axes and appends
 * violations to iaviol and aviol. csa_term and gradcsa read that list, and gradcsa also reuses
 * tennormals, csae and csaf, so violcsa must have run before them on the same coordinates. Since
 * violcsa does not reset jcsa, a caller that wants a fresh list sets it to 0 first.
 */
#include "restraints/csa_calc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/restraint_violations.h"
#include "calc/tree.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "interpreter/messages.h"
#include "restraints/rdc_calc.h"

namespace quarn::csa_module {

namespace qd = quarndata;

namespace {

// Gyromagnetic ratios (rad/(s T)) by atomic number, entry k at gam[k - 1]
// (H, C, N, F, P; the others 0), and internuclear distances (m), the N-H
// distance first. The magnitude factor uses those of H and N and the N-H
// distance.
constexpr double gam[15] = {2.67513e8, 0.0, 0.0, 0.0, 0.0, 6.7262e7, -2.7116e7, 0.0,
                            2.51662e8, 0.0, 0.0, 0.0, 0.0, 0.0,       1.08291e8};
constexpr double rab[13] = {1.041e-10, 1.117e-10, 1.525e-10, 2.461e-10, 1.329e-10,
                            1.458e-10, 2.425e-10, 2.117e-10, 2.533e-10, 2e-10,
                            2.144e-10, 1.08e-10,  1.532e-10};

// Set by the last evaluation: every restraint used the axes of tensor 1
// (fitted from the dipolar couplings) instead of those of its own tensor.
bool axes_from_fit = false;

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 position(int a) {
  const double* x = qd::coo.column(0) + 3L * a;
  return {x[0], x[1], x[2]};
}

// Axis tensor of restraint i, or 0 when it has no axes or no magnitude.
int axis_tensor(int i) {
  const int t = qd::icsat(i);
  // A restraint needs a magnitude of its own even when the fit supplies the axes: after a fit, a
  // restraint of tensor 3 takes the axes of tensor 1 but still csamag(3).
  if (t < 1 || !qd::csamag.allocated() || t > qd::csamag.ubound()) return 0;
  if (axes_from_fit) return 1;
  return t <= qd::ntensor && t <= qd::tennormals.extent(3) ? t : 0;
}

double rho_of(int t) {
  // A missing rhombicity counts as 0, which removes the terms in axes 1 and 2.
  return qd::csarho.allocated() && t <= qd::csarho.ubound() ? qd::csarho(t) : 0.0;
}

bool tensor_atoms_placed() {
  // With no tensors the loop is empty and the answer true: no fit is tried, and axis_tensor then
  // gives 0 for each restraint.
  for (int t = 1; t <= qd::ntensor; ++t)
    for (int a = 1; a <= 4; ++a) {
      const int atom = qd::tenatoms.allocated() && t <= qd::tenatoms.ubound(2) ? qd::tenatoms(a, t) : 0;
      if (atom < 1 || undefined_atom(atom)) return false;
    }
  return true;
}

// Fits tensor 1 from the dipolar couplings; false after an error.
bool fit_from_couplings() {
  wrnmsg("Missing tensor coordinates for CSA calculation. Using RDCs to calculate tensor with SVDFIT");
  if (qd::nrten < 1) {
    errmsg("No tensor for SVDFIT specified.");
    return false;
  }
  if (qd::nrten > 1) {
    errmsg("Missing tensor coordinates for CSA calculation.");
    return false;
  }
  if (qd::nrdc < 1) {
    errmsg("No RDCs defined to calculate tensor with SVDFIT.");
    return false;
  }
  if (!qd::csamag.allocated() || qd::csamag.ubound() < 1) qd::csamag.allocate(1, 1);
  if (!qd::csarho.allocated() || qd::csarho.ubound() < 1) qd::csarho.allocate(1, 1);
  if (!qd::rtene.allocated()) qd::rtene.allocate(3, 3, qd::nrten);
  Array<double> work(1, qd::nrdc);
  work.fill(0.0);
  rdcsvd(qd::csamag, qd::csarho, work);
  // Only the freshly fitted magnitude is converted: the other entries keep
  // their stored value instead of shrinking at every evaluation.
  qd::csamag(1) /= magnitude_factor();
  qd::ntensor = 1;
  // This makes tennormals anew, so it has to come before the fitted axes are copied in.
  work_arrays(1);
  for (int a = 1; a <= 3; ++a)
    for (int l = 1; l <= 3; ++l) qd::tennormals(l, a, 1) = qd::rtene(l, a, 1);
  axes_from_fit = true;
  return true;
}

}  // namespace

void work_arrays(int tensors) {
  const int n = std::max(qd::ncsa, 1);
  qd::iaviol.allocate(1, n);
  qd::aviol.allocate(1, n);
  qd::csae.allocate(3, 3, n);
  qd::csaf.allocate(3, 3, n);
  qd::tennormals.allocate(3, 3, std::max(tensors, 1));
}

// gam[6] is negative, so the leading minus makes the factor positive, about 10.8: a dipolar
// magnitude of 21.6 becomes a CSA magnitude of about 2.
double magnitude_factor() { return -(1.6790846496194955e-45 * gam[0] * gam[6]) / (rab[0] * rab[0] * rab[0]); }

void calculatedelta(int p, int q, int r, std::array<Vec3, 3>& m) {
  const Vec3 xp = position(p), xq = position(q), xr = position(r);
  const Vec3 u = unit({xq[0] - xp[0], xq[1] - xp[1], xq[2] - xp[2]});
  const Vec3 w = unit({xr[0] - xp[0], xr[1] - xp[1], xr[2] - xp[2]});
  // Rounding can push the product of two unit vectors just past 1, where acos gives NaN. The three
  // atoms must not lie on one line, since s divides below.
  const double theta = std::acos(std::clamp(dot(u, w), -1.0, 1.0));
  const double s = std::sin(theta);
  for (int l = 0; l < 3; ++l) {
    // Combines u and w into a unit vector at the angle omega from u. For theta = 120 and omega =
    // 40 degrees the weights are 1.137 for u and 0.742 for w. The next line is the derivative with
    // respect to omega, which stands at right angles to it.
    m[0][l] = (std::sin(theta - omega) * u[l] + std::sin(omega) * w[l]) / s;
    m[1][l] = (-std::cos(theta - omega) * u[l] + std::cos(omega) * w[l]) / s;
  }
  m[2] = cross(m[0], m[1]);
  double norm = 0.0;
  // Three orthogonal unit columns have the Frobenius norm sqrt(3), so each column ends with length
  // 0.577.
  for (const Vec3& c : m) norm += dot(c, c);
  norm = std::sqrt(norm);
  for (Vec3& c : m)
    for (double& x : c) x /= norm;
}

void violcsa(Array<double>* values) {
  axes_from_fit = false;
  if (tensor_atoms_placed()) {
    if (!qd::tennormals.allocated() || qd::tennormals.extent(3) < qd::ntensor) work_arrays(qd::ntensor);
    for (int t = 1; t <= qd::ntensor; ++t) {
      const Vec3 o = position(qd::tenatoms(4, t));
      for (int a = 1; a <= 3; ++a) {
        const Vec3 x = position(qd::tenatoms(a, t));
        const Vec3 e = unit({x[0] - o[0], x[1] - o[1], x[2] - o[2]});
        for (int l = 1; l <= 3; ++l) qd::tennormals(l, a, t) = e[l - 1];
      }
    }
  } else if (!fit_from_couplings()) {
    return;
  }
  if (!qd::csae.allocated() || qd::csae.extent(3) < qd::ncsa) work_arrays(qd::ntensor);
  // The values in delta sum to 0, so these equal d1 - d3 = -161.2 and d2 - d3 = -98.3, and the
  // value is expressed by the first two frame columns.
  const double c1 = 2.0 * delta[0] + delta[1], c2 = delta[0] + 2.0 * delta[1];
  for (int i = qd::ncsa; i >= 1; --i) {
    const int t = axis_tensor(i);
    if (t == 0) continue;  // no axes: not judged
    // An atom without coordinates gives the frame no direction: not judged.
    if (undefined_atom(qd::ias(qd::icsaa(1, i))) || undefined_atom(qd::ias(qd::icsaa(2, i))) ||
        undefined_atom(qd::ias(qd::icsaa(3, i))))
      continue;
    std::array<Vec3, 3> m;
    calculatedelta(qd::ias(qd::icsaa(1, i)), qd::ias(qd::icsaa(2, i)), qd::ias(qd::icsaa(3, i)), m);
    for (int j = 1; j <= 3; ++j)
      for (int l = 1; l <= 3; ++l) qd::csae(l, j, i) = m[j - 1][l - 1];
    for (int a = 1; a <= 3; ++a)
      for (int j = 1; j <= 3; ++j) {
        double s = 0.0;
        for (int l = 1; l <= 3; ++l) s += qd::tennormals(l, a, t) * m[j - 1][l - 1];
        qd::csaf(a, j, i) = s;
      }
    const int own = qd::icsat(i);
    const double mag = qd::csamag(own), rho = rho_of(own);
    auto f = [i](int a, int j) { return qd::csaf(a, j, i); };
    const double calc = (c1 * (3.0 * f(3, 1) * f(3, 1) - 1.0 + 1.5 * rho * (f(1, 1) * f(1, 1) - f(2, 1) * f(2, 1))) +
                         c2 * (3.0 * f(3, 2) * f(3, 2) - 1.0 + 1.5 * rho * (f(1, 2) * f(1, 2) - f(2, 2) * f(2, 2)))) *
                        mag / 3.0;
    // values may be csa itself, as in setcsa. The write comes before the comparison, so d is then
    // 0 and a tolerance of 0 or more lists no violation.
    if (values) (*values)(i) = calc;
    const double d = calc - qd::csa(i);
    // With calc = 8, an observed value of 10 and a tolerance of 0.5, d is -2 and v is 1.5, stored
    // as -1.5. The sign gives gradcsa its direction.
    const double v = std::max(std::fabs(d) - qd::tolcsa(i), 0.0);
    if (v > 0.0) {
      ++qd::jcsa;
      qd::iaviol(qd::jcsa) = i;
      qd::aviol(qd::jcsa) = d < 0.0 ? -v : v;
    }
  }
}

double csa_term() {
  double s = 0.0;
  for (int k = 1; k <= qd::jcsa; ++k) s += qd::weicsa(qd::iaviol(k)) * qd::aviol(k) * qd::aviol(k);
  return s;
}

void gradcsa(Array<double>& g) {
  const int nf = qd::ndfree;
  if (qd::jcsa < 1 || nf < 1) return;
  std::vector<Vec3> torque(static_cast<std::size_t>(nf) + 2, Vec3{});
  // The shift by one leaves room for body numbers -1 and 0.
  auto body = [&torque](int u) -> Vec3& { return torque[static_cast<std::size_t>(u + 1)]; };
  const double c1 = 2.0 * delta[0] + delta[1], c2 = delta[0] + 2.0 * delta[1];
  for (int k = 1; k <= qd::jcsa; ++k) {
    const int d = qd::iaviol(k);
    const int t = axis_tensor(d);  // the axes the value used
    if (t == 0) continue;
    const int own = qd::icsat(d);
    Vec3 ax[3], e[2];
    for (int l = 0; l < 3; ++l) {
      for (int a = 0; a < 3; ++a) ax[a][l] = qd::tennormals(l + 1, a + 1, t);
      for (int j = 0; j < 2; ++j) e[j][l] = qd::csae(l + 1, j + 1, d);
    }
    const double rho = rho_of(own), mag = qd::csamag(own), w = qd::weicsa(d), a = qd::aviol(k);
    // Derivative of the weighted squared violation through calc. The 3 that comes from 3 f^2 and
    // from 1.5 rho f^2 cancels the division by 3 in the value.
    const double s[2] = {2.0 * qd::wcsa * c1 * w * a * mag, 2.0 * qd::wcsa * c2 * w * a * mag};
    const int b0 = qd::iaunit(qd::ias(qd::icsaa(1, d)));
    // Body of the tensor whose axes were used (an unset atom counts as the
    // base body).
    const int ta = qd::tenatoms.allocated() && t <= qd::tenatoms.ubound(2) ? qd::tenatoms(1, t) : 0;
    const int bt = qd::iaunit(ta);
    for (int j = 0; j < 2; ++j) {
      auto f = [d, j](int x) { return qd::csaf(x, j + 1, d); };
      Vec3 tv;
      for (int l = 0; l < 3; ++l) tv[l] = 2.0 * f(3) * ax[2][l] + rho * f(1) * ax[0][l] - rho * f(2) * ax[1][l];
      const Vec3 b = cross(tv, e[j]);
      const int bj = std::max(b0, qd::iaunit(qd::ias(qd::icsaa(j + 2, d))));
      for (int l = 0; l < 3; ++l) {
        // Frame and tensor get opposite torques, so they cancel in units that turn both. With bj =
        // 5 and bt = 3 on one chain, the angles of units 4 and 5 feel the restraint and those up
        // to 3 do not.
        body(bj)[l] += s[j] * b[l];
        body(bt)[l] -= s[j] * b[l];
      }
    }
  }
  // Going from the last unit to the first passes on complete sums, which requires iprev(i) to be
  // less than i.
  for (int i = nf; i >= 1; --i)
    for (int l = 0; l < 3; ++l) body(qd::iprev(i))[l] += body(i)[l];
  for (int i = 1; i <= nf; ++i) {
    const Vec3 x2 = position(qd::ida(2, i)), x3 = position(qd::ida(3, i));
    // The vector points from the third axis atom back to the second, which supplies the minus sign
    // left out of cross(tv, e).
    const Vec3 b = {x2[0] - x3[0], x2[1] - x3[1], x2[2] - x3[2]};
    // The axis is normalised by its length in these coordinates, as in the
    // other terms of the gradient.
    const double len = std::sqrt(dot(b, b));
    g(i) += (len > 0.0 ? 1.0 / len : qd::dinvbl(i)) * dot(body(i), b);
  }
}

namespace {
void install_csa_hooks() {
  target_hooks::violcsa = [] { violcsa(nullptr); };
  target_hooks::csa_term = &csa_term;
  target_hooks::gradcsa = &gradcsa;
}
// Initialising this constant runs the installer, so the hooks are set without an explicit call.
const bool hooks_installed = (install_csa_hooks(), true);
}  // namespace

}  // namespace quarn::csa_module
