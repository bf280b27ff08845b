/*
 * Measures distances, bond angles and dihedral angles on atom coordinates and does circular
 * statistics on angle values. Measures that take a slot s turn it into the column offset na*s of
 * the shared coordinate table, so the coordinates and the selection in quarndata must be set
 * before a call. The pair measures rest on cdist2, and distab and distabave share one loop over
 * the selected structures that differs only in the value function passed in. The circular
 * statistics wrap their input first, because the distance helper beneath them expects angles at
 * most one turn apart.
 */
#include "calc/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "data/pointers.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/vector_units.h"
#if QUARN_X86_DISPATCH
#include <immintrin.h>
#endif

namespace quarn {

namespace qd = quarndata;

namespace {

// Returned in place of an angle that cannot be computed. It lies far outside any angle in radians,
// so a caller has to test for it before using the result.
constexpr double undefined = 1.0e10;

// Circular distance of two angles.
double cdelta(double u, double v) {
  // u and v may differ by at most one turn, as wrapped values and atan2 results do; a larger
  // difference would give a negative distance. For 3.0 and -3.0, d is 6.0 and the result 0.283,
  // the short way across pi.
  double d = std::fabs(u - v);
  return std::min(d, kTwoPi - d);
}

// Angle wrapped into (-pi, pi].
double wrap(double x) {
  // fmod keeps the sign of x and leaves less than one turn, so a single correction is enough: -4
  // becomes 2.283. The test with <= sends -pi to +pi, which keeps one representative for the half
  // turn.
  double w = std::fmod(x, kTwoPi);
  if (w <= -kPi) w += kTwoPi;
  if (w > kPi) w -= kTwoPi;
  return w;
}

}  // namespace

Vec3 acoor(int a, int s) {
  long c = static_cast<long>(qd::na) * s + a;
  return {qd::coo(1, c), qd::coo(2, c), qd::coo(3, c)};
}

#if QUARN_X86_DISPATCH
// inverse_lengths four at a time with AVX2 (the same roundings); returns
// the number done.
__attribute__((target("avx2"))) int inverse_lengths_avx2(const double* sq, const double* fallback, double* inv,
                                                         int n) {
  int k = 0;
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  for (; k + 4 <= n; k += 4) {
    const __m256d len = _mm256_sqrt_pd(_mm256_loadu_pd(sq + k));
    // The ordered comparison is false for zero and for NaN, as in the scalar loop, so both paths
    // choose the fallback for the same elements. The infinity that 1/0 leaves in such a lane is
    // dropped by the blend.
    const __m256d positive = _mm256_cmp_pd(len, zero, _CMP_GT_OQ);
    _mm256_storeu_pd(inv + k, _mm256_blendv_pd(_mm256_loadu_pd(fallback + k), _mm256_div_pd(one, len), positive));
  }
  return k;
}
#endif

void inverse_lengths(const double* sq, const double* fallback, double* inv, int n) {
  int k = 0;
#if QUARN_X86_DISPATCH
  if (use_avx2()) k = inverse_lengths_avx2(sq, fallback, inv, n);
#endif
  // Finishes what the vector path left over, or does everything when k is still 0. With n = 10 the
  // vector path handles 0 to 7 and this loop 8 and 9.
  for (; k < n; ++k) {
    const double len = std::sqrt(sq[k]);
    inv[k] = len > 0.0 ? 1.0 / len : fallback[k];
  }
}

void axis_inverse_lengths(const double* x, int nf, std::vector<double>& inv) {
  static std::vector<double> square;
  const auto n = static_cast<std::size_t>(std::max(nf, 0));
  if (square.size() < n) square.resize(n);
  if (inv.size() < n) inv.resize(n);
  for (int k = 1; k <= nf; ++k) {
    const double* b = x + 3L * qd::ida(2, k);
    const double* c = x + 3L * qd::ida(3, k);
    const double e[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    square[static_cast<std::size_t>(k - 1)] = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  }
  // The fallback starts at dinvbl(1) because entry k - 1 of the result belongs to torsion k.
  // Entries of inv beyond nf keep whatever an earlier call left there.
  if (nf > 0) inverse_lengths(square.data(), &qd::dinvbl(1), inv.data(), nf);
}

double cdist2(int i, int j, int s) {
  long ci = static_cast<long>(qd::na) * s + i;
  long cj = static_cast<long>(qd::na) * s + j;
  double d2 = 0.0;
  for (int k = 1; k <= 3; ++k) {
    double d = qd::coo(k, ci) - qd::coo(k, cj);
    d2 += d * d;
  }
  return std::max(d2, 0.0);
}

double cdist(int i, int j, int s) { return std::sqrt(cdist2(i, j, s)); }

void mdist(int i, int j, double& mean, double& sd, double& dmin, double& dmax) {
  mean = 0.0;
  sd = 0.0;
  dmin = widen(1.0e20f);
  dmax = 0.0;
  if (qd::nsstr <= 0) return;
  double sum = 0.0;
  double sum2 = 0.0;
  for (int m = 1; m <= qd::nsstr; ++m) {
    double d = cdist(i, j, qd::isstr(m));
    sum += d;
    sum2 += d * d;
    dmin = std::min(dmin, d);
    dmax = std::max(dmax, d);
  }
  mean = sum / qd::nsstr;
  // For nearly equal distances, rounding can push the difference just below zero; without the
  // bound the square root would be NaN.
  sd = std::sqrt(std::max(0.0, sum2 / qd::nsstr - mean * mean));
}

double dr6sum(const int* pairs, int n, int s, bool perm) {
  if (n <= 0) return 0.0;
  long off = static_cast<long>(qd::na) * s;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    int a = pairs[2 * k];
    int b = pairs[2 * k + 1];
    if (perm) {
      a = qd::ias(off + a);
      b = qd::ias(off + b);
    }
    // Compared after the permutation, since that decides which atoms are really meant. One such
    // pair settles the whole sum, whatever the other pairs are.
    if (a == b) return 0.0;
    double d2 = cdist2(a, b, s);
    sum += 1.0 / (d2 * d2 * d2);
  }
  // The result is never longer than the shortest pair, apart from rounding: two pairs of 3.0 each
  // give 3.0 * 2^(-1/6) = 2.67. A double-precision exponent would change the last digits.
  return std::pow(sum, widen(-1.0f / 6.0f));
}

double dr6sum(const Array2<int>& pairs, int n, int s, bool perm) {
  if (n <= 0) return 0.0;
  // Passing the address of the first element relies on pairs(1, k) and pairs(2, k) lying next to
  // each other, column after column.
  return dr6sum(&pairs(1, 1), n, s, perm);
}

double daverage(const Array2<int>& pairs, int n, int s, bool perm) {
  if (n <= 0) return 0.0;
  const long off = static_cast<long>(qd::na) * s;
  double sum = 0.0;
  for (int k = 1; k <= n; ++k) {
    int a = pairs(1, k);
    int b = pairs(2, k);
    if (perm) {
      a = qd::ias(off + a);
      b = qd::ias(off + b);
    }
    if (a == b) return 0.0;
    sum += std::sqrt(cdist2(a, b, s));
  }
  return sum / n;
}

double bangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  double ee = 0.0;
  double ff = 0.0;
  double ef = 0.0;
  for (int k = 0; k < 3; ++k) {
    double e = a[k] - b[k];
    double f = c[k] - b[k];
    ee += e * e;
    ff += f * f;
    ef += e * f;
  }
  double p = ee * ff;
  // Rounding can carry the cosine of a straight or zero angle slightly past 1 in magnitude, where
  // acos gives NaN, hence the clamp.
  if (p > 0.0) return std::acos(std::min(1.0, std::max(-1.0, ef / std::sqrt(p))));
  return undefined;
}

