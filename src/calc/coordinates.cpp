#include "calc/coordinates.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "calc/geometry.h"
#include "calc/inertia.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/single_precision.h"
#include "support/vector_units.h"
#if QUARN_X86_DISPATCH
#include <immintrin.h>
#endif

namespace quarn {

namespace qd = quarndata;

namespace {

// Working coordinates of gencor, atoms 0..n.
struct Work {
  std::vector<Vec3> x;
  bool has(long a) const { return a >= 0 && a < static_cast<long>(x.size()); }
  Vec3& operator()(long a) { return x[static_cast<std::size_t>(a)]; }
};

Vec3 sub3(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Does the held rigid geometry belong to the molecule as it is?
bool rigid_fits() {
  return qd::coorig.allocated() && qd::coorig.ubound(2) == qd::na && qd::dvalrig.allocated() &&
         qd::dvalrig.ubound() == qd::nd;
}

// Turns the angles of the working coordinates, which hold every angle t
// at held(t), to their values dval(t) (the rotatable ones set to 0 by the
// caller), residue by residue from the last and within a residue from the
// last angle, each with all the atoms it moves up to the end of the
// molecule.
void turn_to_values(Work& w, const Array<double>& held) {
  for (int r = qd::nr; r >= 1; --r) {
    for (int p = qd::ifird(r + 1) - 1; p >= qd::ifird(r); --p) {
      const int t = qd::idord(p);
      const double alpha = qd::dval(t) - held(t);
      if (alpha == 0.0) continue;
      const int a2 = qd::ida(2, t);
      const int a3 = qd::ida(3, t);
      if (!w.has(a2) || !w.has(a3)) continue;
      Vec3 pivot = w(a3);
      std::array<double, 9> rm = rotmat(unit(sub3(pivot, w(a2))), alpha);
      const long last = std::min(qd::lda(t), qd::na);
      for (long a = a3 + 1; a <= last; ++a) {
        if (!w.has(a)) continue;
        Vec3 v = sub3(w(a), pivot);
        for (int i = 0; i < 3; ++i)
          w(a)[i] = pivot[i] + rm[i] * v[0] + rm[i + 3] * v[1] + rm[i + 6] * v[2];
      }
    }
  }
}

// The angles (dval from its lower bound) of the coordinates marked current
// for the next evaluation; not marked when empty.
std::vector<double> current_angles;

// The frames of gener by columns for its AVX2 form: body b (from -1) at
// 16 (b + 1), column j (the rows' element j in lanes 0..2, lane 3 zero:
// the parent's zeros give the child's) at 4 j.
struct alignas(32) ColumnFrame {
  double c[16];
};
std::vector<ColumnFrame> frame_columns;

#if QUARN_X86_DISPATCH
// Atoms 0..na - 1 of slot 0 with AVX2 (the last one is left to the caller:
// each store writes a fourth lane, the next atom's x): lane i of
// ((c0 u + c1 v) + c2 t) + c3 is the sum of row i of the portable loop,
// formed in the same order.
__attribute__((target("avx2"))) void place_atoms_avx2(const double* columns, const int* body, const double* local,
                                                     double* out, int na) {
  for (int a = 0; a < na; ++a, local += 3, out += 3) {
    const double* c = columns + 16L * (body[a] + 1);
    const __m256d x = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(c), _mm256_set1_pd(local[0])),
                                    _mm256_mul_pd(_mm256_load_pd(c + 4), _mm256_set1_pd(local[1]))),
                      _mm256_mul_pd(_mm256_load_pd(c + 8), _mm256_set1_pd(local[2]))),
        _mm256_load_pd(c + 12));
    _mm256_storeu_pd(out, x);
  }
}
#endif

