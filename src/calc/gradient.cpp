// Gradient of the target function in torsion-angle space.
#include "calc/gradient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "calc/geometry.h"
#include "calc/restraint_violations.h"
#include "calc/shape_restraints.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/tree.h"
#include "calc/violations.h"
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

// 12 pi, the denominator of the pseudocontact shift.
constexpr double twelve_pi = 37.69911184307752;
// A cap is in force below this value (as in violat).
constexpr double cap_limit = 1.0e10;
// The exponent of the effective squared distance in violat.
constexpr double third = widen(-1.0f / 3.0f);

using Six = std::array<double, 6>;

// Moment-and-force sums of the rigid bodies -1..ndfree: s[u + 1] for body u.
class Bodies {
 public:
  void clear(int ndfree) {
    s_.assign(static_cast<std::size_t>(ndfree) + 2, Six{});
    avx2_ = use_avx2();
  }
  // Whether the pair contributions may use AVX2 (as use_avx2 said at clear).
  bool avx2() const { return avx2_; }
  Six& operator()(int u) { return s_[static_cast<std::size_t>(u + 1)]; }
  // Adds v to the body of atom a and subtracts it from the body of atom b.
  void add(const Six& v, int ua, int ub) {
    Six& p = (*this)(ua);
    Six& q = (*this)(ub);
#pragma GCC unroll 6
    for (int l = 0; l < 6; ++l) {
      p[static_cast<std::size_t>(l)] += v[static_cast<std::size_t>(l)];
      q[static_cast<std::size_t>(l)] -= v[static_cast<std::size_t>(l)];
    }
  }

 private:
  std::vector<Six> s_;
  bool avx2_ = false;
};

// Coordinates of the current structure: x[3*a] is the x coordinate of atom a.
inline const double* xyz(const double* x, int a) { return x + 3L * a; }

#if QUARN_X86_DISPATCH
// The moment and force f (p x q, p - q) of a pair added to the sums u and
// subtracted from the sums w with AVX2: the moment and the first force
// component in one vector, the other two in a second, each component formed
// by the same operations as in add_pair (the atoms' coordinates are read
// with masked loads, so nothing past q[2] is touched).
__attribute__((target("avx2"), always_inline)) inline void add_pair_avx2(double* u, double* w, const double* p,
                                                                        const double* q, double f) {
  const __m256i three = _mm256_setr_epi64x(-1, -1, -1, 0);
  const __m256d a = _mm256_maskload_pd(p, three), b = _mm256_maskload_pd(q, three);
  // (p1, p2, p0) (q2, q0, q1) - (p2, p0, p1) (q1, q2, q0)
  const __m256d cross =
      _mm256_sub_pd(_mm256_mul_pd(_mm256_permute4x64_pd(a, 0x09), _mm256_permute4x64_pd(b, 0x12)),
                    _mm256_mul_pd(_mm256_permute4x64_pd(a, 0x12), _mm256_permute4x64_pd(b, 0x09)));
  const __m256d d = _mm256_sub_pd(a, b);
  const __m256d ff = _mm256_set1_pd(f);
  const __m256d v0 = _mm256_mul_pd(ff, _mm256_blend_pd(cross, _mm256_permute4x64_pd(d, 0x00), 0x8));
  const __m128d v1 = _mm_mul_pd(_mm256_castpd256_pd128(ff), _mm256_castpd256_pd128(_mm256_permute4x64_pd(d, 0x09)));
  _mm256_storeu_pd(u, _mm256_add_pd(_mm256_loadu_pd(u), v0));
  _mm_storeu_pd(u + 4, _mm_add_pd(_mm_loadu_pd(u + 4), v1));
  _mm256_storeu_pd(w, _mm256_sub_pd(_mm256_loadu_pd(w), v0));
  _mm_storeu_pd(w + 4, _mm_sub_pd(_mm_loadu_pd(w + 4), v1));
}
#endif