double bang(int i, int j, int k, int s) { return bangle(acoor(i, s), acoor(j, s), acoor(k, s)); }

double tor(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
  Vec3 b1{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  Vec3 b2{p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
  Vec3 b3{p4[0] - p3[0], p4[1] - p3[1], p4[2] - p3[2]};
  Vec3 q1 = cross(b1, b2);
  Vec3 q2 = cross(b2, b3);
  double q11 = q1[0] * q1[0] + q1[1] * q1[1] + q1[2] * q1[2];
  double q22 = q2[0] * q2[0] + q2[1] * q2[1] + q2[2] * q2[2];
  double q12 = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2];
  double c = std::min(1.0, std::max(-1.0, q12 / std::sqrt(q11 * q22)));
  double phi = std::acos(c);
  Vec3 q3 = cross(q1, q2);
  // acos yields only 0 to pi, so the sign comes from the two plane normals: their cross product
  // points along the middle bond for a positive angle and against it for a negative one.
  if (q3[0] * b2[0] + q3[1] * b2[1] + q3[2] * b2[2] < 0.0) phi = -phi;
  return phi;
}

double calang(int i, int s) {
  int at[4];
  for (int k = 0; k < 4; ++k) at[k] = qd::ida(k + 1, i);
  // The substitution has to come before the slot offset is added: atom 0 would otherwise address
  // the last atom of the preceding slot, and atom na + 1 the first of the next.
  if (at[0] == 0) at[0] = qd::ida1;
  if (at[3] > qd::na) at[3] = qd::ida4;
  long off = static_cast<long>(qd::na) * s;
  for (int k = 0; k < 4; ++k) {
    if (!qd::atom_defined(off + at[k])) return undefined;
  }
  double phi = tor(acoor(at[0], s), acoor(at[1], s), acoor(at[2], s), acoor(at[3], s));
  // The difference is not wrapped again, so a terminal angle can fall outside [-pi, pi].
  if (i == 1) return phi - qd::dcorr1;
  if (i == qd::ndfree) return phi - qd::dcorr4;
  return phi;
}

namespace {

// One pass of angave over the wrapped values a(1..n); flip set lets the
// smaller cluster become cluster 2 (the final step of a pass).
void angave_pass(const Array<double>& a, int n, double& mean, double& sd, double& mean1,
                 double& mean2, double& sd12, Array<int>& icl, bool flip) {
  mean1 = 999.0;
  mean2 = 999.0;
  sd12 = 999.0;
  double ss = 0.0;
  double sc = 0.0;
  for (int k = 1; k <= n; ++k) {
    ss += std::sin(a(k));
    sc += std::cos(a(k));
  }
  // Averaging directions instead of numbers handles the jump at pi: 3.0 and -3.0 average to pi,
  // not to 0.
  mean = std::atan2(ss, sc);
  double d2 = 0.0;
  for (int k = 1; k <= n; ++k) {
    double d = cdelta(a(k), mean);
    d2 += d * d;
  }
  sd = std::sqrt(d2 / n);
  if (n == 1) {
    icl(1) = 0;
  } else {
    for (int k = 1; k <= n; ++k) icl(k) = 0;
    double best = 0.0;
    const double limit = 0.7853981633974483;
    std::vector<int> grp(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n - 1; ++i) {
      for (int j = i + 1; j <= n; ++j) {
        // Each pair of values more than pi/4 apart serves once as seeds for a split. If no pair is
        // that far apart, icl stays 0 and the cluster outputs stay 999.
        if (cdelta(a(i), a(j)) <= limit) continue;
        double sa = 0.0, ca = 0.0, sb = 0.0, cb = 0.0;
        for (int k = 1; k <= n; ++k) {
          // Values join the nearer seed, the directions of the two groups become centres, and one
          // further assignment to those centres gives the candidate split.
          if (cdelta(a(k), a(i)) <= cdelta(a(k), a(j))) {
            sa += std::sin(a(k));
            ca += std::cos(a(k));
          } else {
            sb += std::sin(a(k));
            cb += std::cos(a(k));
          }
        }
        double cA = std::atan2(sa, ca);
        double cB = std::atan2(sb, cb);
        double sa2 = 0.0, ca2 = 0.0, sb2 = 0.0, cb2 = 0.0, dd = 0.0;
        for (int k = 1; k <= n; ++k) {
          double da = cdelta(a(k), cA);
          double db = cdelta(a(k), cB);
          if (da <= db) {
            grp[static_cast<std::size_t>(k)] = 1;
            sa2 += std::sin(a(k));
            ca2 += std::cos(a(k));
          } else {
            grp[static_cast<std::size_t>(k)] = 2;
            sb2 += std::sin(a(k));
            cb2 += std::cos(a(k));
          }
          double dm = std::min(da, db);
          dd += dm * dm;
        }
        // Combined length of the two cluster resultants per value: it reaches 1 when the values
        // within each cluster coincide, as for 0, 0, pi/2, pi/2. On a tie the split found first
        // stays.
        double r = (std::hypot(ca2, sa2) + std::hypot(cb2, sb2)) / n;
        if (r > best) {
          best = r;
          mean1 = std::atan2(sa2, ca2);
          mean2 = std::atan2(sb2, cb2);
          sd12 = std::sqrt(dd / n);
          for (int k = 1; k <= n; ++k) icl(k) = grp[static_cast<std::size_t>(k)];
        }
      }
    }
  }
  if (!flip) return;
  int n2 = 0;
  for (int k = 1; k <= n; ++k) n2 += icl(k) == 2 ? 1 : 0;
  // Getting here means a split exists, so every icl is 1 or 2 and 3 - icl exchanges them. With n =
  // 5 the exchange needs three members in cluster 2; an even split stays as it is.
  if (n2 > n / 2) {
    for (int k = 1; k <= n; ++k) icl(k) = 3 - icl(k);
    std::swap(mean1, mean2);
  }
}

}  // namespace

void angave(Array<double>& x, int n, double& mean, double& sd, double& mean1, double& mean2,
            double& sd12, Array<int>& icl, bool axial) {
  if (n <= 0) return;
  Array<double> a(1, n);
  for (int k = 1; k <= n; ++k) a(k) = wrap(x(k));
  angave_pass(a, n, mean, sd, mean1, mean2, sd12, icl, !axial);
  if (!axial) return;
  // A split labels all values, so icl(1) alone tells whether mean1 is usable or still 999.
  double ref = icl(1) != 0 ? mean1 : mean;
  for (int k = 1; k <= n; ++k) {
    double u = a(k) + kPi;
    if (u > kPi) u -= kTwoPi;
    // With ref = 0, a value of 3.0 has the turned form -0.142, which is nearer and replaces it.
    if (cdelta(u, ref) < cdelta(a(k), ref)) a(k) = u;
    x(k) = a(k);
  }
  angave_pass(a, n, mean, sd, mean1, mean2, sd12, icl, true);
}

void angrange(const Array<double>& x, int n, double& start, double& end) {
  if (n < 2) return;
  Array<double> v(1, n);
  Array<int> perm(1, n);
  for (int k = 1; k <= n; ++k) v(k) = wrap(x(k));
  rsort(v, perm, n, 0);
  double s = v(1);
  double e = v(n);
  double width = e - s;
  for (int i = 2; i <= n; ++i) {
    double w = v(i - 1) + kTwoPi - v(i);
    // Leaves out the gap between neighbours v(i - 1) and v(i), which requires ascending order. For
    // -3.0, 2.8, 3.0 the plain width is 6.0, but starting at 2.8 gives 0.483, so the arc is 2.8 to
    // 3.283.
    if (w < width) {
      width = w;
      s = v(i);
      e = v(i - 1) + kTwoPi;
    }
  }
  start = s;
  end = e;
}

double angmod(double x) {
  // The added turn makes the inner remainder positive before the second fmod: -4 gives 2.283.
  // Unlike wrap, this sends pi to -pi.
  return std::fmod(std::fmod(x + kPi, kTwoPi) + kTwoPi, kTwoPi) - kPi;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void crossp(const Vec3& a, const Vec3& b, Vec3& c) { c = cross(a, b); }

Vec3 unit(const Vec3& v) {
  double f = 1.0 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] * f, v[1] * f, v[2] * f};
}

