#include "restraints/rdc_stats.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/structure_copy.h"
#include "calc/descriptors.h"
#include "calc/restraint_violations.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/results.h"
#include "restraints/rdc_calc.h"
#include "support/conversion.h"
#include "support/sorting.h"
#include "support/specfun.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Per-structure quantities of one run, (tensor, structure).
struct Table {
  Array2<double> mag, rho, corr, qf, qt;
  Array<bool> used;    // tensor has selected restraints
  Array<bool> valued;  // and one of them has a value in some structure
};

// Bundle statistics of x(t, 1..n).
struct Summary {
  double mean = 0.0, sd = 0.0, min = 0.0, max = 0.0;
};

Summary summarise(const Array2<double>& x, int t, int n) {
  Summary s;
  s.min = s.max = x(t, 1);
  for (int j = 1; j <= n; ++j) {
    s.mean += x(t, j);
    s.min = std::min(s.min, x(t, j));
    s.max = std::max(s.max, x(t, j));
  }
  s.mean /= n;
  for (int j = 1; j <= n; ++j) s.sd += (x(t, j) - s.mean) * (x(t, j) - s.mean);
  s.sd = std::sqrt(std::max(0.0, s.sd / n));
  return s;
}

bool member(int i, int t) { return q::inrdc(i) > 0 && q::irdct(i) == t && q::rdcsel(i); }

// Judges structure j against tensor t; false when the tensor has no
// selected restraints. Restraints without a value in this structure (an
// atom without coordinates) are left out; when none is left, the row holds
// no figures (NaN), and no tensor either when it was to be fitted.
bool judge(Table& tab, int t, int j, const Array<double>& values) {
  int n = 0, given = 0;
  for (int i = 1; i <= q::nrdc; ++i)
    if (member(i, t)) {
      ++n;
      if (!std::isnan(values(i))) ++given;
    }
  if (n == 0) return false;
  putlin(4, "First atom       Second atom        RDC     SVD    diff");
  if (given == 0) {
    tab.corr(t, j) = tab.qf(t, j) = tab.qt(t, j) = std::nan("");
    if (!q::useten) tab.mag(t, j) = tab.rho(t, j) = std::nan("");
    return true;
  }
  tab.valued(t) = true;
  n = given;
  Array<double> obs(1, n), calc(1, n);
  int m = 0;
  double so = 0.0, sd = 0.0;
  for (int i = 1; i <= q::nrdc; ++i) {
    if (!member(i, t) || std::isnan(values(i))) continue;
    ++m;
    obs(m) = q::rdc(i) / q::rdcsca(i);
    calc(m) = values(i) / q::rdcsca(i);
    so += obs(m) * obs(m);
    sd += (obs(m) - calc(m)) * (obs(m) - calc(m));
    if (inflev() >= 4)
      putlin(4, strp(adescr(q::irdca(1, i))) + " - " + strp(adescr(q::irdca(2, i))) +
                    realf(q::rdc(i), 8, 2) + realf(values(i), 8, 2) + realf(q::rdc(i) - values(i), 8, 2));
  }
  double r = 0.0, prob = 0.0, z = 0.0;
  pearsn(obs, calc, n, r, prob, z);
  tab.corr(t, j) = r;
  // Couplings reproduced exactly have Q 0, also when they are all zero.
  const double dev = std::sqrt(sd / n);
  tab.qf(t, j) = dev == 0.0 ? 0.0 : dev / std::sqrt(so / n);
  const double mg = tab.mag(t, j), rh = tab.rho(t, j);
  tab.qt(t, j) = dev == 0.0 ? 0.0 : dev / std::sqrt(2.0 * mg * mg * (4.0 + 3.0 * rh * rh) / 5.0);
  return true;
}

// Tensor t has a restraint in the fit in the current structure, so that
// the fit found axes for it there.
bool fitted(int t) {
  for (int i = 1; i <= q::nrdc; ++i)
    if (rdc_fitted(i, t)) return true;
  return false;
}

// Places the tensor atoms of the current structure on the axes rtene; a
// tensor that the fit found no axes for in this structure keeps its atoms
// (rtene holds no axes of this structure for it).
void place_tensor_atoms() {
  for (int t = 1; t <= q::nrten; ++t) {
    const int o = q::irtena(4, t);
    if (o <= 0 || (!q::useten && !fitted(t))) continue;
    if (!q::atom_defined(o))
      for (int l = 1; l <= 3; ++l) q::coo(l, o) = 0.0;
    for (int k = 1; k <= 3; ++k) {
      const int a = q::irtena(k, t);
      if (a <= 0) continue;
      for (int l = 1; l <= 3; ++l) q::coo(l, a) = q::coo(l, o) + q::rtene(l, k, t);
    }
  }
}

