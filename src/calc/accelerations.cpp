#include "calc/accelerations.h"

#include <array>
#include <vector>

#include "calc/tree.h"
#include "calc/velocities.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "support/linalg.h"

namespace quarn {

namespace qd = quarndata;
namespace md = mddata;

namespace {

using Vec6 = std::array<double, 6>;

// Packed positions of the symmetric 6 x 6 matrix [[R, C], [C^T, M]]:
// entry (row, column) of the upper triangle.
constexpr int kPacked[6][6] = {{1, 4, 5, 7, 10, 11},   {0, 2, 6, 13, 8, 12},
                               {0, 0, 3, 14, 15, 9},  {0, 0, 0, 16, 19, 20},
                               {0, 0, 0, 0, 17, 21},  {0, 0, 0, 0, 0, 18}};

// Offset in the packed column of entry (row, column), either triangle.
constexpr int at(int r, int c) { return r <= c ? kPacked[r][c] - 1 : kPacked[c][r] - 1; }

// Work arrays of accel, kept between calls (a dynamics step allocates
// nothing); every element that a call reads it has written first.
struct Work {
  std::vector<Vec6> z, c, a, h;
  std::vector<double> mu;
  void fit(std::size_t n) {
    if (z.size() == n) return;
    for (std::vector<Vec6>* v : {&z, &c, &a, &h}) v->assign(n, Vec6{});
    mu.assign(n, 0.0);
  }
};
Work work;

// Step 3 for body i: its articulated inertia (packed column q) and bias
// force z from its rigid values, then both carried to the parent (packed
// column pp, bias force zp). e is the axis of torsion i, c its
// velocity-product acceleration, r = dr(., i), g = g(i). Every product and
// sum is the one of the plain formulation with full 6 x 6 matrices, in the
// same order; only the terms with an exact zero factor (the diagonal of
// the cross-product matrix) are left out, which changes no value.
inline void articulate(double* q, double* z, const double* c, const double* e, const double* r, double g,
                       double* h, double& mu, double* pp, double* zp) {
  double s[6][6];
  #pragma GCC unroll 6
  for (int i = 0; i < 6; ++i)
    #pragma GCC unroll 6
    for (int j = 0; j < 6; ++j) s[i][j] = q[at(i, j)];
  #pragma GCC unroll 6
  for (int i = 0; i < 6; ++i) {
    double sum = 0.0;
    #pragma GCC unroll 6
    for (int j = 0; j < 6; ++j) sum += s[i][j] * c[j];
    z[i] += sum;
  }
  double ps[6];
  #pragma GCC unroll 6
  for (int i = 0; i < 6; ++i) ps[i] = s[i][0] * e[0] + s[i][1] * e[1] + s[i][2] * e[2];
  const double di = e[0] * ps[0] + e[1] * ps[1] + e[2] * ps[2];
  if (di > 0.0) {
    #pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) h[i] = ps[i] / di;
    const double u = -g - (e[0] * z[0] + e[1] * z[1] + e[2] * z[2]);
    mu = u / di;
    // (ps_i ps_j) / di is the same for (i, j) and (j, i): the upper
    // triangle, mirrored.
    #pragma GCC unroll 6
    for (int i = 0; i < 6; ++i)
      #pragma GCC unroll 6
      for (int j = i; j < 6; ++j) s[j][i] = s[i][j] -= ps[i] * ps[j] / di;
    #pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) z[i] += ps[i] * mu;
  } else {
    // No inertia about the axis: the torsion moves with its parent.
    #pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) h[i] = 0.0;
    mu = 0.0;
  }
  #pragma GCC unroll 6
  for (int i = 0; i < 6; ++i)
    #pragma GCC unroll 6
    for (int j = i; j < 6; ++j) q[kPacked[i][j] - 1] = s[i][j];

  // Carried to the parent: P_p += Phi^T P Phi, z_p += Phi^T z with
  // Phi = [[1, 0], [-D, 1]], D the cross-product matrix of r. With
  // F = -D = [[0, r3, -r2], [-r3, 0, r1], [r2, -r1, 0]]: (P Phi)(k, t) =
  // P(k, t) + P(k, 3) F(0, t) + P(k, 4) F(1, t) + P(k, 5) F(2, t) for
  // t < 3, P(k, t) for t >= 3; then Phi^T adds F(0, k) row 3 + F(1, k)
  // row 4 + F(2, k) row 5 to rows k < 3.
  const double r1 = r[0], r2 = r[1], r3 = r[2];
  double sp[6][6];
  #pragma GCC unroll 6
  for (int k = 0; k < 6; ++k) {
    sp[k][0] = (s[k][0] + s[k][4] * -r3) + s[k][5] * r2;
    sp[k][1] = (s[k][1] + s[k][3] * r3) + s[k][5] * -r1;
    sp[k][2] = (s[k][2] + s[k][3] * -r2) + s[k][4] * r1;
    #pragma GCC unroll 6
    for (int t = 3; t < 6; ++t) sp[k][t] = s[k][t];
  }
  #pragma GCC unroll 6
  for (int t = 0; t < 6; ++t) pp[kPacked[0][t] - 1] += (sp[0][t] + -r3 * sp[4][t]) + r2 * sp[5][t];
  #pragma GCC unroll 6
  for (int t = 1; t < 6; ++t) pp[kPacked[1][t] - 1] += (sp[1][t] + r3 * sp[3][t]) + -r1 * sp[5][t];
  #pragma GCC unroll 6
  for (int t = 2; t < 6; ++t) pp[kPacked[2][t] - 1] += (sp[2][t] + -r2 * sp[3][t]) + r1 * sp[4][t];
  #pragma GCC unroll 6
  for (int k = 3; k < 6; ++k)
    #pragma GCC unroll 6
    for (int t = k; t < 6; ++t) pp[kPacked[k][t] - 1] += sp[k][t];
  const double zr[3] = {r2 * z[5] - r3 * z[4], r3 * z[3] - r1 * z[5], r1 * z[4] - r2 * z[3]};
  #pragma GCC unroll 6
  for (int k = 0; k < 3; ++k) {
    zp[k] += z[k] + zr[k];
    zp[k + 3] += z[k + 3];
  }
}

}  // namespace

void accel(const Array<double>& g, const Array<double>& vel, Array<double>& acc) {
  const int nfree = qd::ndfree;
  const bool mode1 = qd::masmod == 1;
  work.fit(static_cast<std::size_t>(nfree) + 1);
  Vec6* const z = work.z.data();
  Vec6* const c = work.c.data();
  Vec6* const a = work.a.data();
  Vec6* const h = work.h.data();
  double* const mu = work.mu.data();
  // The body data through plain pointers: body k's columns of v and p at
  // 6 k and 21 k, torsion k's axis and shift (e, dr) at 3 (k - 1), its
  // rate at k from vel(0) and its gradient at k - 1.
  const double* const v = md::v.column(0);
  double* const packed = md::p.column(0);
  const double* const axis = nfree > 0 ? md::e.column(1) : nullptr;
  const double* const shift = nfree > 0 ? md::dr.column(1) : nullptr;
  const int* const parent = &qd::iprev(0);
  const double* const rate = &vel(0);
  const double* const force = nfree > 0 ? &g(1) : nullptr;

  // 1. Velocity-product accelerations: c_k = (rate_k (w_k x e_k), w_p x (v_k - v_p)).
  c[0] = Vec6{};
  for (int k = 1; k <= nfree; ++k) {
    const double* wk = v + 6L * k;
    const double* wp = v + 6L * parent[k];
    const double* ek = axis + 3L * (k - 1);
    const double dv[3] = {wk[3] - wp[3], wk[4] - wp[4], wk[5] - wp[5]};
    const double we[3] = {wk[1] * ek[2] - wk[2] * ek[1], wk[2] * ek[0] - wk[0] * ek[2],
                          wk[0] * ek[1] - wk[1] * ek[0]};
    const double wv[3] = {wp[1] * dv[2] - wp[2] * dv[1], wp[2] * dv[0] - wp[0] * dv[2],
                          wp[0] * dv[1] - wp[1] * dv[0]};
    for (int i = 0; i < 3; ++i) {
      c[k][i] = rate[k] * we[i];
      c[k][i + 3] = wv[i];
    }
  }

  // 2. Rigid-body inertia and bias force of every body.
  for (int k = 0; k <= nfree; ++k) {
    double* q = packed + 21L * k;
    const double m = qd::tinert(0, k);
    if (mode1) {
      const double c1 = md::cm(1, k), c2 = md::cm(2, k), c3 = md::cm(3, k);
      q[6] = q[7] = q[8] = 0.0;
      q[9] = -c3;
      q[10] = c2;
      q[11] = -c1;
      q[12] = c3;
      q[13] = -c2;
      q[14] = c1;
      q[15] = q[16] = q[17] = m;
      q[18] = q[19] = q[20] = 0.0;
      const double* w = v + 6L * k;
      const double pwk[3] = {md::pw(1, k), md::pw(2, k), md::pw(3, k)};
      const double wpw[3] = {w[1] * pwk[2] - w[2] * pwk[1], w[2] * pwk[0] - w[0] * pwk[2],
                             w[0] * pwk[1] - w[1] * pwk[0]};
      const double wc = w[0] * c1 + w[1] * c2 + w[2] * c3;
      const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
      const double cc[3] = {c1, c2, c3};
      for (int i = 0; i < 3; ++i) {
        z[k][i] = wpw[i];
        z[k][i + 3] = w[i] * wc - cc[i] * ww;
      }
    } else {
      // Element by element: a loop of zeros becomes a call of memset,
      // which costs more than these stores.
      const double j = qd::tinert(1, k);
      q[0] = q[1] = q[2] = j;
      q[3] = q[4] = q[5] = q[6] = q[7] = q[8] = q[9] = q[10] = q[11] = q[12] = q[13] = q[14] = 0.0;
      q[15] = q[16] = q[17] = m;
      q[18] = q[19] = q[20] = 0.0;
      z[k] = Vec6{};
    }
  }

  // 3. Tips to base: articulated inertia and bias force.
  for (int i = nfree; i >= 1; --i) {
    const int p = parent[i];
    articulate(packed + 21L * i, z[i].data(), c[i].data(), axis + 3L * (i - 1), shift + 3L * (i - 1), force[i - 1],
               h[i].data(), mu[i], packed + 21L * p, z[p].data());
  }

  // 4. Base body.
  {
    static Array2<double> b(6, 6);
    static Array<double> diag(1, 6), rhs(1, 6), x(1, 6);
    const double* q = packed;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) b(i + 1, j + 1) = q[at(i, j)];
    for (int i = 0; i < 6; ++i) rhs(i + 1) = z[0][i];
    choldc(b, 6, 6, diag);
    cholsl(b, 6, 6, diag, rhs, x);
    for (int i = 0; i < 6; ++i) a[0][i] = -x(i + 1);
  }
  const double al1 = a[0][0], al2 = a[0][1], al3 = a[0][2];
  const double w1 = v[0], w2 = v[1], w3 = v[2];
  const double q3 = qd::dval(-3), q2 = qd::dval(-2), q1 = qd::dval(-1), q0 = qd::dval(0);
  const double r3 = vel(-3), r2 = vel(-2), r1 = vel(-1), r0 = vel(0);
  acc(-4) = a[0][3];
  acc(-5) = a[0][4];
  acc(-6) = a[0][5];
  acc(-3) = 0.5 * (al1 * q2 - al2 * q1 + al3 * q0 + w1 * r2 - w2 * r1 + w3 * r0);
  acc(-2) = 0.5 * (-al1 * q3 + al2 * q0 + al3 * q1 - w1 * r3 + w2 * r0 + w3 * r1);
  acc(-1) = 0.5 * (al1 * q0 + al2 * q3 - al3 * q2 + w1 * r0 + w2 * r3 - w3 * r2);
  acc(0) = 0.5 * (-al1 * q1 - al2 * q2 - al3 * q3 - w1 * r1 - w2 * r2 - w3 * r3);

  // 5. Base to tips.
  double* const out = &acc(0);
  for (int i = 1; i <= nfree; ++i) {
    const double* r = shift + 3L * (i - 1);
    const double* ap = a[parent[i]].data();
    Vec6 at6{ap[0], ap[1], ap[2], ap[3] + ap[1] * r[2] - ap[2] * r[1],
             ap[4] + ap[2] * r[0] - ap[0] * r[2], ap[5] + ap[0] * r[1] - ap[1] * r[0]};
    double th = mu[i];
    for (int q = 0; q < 6; ++q) th -= h[i][q] * at6[q];
    out[i] = th;
    const double* e = axis + 3L * (i - 1);
    for (int q = 0; q < 3; ++q) at6[q] += th * e[q];
    for (int q = 0; q < 6; ++q) a[i][q] = at6[q] + c[i][q];
  }
}

}  // namespace quarn
