#include "calc/accelerations.h"

#include <array>
#include <vector>

#include "calc/tree.h"
#include "calc/velocities.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "support/linalg.h"
#include "support/vector_units.h"
#if QUARN_X86_DISPATCH
#include <immintrin.h>
#endif

namespace quarn {

namespace qd = quarndata;
namespace md = mddata;

namespace {

using Vec6 = std::array<double, 6>;

// The symmetric 6 x 6 matrix P = [[R, C], [C^T, M]] of a body: both
// triangles, row by row (element (i, j) at 6 i + j), so that a row is two
// vector loads.
constexpr int kRow = 6;
constexpr int kMatrix = 6 * kRow;

// Work arrays of accel, kept between calls (a dynamics step allocates
// nothing); every element that a call reads it has written first.
struct Work {
  std::vector<double> p;  // kMatrix per body
  std::vector<Vec6> z, c, a, h;
  std::vector<double> mu;
  void fit(std::size_t n) {
    if (z.size() == n) return;
    p.assign(n * kMatrix, 0.0);
    for (std::vector<Vec6>* v : {&z, &c, &a, &h}) v->assign(n, Vec6{});
    mu.assign(n, 0.0);
  }
};
Work work;

// Step 3 for body i: its articulated inertia and bias force z from its
// rigid values P (rows of kRow), then both carried to the parent (matrix
// pp, bias force zp). e is the axis of torsion i, c its velocity-product
// acceleration, r = dr(., i), g = g(i); h and mu receive the per-torsion
// values. Every product and sum is that of the plain formulation with full
// 6 x 6 matrices (the transfer P_p += Phi^T P Phi with Phi = [[1, 0],
// [-D, 1]], D the cross-product matrix of r), in the same order; only
// terms with an exact zero factor (the diagonal of D) are left out, which
// changes no value. Both triangles of a matrix receive the same values, so
// a column can be read as a row. The articulated P is not kept.
void articulate(const double* P, double* z, const double* c, const double* e, const double* r, double g,
                double* h, double& mu, double* pp, double* zp) {
  double s[6][6];
#pragma GCC unroll 6
  for (int i = 0; i < 6; ++i)
#pragma GCC unroll 6
    for (int j = 0; j < 6; ++j) s[i][j] = P[kRow * i + j];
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
    // (ps_i ps_j) / di is the same for (i, j) and (j, i).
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

  // With F = -D = [[0, r3, -r2], [-r3, 0, r1], [r2, -r1, 0]]: (P Phi)(k, t) =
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
#pragma GCC unroll 3
    for (int t = 3; t < 6; ++t) sp[k][t] = s[k][t];
  }
  double d[6][6];  // the upper triangle of Phi^T P Phi
#pragma GCC unroll 6
  for (int t = 0; t < 6; ++t) d[0][t] = (sp[0][t] + -r3 * sp[4][t]) + r2 * sp[5][t];
#pragma GCC unroll 6
  for (int t = 1; t < 6; ++t) d[1][t] = (sp[1][t] + r3 * sp[3][t]) + -r1 * sp[5][t];
#pragma GCC unroll 6
  for (int t = 2; t < 6; ++t) d[2][t] = (sp[2][t] + -r2 * sp[3][t]) + r1 * sp[4][t];
#pragma GCC unroll 3
  for (int k = 3; k < 6; ++k)
#pragma GCC unroll 3
    for (int t = k; t < 6; ++t) d[k][t] = sp[k][t];
#pragma GCC unroll 6
  for (int k = 0; k < 6; ++k)
#pragma GCC unroll 6
    for (int t = 0; t < 6; ++t) pp[kRow * k + t] += k <= t ? d[k][t] : d[t][k];
  const double zr[3] = {r2 * z[5] - r3 * z[4], r3 * z[3] - r1 * z[5], r1 * z[4] - r2 * z[3]};
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    zp[k] += z[k] + zr[k];
    zp[k + 3] += z[k + 3];
  }
}

#if QUARN_X86_DISPATCH
// (a + b x) + c y, lane by lane.
__attribute__((target("avx2"), always_inline)) inline __m256d combine(__m256d a, __m256d b, double x, __m256d c,
                                                                     double y) {
  return _mm256_add_pd(_mm256_add_pd(a, _mm256_mul_pd(b, _mm256_set1_pd(x))), _mm256_mul_pd(c, _mm256_set1_pd(y)));
}
__attribute__((target("avx2"), always_inline)) inline __m128d combine2(__m128d a, __m128d b, double x, __m128d c,
                                                                      double y) {
  return _mm_add_pd(_mm_add_pd(a, _mm_mul_pd(b, _mm_set1_pd(x))), _mm_mul_pd(c, _mm_set1_pd(y)));
}