// Pair contribution f (x_a - x_b) on atom a and its negative on atom b
// (the portable form; add_pairs takes the AVX2 form where it may).
void add_pair(Bodies& s, const double* x, int a, int b, double f) {
  const double* p = xyz(x, a);
  const double* q = xyz(x, b);
  const Six v = {f * (p[1] * q[2] - p[2] * q[1]), f * (p[2] * q[0] - p[0] * q[2]),
                 f * (p[0] * q[1] - p[1] * q[0]), f * (p[0] - q[0]),
                 f * (p[1] - q[1]),               f * (p[2] - q[2])};
  s.add(v, qd::iaunit(a), qd::iaunit(b));
}

// A pair of atoms and its factor, as add_pairs takes them.
struct PairFactor {
  int a, b;
  double f;
};

#if QUARN_X86_DISPATCH
template <class Pairs>
__attribute__((target("avx2"))) void add_pairs_avx2(Bodies& s, const double* x, int i0, int i1, const Pairs& pair) {
  for (int i = i0; i <= i1; ++i) {
    const PairFactor e = pair(i);
    add_pair_avx2(s(qd::iaunit(e.a)).data(), s(qd::iaunit(e.b)).data(), xyz(x, e.a), xyz(x, e.b), e.f);
  }
}
#endif

// add_pair for the pairs pair(i0) .. pair(i1) in turn.
template <class Pairs>
void add_pairs(Bodies& s, const double* x, int i0, int i1, const Pairs& pair) {
#if QUARN_X86_DISPATCH
  if (s.avx2()) {
    add_pairs_avx2(s, x, i0, i1, pair);
    return;
  }
#endif
  for (int i = i0; i <= i1; ++i) {
    const PairFactor e = pair(i);
    add_pair(s, x, e.a, e.b, e.f);
  }
}

// Magnitude power of the van der Waals term and its derivative: the term
// is |v|^p (calc/target_function.h), d|v|^p/dv = p |v|^(p-1) sign(v).
inline double vdw_power_slope(double v, int p) {
  if (p == 0) return 0.0;
  // The usual power 2 without the call (ipow(x, 1) is x).
  const double d = p == 2 ? 2.0 * std::fabs(v) : p * ipow(std::fabs(v), p - 1);
  return v < 0.0 ? -d : d;
}

// Entry factors 2 dT/d(d^2) of the violation entries 1..jvdw.
void entry_factors(std::vector<double>& f) {
  const int jvdw = qd::jvdw, jupl = qd::jupl, jlol = qd::jlol;
  const double a = qd::tfasym, wv = qd::wvdw;
  const int p = qd::nvpowr;
  f.assign(static_cast<std::size_t>(jvdw) + 1, 0.0);
  for (int i = 1; i <= jvdw; ++i) {
    const int k = qd::iviol(i);
    const double v = qd::viol(i);
    double fi = 0.0;
    if (i <= jlol) {
      const double w = (i <= jupl ? qd::wupl : qd::wlol) * qd::weight(k);
      switch (qd::modetf) {
        case 1:
          fi = 2.0 * w * v / qd::bound(k);
          break;
        case 2:
          fi = 2.0 * w * v / qd::sviol(i);
          break;
        case 3:
          fi = w * v / (qd::bound2(k) * qd::sviol(i));
          break;
        case 4:
          fi = 2.0 * w / ((1.0 / v + 1.0) * qd::sviol(i));
          break;
        default: {
          const double q = qd::qviol(i), t = qd::tviol(i), q2 = q * q, a2 = a * a;
          fi = w * qd::sviol(i) / q2 * ((a2 + q2) * a / q + (q2 - a2) * t * (a2 / q2 + t));
          break;
        }
      }
    } else {
      switch (qd::modetf) {
        case 2:
          fi = wv * vdw_power_slope(v, p) / qd::sviol(i);
          break;
        case 3:
          fi = wv * v / (qd::bound2(k) * qd::sviol(i));
          break;
        case 4:
          fi = 2.0 * wv / ((1.0 / v + 1.0) * qd::sviol(i));
          break;
        default:  // 1 and 5
          fi = wv * vdw_power_slope(v, p) / qd::bound(k);
          break;
      }
    }
    f[static_cast<std::size_t>(i)] = fi;
  }
}

inline double fourth(double x) {
  const double y = x * x;
  return y * y;
}

