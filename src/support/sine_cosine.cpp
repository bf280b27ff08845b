#include "support/sine_cosine.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "support/vector_units.h"
#if QUARN_X86_DISPATCH
#include <immintrin.h>
#endif

namespace quarn {

namespace {

// x = n pi/2 + y0 + y1 with n = nearest integer to x 2/pi: pi/2 as
// p1 + p2 + p2t, p1 and p2 with 33 significant bits (so that n p1 and n p2
// are exact for |n| < 2^20), together good to 118 bits.
constexpr double two_by_pi = 6.36619772367581382433e-01;
constexpr double p1 = 1.57079632673412561417e+00;
constexpr double p2 = 6.07710050630396597660e-11;
constexpr double p2t = 2.02226624879595063154e-21;
// x 2/pi + 1.5 2^52 holds the nearest integer in its low bits.
constexpr double round_bias = 0x1.8p52;
constexpr double limit = 1e5;
// sin y ~ y + y^3 (s1 + z (s2 + ... + z s6)) and cos y ~ 1 - z/2 +
// z^2 (c1 + ... + z^5 c6) on [-pi/4, pi/4], z = y^2 (fdlibm's kernels).
constexpr double s1 = -1.66666666666666324348e-01, s2 = 8.33333333332248946124e-03,
                 s3 = -1.98412698298579493134e-04, s4 = 2.75573137070700676789e-06,
                 s5 = -2.50507602534068634195e-08, s6 = 1.58969099521155010221e-10;
constexpr double c1 = 4.16666666666666019037e-02, c2 = -1.38888888888741095749e-03,
                 c3 = 2.48015872894767294178e-05, c4 = -2.75573143513906633035e-07,
                 c5 = 2.08757232129817482790e-09, c6 = -1.13596475577881948265e-11;

void one(double x, double& s, double& c) {
  if (!(std::fabs(x) < limit)) {
    s = std::sin(x);
    c = std::cos(x);
    return;
  }
  const double t = x * two_by_pi + round_bias;
  const double n = t - round_bias;
  const unsigned quadrant = static_cast<unsigned>(std::bit_cast<std::uint64_t>(t)) & 3U;
  const double r0 = x - n * p1;
  const double w0 = n * p2;
  const double r = r0 - w0;
  const double w = n * p2t - ((r0 - r) - w0);
  const double y0 = r - w;
  const double y1 = (r - y0) - w;
  const double z = y0 * y0;
  const double v = z * y0;
  const double ps = s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)));
  const double ks = y0 - ((z * (0.5 * y1 - v * ps) - y1) - v * s1);
  const double pc = z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * c6)))));
  const double hz = 0.5 * z;
  const double wc = 1.0 - hz;
  const double kc = wc + (((1.0 - wc) - hz) + (z * pc - y0 * y1));
  const double a = (quadrant & 1U) != 0 ? kc : ks;
  const double b = (quadrant & 1U) != 0 ? ks : kc;
  s = (quadrant & 2U) != 0 ? -a : a;
  c = ((quadrant + 1U) & 2U) != 0 ? -b : b;
}