// The same with AVX2: a row (or, the matrix being symmetric, a column) as
// the elements 0..3 and 4..5, the operations of the portable form lane by
// lane. The transfer runs over the columns t of Phi^T P Phi, lanes q = 0..2
// of rows 0..2, with the zero diagonal of F as -0 factors (x + (-0) y is x).
__attribute__((target("avx2"))) void articulate_avx2(const double* P, double* z, const double* c, const double* e,
                                                     const double* r, double g, double* h, double& mu, double* pp,
                                                     double* zp) {
  __m256d lo[6];
  __m128d hi[6];
#pragma GCC unroll 6
  for (int i = 0; i < 6; ++i) {
    lo[i] = _mm256_loadu_pd(P + kRow * i);
    hi[i] = _mm_loadu_pd(P + kRow * i + 4);
  }
  // z + P c: the columns weighted by c, summed in order from 0.
  __m256d alo = _mm256_setzero_pd();
  __m128d ahi = _mm_setzero_pd();
#pragma GCC unroll 6
  for (int j = 0; j < 6; ++j) {
    alo = _mm256_add_pd(alo, _mm256_mul_pd(lo[j], _mm256_set1_pd(c[j])));
    ahi = _mm_add_pd(ahi, _mm_mul_pd(hi[j], _mm_set1_pd(c[j])));
  }
  __m256d zlo = _mm256_add_pd(_mm256_loadu_pd(z), alo);
  __m128d zhi = _mm_add_pd(_mm_loadu_pd(z + 4), ahi);
  const __m256d e0 = _mm256_set1_pd(e[0]), e1 = _mm256_set1_pd(e[1]), e2 = _mm256_set1_pd(e[2]);
  const __m256d pslo = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(lo[0], e0), _mm256_mul_pd(lo[1], e1)),
                                     _mm256_mul_pd(lo[2], e2));
  const __m128d pshi =
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(hi[0], _mm256_castpd256_pd128(e0)), _mm_mul_pd(hi[1], _mm256_castpd256_pd128(e1))),
                 _mm_mul_pd(hi[2], _mm256_castpd256_pd128(e2)));
  alignas(32) double ps[8], zz[8];
  _mm256_store_pd(ps, pslo);
  _mm_store_pd(ps + 4, pshi);
  _mm256_store_pd(zz, zlo);
  const double di = e[0] * ps[0] + e[1] * ps[1] + e[2] * ps[2];
  if (di > 0.0) {
    // The quotients (ps_i ps_j) / di of the symmetric update (a product
    // does not depend on the order of its factors), h and mu with nine
    // divisions instead of fifteen: rows 0..3 of the first four columns
    // one row each, columns 4 and 5 of rows 0..3 (rows 4 and 5 of the first
    // four columns, mirrored), then (4, 4), (4, 5), (5, 5) beside the
    // numerator of mu, and h.
    const __m256d dv = _mm256_set1_pd(di);
    const double u = -g - (e[0] * zz[0] + e[1] * zz[1] + e[2] * zz[2]);
    const __m256d h0 = _mm256_div_pd(pslo, dv);
    const __m128d h1 = _mm_div_pd(pshi, _mm256_castpd256_pd128(dv));
    const __m256d q4 = _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(ps[4]), pslo), dv);
    const __m256d q5 = _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(ps[5]), pslo), dv);
    const __m256d tail = _mm256_div_pd(_mm256_setr_pd(ps[4] * ps[4], ps[4] * ps[5], ps[5] * ps[5], u), dv);
    _mm256_storeu_pd(h, h0);
    _mm_storeu_pd(h + 4, h1);
    alignas(32) double t[4];
    _mm256_store_pd(t, tail);
    mu = t[3];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
      lo[i] = _mm256_sub_pd(lo[i], _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(ps[i]), pslo), dv));
    lo[4] = _mm256_sub_pd(lo[4], q4);
    lo[5] = _mm256_sub_pd(lo[5], q5);
    // (q4_i, q5_i) for rows i = 0..3.
    const __m256d even = _mm256_unpacklo_pd(q4, q5), odd = _mm256_unpackhi_pd(q4, q5);
    hi[0] = _mm_sub_pd(hi[0], _mm256_castpd256_pd128(even));
    hi[1] = _mm_sub_pd(hi[1], _mm256_castpd256_pd128(odd));
    hi[2] = _mm_sub_pd(hi[2], _mm256_extractf128_pd(even, 1));
    hi[3] = _mm_sub_pd(hi[3], _mm256_extractf128_pd(odd, 1));
    hi[4] = _mm_sub_pd(hi[4], _mm_setr_pd(t[0], t[1]));
    hi[5] = _mm_sub_pd(hi[5], _mm_setr_pd(t[1], t[2]));
    const __m256d m = _mm256_set1_pd(mu);
    zlo = _mm256_add_pd(zlo, _mm256_mul_pd(pslo, m));
    zhi = _mm_add_pd(zhi, _mm_mul_pd(pshi, _mm256_castpd256_pd128(m)));
  } else {
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) h[i] = 0.0;
    mu = 0.0;
  }
  _mm256_store_pd(zz, zlo);
  _mm_store_pd(zz + 4, zhi);

  const double r1 = r[0], r2 = r[1], r3 = r[2];
  // Columns 0..2 of P Phi (the rows of P standing for its columns).
  alignas(32) double v[6][8];  // column t of P Phi, elements 0..5
  _mm256_store_pd(v[0], combine(lo[0], lo[4], -r3, lo[5], r2));
  _mm_store_pd(v[0] + 4, combine2(hi[0], hi[4], -r3, hi[5], r2));
  _mm256_store_pd(v[1], combine(lo[1], lo[3], r3, lo[5], -r1));
  _mm_store_pd(v[1] + 4, combine2(hi[1], hi[3], r3, hi[5], -r1));
  _mm256_store_pd(v[2], combine(lo[2], lo[3], -r2, lo[4], r1));
  _mm_store_pd(v[2] + 4, combine2(hi[2], hi[3], -r2, hi[4], r1));