#if QUARN_X86_DISPATCH
// (p0 a + p1 b) + p2 c, lane by lane.
__attribute__((target("avx2"), always_inline)) inline __m256d turn(__m256d p0, __m256d p1, __m256d p2, const double* v) {
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(p0, _mm256_set1_pd(v[0])), _mm256_mul_pd(p1, _mm256_set1_pd(v[1]))),
                       _mm256_mul_pd(p2, _mm256_set1_pd(v[2])));
}
// The frame of a body from its parent's columns pc and its local frame
// (loc[col][row], the origin t) with AVX2: lane i of column col is
// ((p0 l0 + p1 l1) + p2 l2) with p_j the parent's column j, as row i of the
// portable form (its element j of the parent's row i times the same factor,
// summed in the same order), the origin the same with t plus the parent's
// origin. Writes the columns to kc and the three rows (of four) to
// rows[i] + 4 k.
__attribute__((target("avx2"))) void compose_avx2(const double (*loc)[3], const double* t, const double* pc,
                                                 double* kc, double* const* rows, long k) {
  const __m256d p0 = _mm256_load_pd(pc), p1 = _mm256_load_pd(pc + 4), p2 = _mm256_load_pd(pc + 8);
  const __m256d c0 = turn(p0, p1, p2, loc[0]);
  const __m256d c1 = turn(p0, p1, p2, loc[1]);
  const __m256d c2 = turn(p0, p1, p2, loc[2]);
  const __m256d c3 = _mm256_add_pd(turn(p0, p1, p2, t), _mm256_load_pd(pc + 12));
  _mm256_store_pd(kc, c0);
  _mm256_store_pd(kc + 4, c1);
  _mm256_store_pd(kc + 8, c2);
  _mm256_store_pd(kc + 12, c3);
  // Rows 0..2: the columns transposed.
  const __m256d a01 = _mm256_unpacklo_pd(c0, c1), b01 = _mm256_unpackhi_pd(c0, c1);
  const __m256d a23 = _mm256_unpacklo_pd(c2, c3), b23 = _mm256_unpackhi_pd(c2, c3);
  _mm256_storeu_pd(rows[0] + 4 * k, _mm256_permute2f128_pd(a01, a23, 0x20));
  _mm256_storeu_pd(rows[1] + 4 * k, _mm256_permute2f128_pd(b01, b23, 0x20));
  _mm256_storeu_pd(rows[2] + 4 * k, _mm256_permute2f128_pd(a01, a23, 0x31));
}
#endif

// The quaternion factor of renorm.
double renorm_factor() {
  double q2 = 0.0;
  for (int k = -3; k <= 0; ++k) q2 += qd::dval(k) * qd::dval(k);
  return 1.0 / std::sqrt(q2);
}

}  // namespace

void mark_coordinates_current() {
  current_angles.assign(qd::dval.begin(), qd::dval.end());
}

bool coordinates_current() {
  if (current_angles.empty()) return false;
  const bool same = qd::i0styp < 2 && current_angles.size() == static_cast<std::size_t>(qd::dval.size()) &&
                    std::equal(current_angles.begin(), current_angles.end(), qd::dval.begin());
  current_angles.clear();
  // gener would renormalise the quaternion first: with a factor of exactly
  // 1 that changes nothing, otherwise the coordinates change with it.
  return same && renorm_factor() == 1.0;
}

void renorm(int step) {
  const double f = renorm_factor();
  if (std::fabs(f - 1.0) > widen(0.1f)) {
    wrnmsg("Large quaternion renormalization " + realf(f, 0, 4) + " in step " + intp(step) + ".");
  }
  for (int k = -3; k <= 0; ++k) qd::dval(k) *= f;
}

void drop_rigid_geometry() {
  qd::coorig.deallocate();
  qd::dvalrig.deallocate();
}

