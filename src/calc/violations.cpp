// Restraint violations of the current structure.
#include "calc/violations.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "calc/restraint_violations.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/single_precision.h"
#include "support/vector_units.h"
#if QUARN_X86_DISPATCH
#include <immintrin.h>
#endif

namespace quarn {

namespace qd = quarndata;

namespace {

// The exponent -1/3 of the effective squared distance, single precision.
constexpr double third = widen(-1.0f / 3.0f);
// A cap is in force below this value.
constexpr double cap_limit = 1.0e10;

// Gives an array at least n elements from 1. The storage is kept between
// evaluations and grows by half again when too small, so that evaluations
// allocate nothing once the counts have settled (the caller rewrites the
// first n elements; the rest is never read).
template <class T>
void size_to(Array<T>& a, long n) {
  n = std::max(n, 0L);
  if (!a.allocated() || a.lbound() != 1) {
    a.allocate(1, n);
  } else if (a.size() < n) {
    a.allocate(1, std::max(n, a.size() + a.size() / 2));
  }
}

// Squared distance of atoms a and b of the current structure.
inline double dist2(const double* x, int a, int b) {
  const double* p = x + 3L * a;
  const double* q = x + 3L * b;
  const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
  return dx * dx + dy * dy + dz * dz;
}

// Pointer p with p[i] = element i of a from 1 (null for an empty array).
template <class T>
inline auto base(T& a) -> decltype(a.data()) {
  return a.size() > 0 ? a.data() - 1 : nullptr;
}

// Coordinates of the current structure: x[3*a] is the x coordinate of atom a.
inline const double* current_coordinates() {
  return qd::coo.allocated() ? qd::coo.column(0) : nullptr;
}

inline double inv_cube(double s) { return 1.0 / (s * s * s); }

// Whether the effective squared distances of satisfied ambiguous restraints
// are left unformed (off only for the checks).
bool power_shortcut = true;

// Satisfied ambiguous restraints. The effective squared distance s^third
// falls as the r^-6 sum s grows, and it is b2 at the sum b2^(1/third). A
// sum beyond that by the relative margin puts s^third on the allowed side
// of b2 by about a third of the margin, far more than the rounding of the
// powers (a few units in the last place), so such a restraint is satisfied
// whatever pow rounds to; only the other restraints, some tenth of them in
// a folding run, need their power. The sums at the bounds are kept per
// restraint with the bound they belong to, so a bound costs one power per
// run, not one per evaluation.
constexpr double clear_margin = 0x1p-30;

struct SumsAtBounds {
  std::vector<double> b2, sum;
  void fit(std::size_t n) {
    if (b2.size() < n) {
      b2.resize(n, std::numeric_limits<double>::quiet_NaN());
      sum.resize(n, 0.0);
    }
  }
  // Whether the restraint k with the r^-6 sum s and bound squared bk is
  // satisfied for certain (upper: s^third <= bk; lower: s^third >= bk).
  bool clear(int k, double s, double bk, bool upper) {
    const std::size_t i = static_cast<std::size_t>(k);
    if (!(b2[i] == bk)) {
      b2[i] = bk;
      sum[i] = std::pow(bk, 1.0 / third);
    }
    return upper ? s > sum[i] * (1.0 + clear_margin) : s < sum[i] * (1.0 - clear_margin);
  }
};
SumsAtBounds sums_at_bounds;

// Sum of r^-6 over the pairs of the restraint whose first pair is k, from
// the values r6[j] = 1 / d[j]^3.
inline double r6sum(const double* r6, int k, int n) {
  double s = 0.0;
  for (int j = k; j < k + n; ++j) s += r6[j];
  return s;
}

// Violation values of the collected entries.
void violation_values(const std::vector<int>& list) {
  const int n = static_cast<int>(list.size());
  size_to(qd::iviol, n);
  size_to(qd::viol, n);
  size_to(qd::sviol, n);
  size_to(qd::qviol, n);
  size_to(qd::tviol, n);
  const double a = qd::tfasym, c = qd::tfoffs;
  const double* d = base(qd::dsq);
  const double* b = base(qd::bound);
  const double* b2 = base(qd::bound2);
  for (int i = 1; i <= n; ++i) {
    const int k = list[static_cast<std::size_t>(i - 1)];
    qd::iviol(i) = k;
    const double dk = d[k];
    double v = 0.0;
    switch (qd::modetf) {
      case 1:
        v = (dk - b2[k]) / (2.0 * b[k]);
        break;
      case 2: {
        const double r = std::sqrt(dk);
        v = r - b[k];
        qd::sviol(i) = r;
        break;
      }
      case 3:
        v = dk / b2[k] - 1.0;
        qd::sviol(i) = std::sqrt(1.0 + (v * (1.0 / a)) * (v * (1.0 / a)));
        break;
      case 4:
        v = std::sqrt(dk) / b[k] - 1.0;
        qd::sviol(i) = std::sqrt(1.0 + (v * (1.0 / a)) * (v * (1.0 / a)));
        break;
      default:  // 5: checked on entry
        if (i <= qd::jlol) {
          const double r = std::sqrt(dk);
          v = r - b[k];
          qd::sviol(i) = v / r;
          qd::qviol(i) = std::sqrt(a * a + v * v);
          qd::tviol(i) = 2.0 * c / (v * v + 2.0 * c);
        } else {
          v = (dk - b2[k]) / (2.0 * b[k]);
        }
        break;
    }
    qd::viol(i) = v;
  }
}

// The distance pass: squared distances d[k] of the pairs k = k0..k1, with
// the atoms of the restraint pairs through the stereo permutation; of the
// van der Waals pairs also the entries with d[k] < b2[k], in order, into
// out (room for k1 - k0 + 5), returning their number. The plain pass and
// the AVX2 pass give the same distances bit for bit (the same differences,
// squares and sums: (q - p)^2 is (p - q)^2 exactly).

// Plain pass of the restraint pairs, with r6[k] = 1 / d[k]^3 (r^-6).
void restraint_pass(const double* x, const int* perm, const int* i1, const int* i2, double* d, double* r6, int k0,
                    int k1) {
  for (int k = k0; k <= k1; ++k) {
    d[k] = dist2(x, perm[i1[k]], perm[i2[k]]);
    r6[k] = inv_cube(d[k]);
  }
}

// Plain pass of the van der Waals pairs. The entries of the long-range
// list come in runs of one first atom, whose coordinates are then loaded
// once; the violated entries are collected without a branch (they are
// violated at random).
std::size_t vdw_pass(const double* x, const int* i1, const int* i2, const double* b2, double* d, int k0, int k1,
                     int* out) {
  std::size_t n = 0;
  int a = -1;
  double xa = 0.0, ya = 0.0, za = 0.0;
  for (int k = k0; k <= k1; ++k) {
    if (i1[k] != a) {
      a = i1[k];
      const double* p = x + 3L * a;
      xa = p[0];
      ya = p[1];
      za = p[2];
    }
    const double* q = x + 3L * i2[k];
    const double dx = q[0] - xa, dy = q[1] - ya, dz = q[2] - za;
    const double s = dx * dx + dy * dy + dz * dz;
    d[k] = s;
    out[n] = k;
    n += s < b2[k] ? 1 : 0;
  }
  return n;
}

#if QUARN_X86_DISPATCH
// The coordinates of the current structure four to an atom (x, y, z, 0),
// so that one vector load takes an atom; written by each full evaluation.
std::vector<double> padded;

// Each atom but the last with one load of four (its x, y, z and the next
// atom's x, which lane 3 replaces by 0) and one store.
__attribute__((target("avx2"))) void pad(const double* x, int na) {
  const std::size_t n = 4 * (static_cast<std::size_t>(na) + 1);
  if (padded.size() < n) padded.resize(n);
  double* p = padded.data();
  int a = 0;
  for (; a < na; ++a, x += 3, p += 4)
    _mm256_storeu_pd(p, _mm256_blend_pd(_mm256_loadu_pd(x), _mm256_setzero_pd(), 0x8));
  for (; a <= na; ++a, x += 3, p += 4) {
    p[0] = x[0];
    p[1] = x[1];
    p[2] = x[2];
    p[3] = 0.0;
  }
}

// Byte order for _mm_shuffle_epi8 that packs the 32-bit lanes of the set
// bits of a 4-bit mask from the lowest; the rest zero.
struct Pack4 {
  alignas(16) unsigned char order[16][16];
  constexpr Pack4() : order() {
    for (unsigned m = 0; m < 16; ++m) {
      int k = 0;
      for (int l = 0; l < 4; ++l)
        if ((m >> l) & 1U) {
          for (int b = 0; b < 4; ++b) order[m][4 * k + b] = static_cast<unsigned char>(4 * l + b);
          ++k;
        }
      for (; k < 4; ++k)
        for (int b = 0; b < 4; ++b) order[m][4 * k + b] = 0x80;
    }
  }
};
constexpr Pack4 pack4;

// Squared distances of four pairs whose atoms' padded coordinates start at
// p0..p3 (first atoms) and q0..q3: the four differences q - p as rows
// (dx, dy, dz, 0), turned into columns, squared and summed.
__attribute__((target("avx2"), always_inline)) inline __m256d dist2_4(const double* p0, const double* q0,
                                                                     const double* p1, const double* q1,
                                                                     const double* p2, const double* q2,
                                                                     const double* p3, const double* q3) {
  const __m256d v0 = _mm256_sub_pd(_mm256_loadu_pd(q0), _mm256_loadu_pd(p0));
  const __m256d v1 = _mm256_sub_pd(_mm256_loadu_pd(q1), _mm256_loadu_pd(p1));
  const __m256d v2 = _mm256_sub_pd(_mm256_loadu_pd(q2), _mm256_loadu_pd(p2));
  const __m256d v3 = _mm256_sub_pd(_mm256_loadu_pd(q3), _mm256_loadu_pd(p3));
  const __m256d xz01 = _mm256_unpacklo_pd(v0, v1);  // dx0 dx1 dz0 dz1
  const __m256d y01 = _mm256_unpackhi_pd(v0, v1);   // dy0 dy1 0 0
  const __m256d xz23 = _mm256_unpacklo_pd(v2, v3);
  const __m256d y23 = _mm256_unpackhi_pd(v2, v3);
  const __m256d dx = _mm256_permute2f128_pd(xz01, xz23, 0x20);
  const __m256d dy = _mm256_permute2f128_pd(y01, y23, 0x20);
  const __m256d dz = _mm256_permute2f128_pd(xz01, xz23, 0x31);
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
}

// The restraint pass with AVX2, four pairs at a time.
__attribute__((target("avx2"))) void restraint_pass_avx2(const int* perm, const int* i1, const int* i2, double* d,
                                                         double* r6, int k0, int k1) {
  const double* x = padded.data();
  auto at = [&](const int* i, int k) { return x + 4L * perm[i[k]]; };
  int k = k0;
  const __m256d one = _mm256_set1_pd(1.0);
  for (; k + 3 <= k1; k += 4) {
    const __m256d s = dist2_4(at(i1, k), at(i2, k), at(i1, k + 1), at(i2, k + 1), at(i1, k + 2), at(i2, k + 2),
                              at(i1, k + 3), at(i2, k + 3));
    _mm256_storeu_pd(d + k, s);
    _mm256_storeu_pd(r6 + k, _mm256_div_pd(one, _mm256_mul_pd(_mm256_mul_pd(s, s), s)));
  }
  for (; k <= k1; ++k) {
    const double* p = at(i1, k);
    const double* q = at(i2, k);
    const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    d[k] = dx * dx + dy * dy + dz * dz;
    r6[k] = inv_cube(d[k]);
  }
}

// The van der Waals pass with AVX2, four pairs at a time, the violated
// ones packed with a byte shuffle.
__attribute__((target("avx2"))) std::size_t vdw_pass_avx2(const int* i1, const int* i2, const double* b2, double* d,
                                                          int k0, int k1, int* out) {
  const double* x = padded.data();
  auto at = [&](const int* i, int k) { return x + 4L * i[k]; };
  std::size_t n = 0;
  int k = k0;
  const __m128i iota = _mm_setr_epi32(0, 1, 2, 3);
  for (; k + 3 <= k1; k += 4) {
    const __m256d s = dist2_4(at(i1, k), at(i2, k), at(i1, k + 1), at(i2, k + 1), at(i1, k + 2), at(i2, k + 2),
                              at(i1, k + 3), at(i2, k + 3));
    _mm256_storeu_pd(d + k, s);
    const unsigned m = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(s, _mm256_loadu_pd(b2 + k), _CMP_LT_OQ)));
    const __m128i ks = _mm_add_epi32(_mm_set1_epi32(k), iota);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n),
                     _mm_shuffle_epi8(ks, _mm_load_si128(reinterpret_cast<const __m128i*>(pack4.order[m]))));
    n += static_cast<std::size_t>(std::popcount(m));
  }
  for (; k <= k1; ++k) {
    const double* p = at(i1, k);
    const double* q = at(i2, k);
    const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    const double s = dx * dx + dy * dy + dz * dz;
    d[k] = s;
    out[n] = k;
    n += s < b2[k] ? 1 : 0;
  }
  return n;
}
#endif