std::array<double, 9> rotmat(const Vec3& u, double phi) {
  double c = std::cos(phi);
  double s = std::sin(phi);
  // The matrix is a pure rotation only if u has unit length. A quarter turn about z makes the
  // first column (0, 1, 0), so x goes to y.
  double t = 1.0 - c;
  // Column-major: element (i, j) at index i + 3 j.
  return {c + t * u[0] * u[0],        t * u[0] * u[1] + s * u[2], t * u[0] * u[2] - s * u[1],
          t * u[0] * u[1] - s * u[2], c + t * u[1] * u[1],        t * u[1] * u[2] + s * u[0],
          t * u[0] * u[2] + s * u[1], t * u[1] * u[2] - s * u[0], c + t * u[2] * u[2]};
}

namespace {

// distab and distabave: the value of the expanded pairs in every selected
// structure by `value`, and their statistics.
void pair_statistics(int i, int j, double (*value)(const Array2<int>&, int, int, bool),
                     Array<double>& values, double& mean, double& sd, double& dmin, double& dmax) {
  mean = sd = dmin = dmax = 0.0;
  const int n = quarndata::nsstr;
  if (i == j || n < 1) return;
  Array2<int> pairs;
  int npairs = 0;
  // The expansion does not depend on the structure, so it is done once; the permutation of each
  // slot is applied later, inside value.
  expand(i, j, pairs, npairs);
  if (!values.allocated() || values.ubound() < n) ralo(values, n, 0);
  double sum = 0.0, sum2 = 0.0;
  for (int m = 1; m <= n; ++m) {
    const double v = npairs > 0 ? value(pairs, npairs, quarndata::isstr(m), true) : 0.0;
    values(m) = v;
    sum += v;
    sum2 += v * v;
    // The first structure replaces the initial 0, which would otherwise remain as the minimum.
    dmin = m == 1 ? v : std::min(dmin, v);
    dmax = m == 1 ? v : std::max(dmax, v);
  }
  mean = sum / n;
  sd = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

}  // namespace

void distab(int i, int j, Array<double>& values, double& mean, double& sd, double& dmin, double& dmax) {
  // The parameter type of pair_statistics selects the Array2 overload of dr6sum here.
  pair_statistics(i, j, dr6sum, values, mean, sd, dmin, dmax);
}

void distabave(int i, int j, Array<double>& values, double& mean, double& sd, double& dmin, double& dmax) {
  pair_statistics(i, j, daverage, values, mean, sd, dmin, dmax);
}

bool distab_placed(int i, int j, const std::vector<bool>& placed) {
  if (i == j) return false;
  if (placed.empty()) return i >= 1 && j >= 1;
  Array2<int> pairs;
  int npairs = 0;
  expand(i, j, pairs, npairs);
  if (npairs < 1) return false;
  for (int k = 1; k <= npairs; ++k)
    for (int c = 1; c <= 2; ++c) {
      const int a = pairs(c, k);
      // The range tests must precede the lookup; an atom number outside the table counts as not
      // placed.
      if (a < 1 || a >= static_cast<int>(placed.size()) || !placed[static_cast<std::size_t>(a)]) return false;
    }
  return true;
}

}  // namespace quarn
