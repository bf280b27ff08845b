#include "analysis/order_parameters.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>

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
    for (int k = 1; k <= nstr; ++k)
      angle[static_cast<std::size_t>(k - 1)] = values(static_cast<long>(quarndata::isstr(k)) * nd + i);
    op(j) = calc_order_parameter(angle.data(), nstr);
  }
}

}  // namespace quarn::rmsd_var
