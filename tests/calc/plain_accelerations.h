// The articulated-body method of accel written out plainly, for checks:
// full 6 x 6 matrices, the transfer to the parent as the matrix products
// Phi^T P Phi with Phi = [[1, 0], [-D, 1]], every sum over the matrix
// index in order. accel must give the same accelerations bit for bit (it
// leaves out only terms with an exact zero factor).
#pragma once

#include <array>
#include <vector>

#include "calc/tree.h"
#include "calc/velocities.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "support/linalg.h"
#include "support/offset_array.h"

namespace quarn::testing_dynamics {

// Computes the accelerations of all degrees of freedom of a tree of rigid bodies in torsion-angle
// dynamics. A first pass collects velocity-dependent accelerations c and each body's inertia P and
// bias force z. An inward pass folds every body into its parent, leaving h and mu for the outward
// pass. The 6 x 6 system left at body 0 gives the base acceleration, from which the hinge
// accelerations follow outwards. The md arrays must already match the current coordinates and
// velocities, and iprev(k) must be smaller than k.
inline void plain_accel(const Array<double>& g, const Array<double>& vel, Array<double>& acc) {
  namespace qd = quarndata;
  namespace md = mddata;
  using V6 = std::array<double, 6>;
  using M6 = std::array<V6, 6>;
  const int n = qd::ndfree;
  const std::size_t nb = static_cast<std::size_t>(n) + 1;
  std::vector<M6> P(nb, M6{});
  std::vector<V6> z(nb, V6{}), c(nb, V6{}), a(nb, V6{}), h(nb, V6{});
  std::vector<double> mu(nb, 0.0);
  auto cross = [](const double* x, const double* y) {
    return std::array<double, 3>{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  };
  auto w = [](int k) { return std::array<double, 3>{md::v(1, k), md::v(2, k), md::v(3, k)}; };
  for (int k = 1; k <= n; ++k) {
    const int p = qd::iprev(k);
    const auto wk = w(k), wp = w(p);
    const double e[3] = {md::e(1, k), md::e(2, k), md::e(3, k)};
    const double dv[3] = {md::v(4, k) - md::v(4, p), md::v(5, k) - md::v(5, p), md::v(6, k) - md::v(6, p)};
    const auto we = cross(wk.data(), e);
    const auto wv = cross(wp.data(), dv);
    for (int i = 0; i < 3; ++i) {
      // Components 0 to 2 of each 6-vector are angular, 3 to 5 linear. c[0] stays zero because the
      // base has no parent.
      c[k][i] = vel(k) * we[i];
      c[k][i + 3] = wv[i];
    }
  }
  for (int k = 0; k <= n; ++k) {
    const double m = qd::tinert(0, k);
    M6& s = P[static_cast<std::size_t>(k)];
    for (int i = 3; i < 6; ++i) s[i][i] = m;
    if (qd::masmod == 1) {
      const double r[6] = {md::p(1, k), md::p(2, k), md::p(3, k), md::p(4, k), md::p(5, k), md::p(6, k)};
      const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
      for (int l = 0; l < 6; ++l) s[ij[l][0]][ij[l][1]] = s[ij[l][1]][ij[l][0]] = r[l];
      const double cm[3] = {md::cm(1, k), md::cm(2, k), md::cm(3, k)};
      // C = the cross-product matrix of cm, C^T below it.
      const double C[3][3] = {{0.0, -cm[2], cm[1]}, {cm[2], 0.0, -cm[0]}, {-cm[1], cm[0], 0.0}};
      // Writing both blocks from C[i][j] makes the lower one the transpose. No mass factor is
      // applied here, so cm must already contain it.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s[i][j + 3] = s[j + 3][i] = C[i][j];
      const auto wk = w(k);
      const double pw[3] = {md::pw(1, k), md::pw(2, k), md::pw(3, k)};
      const auto wpw = cross(wk.data(), pw);
      const double wc = wk[0] * cm[0] + wk[1] * cm[1] + wk[2] * cm[2];
      const double ww = wk[0] * wk[0] + wk[1] * wk[1] + wk[2] * wk[2];
      for (int i = 0; i < 3; ++i) {
        z[k][i] = wpw[i];
        // Expands w x (w x cm) as w (w.cm) - cm (w.w).
        z[k][i + 3] = wk[i] * wc - cm[i] * ww;
      }
    } else {
      for (int i = 0; i < 3; ++i) s[i][i] = qd::tinert(1, k);
    }
  }
  // Descending order guarantees that P[i] and z[i] hold the contributions of all children before i
  // is eliminated.
  for (int i = n; i >= 1; --i) {
    const int p = qd::iprev(i);
    M6& s = P[static_cast<std::size_t>(i)];
    for (int r = 0; r < 6; ++r) {
      double sum = 0.0;
      for (int j = 0; j < 6; ++j) sum += s[r][j] * c[i][j];
      z[i][r] += sum;
    }
    const double e[3] = {md::e(1, i), md::e(2, i), md::e(3, i)};
    V6 ps{};
    // Three columns suffice because the hinge axis has no linear part.
    for (int r = 0; r < 6; ++r) ps[r] = s[r][0] * e[0] + s[r][1] * e[1] + s[r][2] * e[2];
    const double d = e[0] * ps[0] + e[1] * ps[1] + e[2] * ps[2];
    // Without inertia about the axis, h and mu stay zero: acc(i) becomes 0 and the body is passed
    // on as if rigidly attached.
    if (d > 0.0) {
      for (int r = 0; r < 6; ++r) h[i][r] = ps[r] / d;
      mu[i] = (-g(i) - (e[0] * z[i][0] + e[1] * z[i][1] + e[2] * z[i][2])) / d;
      for (int r = 0; r < 6; ++r)
        for (int j = 0; j < 6; ++j) s[r][j] -= ps[r] * ps[j] / d;
      for (int r = 0; r < 6; ++r) z[i][r] += ps[r] * mu[i];
    }
    const double r1 = md::dr(1, i), r2 = md::dr(2, i), r3 = md::dr(3, i);
    M6 phi{};
    for (int j = 0; j < 6; ++j) phi[j][j] = 1.0;
    const double D[3][3] = {{0.0, -r3, r2}, {r3, 0.0, -r1}, {-r2, r1, 0.0}};
    for (int j = 0; j < 3; ++j)
      for (int t = 0; t < 3; ++t) phi[j + 3][t] = -D[j][t];
    M6 sp{}, t6{};
    for (int k = 0; k < 6; ++k)
      for (int t = 0; t < 6; ++t) {
        double sum = 0.0;
        for (int j = 0; j < 6; ++j) sum += s[k][j] * phi[j][t];
        sp[k][t] = sum;
      }
    for (int k = 0; k < 6; ++k)
      for (int t = 0; t < 6; ++t) {
        double sum = 0.0;
        for (int j = 0; j < 6; ++j) sum += phi[j][k] * sp[j][t];
        t6[k][t] = sum;
      }
    M6& pp = P[static_cast<std::size_t>(p)];
    for (int k = 0; k < 6; ++k)
      for (int t = k; t < 6; ++t) {
        pp[k][t] += t6[k][t];
        if (t != k) pp[t][k] = pp[k][t];
      }
    // Torque of the linear force about the parent's point: r = (1,0,0) with force (0,2,0) adds
    // (0,0,2).
    const double zr[3] = {r2 * z[i][5] - r3 * z[i][4], r3 * z[i][3] - r1 * z[i][5], r1 * z[i][4] - r2 * z[i][3]};
    for (int k = 0; k < 3; ++k) {
      z[p][k] += z[i][k] + zr[k];
      z[p][k + 3] += z[i][k + 3];
    }
  }
  Array2<double> b(6, 6);
  Array<double> diag(1, 6), rhs(1, 6), x(1, 6);
  for (int k = 0; k < 6; ++k) {
    for (int t = 0; t < 6; ++t) b(k + 1, t + 1) = P[0][k][t];
    rhs(k + 1) = z[0][k];
  }
  choldc(b, 6, 6, diag);
  cholsl(b, 6, 6, diag, rhs, x);
  // The base is free, so its acceleration solves P a = -z; g is read for hinges 1..n only.
  for (int k = 0; k < 6; ++k) a[0][k] = -x(k + 1);
  const double al1 = a[0][0], al2 = a[0][1], al3 = a[0][2];
  const double w1 = md::v(1, 0), w2 = md::v(2, 0), w3 = md::v(3, 0);
  const double q3 = qd::dval(-3), q2 = qd::dval(-2), q1 = qd::dval(-1), q0 = qd::dval(0);
  const double v3 = vel(-3), v2 = vel(-2), v1 = vel(-1), v0 = vel(0);
  acc(-4) = a[0][3];
  acc(-5) = a[0][4];
  acc(-6) = a[0][5];
  // Time derivative of the quaternion rate, q0 being the scalar part. At rest with q0 = 1 and the
  // others 0, acc(-3) = al3 / 2 and acc(0) = 0.
  acc(-3) = 0.5 * (al1 * q2 - al2 * q1 + al3 * q0 + w1 * v2 - w2 * v1 + w3 * v0);
  acc(-2) = 0.5 * (-al1 * q3 + al2 * q0 + al3 * q1 - w1 * v3 + w2 * v0 + w3 * v1);
  acc(-1) = 0.5 * (al1 * q0 + al2 * q3 - al3 * q2 + w1 * v0 + w2 * v3 - w3 * v2);
  acc(0) = 0.5 * (-al1 * q1 - al2 * q2 - al3 * q3 - w1 * v1 - w2 * v2 - w3 * v3);
  for (int i = 1; i <= n; ++i) {
    const int p = qd::iprev(i);
    const double r[3] = {md::dr(1, i), md::dr(2, i), md::dr(3, i)};
    const V6& ap = a[static_cast<std::size_t>(p)];
    V6 at{ap[0], ap[1], ap[2], ap[3] + ap[1] * r[2] - ap[2] * r[1], ap[4] + ap[2] * r[0] - ap[0] * r[2],
          ap[5] + ap[0] * r[1] - ap[1] * r[0]};
    double th = mu[i];
    // Uses the parent's acceleration before c is added, since z already included P c when mu was
    // formed.
    for (int k = 0; k < 6; ++k) th -= h[i][k] * at[k];
    acc(i) = th;
    for (int k = 0; k < 3; ++k) at[k] += th * md::e(k + 1, i);
    for (int k = 0; k < 6; ++k) a[i][k] = at[k] + c[i][k];
  }
}

}  // namespace quarn::testing_dynamics
