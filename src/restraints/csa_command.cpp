#include "restraints/csa_command.h"

#include <algorithm>
#include <string>

#include "calc/restraint_violations.h"
#include "core/quarndata.h"
#include "core/quarndata_restraints.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "restraints/csa_calc.h"
#include "restraints/rdc_calc.h"
#include "support/allocation.h"

namespace quarn::csa_module {

namespace qd = quarndata;

void rdcparam() {
  const double f = magnitude_factor();
  if (qd::useten) {
    const int n = qd::nrten;
    if (qd::ntensor != n || !qd::csamag.allocated() || qd::csamag.size() < n) {
      ralo(qd::csamag, n, 0);
      ralo(qd::csarho, n, 0);
      ialo2(qd::tenatoms, 4, n, 0, 0);
    }
    qd::ntensor = n;
    for (int t = 1; t <= n; ++t) {
      qd::csamag(t) = qd::rdcmag(t) / f;
      if (qd::rdcrho.allocated()) qd::csarho(t) = qd::rdcrho(t);
      if (qd::irtena.allocated())
        for (int k = 1; k <= 4; ++k) qd::tenatoms(k, t) = qd::irtena(k, t);
    }
    if (!qd::rdcrho.allocated()) qd::csarho.deallocate();
    if (!qd::irtena.allocated()) qd::tenatoms.deallocate();
    return;
  }
  wrnmsg("Missing tensor coordinates for CSA calculation. Using RDCs to calculate tensor with SVDFIT");
  if (qd::nrten < 1) {
    errmsg("No tensor for SVDFIT specified.");
    return;
  }
  if (!qd::csamag.allocated() || qd::csamag.size() < qd::nrten) {
    ralo(qd::csamag, qd::nrten, 0);
    ralo(qd::csarho, qd::nrten, 0);
  }
  if (!qd::rtene.allocated() || qd::rtene.extent(3) < qd::nrten) qd::rtene.allocate(3, 3, qd::nrten);
  Array<double> work(1, std::max(qd::nrdc, 1));
  work.fill(0.0);
  rdcsvd(qd::csamag, qd::csarho, work);
  // Only the fitted entries are converted.
  for (int t = 1; t <= qd::nrten; ++t) qd::csamag(t) /= f;
  qd::ntensor = 1;
  work_arrays(1);
  for (int a = 1; a <= 3; ++a)
    for (int l = 1; l <= 3; ++l) qd::tennormals(l, a, 1) = qd::rtene(l, a, 1);
}

void csa_cmd(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "action=make|rdcparam|test=make **");
  if (haverr()) return;
  const std::string action(trimr(getpar("action").substr(0, 20)));
  setcmd("csa " + action);
  if (action == "make") {
    quarn::params(params, nparam, "residue=* atom=C|N=C value=@r=1.0 tolerance=0.0<@r=0.0");
  } else if (action == "rdcparam") {
    rdcparam();
  }
}

}  // namespace quarn::csa_module