// Distance restraints and van der Waals pairs.
void distance_terms(Bodies& s, const double* x) {
  if (qd::jvdw < 1) return;
  check_tf_type();
  static std::vector<double> f;
  static std::vector<int> ea, eb;
  // The slope factor of each ambiguous entry, for both of its uses.
  static std::vector<double> slopes;
  entry_factors(f);
  const int jlol = qd::jlol;

  add_pairs(s, x, jlol + 1, qd::jvdw, [&](int i) {
    const int k = qd::iviol(i);
    return PairFactor{qd::ia1(k), qd::ia2(k), f[static_cast<std::size_t>(i)]};
  });

  ea.assign(static_cast<std::size_t>(jlol) + 1, 0);
  eb.assign(static_cast<std::size_t>(jlol) + 1, 0);
  for (int i = 1; i <= jlol; ++i) {
    const int k = qd::iviol(i);
    ea[static_cast<std::size_t>(i)] = qd::ias(qd::ia1(k));
    eb[static_cast<std::size_t>(i)] = qd::ias(qd::ia2(k));
  }

  // Ambiguous restraints. The effective squared distance is D = S^e with
  // S = sum of pop_j (d_j^2)^-3 (pop_j the population that violat applied
  // to pair j, else 1) and e the single-precision -1/3 of violat, so
  //   dD/d(d_j^2) = -3e pop_j D^((e-1)/e) / (d_j^2)^4,
  // which is pop_j (D/d_j^2)^4 for e = -1/3 exactly. The slope is taken
  // through pow: -3e D/S without it changed the rounding and, with the
  // power of violat formed without pow, left the automated NOE runs worse.
  const bool capped = qd::indcap || qd::viocap < cap_limit;
  auto expand = [&](int i0, int i1, bool populations) {
    slopes.resize(static_cast<std::size_t>(std::max(i1 - i0 + 1, 0)));
    for (int i = i0; i <= i1; ++i) {
      const int k = qd::iviol(i);
      const int n = qd::inbd(k);
      const double slope = -3.0 * third * std::pow(qd::dsq(k), (third - 1.0) / third);
      slopes[static_cast<std::size_t>(i - i0)] = slope;
      const double fi = f[static_cast<std::size_t>(i)];
      for (int j = k + 1; j <= k + n - 1; ++j) {
        double fj = slope * fi / fourth(qd::dsq(j));
        if (populations) fj *= qd::dcopop(qd::idco(j));
        f.push_back(fj);
        ea.push_back(qd::ias(qd::ia1(j)));
        eb.push_back(qd::ias(qd::ia2(j)));
      }
    }
    for (int i = i0; i <= i1; ++i) {
      const int k = qd::iviol(i);
      double scale = slopes[static_cast<std::size_t>(i - i0)] / fourth(qd::dsq0(k));
      if (populations) scale *= qd::dcopop(qd::idco(k));
      f[static_cast<std::size_t>(i)] *= scale;
    }
  };
  // Appended entries go after the van der Waals factors; keep them apart
  // from the restraint entries 1..jlol.
  const std::size_t base = f.size();
  expand(qd::jupl1 + 1, qd::jupl, qd::indpop && !capped);
  expand(qd::jlol1 + 1, jlol, false);

  add_pairs(s, x, 1, jlol, [&](int i) {
    const std::size_t u = static_cast<std::size_t>(i);
    return PairFactor{ea[u], eb[u], f[u]};
  });
  // The appended entries: factor base + m with the atoms jlol + 1 + m.
  add_pairs(s, x, 0, static_cast<int>(f.size() - base) - 1, [&](int m) {
    const std::size_t u = static_cast<std::size_t>(m);
    return PairFactor{ea[u + static_cast<std::size_t>(jlol) + 1], eb[u + static_cast<std::size_t>(jlol) + 1],
                      f[base + u]};
  });
}

// The members m = r .. r+n-1 of the group whose first member is r.
inline int group_size(const Array<int>& in, int r) { return std::max(in(r), 1); }

inline bool free_angle(int k) { return k >= 1 && k <= qd::ndfree; }

