/*
 * Velocities run outward through the torsion tree here: veloc turns the base and torsion rates
 * into an angular and a reference-point velocity per body and leaves them in the arrays of mddata.
 * The energy and momentum sums then read those arrays rather than the rates, so veloc has to come
 * first, and again after the coordinates or rates change. In mass mode 1 it also calls inert,
 * whose rotated first moments comass needs too. nomom chains these steps: it measures the total
 * momentum, solves for the rigid motion that carries it and subtracts that motion from the base
 * rates.
 */
#include "calc/velocities.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "data/quarndata_dynamics.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "interpreter/impexp.h"
#include "support/allocation.h"
#include "support/linalg.h"
#include "support/random.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;
namespace md = mddata;

namespace {

using V3 = std::array<double, 3>;

// Inverse axis lengths of veloc, by torsion from 0.
std::vector<double> axis_inverse;

V3 cross3(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot3(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Reference point of body k: atom ida(2,k) on the axis of angle k, and for
// the base body the origin of its frame, the point that the translation
// dval(-4..-6) moves (atom ida(2,0) lies there only when the reference
// geometry was built from the library).
inline V3 reference(int k) {
  if (k == 0) return {qd::g1(4, 0), qd::g2(4, 0), qd::g3(4, 0)};
  const int a = qd::ida(2, k);
  return {qd::coo(1, a), qd::coo(2, a), qd::coo(3, a)};
}

inline V3 omega(int k) { return {md::v(1, k), md::v(2, k), md::v(3, k)}; }
inline V3 linear(int k) { return {md::v(4, k), md::v(5, k), md::v(6, k)}; }

// R times w with R the packed rotational block p(1..6,k).
V3 rot_times(int k, const V3& w) {
  const double r11 = md::p(1, k), r22 = md::p(2, k), r33 = md::p(3, k);
  const double r12 = md::p(4, k), r13 = md::p(5, k), r23 = md::p(6, k);
  return {r11 * w[0] + r12 * w[1] + r13 * w[2], r12 * w[0] + r22 * w[1] + r23 * w[2],
          r13 * w[0] + r23 * w[1] + r33 * w[2]};
}

// Angular momentum about the origin (l) and linear momentum (f) of body k
// moving with angular velocity w and reference-point velocity u.
void body_momentum(int k, const V3& w, const V3& u, V3& l, V3& f) {
  const double m = qd::tinert(0, k);
  const V3 x = reference(k);
  if (qd::masmod == 1) {
    // c is a first moment, mass times offset from the reference point, so the terms with c take no
    // further factor m.
    const V3 c{md::cm(1, k), md::cm(2, k), md::cm(3, k)};
    const V3 wc = cross3(w, c);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) f[i] = m * u[i] + wc[i];
    const V3 xf = cross3(x, f);
    const V3 cu = cross3(c, u);
    const V3 rw = rot_times(k, w);
#pragma GCC unroll 3
    // Cross product of x with f moves the whole linear momentum to the origin; c x u and R w are
    // what remains about the reference point, which is why R must be the inertia about that point
    // and not about the centre of mass.
    for (int i = 0; i < 3; ++i) l[i] = xf[i] + cu[i] + rw[i];
  } else {
    const double j = qd::tinert(1, k);
    const V3 xv = cross3(x, u);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      f[i] = m * u[i];
      l[i] = m * xv[i] + j * w[i];
    }
  }
}

// The second index must run to exactly nfree, from 0 where the base body has an entry and from 1
// for torsion data. cm and pw are left out because they exist in mass mode 1 only.
bool arrays_fit(int nfree) {
  auto fits = [nfree](const Array2<double>& a, int lo) {
    return a.allocated() && a.lbound(2) == lo && a.ubound(2) == nfree;
  };
  return fits(md::v, 0) && fits(md::p, 0) && fits(md::e, 1) && fits(md::dr, 1);
}

}  // namespace

