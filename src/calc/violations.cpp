// Restraint violations of the current structure.
#include "calc/violations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/restraint_violations.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/single_precision.h"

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

// Sum of r^-6 over the pairs of the restraint whose first pair is k.
inline double r6sum(const double* d, int k, int n) {
  double s = 0.0;
  for (int j = k; j < k + n; ++j) s += inv_cube(d[j]);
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

// Squared distances d[k] of the van der Waals entries k = k0..k1 (atoms
// i1[k], i2[k] used directly) and the entries with d[k] < b2[k], in order,
// into out; returns their number. The entries of the long-range list come
// in runs of one first atom, whose coordinates are then loaded once.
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
    // (q - p)^2 is (p - q)^2 exactly.
    const double* q = x + 3L * i2[k];
    const double dx = q[0] - xa, dy = q[1] - ya, dz = q[2] - za;
    const double s = dx * dx + dy * dy + dz * dz;
    d[k] = s;
    out[n] = k;
    n += s < b2[k] ? 1 : 0;
  }
  return n;
}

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
  for (int k = 1; k <= nlol; ++k) d[k] = dist2(x, perm[i1[k]], perm[i2[k]]);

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
      d0[k] = r6sum(d, k, inbd[k]) + 1.0 / (e * e * e * e * e * e);
    }
  } else if (qd::indpop) {
    const int* ic = base(qd::idco);
    for (int h = qd::mupl1 + 1; h <= qd::mupl; ++h) {
      const int k = iac[h];
      double s = 0.0;
      for (int j = k; j < k + inbd[k]; ++j) s += qd::dcopop(ic[j]) * inv_cube(d[j]);
      d0[k] = s;
    }
  } else {
    for (int h = qd::mupl1 + 1; h <= qd::mupl; ++h) {
      const int k = iac[h];
      d0[k] = r6sum(d, k, inbd[k]);
    }
  }
  // r^-6 sums of the lower-limit restraints with several pairs.
  for (int h = qd::mlol1 + 1; h <= qd::mlol; ++h) {
    const int k = iac[h];
    d0[k] = r6sum(d, k, inbd[k]);
  }
  // Effective squared distances.
  auto convert = [&](int h0, int h1) {
    for (int h = h0; h <= h1; ++h) {
      const int k = iac[h];
      const double t = std::pow(d0[k], third);
      d0[k] = d[k];
      d[k] = t;
    }
  };
  convert(qd::mupl1 + 1, qd::mupl);
  convert(qd::mlol1 + 1, qd::mlol);

  // Violated entries by class.
  const double* b2 = base(qd::bound2);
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
    if (hits.size() < static_cast<std::size_t>(nvdw - nlol)) hits.resize(static_cast<std::size_t>(nvdw - nlol));
    const std::size_t n = vdw_pass(x, i1, i2, b2, d, nlol + 1, nvdw, hits.data());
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
      const double s = r6sum(base(qd::dsq), k, n);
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
