/*
 * Computes every restraint's shift as a sum over the tensors of its sample, then averages within
 * restraint groups. Tensor atoms are first turned into unit axes, then each tensor adds its term
 * to a sum per restraint, and a backward pass folds group members into their first restraint. The
 * constant 1/(12 pi) is applied only in that last pass.
 */
#include "restraints/pcs_calc.h"

#include <cmath>

#include "calc/restraint_violations.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "restraints/rdc_calc.h"

namespace quarn {

namespace q = quarndata;

void pcsval(Array<double>& values) {
  const int n = q::npcs;
  if (n <= 0) return;
  for (int t = 1; t <= q::npten; ++t)
    for (int k = 1; k <= 4; ++k)
      if (undefined_atom(q::iptena(k, t))) {
        errmsg("Missing tensor coordinates for pseudocontact shift calculation.");
        return;
      }
  for (int t = 1; t <= q::npten; ++t) {
    const int o = q::iptena(4, t);
    for (int a = 1; a <= 3; ++a) {
      double e[3], s = 0.0;
      for (int l = 1; l <= 3; ++l) {
        e[l - 1] = q::coo(l, q::iptena(a, t)) - q::coo(l, o);
        s += e[l - 1] * e[l - 1];
      }
      s = std::sqrt(s);
      for (int l = 1; l <= 3; ++l) q::ptene(l, a, t) = e[l - 1] / s;
    }
  }
  Array<double> sum(1, n);
  for (int k = 1; k <= n; ++k) sum(k) = 0.0;
  for (int t = 1; t <= q::npten; ++t) {
    const int o = q::iptena(4, t);
    for (int k = 1; k <= n; ++k) {
      if (q::ipcst(k) != q::ipgrp(t)) continue;
      const int a = q::ias(q::ipcsa(k));
      double v[3], r2 = 0.0;
      for (int l = 1; l <= 3; ++l) {
        v[l - 1] = q::coo(l, a) - q::coo(l, o);
        r2 += v[l - 1] * v[l - 1];
      }
      // An atom without coordinates, or one on the paramagnetic centre,
      // has no shift.
      if (undefined_atom(a) || r2 == 0.0) {
        // NaN survives the additions of later tensors, so one bad tensor is enough to leave the
        // restraint without a value.
        sum(k) = std::nan("");
        continue;
      }
      const double qq = 1.0 / r2;
      q::pcsd(t, k) = qq;
      const double root = std::sqrt(qq);
      double c[3] = {0.0, 0.0, 0.0};
      for (int l = 1; l <= 3; ++l) q::pcse(l, k, t) = v[l - 1] * root;
      for (int x = 1; x <= 3; ++x) {
        for (int l = 1; l <= 3; ++l) c[x - 1] += q::pcse(l, k, t) * q::ptene(l, x, t);
        q::pcsf(x, k, t) = c[x - 1];
      }
      sum(k) += q::pcsmag(t) * qq * root *
                ((3.0 * c[2] * c[2] - 1.0) + 1.5 * q::pcsrho(t) * (c[0] * c[0] - c[1] * c[1]));
    }
  }
  constexpr double twelve_pi = 37.69911184307752;
  double run = 0.0;
  // Members after the first have a negative inpcs, so going backwards their sums are gathered
  // before the first restraint is reached. With inpcs = 2, -1, values(1) is (sum(1) + sum(2)) / (2
  // * 12 pi). Resetting run there keeps a NaN inside its own group.
  for (int k = n; k >= 1; --k) {
    run += sum(k);
    if (q::inpcs(k) >= 0) {
      values(k) = run / (q::inpcs(k) * twelve_pi);
      run = 0.0;
    }
  }
}

}  // namespace quarn