#pragma GCC unroll 6
  for (int t = 3; t < 6; ++t) {
    _mm256_store_pd(v[t], lo[t]);
    _mm_store_pd(v[t] + 4, hi[t]);
  }
  // Column t of Phi^T (P Phi), rows q = 0..2: ((v_t(q) + F(0, q) v_t(3)) +
  // F(1, q) v_t(4)) + F(2, q) v_t(5).
  // (From memory: formed in registers, with the loops unrolled, they took
  // an encoding of vmovq that valgrind does not know.)
  alignas(32) const double fm[3][4] = {{-0.0, r3, -r2, 0.0}, {-r3, -0.0, r1, 0.0}, {r2, -r1, -0.0, 0.0}};
  const __m256d f0 = _mm256_load_pd(fm[0]);
  const __m256d f1 = _mm256_load_pd(fm[1]);
  const __m256d f2 = _mm256_load_pd(fm[2]);
  alignas(32) double x[6][4];
#pragma GCC unroll 6
  for (int t = 0; t < 6; ++t) {
    const __m256d col = _mm256_load_pd(v[t]);
    const __m256d y = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(col, _mm256_mul_pd(f0, _mm256_set1_pd(v[t][3]))),
                      _mm256_mul_pd(f1, _mm256_set1_pd(v[t][4]))),
        _mm256_mul_pd(f2, _mm256_set1_pd(v[t][5])));
    _mm256_store_pd(x[t], y);
  }
  // Added to the parent: rows 0..2 from the upper triangle (element (q, t)
  // of column t for q <= t, mirrored), rows 3..5 the columns of rows 0..2
  // and the block M of P.
#pragma GCC unroll 3
  for (int q = 0; q < 3; ++q) {
    double* row = pp + kRow * q;
    const __m256d dlo = _mm256_setr_pd(q <= 0 ? x[0][q] : x[q][0], q <= 1 ? x[1][q] : x[q][1],
                                       q <= 2 ? x[2][q] : x[q][2], x[3][q]);
    _mm256_storeu_pd(row, _mm256_add_pd(_mm256_loadu_pd(row), dlo));
    _mm_storeu_pd(row + 4, _mm_add_pd(_mm_loadu_pd(row + 4), _mm_setr_pd(x[4][q], x[5][q])));
  }