// Full evaluation of the active pair list.
void full_evaluation(std::vector<int>& list) {
  const int nvdw = qd::nvdw, nlol = qd::nlol;
  size_to(qd::dsq, nvdw);
  size_to(qd::dsq0, nvdw);
  const double* x = current_coordinates();
  const int* perm = base(qd::ias);
  const int* i1 = base(qd::ia1);
  const int* i2 = base(qd::ia2);
  double* d = base(qd::dsq);
  double* d0 = base(qd::dsq0);
  // r^-6 of every restraint pair, for the sums.
  static std::vector<double> inverse_cubes;
  if (inverse_cubes.size() < static_cast<std::size_t>(nlol) + 1) inverse_cubes.resize(static_cast<std::size_t>(nlol) + 1);
  double* const r6 = inverse_cubes.data();
#if QUARN_X86_DISPATCH
  const bool avx2 = use_avx2() && x != nullptr;
  if (avx2) {
    pad(x, qd::na);
    restraint_pass_avx2(perm, i1, i2, d, r6, 1, nlol);
  } else {
    restraint_pass(x, perm, i1, i2, d, r6, 1, nlol);
  }
#else
  restraint_pass(x, perm, i1, i2, d, r6, 1, nlol);
#endif

  const int* inbd = base(qd::inbd);
  const int* iac = base(qd::iac);
  const double* b = base(qd::bound);

  // r^-6 sums of the upper-limit restraints.
  if (qd::indcap || qd::viocap < cap_limit) {
    qd::mupl1 = 0;
    for (int h = 1; h <= qd::mupl; ++h) {
      const int k = iac[h];
      double cap = qd::viocap;
      if (qd::indcap) cap = std::min(qd::viocap, qd::dcocap(qd::idco(k)));
      const double e = b[k] + cap;
      d0[k] = r6sum(r6, k, inbd[k]) + 1.0 / (e * e * e * e * e * e);
    }
  } else if (qd::indpop) {
    const int* ic = base(qd::idco);
    for (int h = qd::mupl1 + 1; h <= qd::mupl; ++h) {
      const int k = iac[h];
      double s = 0.0;
      for (int j = k; j < k + inbd[k]; ++j) s += qd::dcopop(ic[j]) * r6[j];
      d0[k] = s;
    }
  } else {
    for (int h = qd::mupl1 + 1; h <= qd::mupl; ++h) {
      const int k = iac[h];
      d0[k] = r6sum(r6, k, inbd[k]);
    }
  }
  // r^-6 sums of the lower-limit restraints with several pairs.
  for (int h = qd::mlol1 + 1; h <= qd::mlol; ++h) {
    const int k = iac[h];
    d0[k] = r6sum(r6, k, inbd[k]);
  }
  // Effective squared distances; a restraint whose sum lies clearly on the
  // allowed side of the sum at its bound is satisfied without its power.
  const double* b2 = base(qd::bound2);
  const bool shortcut = power_shortcut;
  SumsAtBounds& at = sums_at_bounds;
  at.fit(static_cast<std::size_t>(nlol) + 1);
  auto convert = [&](int h0, int h1, bool upper) {
    for (int h = h0; h <= h1; ++h) {
      const int k = iac[h];
      const double s = d0[k];
      d0[k] = d[k];
      if (shortcut && at.clear(k, s, b2[k], upper)) {
        d[k] = b2[k];
      } else {
        d[k] = std::pow(s, third);
      }
    }
  };
  convert(qd::mupl1 + 1, qd::mupl, true);
  convert(qd::mlol1 + 1, qd::mlol, false);

  // Violated entries by class.
  for (int h = 1; h <= qd::mupl1; ++h)
    if (d[iac[h]] > b2[iac[h]]) list.push_back(iac[h]);
  qd::jupl1 = static_cast<int>(list.size());
  for (int h = qd::mupl1 + 1; h <= qd::mupl; ++h)
    if (d[iac[h]] > b2[iac[h]]) list.push_back(iac[h]);
  qd::jupl = static_cast<int>(list.size());
  for (int h = qd::mupl + 1; h <= qd::mlol1; ++h)
    if (d[iac[h]] < b2[iac[h]]) list.push_back(iac[h]);
  qd::jlol1 = static_cast<int>(list.size());
  for (int h = qd::mlol1 + 1; h <= qd::mlol; ++h)
    if (d[iac[h]] < b2[iac[h]]) list.push_back(iac[h]);
  qd::jlol = static_cast<int>(list.size());
  // The van der Waals entries, many and violated at random: their
  // distances in one pass that collects the violated ones without a
  // branch, then the list cut to them.
  if (nvdw > nlol) {
    static std::vector<int> hits;
    const std::size_t room = static_cast<std::size_t>(nvdw - nlol) + 4;
    if (hits.size() < room) hits.resize(room);
#if QUARN_X86_DISPATCH
    const std::size_t n = avx2 ? vdw_pass_avx2(i1, i2, b2, d, nlol + 1, nvdw, hits.data())
                               : vdw_pass(x, i1, i2, b2, d, nlol + 1, nvdw, hits.data());
#else
    const std::size_t n = vdw_pass(x, i1, i2, b2, d, nlol + 1, nvdw, hits.data());
#endif
    list.insert(list.end(), hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n));
  }
  qd::jvdw = static_cast<int>(list.size());
}

