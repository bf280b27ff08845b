// Fragment restraints: energy term, gradient, group queries, the number
// texts, and the hook that puts the term into the target function.
//
// The scale of a fragment multiplies its mean squared difference in the
// energy and in the gradient alike, so that the gradient is the exact
// derivative of the energy; entries that the energy leaves out (undefined
// coordinates) have the difference 0 and add nothing to the gradient. The
// gradient is formed from ratios within each group, so that a fragment that
// fits almost exactly keeps its (finite) pull.
#include "restraints/fragment.h"

#include <cmath>
#include <limits>

#include "calc/target_function.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_fragments.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "support/allocation.h"
#include "support/constants.h"

namespace quarn::fragment_module {

namespace qd = quarndata;

namespace {

bool present() { return qd::nfra > 0; }

}  // namespace

double fold(double x) {
  double r = std::fmod(x, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  return r;
}

bool dihedral_atoms_defined(int k) {
  for (int j = 1; j <= 4; ++j) {
    const int a = qd::ida(j, k);
    if (a < 1 || a > qd::na) continue;
    if (!qd::atom_defined(a)) return false;
  }
  return true;
}

void initfragment() {
  qd::nfra = 0;
  nafra = 0;
  qd::nfragroup = 0;
}

double group_soft_minimum(int g) {
  // (sum over f of v_f^-p)^(-1/p), formed with the ratios to the group's
  // smallest v as m * (sum (m / v_f)^p)^(-1/p): v^-p itself overflows for
  // a small v or underflows for a large one once p or the scale is large,
  // which gave the group 0 or infinity instead of a value near m.
  const double p = qd::fra_pow;
  double m = std::numeric_limits<double>::infinity();
  for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) m = std::min(m, qd::vfra(ifraindx(pos)));
  if (!(m > 0.0)) return 0.0;  // an exact fit (or no usable angle)
  if (std::isinf(m)) return m;
  double sum = 0.0;
  for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) sum += std::pow(m / qd::vfra(ifraindx(pos)), p);
  return m * std::pow(sum, -1.0 / p);
}

double fragment_values() {
  if (qd::nfra == 0) return 0.0;
  const double p = qd::fra_pow;
  fra_pow1 = p + 1.0;
  ralo(qd::vfra, qd::nfra, 0);
  ralo(vafra, nafra, 0);
  ralo(qd::vfragroup, qd::nfragroup, 0);
  ialo(nfranum, qd::nfragroup, 0);
  ialo(qd::nfradihednum, qd::nfra, 0);
  double sum = 0.0;
  for (int g = 1; g <= qd::nfragroup; ++g) {
    nfranum(g) = 0;
    double group = 0.0;
    for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) {
      const int f = ifraindx(pos);
      double s = 0.0;
      int n = 0;
      for (int a = ifra(1, f); a <= ifra(2, f); ++a) {
        vafra(a) = 0.0;
        const int k = ifradih(a);
        // An angle beyond the molecule (the molecule was rebuilt since the
        // fragments were read) is left out like an unmapped one.
        if (k < 1 || k > qd::nd || !dihedral_atoms_defined(k)) continue;
        double d = fold(qd::dval(k)) - fold(afra(a));
        if (std::fabs(d) > kPi) d = d < 0.0 ? d + kTwoPi : d - kTwoPi;
        vafra(a) = d;
        s += d * d;
        ++n;
      }
      qd::nfradihednum(f) = n;
      qd::vfra(f) = n > 0 ? frasca(f) * s / n : 0.0;
      if (n > 0) ++nfranum(g);
      group += std::pow(qd::vfra(f), -p);
    }
    qd::vfragroup(g) = group;
    sum += group_soft_minimum(g);
  }
  return sum;
}

double fragment_fcn_poly() {
  if (qd::nfra == 0 || qd::wfra == 0.0) return 0.0;
  return qd::wfra * fragment_values();
}

void fragment_grad_poly(Array<double>& g) {
  if (qd::nfra == 0 || !qd::vfragroup.allocated()) return;
  const double p = qd::fra_pow;
  const double q = fra_pow1 / p;
  for (int grp = 1; grp <= qd::nfragroup; ++grp) {
    // d(Σ v^-p)^(-1/p)/dv_f = (v_f^-p / Σ v^-p)^((p+1)/p), formed with the
    // ratios to the group's smallest v, which stay finite also where v^-p
    // overflows. A group with an exact fit (v = 0) is flat.
    double m = std::numeric_limits<double>::max();
    for (int pos = ifragroup(1, grp); pos <= ifragroup(2, grp); ++pos) m = std::min(m, qd::vfra(ifraindx(pos)));
    if (!(m > 0.0)) continue;
    double sum = 0.0;
    for (int pos = ifragroup(1, grp); pos <= ifragroup(2, grp); ++pos) sum += std::pow(m / qd::vfra(ifraindx(pos)), p);
    for (int pos = ifragroup(1, grp); pos <= ifragroup(2, grp); ++pos) {
      const int f = ifraindx(pos);
      const int n = qd::nfradihednum(f);
      if (n == 0) continue;
      const double c = qd::wfra * std::pow(std::pow(m / qd::vfra(f), p) / sum, q) * frasca(f) / n * 2.0;
      for (int a = ifra(1, f); a <= ifra(2, f); ++a) {
        const int k = ifradih(a);
        if (k >= g.lbound() && k <= g.ubound()) g(k) += vafra(a) * c;
      }
    }
  }
}

int getgroupfragmentnumber(int g) {
  if (g < 1 || g > qd::nfragroup) return -1;
  if (!nfranum.allocated() || nfranum.ubound() < qd::nfragroup) fragment_values();
  return nfranum(g);
}

int getgroupfirstangle(int g) {
  if (g < 1 || g > qd::nfragroup) return -1;
  const int f = ifraindx(ifragroup(1, g));
  if (ifra(1, f) > ifra(2, f)) return -1;
  return ifradih(ifra(1, f));
}

namespace {
// The target function finds the term once this unit is linked.
const bool hook_installed = [] {
  target_hooks::fragment.present = &present;
  target_hooks::fragment.value = &fragment_fcn_poly;
  target_hooks::fragment.gradient = &fragment_grad_poly;
  return true;
}();
}  // namespace

}  // namespace quarn::fragment_module
