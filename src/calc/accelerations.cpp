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
using Mat6 = std::array<std::array<double, 6>, 6>;  // m[row][column]

// Packed positions of the symmetric 6 x 6 matrix [[R, C], [C^T, M]]:
// entry (row, column) of the upper triangle.
constexpr int kPacked[6][6] = {{1, 4, 5, 7, 10, 11},   {0, 2, 6, 13, 8, 12},
                               {0, 0, 3, 14, 15, 9},  {0, 0, 0, 16, 19, 20},
                               {0, 0, 0, 0, 17, 21},  {0, 0, 0, 0, 0, 18}};

// Packed matrix of body k: element kPacked[i][j] - 1 of the result.
double* packed(int k) { return md::p.column(k); }

Mat6 unpack(int k) {
  const double* q = packed(k);
  Mat6 s;
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) s[i][j] = s[j][i] = q[kPacked[i][j] - 1];
  return s;
}

void pack(const Mat6& s, int k) {
  double* q = packed(k);
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) q[kPacked[i][j] - 1] = s[i][j];
}

}  // namespace

void accel(const Array<double>& g, const Array<double>& vel, Array<double>& acc) {
  const int nfree = qd::ndfree;
  const bool mode1 = qd::masmod == 1;
  const std::size_t nb = static_cast<std::size_t>(nfree) + 1;
  // Work arrays kept between calls: a dynamics step allocates nothing.
  static std::vector<Vec6> z, c, a, h;
  static std::vector<double> d, mu;
  for (std::vector<Vec6>* v : {&z, &c, &a, &h}) v->assign(nb, Vec6{});
  d.assign(nb, 0.0);
  mu.assign(nb, 0.0);

  auto omega = [](int k) { return std::array<double, 3>{md::v(1, k), md::v(2, k), md::v(3, k)}; };
  auto cross = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
    return std::array<double, 3>{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                                 x[0] * y[1] - x[1] * y[0]};
  };

  // 1. Velocity-product accelerations.
  c[0] = Vec6{};
  for (int k = 1; k <= nfree; ++k) {
    const int p = qd::iprev(k);
    const auto wk = omega(k);
    const auto wp = omega(p);
    const std::array<double, 3> ek{md::e(1, k), md::e(2, k), md::e(3, k)};
    const std::array<double, 3> dv{md::v(4, k) - md::v(4, p), md::v(5, k) - md::v(5, p),
                                   md::v(6, k) - md::v(6, p)};
    const auto we = cross(wk, ek);
    const auto wv = cross(wp, dv);
    for (int i = 0; i < 3; ++i) {
      c[k][i] = vel(k) * we[i];
      c[k][i + 3] = wv[i];
    }
  }

  // 2. Rigid-body inertia and bias force of every body.
  for (int k = 0; k <= nfree; ++k) {
    const double m = qd::tinert(0, k);
    if (mode1) {
      const double c1 = md::cm(1, k), c2 = md::cm(2, k), c3 = md::cm(3, k);
      md::p(7, k) = md::p(8, k) = md::p(9, k) = 0.0;
      md::p(10, k) = -c3;
      md::p(11, k) = c2;
      md::p(12, k) = -c1;
      md::p(13, k) = c3;
      md::p(14, k) = -c2;
      md::p(15, k) = c1;
      for (int i = 16; i <= 18; ++i) md::p(i, k) = m;
      for (int i = 19; i <= 21; ++i) md::p(i, k) = 0.0;
      const auto w = omega(k);
      const std::array<double, 3> pwk{md::pw(1, k), md::pw(2, k), md::pw(3, k)};
      const auto wpw = cross(w, pwk);
      const double wc = w[0] * c1 + w[1] * c2 + w[2] * c3;
      const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
      const double cc[3] = {c1, c2, c3};
      for (int i = 0; i < 3; ++i) {
        z[k][i] = wpw[i];
        z[k][i + 3] = w[i] * wc - cc[i] * ww;
      }
    } else {
      const double j = qd::tinert(1, k);
      for (int i = 1; i <= 21; ++i) md::p(i, k) = 0.0;
      for (int i = 1; i <= 3; ++i) md::p(i, k) = j;
      for (int i = 16; i <= 18; ++i) md::p(i, k) = m;
      z[k] = Vec6{};
    }
  }

  // 3. Tips to base: articulated inertia and bias force.
  for (int i = nfree; i >= 1; --i) {
    const int p = qd::iprev(i);
    Mat6 s = unpack(i);
    for (int r = 0; r < 6; ++r) {
      double sum = 0.0;
      for (int col = 0; col < 6; ++col) sum += s[r][col] * c[i][col];
      z[i][r] += sum;
    }
    const double e[3] = {md::e(1, i), md::e(2, i), md::e(3, i)};
    Vec6 ps{};
    for (int r = 0; r < 6; ++r) ps[r] = s[r][0] * e[0] + s[r][1] * e[1] + s[r][2] * e[2];
    const double di = e[0] * ps[0] + e[1] * ps[1] + e[2] * ps[2];
    if (di > 0.0) {
      d[i] = di;
      for (int r = 0; r < 6; ++r) h[i][r] = ps[r] / di;
      const double u = -g(i) - (e[0] * z[i][0] + e[1] * z[i][1] + e[2] * z[i][2]);
      mu[i] = u / di;
      for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col) s[r][col] -= ps[r] * ps[col] / di;
      for (int r = 0; r < 6; ++r) z[i][r] += ps[r] * mu[i];
    } else {
      // No inertia about the axis: the torsion moves with its parent.
      d[i] = 0.0;
      h[i] = Vec6{};
      mu[i] = 0.0;
    }
    pack(s, i);

    // Carried to the parent: P_p += Phi^T P Phi, z_p += Phi^T z with
    // Phi = [[1, 0], [-D, 1]], D the cross-product matrix of dr. Only the
    // block -D of Phi is multiplied out; the unit blocks carry their
    // elements over unchanged.
    const double r1 = md::dr(1, i), r2 = md::dr(2, i), r3 = md::dr(3, i);
    const double f[3][3] = {{-0.0, r3, -r2}, {-r3, -0.0, r1}, {r2, -r1, -0.0}};  // -D
    Mat6 sp;  // s * phi
    for (int q = 0; q < 6; ++q) {
      for (int t = 0; t < 3; ++t)
        sp[q][t] = ((s[q][t] + s[q][3] * f[0][t]) + s[q][4] * f[1][t]) + s[q][5] * f[2][t];
      for (int t = 3; t < 6; ++t) sp[q][t] = s[q][t];
    }
    double* pp = packed(p);
    for (int q = 0; q < 3; ++q)
      for (int t = q; t < 6; ++t)
        pp[kPacked[q][t] - 1] += ((sp[q][t] + f[0][q] * sp[3][t]) + f[1][q] * sp[4][t]) + f[2][q] * sp[5][t];
    for (int q = 3; q < 6; ++q)
      for (int t = q; t < 6; ++t) pp[kPacked[q][t] - 1] += sp[q][t];
    const double zr[3] = {r2 * z[i][5] - r3 * z[i][4], r3 * z[i][3] - r1 * z[i][5],
                          r1 * z[i][4] - r2 * z[i][3]};
    for (int q = 0; q < 3; ++q) {
      z[p][q] += z[i][q] + zr[q];
      z[p][q + 3] += z[i][q + 3];
    }
  }

  // 4. Base body.
  {
    static Array2<double> b(6, 6);
    static Array<double> diag(1, 6), rhs(1, 6), x(1, 6);
    const Mat6 s = unpack(0);
    for (int q = 0; q < 6; ++q)
      for (int t = 0; t < 6; ++t) b(q + 1, t + 1) = s[q][t];
    for (int q = 0; q < 6; ++q) rhs(q + 1) = z[0][q];
    choldc(b, 6, 6, diag);
    cholsl(b, 6, 6, diag, rhs, x);
    for (int q = 0; q < 6; ++q) a[0][q] = -x(q + 1);
  }
  const double al1 = a[0][0], al2 = a[0][1], al3 = a[0][2];
  const double w1 = md::v(1, 0), w2 = md::v(2, 0), w3 = md::v(3, 0);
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
  for (int i = 1; i <= nfree; ++i) {
    const int p = qd::iprev(i);
    const double r[3] = {md::dr(1, i), md::dr(2, i), md::dr(3, i)};
    const double* ap = a[static_cast<std::size_t>(p)].data();
    Vec6 at{ap[0], ap[1], ap[2], ap[3] + ap[1] * r[2] - ap[2] * r[1],
            ap[4] + ap[2] * r[0] - ap[0] * r[2], ap[5] + ap[0] * r[1] - ap[1] * r[0]};
    double th = mu[i];
    for (int q = 0; q < 6; ++q) th -= h[i][q] * at[q];
    acc(i) = th;
    for (int q = 0; q < 3; ++q) at[q] += th * md::e(q + 1, i);
    for (int q = 0; q < 6; ++q) a[i][q] = at[q] + c[i][q];
  }
}

}  // namespace quarn
