#include "analysis/bundle_swapping.h"

#include "analysis/structure_copy.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"

namespace quarn {

namespace qd = quarndata;

void swapup() {
  if (qd::nsstr < 1) return;
  // The exchange keeps coordinates, angles and the stored target value;
  // the value and type of the current structure are kept here, since
  // loading the bundle overwrites them.
  const double tf = qd::tf;
  const int type = qd::i0styp;
  stswap();
  const double wvdw = qd::wvdw;
  qd::wvdw = 0.0;
  const long na = qd::na;
  for (int i = 1; i <= qd::nsstr; ++i) {
    const int s = qd::isstr(i);
    copstr(s, 0);
    inifcn(i == 1 ? 1 : 0);
    if (qd::ias.allocated() && qd::ias.ubound() >= na * (s + 1))
      for (long a = 1; a <= na; ++a) qd::ias(na * s + a) = qd::ias(a);
  }
  qd::wvdw = wvdw;
  stswap();
  qd::tf = tf;
  qd::i0styp = type;
  if (qd::target.allocated()) qd::target(0) = tf;
}

}  // namespace quarn