void angle_terms(Array<double>& g) {
  for (int i = 1; i <= qd::jaco; ++i) {
    const int r = qd::idviol(i);
    const int last = std::min(qd::naco, r + group_size(qd::inaco, r) - 1);
    int n = 0;
    for (int m = r; m <= last; ++m)
      if (angle_restraint_takes_part(m)) ++n;
    const double fa = qd::faco(i);
    // A group holding a member of weight 0 has the value 0 whatever the
    // angles: no gradient.
    if (n == 0 || fa == 0.0) continue;
    for (int m = r; m <= last; ++m) {
      const int k = qd::iacod(m);
      if (!angle_restraint_takes_part(m) || !free_angle(k) || qd::gaco(m) == 0.0) continue;
      g(k) += (fa * 2.0 * qd::waco / n) / qd::gaco(m) * qd::weiaco(m) * (1.0 - qd::dviopr(m)) *
              qd::dviol(m);
    }
  }
}

void coupling_terms(Array<double>& g) {
  for (int i = 1; i <= qd::jcco; ++i) {
    const int r = qd::icviol(i);
    const int n = group_size(qd::incco, r);
    const int last = std::min(qd::ncco, r + n - 1);
    // The group's term carries the weight of its first member.
    const double c = qd::cviol(i) * (2.0 * qd::wcco / n) * qd::weicco(r);
    for (int m = r; m <= last; ++m) {
      const int u = qd::iaunit(qd::ias(qd::iccoa(2, m)));
      if (!free_angle(u)) continue;
      g(u) -= c * qd::sincco(m) * (2.0 * qd::ckar(3, m) * qd::coscco(m) + qd::ckar(2, m));
    }
  }
}

// Returns false (error reported) when the tensors were fitted by SVD.
bool rdc_terms(Bodies& s) {
  if (qd::jrdc <= 0) return true;
  if (!qd::useten) {
    errmsg("No gradient calculation for SVD-fitted RDCs.");
    return false;
  }
  struct Torque {
    std::array<double, 3> t;
    int ub, ut;
  };
  std::vector<Torque> torques;
  for (int i = 1; i <= qd::jrdc; ++i) {
    const int r = qd::irviol(i);
    const int n = group_size(qd::inrdc, r);
    const int last = std::min(qd::nrdc, r + n - 1);
    for (int m = r; m <= last; ++m) {
      const int t = qd::irdct(m);
      const double x = qd::rdcf(1, m), y = qd::rdcf(2, m), z = qd::rdcf(3, m);
      const double rho = qd::rdcrho(t);
      std::array<double, 3> w{}, e{};
      for (int l = 1; l <= 3; ++l) {
        w[static_cast<std::size_t>(l - 1)] =
            rho * x * qd::rtene(l, 1, t) - rho * y * qd::rtene(l, 2, t) + 2.0 * z * qd::rtene(l, 3, t);
        e[static_cast<std::size_t>(l - 1)] = qd::rdce(l, m);
      }
      const double c = qd::rdcmag(t) * qd::rviol(i) * 3.0 * (2.0 * qd::wrdc / n) * qd::weirdc(r) *
                       qd::rdcsca(m);
      Torque q;
      q.t = {c * (w[1] * e[2] - w[2] * e[1]), c * (w[2] * e[0] - w[0] * e[2]),
             c * (w[0] * e[1] - w[1] * e[0])};
      q.ub = std::max(qd::iaunit(qd::ias(qd::irdca(1, m))), qd::iaunit(qd::ias(qd::irdca(2, m))));
      q.ut = qd::iaunit(qd::irtena(1, t));
      torques.push_back(q);
    }
  }
  for (const Torque& q : torques) s.add({q.t[0], q.t[1], q.t[2], 0.0, 0.0, 0.0}, q.ub, q.ut);
  return true;
}

