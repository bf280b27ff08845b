// The command grid, the reset of the grid-search state and the list of
// swappable diastereotopic atoms (see grid.h).
#include "gridsearch/grid.h"

#include <string>

#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_structures.h"
#include "gridsearch/griddata.h"
#include "gridsearch/grifra.h"
#include "gridsearch/grisea.h"
#include "interpreter/listexpr.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"

namespace quarn {

namespace qd = quarndata;
using namespace griddata;

namespace {

// Evaluates the option selection as dihedral angles (mode 2) or atoms
// (mode 1); false after an error.
bool selection(int mode, Array<bool>& flags) {
  getsel("selection", mode, flags);
  return !haverr();
}

// A selection error returns before grifra, which discards the old fragment as its first step, so
// after a mistyped selection the old fragment is still in place.
void grid_fragment(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= none");
  if (haverr() || option("none")) return;
  Array<bool> flags;
  if (selection(2, flags)) grifra(flags);
}

// An explicit selection decides which angles are shown or assigned; with text but no selection the
// angles of the fragment are used, which is the one case that needs a fragment. Without either,
// the flags stay false and grimem only lists the memories.
void grid_memory(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "** selection=*=");
  if (haverr()) return;
  if (nparam > 1) {
    errmsg("Too many parameters.");
    return;
  }
  const std::string text = nparam == 1 ? std::string(trim(params(1).str()).substr(0, 100)) : "";
  Array<bool> flags(1, std::max(1, qd::nd));
  flags.fill(false);
  if (havpar("selection")) {
    if (!selection(2, flags)) return;
  } else if (!text.empty()) {
    if (nfd < 1) {
      errmsg("No fragment defined.");
      return;
    }
    for (int k = 1; k <= nfd; ++k) flags(ifd(k)) = true;
  }
  grimem(text, flags);
}

void grid_aco(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "add|replace multiple");
  if (haverr()) return;
  // With no restraints left, the merge in griaco has nothing to intersect with and the maps alone
  // decide the new ones.
  if (option("replace")) qd::naco = 0;
  griaco(!option("add"), option("multiple"));
}

void grid_search(Array<Str<1000>>& params, int& nparam) {
  // The default cut-off 0 selects the soft mode of grisea, in which a conformation is accepted or
  // rejected outright; a positive cut-off sums up penalties instead.
  quarn::params(params, nparam, "tfcut=@r=0.0 test");
  if (haverr()) return;
  const double tfcut = rparam("tfcut");
  // A negative cut-off would accept nothing and empty the maps unsearched.
  if (tfcut < 0.0) {
    errmsg("Negative cut-off " + realf(tfcut, 0, 4) + " of the target function.");
    return;
  }
  grisea(tfcut, option("test"));
}

void grid_swap(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= ");
  if (haverr()) return;
  Array<bool> flags;
  if (selection(1, flags)) griswa(flags);
}

void grid_correlate(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "function=* selection=*= ");
  if (haverr()) return;
  Array<bool> flags;
  if (!selection(2, flags)) return;
  const Str<200> function = getpar("function");
  // Trial evaluation at p = 0: a bad expression is refused here, before gricor is reached.
  Array<double> p(1, 1);
  p(1) = 0.0;
  bool err = false;
  funcr(function.str(), "p", p, 1, err);
  if (err) {
    errmsg("Illegal expression " + strq(function.str()) + ".");
    return;
  }
  gricor(flags, function.str());
}

}  // namespace

void grid(Array<Str<1000>>& params, int& nparam) {
  // Each action's routine and whether it needs a fragment.
  struct Run {
    void (*run)(Array<Str<1000>>& params, int& nparam);
    bool needs_fragment;
  };
  static constexpr CommandAction<Run> actions[] = {
      {"fragment", {grid_fragment, false}}, {"search", {grid_search, true}},
      {"memory", {grid_memory, false}},     {"swap", {grid_swap, true}},
      {"correlate", {grid_correlate, true}}, {"aco", {grid_aco, false}},
  };
  static_assert(own_routines(actions, [](const Run& r) { return r.run; }));
  std::string action;
  const Run* run = parse_action(actions, " **", params, nparam, "grid ", action);
  if (haverr()) return;

  // The map is created by the first grid command, whatever its action, with all 180 bins of each
  // free angle allowed. It then keeps its size until griini frees it, so griini has to run when
  // the number of free angles changes.
  if (!allow.allocated()) {
    allow.allocate(1, kBins, 1, std::max(0, qd::ndfree));
    allow.fill(true);
  }
  if (run == nullptr) return;
  if (nfd < 1 && run->needs_fragment) {
    errmsg("No fragment defined.");
    return;
  }
  run->run(params, nparam);
}

void griini() {
  release(allow);
  release(ifd);
  release(ifa);
  release(ifda);
  release(lfda);
  release(ndcod);
  release(idcod);
  release(ifdord);
  release(idd);
  release(cdf);
  release(pia1);
  release(pia2);
  release(pbound);
  release(pweight);
  nfd = 0;
  nfa = 0;
  pnupl = pnlol = pnvdw = 0;
  // grimem returns on this word before it reads the selection, so an empty array will do.
  grimem("_initialize_", Array<bool>());
}

void spairs(Array<int>& list, int& n) {
  n = 0;
  if (nfa < 1) return;
  for (int f = 1; f <= nfa; ++f) {
    const int a = ifa(f);
    // Taking just the lower-numbered atom lists each pair once: for partners 12 and 13, atom 12
    // passes and 13 is skipped. A partner number of zero or below is skipped too.
    const int m = qd::iap(a);
    if (m <= a) continue;
    bool taken = false;
    for (int k = 1; k <= qd::ncco && !taken; ++k) {
      const int t = qd::ias(qd::iccoa(1, k)), u = qd::ias(qd::iccoa(2, k));
      taken = a == t || a == u || m == t || m == u;
    }
    // Entries 1..pnlol are the upper and lower limits; the van der Waals pairs behind them do not
    // count. The list is in fragment numbering, hence the way back through ifa.
    for (int p = 1; p <= pnlol && !taken; ++p) {
      const int t = ifa(pia1(p)), u = ifa(pia2(p));
      taken = a == t || a == u || m == t || m == u;
    }
    if (taken) list(++n) = a;
  }
}

}  // namespace quarn