void veloc(const Array<double>& vel) {
  const int nfree = qd::ndfree;
  const bool mode1 = qd::masmod == 1;
  try {
    if (!arrays_fit(nfree)) {
      md::v.deallocate();
      md::p.deallocate();
      md::e.deallocate();
      md::dr.deallocate();
      md::cm.deallocate();
      md::pw.deallocate();
      md::dr.allocate(1, 3, 1, nfree);
      md::e.allocate(1, 3, 1, nfree);
      md::p.allocate(1, 21, 0, nfree);
      md::v.allocate(1, 6, 0, nfree);
    }
    // True after the reallocation above, which dropped cm, and also when the mass mode changes to
    // 1 with nfree unchanged. Testing cm is enough, since pw is allocated and released with it.
    if (mode1 && (!md::cm.allocated() || md::cm.ubound(2) != nfree)) {
      md::cm.allocate(1, 3, 0, nfree);
      md::pw.allocate(1, 3, 0, nfree);
    }
  } catch (const std::bad_alloc&) {
    aloerr("veloc", __LINE__);
  }
  // Needs p and cm allocated, and must precede the last loop of this function, which multiplies by
  // the p set here.
  if (mode1) inert();

  // Through plain pointers: atom a at 3 a in x, torsion k's axis and shift
  // at 3 (k - 1), body k's velocity at 6 k.
  const double* const x = qd::coo.column(0);
  // Without torsions there is no column 1 to point to; the loops over k are then empty and the
  // null pointers stay unused.
  double* const axis = nfree > 0 ? md::e.column(1) : nullptr;
  double* const shift = nfree > 0 ? md::dr.column(1) : nullptr;
  const int* const parent = &qd::iprev(0);
  // The axis is normalised by its length in these coordinates, as in the
  // gradient (see axis_inverse_lengths).
  axis_inverse_lengths(x, nfree, axis_inverse);
  for (int k = 1; k <= nfree; ++k) {
    const double* p2 = x + 3L * qd::ida(2, k);
    const double* p3 = x + 3L * qd::ida(3, k);
    const V3 x0 = reference(parent[k]);
    const V3 b{p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
    const double inv = axis_inverse[static_cast<std::size_t>(k - 1)];
    double* e = axis + 3L * (k - 1);
    double* d = shift + 3L * (k - 1);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      e[i] = b[i] * inv;
      d[i] = p2[i] - x0[i];
    }
  }

  // Base body: angular velocity from the quaternion and its rates.
  const double q3 = qd::dval(-3), q2 = qd::dval(-2), q1 = qd::dval(-1), q0 = qd::dval(0);
  const double r3 = vel(-3), r2 = vel(-2), r1 = vel(-1), r0 = vel(0);
  // Twice the vector part of (rate quaternion) x (conjugate quaternion), for a unit quaternion.
  // With q0 = 1, the others 0 and r1 = 0.5, the angular velocity is (1, 0, 0). A rate parallel to
  // the quaternion itself contributes nothing.
  md::v(1, 0) = 2.0 * (q2 * r3 - q3 * r2 + q0 * r1 - q1 * r0);
  md::v(2, 0) = 2.0 * (-q1 * r3 + q0 * r2 + q3 * r1 - q2 * r0);
  md::v(3, 0) = 2.0 * (q0 * r3 + q1 * r2 - q3 * r0 - q2 * r1);
  md::v(4, 0) = vel(-4);
  md::v(5, 0) = vel(-5);
  md::v(6, 0) = vel(-6);

  double* const v = md::v.column(0);
  const double* const rate = &vel(0);
  // Reads the finished velocity of the parent, so a parent must have a lower number than its
  // children.
  for (int k = 1; k <= nfree; ++k) {
    const double* vp = v + 6L * parent[k];
    double* vk = v + 6L * k;
    const double* e = axis + 3L * (k - 1);
    const double* d = shift + 3L * (k - 1);
    // Parent's angular velocity cross the shift: (0, 0, 1) with shift (1, 0, 0) gives (0, 1, 0).
    const double wd[3] = {vp[1] * d[2] - vp[2] * d[1], vp[2] * d[0] - vp[0] * d[2], vp[0] * d[1] - vp[1] * d[0]};
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      vk[i] = vp[i] + rate[k] * e[i];
      // The parent's rotation alone moves the reference point: the point lies on the axis of
      // torsion k, so the body's own rate does not shift it.
      vk[i + 3] = vp[i + 3] + wd[i];
    }
  }

  if (mode1) {
    for (int k = 0; k <= nfree; ++k) {
      const V3 rw = rot_times(k, omega(k));
      for (int i = 1; i <= 3; ++i) md::pw(i, k) = rw[i - 1];
    }
  }
}