void pcs_terms(Bodies& s, const double* xc) {
  if (qd::jpcs <= 0) return;
  struct Contribution {
    Six v;
    int ua, ut;
  };
  std::vector<Contribution> list;
  for (int t = 1; t <= qd::npten; ++t) {
    list.clear();
    const double rho = qd::pcsrho(t);
    for (int i = 1; i <= qd::jpcs; ++i) {
      const int r = qd::ipviol(i);
      const int n = group_size(qd::inpcs, r);
      const int last = std::min(qd::npcs, r + n - 1);
      for (int m = r; m <= last; ++m) {
        if (qd::ipcst(m) != qd::ipgrp(t)) continue;
        const double x = qd::pcsf(1, m, t), y = qd::pcsf(2, m, t), z = qd::pcsf(3, m, t);
        const double d = qd::pcsd(t, m);
        const double p = qd::pviol(i) * ((2.0 * qd::wpcs / twelve_pi) / n) * 3.0 * qd::pcsmag(t) *
                         qd::weipcs(r) * d * d;
        const double q =
            p * (5.0 * ((3.0 * z * z - 1.0) + 1.5 * rho * (x * x - y * y)) + 2.0) / (-3.0);
        std::array<double, 3> gv{};
        for (int l = 1; l <= 3; ++l)
          gv[static_cast<std::size_t>(l - 1)] =
              p * (rho * x * qd::ptene(l, 1, t) - rho * y * qd::ptene(l, 2, t) +
                   2.0 * z * qd::ptene(l, 3, t)) +
              q * qd::pcse(l, m, t);
        const int atom = qd::ias(qd::ipcsa(m));
        const double* X = xyz(xc, atom);
        Contribution c;
        c.v = {gv[1] * X[2] - gv[2] * X[1], gv[2] * X[0] - gv[0] * X[2], gv[0] * X[1] - gv[1] * X[0],
               gv[0], gv[1], gv[2]};
        c.ua = qd::iaunit(atom);
        c.ut = qd::iaunit(qd::iptena(1, t));
        list.push_back(c);
      }
    }
    for (const Contribution& c : list) s.add(c.v, c.ua, c.ut);
  }
}

void identity_terms(Array<double>& g) {
  for (int i = 1; i <= qd::jide; ++i) {
    const double c = 2.0 * qd::wide * qd::diviol(i);
    const int k1 = qd::ided(1, i), k2 = qd::ided(2, i);
    if (free_angle(k1)) g(k1) += c;
    if (free_angle(k2)) g(k2) -= c;
  }
}

void symmetry_terms(Bodies& s, const double* x) {
  for (int i = 1; i <= qd::jsyd; ++i) {
    const double f = 2.0 * qd::wsyd * qd::syviol(i);
    if (qd::dsyd(1, i) > 0.0) add_pair(s, x, qd::isyda(1, i), qd::isyda(2, i), f / qd::dsyd(1, i));
  }
  for (int i = 1; i <= qd::jsyd; ++i) {
    const double f = 2.0 * qd::wsyd * qd::syviol(i);
    if (qd::dsyd(2, i) > 0.0) add_pair(s, x, qd::isyda(3, i), qd::isyda(4, i), -f / qd::dsyd(2, i));
  }
}

void gyration_terms(Bodies& s, const double* x) {
  for (int i = 1; i <= qd::jgyr; ++i) {
    const int r = qd::igviol(i);
    const double v = qd::gyviol(i);
    const double radius = (v >= 0.0 ? qd::gyr(2, r) : qd::gyr(1, r)) + v;
    // The atoms and pairs that the radius took (violgyr).
    const int natoms = gyration_atoms_placed(r);
    const int n = gyration_pairs_placed(r);
    if (n <= 0 || natoms <= 0 || radius == 0.0) continue;
    const double f = 2.0 * qd::wgyr * v * (natoms - 1) / (2.0 * radius * natoms * n);
    for (int p = qd::ngyra(r - 1) + 1; p <= qd::ngyra(r); ++p)
      if (gyration_pair_placed(p)) add_pair(s, x, qd::igyra(1, p), qd::igyra(2, p), f);
  }
}

