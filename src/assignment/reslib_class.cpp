/*
 * Builds the table of residue types and sorts the types into spin groups. init_reslib must come
 * first, since the group table and its checks are sized by ntypes; add_group then stores names,
 * and make_groupid turns them into the ids that get_equivid reads. Groups added later have no
 * effect on the ids until make_groupid runs again.
 */
#include "assignment/reslib_class.h"

#include <algorithm>

#include "assignment/asntools/output_class.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/allocation.h"

namespace quarn::reslib_class {

namespace q = quarndata;

void init_reslib(reslib& lib) {
  // Emptying first means that a repeated call drops earlier groups, and that the library stays
  // empty when the next line returns.
  del_reslib(lib);
  if (q::nr == 0) return;
  const long n = q::aanam.allocated() ? std::min<long>(q::aanam.size(), q::naa) : 0;
  detail::alo_guard("asndata", 0, [&] {
    lib.resnames.allocate(1, n);
    lib.groupid.allocate(1, n);
  });
  lib.nres = q::nr;
  lib.ntypes = static_cast<std::int32_t>(n);
  for (long j = 1; j <= n; ++j) {
    // The source array may start at any index; the library counts its types from 1.
    lib.resnames(j) = q::aanam(q::aanam.lbound() + j - 1).str();
    lib.groupid(j) = static_cast<std::int32_t>(j);
  }
}

void add_group(reslib& lib, const Array<Str<5>>& names, bool& ok) {
  // An unallocated list counts as empty.
  const long n = names.allocated() ? names.size() : 0;
  // The group table has ntypes rows and columns: refuse what does not fit.
  if (lib.ngroups >= lib.ntypes) {
    ok = false;
    errmsg("No room for another spin group");
    return;
  }
  if (n > lib.ntypes) {
    ok = false;
    errmsg("Spin group longer than the number of residue types");
    return;
  }
  if (lib.groupres.allocated()) {
    for (long k = 1; k <= n; ++k)
      for (long g = 1; g <= lib.ntypes; ++g)
        for (long t = 1; t <= lib.ntypes; ++t)
          if (lib.groupres(t, g) == names(k)) {
            ok = false;
            errmsg("Overlapping spin groups");
            return;
          }
  } else {
    // Allocated with the first group only; column g holds the names of group g.
    detail::alo_guard("asndata", 0, [&] { lib.groupres.allocate(lib.ntypes, lib.ntypes); });
  }
  for (long k = 1; k <= n; ++k) {
    bool found = false;
    for (long t = 1; t <= lib.ntypes && !found; ++t) found = lib.resnames(t) == names(k);
    if (!found) {
      ok = false;
      errmsg("Residue not in library " + names(k).padded());
      return;
    }
  }
  // The count rises only after all checks have passed, so a refused group takes no column.
  ++lib.ngroups;
  for (long k = 1; k <= n; ++k) lib.groupres(k, lib.ngroups) = names(k);
  output_class::clean_out();
  output_class::add_str2out1("group of");
  output_class::add_int2out1(static_cast<std::int32_t>(n));
  output_class::add_str2out1("as added to spin library");
  output_class::print_outputint(3);
}

void make_groupid(reslib& lib) {
  // Zero marks a type as not yet grouped, which works because group numbers start at 1.
  for (long t = 1; t <= lib.ntypes; ++t) lib.groupid(t) = 0;
  for (long t = 1; t <= lib.ntypes; ++t)
    for (long g = 1; g <= lib.ngroups; ++g)
      for (long k = 1; k <= lib.ntypes; ++k)
        if (lib.groupres(k, g) == lib.resnames(t)) lib.groupid(t) = static_cast<std::int32_t>(g);
  // With four types and one group of types 2 and 4, the ids become 2, 1, 3, 1.
  std::int32_t next = lib.ngroups;
  for (long t = 1; t <= lib.ntypes; ++t)
    if (lib.groupid(t) == 0) lib.groupid(t) = ++next;
}

void get_equivid(const reslib& lib, std::int32_t type, std::int32_t& id) {
  id = type >= 1 && type <= lib.ntypes ? lib.groupid(type) : 0;
  if (id == 0) errmsg("Unknown spin type");
}

std::string get_resname(const reslib& lib, std::int32_t type) {
  return type >= 1 && type <= lib.ntypes ? lib.resnames(type).str() : std::string();
}

void del_reslib(reslib& lib) { lib = reslib(); }

}  // namespace quarn::reslib_class