void report(const Table& tab, int t, bool apply) {
  const int ns = q::nsstr;
  std::string title = "@/RDC statistics (tensor " + intp(q::irten(t));
  const int o = q::irtena(4, t);
  if (q::useten && o > 0) {
    title += " from tensor residue " + strp(trimr(q::rnum(q::iar(o)))) + "):";
  } else {
    title += " by SVD fit):";
  }
  putlin(2, title);
  putlin(3, strp("Structure Magnitude Rhombicity Correlation Q-value% Q(tensor)"));
  for (int j = 1; j <= ns; ++j)
    putlin(3, intn(q::isstr(j), 6) + realf(tab.mag(t, j), 12, 3) + realf(tab.rho(t, j), 10, 3) +
                  realf(tab.corr(t, j), 11, 3) + realf(100.0 * tab.qf(t, j), 11, 2) +
                  realf(100.0 * tab.qt(t, j), 9, 2));
  Array<double> sorted(1, ns);
  Array<int> perm(1, ns);
  for (int j = 1; j <= ns; ++j) sorted(j) = tab.corr(t, j);
  rsort(sorted, perm, ns, 0);
  const int b = perm(ns);
  const std::string num = intstr(q::irten(t));
  const Summary c = summarise(tab.corr, t, ns);
  putlin(2, "Correlation coefficient      :" + realf(c.mean, 9, 3) + " +/-" + realf(c.sd, 7, 3) + "    (" +
                realf(c.min, 0, 3) + ".." + realf(c.max, 0, 3) + ", best in conformer " +
                intp(q::isstr(b)) + ")");
  rresul("RDC correlation " + num, c.mean);
  const Summary f = summarise(tab.qf, t, ns);
  putlin(2, "Q = rms(Dcalc-Dobs)/rms(Dobs):" + realf(100.0 * f.mean, 9, 3) + " +/-" +
                realf(100.0 * f.sd, 7, 3) + " %%  (" + realf(100.0 * f.min, 0, 3) + ".." +
                realf(100.0 * f.max, 0, 3) + ")");
  rresul("RDC Q " + num, f.mean);
  const Summary g = summarise(tab.qt, t, ns);
  putlin(2, "Q normalized by tensor       :" + realf(100.0 * g.mean, 9, 3) + " +/-" +
                realf(100.0 * g.sd, 7, 3) + " %%  (" + realf(100.0 * g.min, 0, 3) + ".." +
                realf(100.0 * g.max, 0, 3) + ")");
  rresul("RDC Q normalized by tensor " + num, g.mean);
  const Summary m = summarise(tab.mag, t, ns);
  putlin(2, "Alignment tensor magnitude   :" + realf(m.mean, 9, 3) + " +/-" + realf(m.sd, 7, 3) + " Hz (" +
                realf(m.min, 0, 3) + ".." + realf(m.max, 0, 3) + ", best " + realf(tab.mag(t, b), 0, 3) +
                "; input " + realf(q::rdcmag(t), 0, 3) + ")");
  rresul("RDC tensor magnitude " + num, m.mean);
  const Summary r = summarise(tab.rho, t, ns);
  putlin(2, "Alignment tensor rhombicity  :" + realf(r.mean, 9, 3) + " +/-" + realf(r.sd, 7, 3) + "    (" +
                realf(r.min, 0, 3) + ".." + realf(r.max, 0, 3) + ", best " + realf(tab.rho(t, b), 0, 3) +
                "; input " + realf(q::rdcrho(t), 0, 3) + ")");
  rresul("RDC tensor rhombicity " + num, r.mean);
  if (apply) {
    q::rdcmag(t) = tab.mag(t, b);
    q::rdcrho(t) = tab.rho(t, b);
    putlin(2, "Tensor set: magnitude " + realf(q::rdcmag(t), 0, 3) + " Hz, rhombicity " +
                  realf(q::rdcrho(t), 0, 3) + ".");
  }
}

}  // namespace

void rdcsta(bool apply, bool savetensor) {
  const int ns = q::nsstr;
  if (ns <= 0) return;
  inifcn(1);
  if (haverr()) return;
  // The stored structures are loaded one by one into slot 0; the current
  // structure's target value and type are given back with its coordinates.
  CurrentStructureKept kept;
  stswap();
  const int nt = std::max(q::nrten, 1);
  Table tab;
  tab.mag.allocate(nt, ns);
  tab.rho.allocate(nt, ns);
  tab.corr.allocate(nt, ns);
  tab.qf.allocate(nt, ns);
  tab.qt.allocate(nt, ns);
  tab.used.allocate(1, nt);
  tab.valued.allocate(1, nt);
  for (int t = 1; t <= nt; ++t) tab.used(t) = tab.valued(t) = false;
  Array<double> values(1, q::nrdc), mag(1, nt), rho(1, nt);
  for (int j = 1; j <= ns; ++j) {
    const int s = q::isstr(j);
    putlin(4, "@/Structure " + intp(s) + ":");
    copstr(s, 0);
    for (int i = 1; i <= q::nrdc; ++i) values(i) = 0.0;
    rdcval(values);
    for (int t = 1; t <= q::nrten; ++t) {
      mag(t) = q::rdcmag(t);
      rho(t) = q::rdcrho(t);
    }
    if (!q::useten) rdcsvd(mag, rho, values);
    for (int t = 1; t <= q::nrten; ++t) {
      tab.mag(t, j) = mag(t);
      tab.rho(t, j) = rho(t);
    }
    if (savetensor) {
      place_tensor_atoms();
      copstr(0, s);
    }
    for (int t = 1; t <= q::nrten; ++t)
      if (judge(tab, t, j, values)) tab.used(t) = true;
  }
  stswap();
  kept.restore();
  for (int t = 1; t <= q::nrten; ++t) {
    if (!tab.used(t)) continue;
    if (tab.valued(t)) {
      report(tab, t, apply);
    } else {
      wrnmsg("No selected residual dipolar coupling of tensor " + intp(q::irten(t)) + " has atom coordinates.");
    }
  }
}

}  // namespace quarn