// Forms R = Q I Q^T per body, where the columns of Q are the body's frame axes in g1, g2 and g3.
// The result is symmetric, so six elements suffice, in the packing that rot_times unpacks. It
// depends on the orientation only, not on the velocities.
void inert() {
  for (int k = 0; k <= qd::ndfree; ++k) {
    const double q[3][3] = {{qd::g1(1, k), qd::g1(2, k), qd::g1(3, k)},
                            {qd::g2(1, k), qd::g2(2, k), qd::g2(3, k)},
                            {qd::g3(1, k), qd::g3(2, k), qd::g3(3, k)}};
    const double t[3][3] = {{qd::tinert(1, k), qd::tinert(4, k), qd::tinert(5, k)},
                            {qd::tinert(4, k), qd::tinert(2, k), qd::tinert(6, k)},
                            {qd::tinert(5, k), qd::tinert(6, k), qd::tinert(3, k)}};
    double qt[3][3];  // Q I
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
      for (int j = 0; j < 3; ++j) qt[i][j] = q[i][0] * t[0][j] + q[i][1] * t[1][j] + q[i][2] * t[2][j];
    auto r = [&](int i, int j) { return qt[i][0] * q[j][0] + qt[i][1] * q[j][1] + qt[i][2] * q[j][2]; };
    md::p(1, k) = r(0, 0);
    md::p(2, k) = r(1, 1);
    md::p(3, k) = r(2, 2);
    md::p(4, k) = r(0, 1);
    md::p(5, k) = r(0, 2);
    md::p(6, k) = r(1, 2);
#pragma GCC unroll 3
    // Rotation only; the frame origin g(4,k) is not added, because cm stays relative to the
    // reference point.
    for (int i = 0; i < 3; ++i)
      md::cm(i + 1, k) = q[i][0] * qd::com(1, k) + q[i][1] * qd::com(2, k) + q[i][2] * qd::com(3, k);
  }
}

double ekin() {
  double sum = 0.0;
  if (qd::masmod == 1) {
    for (int k = 0; k <= qd::ndfree; ++k) {
      const V3 w = omega(k);
      const V3 u = linear(k);
      const V3 c{md::cm(1, k), md::cm(2, k), md::cm(3, k)};
      const V3 h{md::pw(1, k), md::pw(2, k), md::pw(3, k)};
      // The mixed term has no factor 1/2: it is the cross term of the squared sum u + w x r, which
      // appears twice. The term w.h is quadratic in the angular velocity only while pw belongs to
      // the same v.
      sum += dot3(u, cross3(w, c)) + 0.5 * (dot3(w, h) + qd::tinert(0, k) * dot3(u, u));
    }
    return sum;
  }
  for (int k = 0; k <= qd::ndfree; ++k) {
    const V3 w = omega(k);
    const V3 u = linear(k);
    sum += qd::tinert(1, k) * dot3(w, w) + qd::tinert(0, k) * dot3(u, u);
  }
  return 0.5 * sum;
}

void moment(Array<double>& l) {
  V3 ang{0.0, 0.0, 0.0}, lin{0.0, 0.0, 0.0};
  for (int k = 0; k <= qd::ndfree; ++k) {
    V3 bl, bf;
    body_momentum(k, omega(k), linear(k), bl, bf);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      ang[i] += bl[i];
      lin[i] += bf[i];
    }
  }
  for (int i = 1; i <= 3; ++i) {
    l(i) = ang[i - 1];
    l(i + 3) = lin[i - 1];
  }
}

// Uses positions and, in mass mode 1, cm, which must match the current orientation. cm is already
// weighted by mass: a body with mass 2, reference x = 1 and cm = 0.5 adds 2.5 before the division
// by the total mass.
void comass(Array<double>& x) {
  V3 s{0.0, 0.0, 0.0};
  for (int k = 0; k <= qd::ndfree; ++k) {
    const V3 xk = reference(k);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      s[i] += qd::tinert(0, k) * xk[i];
      if (qd::masmod == 1) s[i] += md::cm(i + 1, k);
    }
  }
  for (int i = 1; i <= 3; ++i) x(i) = s[i - 1] / qd::totmas;
}