#pragma GCC unroll 6
  for (int t = 3; t < 6; ++t) {
    double* row = pp + kRow * t;
    const __m256d dlo = _mm256_blend_pd(_mm256_load_pd(x[t]), lo[t], 0x8);
    _mm256_storeu_pd(row, _mm256_add_pd(_mm256_loadu_pd(row), dlo));
    _mm_storeu_pd(row + 4, _mm_add_pd(_mm_loadu_pd(row + 4), hi[t]));
  }
  const double zr[3] = {r2 * zz[5] - r3 * zz[4], r3 * zz[3] - r1 * zz[5], r1 * zz[4] - r2 * zz[3]};
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    zp[k] += zz[k] + zr[k];
    zp[k + 3] += zz[k + 3];
  }
}
#endif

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
  double* const P = work.p.data();
  // The body data through plain pointers: body k's columns of v at 6 k,
  // torsion k's axis and shift (e, dr) at 3 (k - 1), its rate at k from
  // vel(0) and its gradient at k - 1.
  const double* const v = md::v.column(0);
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
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      c[k][i] = rate[k] * we[i];
      c[k][i + 3] = wv[i];
    }
  }

  // 2. Rigid-body inertia and bias force of every body: P = [[R, C],
  // [C^T, m 1]] with R = J 1 and C = 0 in mass mode 2, R the rotational
  // inertia that veloc left in mddata::p and C the cross-product matrix
  // of the first moment in mass mode 1.
  for (int k = 0; k <= nfree; ++k) {
    double* q = P + static_cast<std::size_t>(kMatrix) * static_cast<std::size_t>(k);
    const double m = qd::tinert(0, k);
    // Row by row (a loop over the whole matrix would become a call of
    // memset, which costs more here).
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) {
      double* row = q + kRow * i;
      row[0] = row[1] = row[2] = row[3] = row[4] = row[5] = 0.0;
    }
    q[kRow * 3 + 3] = q[kRow * 4 + 4] = q[kRow * 5 + 5] = m;
    if (mode1) {
      const double c1 = md::cm(1, k), c2 = md::cm(2, k), c3 = md::cm(3, k);
      const double R[6] = {md::p(1, k), md::p(2, k), md::p(3, k), md::p(4, k), md::p(5, k), md::p(6, k)};
      const int at[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
#pragma GCC unroll 6
      for (int l = 0; l < 6; ++l) q[kRow * at[l][0] + at[l][1]] = q[kRow * at[l][1] + at[l][0]] = R[l];
      const double C[3][3] = {{0.0, -c3, c2}, {c3, 0.0, -c1}, {-c2, c1, 0.0}};
#pragma GCC unroll 3
      for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j) q[kRow * i + 3 + j] = q[kRow * (3 + j) + i] = C[i][j];
      const double* w = v + 6L * k;
      const double pwk[3] = {md::pw(1, k), md::pw(2, k), md::pw(3, k)};
      const double wpw[3] = {w[1] * pwk[2] - w[2] * pwk[1], w[2] * pwk[0] - w[0] * pwk[2],
                             w[0] * pwk[1] - w[1] * pwk[0]};
      const double wc = w[0] * c1 + w[1] * c2 + w[2] * c3;
      const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
      const double cc[3] = {c1, c2, c3};
#pragma GCC unroll 3
      for (int i = 0; i < 3; ++i) {
        z[k][i] = wpw[i];
        z[k][i + 3] = w[i] * wc - cc[i] * ww;
      }
    } else {
      q[0] = q[kRow + 1] = q[2 * kRow + 2] = qd::tinert(1, k);
      z[k] = Vec6{};
    }
  }

  // 3. Tips to base: articulated inertia and bias force.
#if QUARN_X86_DISPATCH
  auto* const step = use_avx2() ? articulate_avx2 : articulate;
#else
  auto* const step = articulate;
#endif
  for (int i = nfree; i >= 1; --i) {
    const int p = parent[i];
    step(P + static_cast<std::size_t>(kMatrix) * static_cast<std::size_t>(i), z[i].data(), c[i].data(),
         axis + 3L * (i - 1), shift + 3L * (i - 1), force[i - 1], h[i].data(), mu[i],
         P + static_cast<std::size_t>(kMatrix) * static_cast<std::size_t>(p), z[p].data());
  }

  // 4. Base body.
  {
    static Array2<double> b(6, 6);
    static Array<double> diag(1, 6), rhs(1, 6), x(1, 6);
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) b(i + 1, j + 1) = P[kRow * i + j];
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
#pragma GCC unroll 6
    for (int q = 0; q < 6; ++q) th -= h[i][q] * at6[q];
    out[i] = th;
    const double* e = axis + 3L * (i - 1);
#pragma GCC unroll 3
    for (int q = 0; q < 3; ++q) at6[q] += th * e[q];
#pragma GCC unroll 6
    for (int q = 0; q < 6; ++q) a[i][q] = at6[q] + c[i][q];
  }
}

}  // namespace quarn