void gencor(int mode) {
  current_angles.clear();
  const int na = qd::na;
  const int nfree = qd::ndfree;
  const int nr = qd::nr;

  // 1. Frames afresh.
  try {
    qd::r0.deallocate();
    qd::r0.allocate(1, 12, 0, nfree);
    if (!qd::coo0.allocated() || qd::coo0.lbound(2) != 0 || qd::coo0.ubound(2) != na)
      qd::coo0.allocate(1, 3, 0, na);
  } catch (const std::bad_alloc&) {
    aloerr("gencor", __LINE__);
  }

  // The coordinates hold the angles at their values now; they become the
  // held rigid geometry.
  if (mode == 0) {
    try {
      qd::coorig.deallocate();
      qd::coorig.allocate(1, 3, 0, na);
      qd::dvalrig.deallocate();
      qd::dvalrig.allocate(1, std::max(qd::nd, 1));
    } catch (const std::bad_alloc&) {
      aloerr("gencor", __LINE__);
    }
    for (int a = 0; a <= na; ++a) {
      const Vec3 x = acoor(a, 0);
      for (int k = 1; k <= 3; ++k) qd::coorig(k, a) = x[static_cast<std::size_t>(k - 1)];
    }
    for (int t = 1; t <= qd::nd; ++t) qd::dvalrig(t) = qd::dval(t);
  }
  const bool from_rigid = rigid_fits() && (mode == 0 || mode == 1);
  if (mode == 1 && !from_rigid) drop_rigid_geometry();

  // 2. Rotatable angles to zero for the build; fixed angles keep their values.
  std::vector<double> saved(static_cast<std::size_t>(nfree) + 1);
  for (int k = 1; k <= nfree; ++k) {
    saved[static_cast<std::size_t>(k)] = qd::dval(k);
    qd::dval(k) = 0.0;
  }

  // 3. Working coordinates: atoms 0..na, plus the library atoms that the
  // last residue's entry holds after its residue proper.
  Work w;
  long extra = 0;
  if (nr >= 1) {
    int dl = qd::irlib(nr);
    extra = std::max(0, qd::nat(dl) - qd::lasat(dl));
  }
  w.x.assign(static_cast<std::size_t>(na + extra) + 1, Vec3{0.0, 0.0, 0.0});
  if (from_rigid) {
    for (int a = 0; a <= na; ++a) w(a) = {qd::coorig(1, a), qd::coorig(2, a), qd::coorig(3, a)};
    turn_to_values(w, qd::dvalrig);
  }

  // 4. Residue by residue.
  for (int r = 1; r <= nr && !from_rigid; ++r) {
    const int d = qd::irlib(r);
    const long c = qd::ifira(r) - qd::ifirat(d);
    if (mode == 1) {
      if (r == 1) {
        for (int k = 1; k <= 3; ++k) {
          w(0)[k - 1] = qd::coord(k, qd::mdihat, d);
          qd::coo(k, 0) = qd::coord(k, qd::mdihat, d);
        }
        for (int j = qd::ifirat(d); j <= qd::nat(d); ++j) {
          if (!w.has(c + j)) continue;
          for (int k = 1; k <= 3; ++k) w(c + j)[k - 1] = qd::coord(k, j, d);
        }
      } else if (qd::nat(d) > 0) {
        long p1 = qd::joffst(1, r);
        long p2 = qd::joffst(2, r);
        long p3 = qd::joffst(3, r);
        if (w.has(p1) && w.has(p2) && w.has(p3)) {
          Vec3 o = w(p1);
          Vec3 ex = unit(sub3(w(p3), o));
          Vec3 n = unit(cross(ex, sub3(w(p2), o)));
          Vec3 m = cross(ex, n);
          // Each library position goes to the molecule atom it stands for:
          // the leading overlap positions to the atoms of the preceding
          // residue that the join matched (not to the atoms just before
          // this residue, which need not be the same ones).
          for (int j = 1; j <= qd::nat(d); ++j) {
            const long t = qd::joffst(j, r);
            if (!w.has(t)) continue;
            double x = qd::coord(1, j, d);
            double y = qd::coord(2, j, d);
            double z = qd::coord(3, j, d);
            for (int k = 0; k < 3; ++k) w(t)[k] = o[k] + x * ex[k] + y * n[k] + z * m[k];
          }
        }
      }
    }
    if (mode != 1) continue;
    // The residue's angles from the last to the first: rotatable ones to
    // dihedral 0, fixed ones to their values.
    const long top = c + qd::nat(d);
    for (int p = qd::ifird(r + 1) - 1; p >= qd::ifird(r); --p) {
      const int t = qd::idord(p);
      double alpha = qd::dval(t) - qd::dval0(t);
      if (alpha == 0.0) continue;
      const int a2 = qd::ida(2, t);
      const int a3 = qd::ida(3, t);
      if (!w.has(a2) || !w.has(a3)) continue;
      Vec3 pivot = w(a3);
      Vec3 u = unit(sub3(pivot, w(a2)));
      std::array<double, 9> rm = rotmat(u, alpha);
      long last = std::min<long>(qd::lda(t), top);
      for (long a = a3 + 1; a <= last; ++a) {
        if (!w.has(a)) continue;
        Vec3 v = sub3(w(a), pivot);
        for (int i = 0; i < 3; ++i)
          w(a)[i] = pivot[i] + rm[i] * v[0] + rm[i + 3] * v[1] + rm[i + 6] * v[2];
      }
    }
  }

  // 5. Atoms of the base body (and atoms 0 and 1) keep plain coordinates.
  for (int a = 0; a <= na; ++a) {
    if (qd::iaunit(a) <= 0)
      for (int k = 1; k <= 3; ++k) qd::coo0(k, a) = w(a)[k - 1];
  }

  // 6. Global frame of each body and its atoms in that frame.
  for (int k = 1; k <= nfree; ++k) qd::dval(k) = saved[static_cast<std::size_t>(k)];
  std::vector<std::vector<int>> members(static_cast<std::size_t>(nfree) + 1);
  for (int a = 1; a <= na; ++a) {
    int b = qd::iaunit(a);
    if (b >= 1) members[static_cast<std::size_t>(b)].push_back(a);
  }
  for (int k = 1; k <= nfree; ++k) {
    Vec3 a1 = w(qd::ida(1, k));
    Vec3 a2 = w(qd::ida(2, k));
    Vec3 a3 = w(qd::ida(3, k));
    Vec3 e1 = unit(sub3(a3, a2));
    Vec3 n = unit(cross(e1, sub3(a1, a2)));
    Vec3 m = cross(e1, n);
    for (int i = 0; i < 3; ++i) {
      qd::r0(1 + i, k) = e1[i];
      qd::r0(4 + i, k) = n[i];
      qd::r0(7 + i, k) = m[i];
      qd::r0(10 + i, k) = a2[i];
    }
    for (int a : members[static_cast<std::size_t>(k)]) {
      Vec3 v = sub3(w(a), a2);
      qd::coo0(1, a) = dot3(e1, v);
      qd::coo0(2, a) = dot3(n, v);
      qd::coo0(3, a) = dot3(m, v);
    }
  }

  // 7. Body 0: the identity frame.
  for (int i = 1; i <= 12; ++i) qd::r0(i, 0) = 0.0;
  qd::r0(1, 0) = 1.0;
  qd::r0(5, 0) = 1.0;
  qd::r0(9, 0) = 1.0;

  // 8. Each frame in the frame of its parent (parents are still global).
  for (int k = nfree; k >= 1; --k) {
    const int p = qd::iprev(k);
    Vec3 pe{qd::r0(1, p), qd::r0(2, p), qd::r0(3, p)};
    Vec3 pn{qd::r0(4, p), qd::r0(5, p), qd::r0(6, p)};
    Vec3 pm{qd::r0(7, p), qd::r0(8, p), qd::r0(9, p)};
    Vec3 po{qd::r0(10, p), qd::r0(11, p), qd::r0(12, p)};
    for (int base = 1; base <= 10; base += 3) {
      Vec3 v{qd::r0(base, k), qd::r0(base + 1, k), qd::r0(base + 2, k)};
      if (base == 10) v = sub3(v, po);
      qd::r0(base, k) = dot3(pe, v);
      qd::r0(base + 1, k) = dot3(pn, v);
      qd::r0(base + 2, k) = dot3(pm, v);
    }
  }

  // 9. Masses and inertia of the bodies.
  inerta();
}

