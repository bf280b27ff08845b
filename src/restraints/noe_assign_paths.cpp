// The path store of the network anchoring (see noe_assign_paths.h).
#include "restraints/noe_assign_paths.h"

#include <cmath>

namespace quarn {
namespace noe_paths {

Limits& limits() {
  static Limits l;
  return l;
}

}  // namespace noe_paths
}  // namespace quarn
