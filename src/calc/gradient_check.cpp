/*
 * Checks the result of grad against forward differences of fcn, taken at three step sizes for each
 * free dihedral angle. The first fcn call supplies both the reference value f0 and the violation
 * lists that grad reads, so it has to come before grad. The angles are shared state in qd::dval,
 * so they are saved first, displaced one at a time and put back at the end.
 */
#include "calc/gradient_check.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/descriptors.h"
#include "calc/gradient.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

void chkgrd(Array<Str<1000>>& params, int& nparam) {
  if (qd::i0styp > 1) {
    errmsg("No gradient check for rigid structure.");
    return;
  }
  quarn::params(params, nparam, "step=@r=0.000001 cutoff=@r=-1.0");
  if (haverr()) return;
  const double h = rparam("step");
  const double cutoff = rparam("cutoff");
  // The differences divide by the step.
  if (!(h != 0.0) || !std::isfinite(h)) {
    errmsg("Illegal value " + strq(getpar("step")) + " for parameter " + strq("step") + ".");
    return;
  }

  const int nd = qd::nd, n = qd::ndfree;
  Array<double> saved(1, nd);
  for (int i = 1; i <= nd; ++i) saved(i) = qd::dval(i);
  inifcn(1);
  double f0 = 0.0;
  fcn(f0);
  Array<double> g(1, n);
  grad(g);
  // Without an analytic gradient there is nothing to compare; the structure
  // is that of the evaluation above.
  if (haverr()) return;

  // With the default step of 0.000001 the displacements are about 1e-7, 1e-6 and 1e-5.
  const double factor[3] = {widen(0.1f), 1.0, 10.0};
  double emin[3], emax[3], esum[3];
  for (int j = 0; j < 3; ++j) {
    emin[j] = widen(1.0e20f);
    emax[j] = 0.0;
    esum[j] = 0.0;
  }
  for (int k = 1; k <= n; ++k) {
    double dfd[3], e[3];
    for (int j = 0; j < 3; ++j) {
      const double s = factor[j] * h;
      // Resetting from the saved values, not subtracting the last step, keeps rounding errors from
      // building up.
      for (int i = 1; i <= nd; ++i) qd::dval(i) = saved(i);
      qd::dval(k) += s;
      double fj = 0.0;
      fcn(fj);
      // Truncation error grows with s while rounding error in fj - f0 grows as s shrinks, hence
      // several steps.
      dfd[j] = (fj - f0) / s;
      e[j] = std::fabs(g(k) - dfd[j]);
      emin[j] = std::min(emin[j], e[j]);
      emax[j] = std::max(emax[j], e[j]);
      esum[j] += e[j];
    }
    // The default cutoff of -1.0 lists every finite result, since absolute errors are never
    // negative.
    if (std::max({e[0], e[1], e[2]}) >= cutoff) {
      std::string line = pad(ddescr(k), 14) + fmt_f(g(k), 15, 4);
      for (int j = 0; j < 3; ++j) line += fmt_f(dfd[j], 15, 4) + fmt_f(g(k) - dfd[j], 15, 4);
      putlin(2, strp(line));
    }
  }
  const auto summary = [](const char* word, const double v[3]) {
    putlin(2, strp(std::string(word) + fmt_f(v[0], 12, 4) + fmt_f(v[1], 12, 4) + fmt_f(v[2], 12, 4)));
  };
  double eavg[3];
  // Without free angles the averages are 0, but the minima keep their starting value of about
  // 1e20.
  for (int j = 0; j < 3; ++j) eavg[j] = n > 0 ? esum[j] / n : 0.0;
  summary("min", emin);
  summary("max", emax);
  summary("avg", eavg);

  // The structure as it was: coordinates, violations and target function
  // of the saved angles, not of the last difference.
  for (int i = 1; i <= nd; ++i) qd::dval(i) = saved(i);
  fcn(f0);
}

}  // namespace quarn