void gener() {
  if (qd::i0styp >= 2) return;
  renorm(-9999);

  // Base frame from the quaternion.
  const double w = qd::dval(0);
  const double x = qd::dval(-1);
  const double y = qd::dval(-2);
  const double z = qd::dval(-3);
  const double h = w * w - 0.5;
  const double base[3][4] = {
      {2.0 * (x * x + h), 2.0 * (x * y - w * z), 2.0 * (x * z + w * y), qd::dval(-4)},
      {2.0 * (x * y + w * z), 2.0 * (y * y + h), 2.0 * (y * z - w * x), qd::dval(-5)},
      {2.0 * (x * z - w * y), 2.0 * (y * z + w * x), 2.0 * (z * z + h), qd::dval(-6)}};
  for (int b = -1; b <= 0; ++b) {
    for (int j = 1; j <= 4; ++j) {
      qd::g1(j, b) = base[0][j - 1];
      qd::g2(j, b) = base[1][j - 1];
      qd::g3(j, b) = base[2][j - 1];
    }
  }

  // Bodies in generation order: parent frame times local frame. The rows
  // of body k lie at 4 k from body 0 in g1, g2, g3, its reference frame at
  // 12 k in r0.
  double* const rows[3] = {&qd::g1(1, 0), &qd::g2(1, 0), &qd::g3(1, 0)};
  const double* const frames = &qd::r0(1, 0);
  const int* const parent = &qd::iprev(0);
  // With AVX2 the frames are formed by columns (frame_columns) and written
  // as rows as well.
  const bool avx2 = use_avx2() && qd::na > 0;
  const std::size_t frames_needed = static_cast<std::size_t>(qd::ndfree) + 2;
  if (avx2 && frame_columns.size() < frames_needed) frame_columns.assign(frames_needed, ColumnFrame{});
  double* const columns = avx2 ? frame_columns.data()->c : nullptr;
  if (avx2) {
    for (int b = -1; b <= 0; ++b)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) columns[16L * (b + 1) + 4 * j + i] = base[i][j];
  }
  auto compose = [&](int k) {
    const double* f = frames + 12L * k;
    const double phi = qd::dval(k);
    // The C library's sine and cosine: sines and cosines of all angles at
    // once with an own reduction and polynomials (within one unit in the
    // last place, four at a time with AVX2) were faster but were dropped,
    // because their rounding left the automated NOE runs worse.
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    double loc[3][3];  // columns e1, n c + m s, m c - n s; loc[col][row]
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      const double e = f[i];
      const double n = f[3 + i];
      const double m = f[6 + i];
      loc[0][i] = e;
      loc[1][i] = n * c + m * s;
      loc[2][i] = m * c - n * s;
    }
