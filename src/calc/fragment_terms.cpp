// Target-function terms of one grid-search step.
#include "calc/fragment_terms.h"

#include <cmath>

#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/quarndata_results.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

namespace {

constexpr double kRejected = widen(1.0e20f);

// Term of a violated pair with squared distance d2, bound b, squared bound
// b2 and class factor f; the van der Waals pairs of forms 1 and 2 take the
// power of the violation's magnitude.
double term(double d2, double b, double b2, double f, bool vdw) {
  const double a = qd::tfasym, c = qd::tfoffs;
  switch (qd::modetf) {
    case 1:
    case 2: {
      const double v = qd::modetf == 1 ? (d2 - b2) / (2.0 * b) : std::sqrt(d2) - b;
      return vdw ? f * ipow(std::fabs(v), qd::nvpowr) : f * v * v;
    }
    case 3: {
      const double x = d2 / b2 - 1.0;
      return f * (a * a / 2.0) * (std::sqrt(1.0 + (x / a) * (x / a)) - 1.0);
    }
    case 4: {
      const double x = std::sqrt(d2) / b - 1.0;
      return f * 2.0 * a * a * b2 * (std::sqrt(1.0 + (x / a) * (x / a)) - 1.0);
    }
    default: {
      const double v = std::sqrt(d2) - b, v2 = v * v;
      return f * v2 / (a * a + v2) * (c * v2 / (v2 + 2.0 * c) + a * std::sqrt(a * a + v2));
    }
  }
}

}  // namespace

void tfadd(int step, const Array<double>& x, int w, std::span<const int> upper,
           std::span<const int> lower, std::span<const int> vdw, const Array<int>& map,
           double limit, double& acc) {
  const long base = 3L * griddata::nfa * (w - 1);
  auto coordinate = [&](int atom, int k) { return x(base + 3L * (atom - 1) + k); };
  const auto at = [](std::span<const int> b, int i) { return b[static_cast<std::size_t>(i)]; };

  // 0: upper limits, 1: lower limits, 2: van der Waals pairs.
  const std::span<const int> bounds[3] = {upper, lower, vdw};
  for (int kind = 0; kind < 3; ++kind) {
    const std::span<const int> b = bounds[kind];
    for (int p = at(b, step) + 1; p <= at(b, step - 1); ++p) {
      const int k = map(p);
      const int i = qd::ia1(k), j = qd::ia2(k);
      double d2 = 0.0;
      for (int c = 1; c <= 3; ++c) {
        const double d = coordinate(i, c) - coordinate(j, c);
        d2 += d * d;
      }
      const double b2 = qd::bound2(k);
      if (kind == 0 ? d2 <= b2 : d2 > b2) continue;
      if (limit <= 0.0) {
        acc = kRejected;
        return;
      }
      const double f = kind == 0 ? qd::weight(k) * qd::wupl : kind == 1 ? qd::weight(k) * qd::wlol : qd::wvdw;
      acc += term(d2, qd::bound(k), b2, f, kind == 2);
      if (acc > limit) return;
    }
  }
}

}  // namespace quarn