void nomom(Array<double>& vel) {
  // The angles do not change here: an evaluation right after needs no
  // generation of its own.
  gener();
  mark_coordinates_current();
  veloc(vel);
  Array<double> b(1, 6);
  moment(b);

  const int nfree = qd::ndfree;
  const V3 x0 = reference(0);
  // Momentum is linear in the velocities. Matrix a maps a rigid motion of the whole molecule
  // (angular velocity, then velocity of x0) to its angular and linear momentum, so solving a s = b
  // gives the motion s that carries the present momentum b.
  Array2<double> a(6, 6);
  if (qd::masmod == 1) {
    // Columns: the momentum of the whole molecule moving rigidly with a
    // unit angular velocity about axis j through x0, or a unit velocity.
    for (int j = 1; j <= 6; ++j) {
      V3 w{0.0, 0.0, 0.0}, u{0.0, 0.0, 0.0};
      if (j <= 3) w[j - 1] = 1.0; else u[j - 4] = 1.0;
      V3 sl{0.0, 0.0, 0.0}, sf{0.0, 0.0, 0.0};
      for (int k = 0; k <= nfree; ++k) {
        const V3 xk = reference(k);
        // Rotation about an axis through x0 also gives each reference point the velocity w x (xk -
        // x0).
        const V3 wr = cross3(w, V3{xk[0] - x0[0], xk[1] - x0[1], xk[2] - x0[2]});
        V3 bl, bf;
        body_momentum(k, w, V3{u[0] + wr[0], u[1] + wr[1], u[2] + wr[2]}, bl, bf);
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) {
          sl[i] += bl[i];
          sf[i] += bf[i];
        }
      }
      for (int i = 1; i <= 3; ++i) {
        a(i, j) = sl[i - 1];
        a(i + 3, j) = sf[i - 1];
      }
    }
  } else {
    // The same matrix in closed form for point masses with isotropic moments, from sums taken
    // about the origin.
    double mx = 0, my = 0, mz = 0, sxx = 0, syy = 0, szz = 0, pxy = 0, pxz = 0, pyz = 0;
    for (int k = 0; k <= nfree; ++k) {
      const V3 xk = reference(k);
      const double x = xk[0], y = xk[1], z = xk[2];
      const double m = qd::tinert(0, k), j = qd::tinert(1, k);
      mx += m * x;
      my += m * y;
      mz += m * z;
      sxx += m * (y * y + z * z) + j;
      syy += m * (x * x + z * z) + j;
      szz += m * (x * x + y * y) + j;
      pxy -= m * x * y;
      pxz -= m * x * z;
      pyz -= m * y * z;
    }
    const double mt = qd::totmas;
    const double x = x0[0], y = x0[1], z = x0[2];
    // The terms with x, y and z of x0 arise because momentum is taken about the origin but the
    // rotation passes through x0. One body of mass 2 and moment 3 at x0 = (1, 0, 0) has szz = 5
    // and mx x = 2, leaving 3, its own moment alone.
    const double rows[6][6] = {
        {sxx - my * y - mz * z, pxy + my * x, pxz + mz * x, 0.0, -mz, my},
        {pxy + mx * y, syy - mx * x - mz * z, pyz + mz * y, mz, 0.0, -mx},
        {pxz + mx * z, pyz + my * z, szz - mx * x - my * y, -my, mx, 0.0},
        {0.0, mz - mt * z, mt * y - my, mt, 0.0, 0.0},
        {mt * z - mz, 0.0, mx - mt * x, 0.0, mt, 0.0},
        {my - mt * y, mt * x - mx, 0.0, 0.0, 0.0, mt}};
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) a(i, j) = rows[i - 1][j - 1];
  }

  Array<std::int32_t> indx(1, 6);
  double d = 0.0;
  ludcmp(a, 6, 6, indx, d);
  // Replaces b by the solution: angular velocity in b(1..3), velocity of x0 in b(4..6).
  lubksb(a, 6, 6, indx, b);
  const double w1 = b(1), w2 = b(2), w3 = b(3);
  vel(-4) -= b(4);
  vel(-5) -= b(5);
  vel(-6) -= b(6);
  const double q3 = qd::dval(-3), q2 = qd::dval(-2), q1 = qd::dval(-1), q0 = qd::dval(0);
  // Half the product of the angular velocity and the quaternion, the inverse of the formula in
  // veloc: at q0 = 1 an angular velocity (1, 0, 0) takes 0.5 from vel(-1), which veloc doubles
  // back to 1.
  vel(-3) -= 0.5 * (w3 * q0 + w1 * q2 - w2 * q1);
  vel(-2) -= 0.5 * (q1 * w3 + w2 * q0 - w1 * q3);
  vel(-1) -= 0.5 * (w1 * q0 + w2 * q3 - q2 * w3);
  vel(0) -= 0.5 * (-q3 * w3 - q1 * w1 - q2 * w2);
  // Brings v and pw in line with the changed rates; without it ekin and moment would still see the
  // old motion.
  veloc(vel);
}

void inivel(Array<double>& vel) {
  qd::iseed = -std::abs(qd::iseed);
  for (int k = 1; k <= qd::ndfree; ++k) vel(k) = gasdev(qd::iseed) * widen(0.01f);
  // Stored after the draws, so that the variable gets the seed as they left it.
  impi("seed", qd::iseed);
  // Zero base rates do not mean zero momentum, since the torsion rates still move the outer
  // bodies; nomom removes what they produce.
  for (int k = -6; k <= 0; ++k) vel(k) = 0.0;
}

// Scales the stored body velocities, not the caller's rates, so the next veloc overwrites the
// effect unless those are scaled too. The kinetic energy changes by x squared: x = 0.5 leaves a
// quarter.
void scavel(double x) {
  // The sizes read once, so that the loops run over plain arrays.
  double* const v = md::v.data();
  const long n = md::v.size();
  for (long i = 0; i < n; ++i) v[i] *= x;
  // pw is linear in the angular velocity and must follow v, or the rotational term in ekin would
  // scale by x instead of x squared. p and cm do not depend on velocity and stay as they are.
  if (qd::masmod == 1 && md::pw.allocated()) {
    double* const w = md::pw.data();
    const long m = md::pw.size();
    for (long i = 0; i < m; ++i) w[i] *= x;
  }
}

}  // namespace quarn
