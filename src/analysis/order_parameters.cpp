#include "analysis/order_parameters.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>

#include "analysis/angles_command.h"
#include "data/quarndata.h"

namespace quarn::rmsd_var {

double calc_order_parameter(const double* values, int n) {
  double c = 0.0, s = 0.0;
  for (int k = 0; k < n; ++k) {
    c += std::cos(values[k]);
    s += std::sin(values[k]);
  }
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  return std::sqrt(c * c + s * s) / n;
}

void get_op_list(const Array<double>& values, int nstr, int nd, int n,
                 const Array<Str<5>>& names, bool all, Array<double>& op, Array<int>& numbers) {
  op.fill(kNoEntry);
  numbers.fill(static_cast<int>(kNoEntry));
  std::vector<double> angle(static_cast<std::size_t>(std::max(nstr, 0)));
  int j = 0;
  for (int i = 1; i <= n; ++i) {
    const Str<5>& name = names(i);
    if (!all && !(name == "PHI" || name == "PSI" || name == "CHI1")) continue;
    ++j;
    numbers(j) = i;
    // The structures of the selection, which need not be slots 1 .. nstr.
    // A rigid structure read without one of the angle's atoms holds 0 for
    // it: taken for a value, an angle that no structure defines (a
    // hydroxyl proton missing from every model) would count as perfectly
    // ordered. Such structures are left out, and an angle that none of
    // them defines gets 0.
    int defined = 0;
    for (int k = 1; k <= nstr; ++k) {
      const int slot = quarndata::isstr(k);
      if (quarndata::istyp.allocated() && !angle_defined(i, slot)) continue;
      angle[static_cast<std::size_t>(defined++)] = values(static_cast<long>(slot) * nd + i);
    }
    op(j) = nstr > 0 && defined == 0 ? 0.0 : calc_order_parameter(angle.data(), defined);
  }
}

}  // namespace quarn::rmsd_var
