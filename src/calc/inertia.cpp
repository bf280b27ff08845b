#include "calc/inertia.h"

#include <algorithm>

#include "calc/tree.h"
#include "data/quarndata.h"
#include "data/quarndata_dynamics.h"
#include "data/quarndata_molecule.h"

namespace quarn {

namespace qd = quarndata;

void inerta() {
  const int nfree = qd::ndfree;
  if (qd::masmod == 1) {
    for (int u = 0; u <= nfree; ++u) {
      for (int i = 0; i <= 6; ++i) qd::tinert(i, u) = 0.0;
      for (int i = 1; i <= 3; ++i) qd::com(i, u) = 0.0;
    }
    // Atoms ahead of the base body's axis (body -1) move with the base
    // frame, so their masses belong to body 0, as in the cluster model;
    // without them the nitrogen of the first residue carried no mass, the
    // kinetic energy missed its motion and the momentum removal left its
    // momentum.
    for (int k = 1; k <= qd::na; ++k) {
      const int u = std::max(qd::iaunit(k), 0);
      const double m = qd::amass(k);
      const double x = qd::coo0(1, k), y = qd::coo0(2, k), z = qd::coo0(3, k);
      qd::tinert(0, u) += m;
      qd::tinert(1, u) += m * (y * y + z * z);
      qd::tinert(2, u) += m * (x * x + z * z);
      qd::tinert(3, u) += m * (x * x + y * y);
      qd::tinert(4, u) -= m * x * y;
      qd::tinert(5, u) -= m * x * z;
      qd::tinert(6, u) -= m * y * z;
      qd::com(1, u) += m * x;
      qd::com(2, u) += m * y;
      qd::com(3, u) += m * z;
    }
  } else {
    for (int u = 0; u <= nfree; ++u) qd::tinert(0, u) = 0.0;
    for (int k = 1; k <= qd::na; ++k) qd::tinert(0, std::max(qd::iaunit(k), 0)) += 1.0;
    for (int u = 0; u <= nfree; ++u) {
      qd::tinert(0, u) = std::max(qd::tinert(0, u), 1.0);
      qd::tinert(1, u) = 10.0 * qd::tinert(0, u);
    }
  }
  qd::totmas = 0.0;
  for (int u = 0; u <= nfree; ++u) qd::totmas += qd::tinert(0, u);
}

}  // namespace quarn