#if QUARN_X86_DISPATCH
    if (avx2) {
      compose_avx2(loc, f + 9, columns + 16L * (parent[k] + 1), columns + 16L * (k + 1), rows, k);
      return;
    }
#endif
    const long p = 4L * parent[k];
#pragma GCC unroll 3
    for (double* const row : rows) {
      const double* gp = row + p;
      double* gk = row + 4L * k;
      const double pr0 = gp[0];
      const double pr1 = gp[1];
      const double pr2 = gp[2];
#pragma GCC unroll 3
      for (int col = 0; col < 3; ++col) gk[col] = pr0 * loc[col][0] + pr1 * loc[col][1] + pr2 * loc[col][2];
      gk[3] = pr0 * f[9] + pr1 * f[10] + pr2 * f[11] + gp[3];
    }
  };
  for (int g = 1; g <= qd::ngen; ++g) {
    const int from = g == 1 ? 1 : qd::ndgen(g - 1) + 1;
    for (int i = from; i <= qd::ndgen(g); ++i) compose(qd::idgen(i));
  }

  // Atoms of slot 0, through plain pointers (the rows of body b at 4 b
  // from body 0; the products and sums in the same order as above).
  const double* r1 = rows[0];
  const double* r2 = rows[1];
  const double* r3 = rows[2];
  const double* local = &qd::coo0(1, 0);
  const int* body = &qd::iaunit(0);
  double* out = &qd::coo(1, 0);
  const int na = qd::na;
  int a = 0;
#if QUARN_X86_DISPATCH
  if (avx2) {
    place_atoms_avx2(columns, body, local, out, na);
    a = na;
    local += 3L * na;
    out += 3L * na;
  }
#endif
  for (; a <= na; ++a, local += 3, out += 3) {
    const long b = 4L * body[a];
    const double u = local[0], v = local[1], t = local[2];
    const double* f1 = r1 + b;
    const double* f2 = r2 + b;
    const double* f3 = r3 + b;
    out[0] = f1[0] * u + f1[1] * v + f1[2] * t + f1[3];
    out[1] = f2[0] * u + f2[1] * v + f2[2] * t + f2[3];
    out[2] = f3[0] * u + f3[1] * v + f3[2] * t + f3[3];
  }
}

}  // namespace quarn