void accessibility_terms(Bodies& s, const double* x) {
  for (int i = 1; i <= qd::jacs; ++i) {
    const int r = qd::isviol(i);
    const double v = qd::acviol(i);
    const double value = (v >= 0.0 ? qd::acs(2, r) : qd::acs(1, r)) + v;
    const int e0 = qd::nacsa(r - 1), e1 = qd::nacsa(r);
    // The references that the value took (violacs; dacs is 0 for the others).
    const int refs = std::max(accessibility_references_placed(r), 1);
    const double f0 = v * 2.0 * qd::wacs * value * value * value / refs;
    for (int j = e0 + 1; j <= e1; ++j) {
      if (qd::dacs(j) == 0.0) continue;
      const double f = f0 * qd::dacs(j) * qd::dacs(j);
      const int c = qd::iacsa(1, e0 + 1), p = qd::iacsa(2, j);
      const double* pc = xyz(x, c);
      const double* pp = xyz(x, p);
      const Six vv = {f * (pc[1] * pp[2] - pc[2] * pp[1]), f * (pc[2] * pp[0] - pc[0] * pp[2]),
                      f * (pc[0] * pp[1] - pc[1] * pp[0]), f * (pc[0] - pp[0]),
                      f * (pc[1] - pp[1]),                 f * (pc[2] - pp[2])};
      s.add(vv, qd::iaunit(qd::iacsa(1, j)), qd::iaunit(p));
    }
  }
}

// Sums the body vectors from the leaves to the root and projects each onto
// its torsion axis.
void sweep(Bodies& s, Array<double>& g, const double* x) {
  const int nf = qd::ndfree;
  for (int k = nf; k >= 1; --k) {
    Six& child = s(k);
    Six& parent = s(qd::iprev(k));
#pragma GCC unroll 6
    for (std::size_t l = 0; l < 6; ++l) parent[l] += child[l];
  }
  // The axis is normalised by its length in these coordinates (see
  // axis_inverse_lengths).
  static std::vector<double> inverse;
  axis_inverse_lengths(x, nf, inverse);
  for (int k = 1; k <= nf; ++k) {
    const double* b = xyz(x, qd::ida(2, k));
    const double* c = xyz(x, qd::ida(3, k));
    const double e[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    const double exc[3] = {e[1] * c[2] - e[2] * c[1], e[2] * c[0] - e[0] * c[2],
                           e[0] * c[1] - e[1] * c[0]};
    const Six& v = s(k);
    const double inv = inverse[static_cast<std::size_t>(k - 1)];
    g(k) += inv * (v[0] * e[0] + v[1] * e[1] + v[2] * e[2] + v[3] * exc[0] + v[4] * exc[1] +
                   v[5] * exc[2]);
  }
}

void call(void (*f)(Array<double>&), Array<double>& g) {
  if (f) f(g);
}

}  // namespace

void grad(Array<double>& g) {
  const int nf = qd::ndfree;
  if (!g.allocated() || g.lbound() != 1 || g.size() != nf) g.allocate(1, nf);
  g.fill(0.0);

  const bool cartesian =
      std::max({qd::jacs, qd::jcsa, qd::jgyr, qd::jsyd, qd::jpcs, qd::jrdc, qd::jvdw}) >= 1;
  static Bodies s;
  if (cartesian) s.clear(nf);
  const double* x = qd::coo.allocated() ? qd::coo.column(0) : nullptr;

  distance_terms(s, x);

  angle_terms(g);
  coupling_terms(g);
  if (!rdc_terms(s)) {
    g.fill(0.0);
    return;
  }
  if (qd::jcsa > 0) call(target_hooks::gradcsa, g);
  pcs_terms(s, x);
  identity_terms(g);
  using namespace target_hooks;
  if (present(distpot)) call(distpot.gradient, g);
  if (qd::wvdw != 0.0 && present(ring)) call(ring.gradient, g);
  if (qd::wfra > 0.0 && present(fragment)) call(fragment.gradient, g);
  if (qd::whbond > 0.0 && present(hbond)) call(hbond.gradient, g);
  if (qd::whydpho > 0.0 && present(hydrophobic)) call(hydrophobic.gradient, g);
  if (qd::wsasa > 0.0 && present(sasa)) call(sasa.gradient, g);
  symmetry_terms(s, x);
  gyration_terms(s, x);
  accessibility_terms(s, x);

  if (cartesian) sweep(s, g, x);
}

}  // namespace quarn
