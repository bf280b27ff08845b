#include "interpreter/vardata.h"

#include "support/allocation.h"

namespace quarn {

void alovar(int n, int extra) { detail::alo_pair(vardata::var, vardata::vardef, n, extra, __LINE__); }

void aloali(int n, int extra) { detail::alo_pair(vardata::alias, vardata::alidef, n, extra, __LINE__); }

}  // namespace quarn