#if QUARN_X86_DISPATCH
// Four angles with AVX2, lane by lane the operations of one(); false when
// one of them is out of the range of the reduction.
__attribute__((target("avx2"))) bool four(const double* x, double* s, double* c) {
  const __m256d xv = _mm256_loadu_pd(x);
  const __m256d abs = _mm256_andnot_pd(_mm256_set1_pd(-0.0), xv);
  if (_mm256_movemask_pd(_mm256_cmp_pd(abs, _mm256_set1_pd(limit), _CMP_LT_OQ)) != 0xF) return false;
  const __m256d bias = _mm256_set1_pd(round_bias);
  const __m256d t = _mm256_add_pd(_mm256_mul_pd(xv, _mm256_set1_pd(two_by_pi)), bias);
  const __m256d n = _mm256_sub_pd(t, bias);
  const __m256i quadrant = _mm256_castpd_si256(t);
  const __m256d r0 = _mm256_sub_pd(xv, _mm256_mul_pd(n, _mm256_set1_pd(p1)));
  const __m256d w0 = _mm256_mul_pd(n, _mm256_set1_pd(p2));
  const __m256d r = _mm256_sub_pd(r0, w0);
  const __m256d w =
      _mm256_sub_pd(_mm256_mul_pd(n, _mm256_set1_pd(p2t)), _mm256_sub_pd(_mm256_sub_pd(r0, r), w0));
  const __m256d y0 = _mm256_sub_pd(r, w);
  const __m256d y1 = _mm256_sub_pd(_mm256_sub_pd(r, y0), w);
  const __m256d z = _mm256_mul_pd(y0, y0);
  const __m256d v = _mm256_mul_pd(z, y0);
  __m256d ps = _mm256_add_pd(_mm256_set1_pd(s5), _mm256_mul_pd(z, _mm256_set1_pd(s6)));
  ps = _mm256_add_pd(_mm256_set1_pd(s4), _mm256_mul_pd(z, ps));
  ps = _mm256_add_pd(_mm256_set1_pd(s3), _mm256_mul_pd(z, ps));
  ps = _mm256_add_pd(_mm256_set1_pd(s2), _mm256_mul_pd(z, ps));
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d ks = _mm256_sub_pd(
      y0, _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(z, _mm256_sub_pd(_mm256_mul_pd(half, y1), _mm256_mul_pd(v, ps))), y1),
                        _mm256_mul_pd(v, _mm256_set1_pd(s1))));
  __m256d pc = _mm256_add_pd(_mm256_set1_pd(c5), _mm256_mul_pd(z, _mm256_set1_pd(c6)));
  pc = _mm256_add_pd(_mm256_set1_pd(c4), _mm256_mul_pd(z, pc));
  pc = _mm256_add_pd(_mm256_set1_pd(c3), _mm256_mul_pd(z, pc));
  pc = _mm256_add_pd(_mm256_set1_pd(c2), _mm256_mul_pd(z, pc));
  pc = _mm256_mul_pd(z, _mm256_add_pd(_mm256_set1_pd(c1), _mm256_mul_pd(z, pc)));
  const __m256d one_v = _mm256_set1_pd(1.0);
  const __m256d hz = _mm256_mul_pd(half, z);
  const __m256d wc = _mm256_sub_pd(one_v, hz);
  const __m256d kc = _mm256_add_pd(
      wc, _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(one_v, wc), hz), _mm256_sub_pd(_mm256_mul_pd(z, pc), _mm256_mul_pd(y0, y1))));
  // Odd quadrants exchange the two; quadrants 2, 3 negate the sine, 1, 2
  // the cosine.
  const __m256i bit0 = _mm256_slli_epi64(quadrant, 63);
  const __m256i bit1 = _mm256_slli_epi64(_mm256_srli_epi64(quadrant, 1), 63);
  const __m256i bit1_next = _mm256_slli_epi64(_mm256_srli_epi64(_mm256_add_epi64(quadrant, _mm256_set1_epi64x(1)), 1), 63);
  const __m256d odd = _mm256_castsi256_pd(bit0);
  const __m256d a = _mm256_blendv_pd(ks, kc, odd);
  const __m256d b = _mm256_blendv_pd(kc, ks, odd);
  _mm256_storeu_pd(s, _mm256_xor_pd(a, _mm256_castsi256_pd(bit1)));
  _mm256_storeu_pd(c, _mm256_xor_pd(b, _mm256_castsi256_pd(bit1_next)));
  return true;
}
#endif

}  // namespace

void sine_cosine(const double* x, int n, double* s, double* c) {
  int i = 0;
#if QUARN_X86_DISPATCH
  if (use_avx2())
    for (; i + 4 <= n; i += 4)
      if (!four(x + i, s + i, c + i))
        for (int l = i; l < i + 4; ++l) one(x[l], s[l], c[l]);
#endif
  for (; i < n; ++i) one(x[i], s[i], c[i]);
}

}  // namespace quarn
