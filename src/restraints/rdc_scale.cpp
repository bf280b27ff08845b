#include "restraints/rdc_scale.h"

#include <array>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kMaxElement = 110;

// Gyromagnetic ratios (rad s^-1 T^-1) by element code; 0 where unknown. A
// pseudo atom counts as hydrogen.
struct Ratios {
  std::array<double, kMaxElement + 1> gamma{};
  double k = 0.0;  // reference constant
  Ratios() {
    gamma[0] = widen(2.67513e8f);
    gamma[1] = widen(2.67513e8f);
    gamma[6] = widen(6.7262e7f);
    gamma[7] = widen(-2.7116e7f);
    gamma[9] = widen(2.51662e8f);
    gamma[15] = widen(1.08291e8f);
    k = gamma[1] * gamma[7] / widen(1.1281119585037231f);
  }
};

const Ratios& ratios() {
  static const Ratios r;
  return r;
}

}  // namespace

double scardc(int i, int j, double r) {
  double d = r;
  if (r <= 0.0) {
    if (!q::atom_defined(i) || !q::atom_defined(j)) {
      errmsg("Undefined coordinates for RDC distance.");
      return 0.0;
    }
    d = cdist(i, j, 0);
    // Atoms at one place (an atom paired with itself) have no dipolar
    // coupling; the factor would be infinite.
    if (!(d > 0.0)) {
      errmsg("Zero distance for RDC scale factor.");
      return 0.0;
    }
  }
  const int ei = q::iael(i), ej = q::iael(j);
  if (ei < 0 || ei > kMaxElement || ej < 0 || ej > kMaxElement) {
    errmsg("Undefined gamma factor.");
    return 0.0;
  }
  const Ratios& g = ratios();
  if (g.gamma[ei] == 0.0 || g.gamma[ej] == 0.0) {
    errmsg("Undefined gyromagnetic ratio.");
    return 0.0;
  }
  return g.gamma[ei] * g.gamma[ej] / (g.k * d * d * d);
}

}  // namespace quarn
