// The path store of the network anchoring (see noe_assign_paths.h).
#include "restraints/noe_assign_paths.h"

#include <cmath>

namespace quarn {
namespace noe_paths {

Limits& limits() {
  static Limits l;
  return l;
}

int test_bin(double test, double lowest) {
  if (!(test > lowest)) return 0;
  const double r = std::log(test / lowest) / std::log(1.0 / lowest);
  return std::clamp(static_cast<int>(r * kBins), 0, kBins - 1);
}

double bin_edge(int bin, double lowest) {
  if (bin >= kBins) return 1.0;
  return lowest * std::pow(1.0 / lowest, static_cast<double>(bin) / kBins);
}

double threshold_for(const std::vector<double>& count, double scale, double keep, double lowest) {
  double above = 0.0;
  for (int j = kBins - 1; j >= 0; --j) {
    above += count[static_cast<std::size_t>(j)];
    if (above * scale > keep) return bin_edge(j + 1, lowest);
  }
  return lowest;
}

}  // namespace noe_paths
}  // namespace quarn