// Evaluation of the restraints affected by the stereo pair under test.
void swap_evaluation(std::vector<int>& list) {
  const int p = qd::jaswap;
  const int h0 = qd::niacsw(p), h1 = qd::niacsw(p + 1) - 1;
  int m = 0;
  for (int i = h0; i <= h1; ++i) {
    const int k = qd::iacsw(i);
    m = std::max(m, k + qd::inbd(k) - 1);
  }
  size_to(qd::dsq, m);
  size_to(qd::dsq0, m);
  const double* x = current_coordinates();
  for (int i = h0; i <= h1; ++i) {
    const int k = qd::iacsw(i);
    const int n = qd::inbd(k);
    for (int j = k; j < k + n; ++j)
      qd::dsq(j) = dist2(x, qd::ias(qd::ia1(j)), qd::ias(qd::ia2(j)));
    if (n > 1) {
      double s = 0.0;
      for (int j = k; j < k + n; ++j) s += inv_cube(qd::dsq(j));
      qd::dsq0(k) = qd::dsq(k);
      qd::dsq(k) = std::pow(s, third);
    }
  }
  for (int i = h0; i <= h1; ++i) {
    const int k = qd::iacsw(i);
    if (k <= qd::nupl && qd::dsq(k) > qd::bound2(k)) list.push_back(k);
  }
  qd::jupl = static_cast<int>(list.size());
  for (int i = h0; i <= h1; ++i) {
    const int k = qd::iacsw(i);
    if (k > qd::nupl && qd::bound2(k) > qd::dsq(k)) list.push_back(k);
  }
  qd::jvdw = static_cast<int>(list.size());
  qd::jlol = qd::jvdw;
}

}  // namespace

void check_tf_type() {
  if (qd::modetf < 1 || qd::modetf > 5)
    fatmsg("Illegal target function mode " + intp(qd::modetf) + ".");
}

void allow_power_shortcut(bool allowed) { power_shortcut = allowed; }

void violat() {
  check_tf_type();
  static std::vector<int> list;
  list.clear();
  if (qd::jaswap >= 1)
    swap_evaluation(list);
  else
    full_evaluation(list);
  violation_values(list);
  violat_other();
}

}  // namespace quarn
