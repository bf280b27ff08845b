/*
 * Answers calls to structure and result functions by name. strfun wraps the argument and result
 * slots in a Call and picks a handler by argument count. A handler returns false for a name it
 * does not know, and true once the name is its own, even if it declines the call. Most values are
 * read from shared program data at the moment of the call. The evaluating functions also change
 * that data: tfcalc, tfres, tfresnorm and sres run inifcn(1) first, and tfcalcfra overwrites the
 * current target function value.
 */
#include "app/structure_functions.h"

#include <cmath>

#include "analysis/bundle_rmsd.h"
#include "calc/residue_target.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "app/function_call.h"
#include "data/quarndata.h"
#include "data/quarndata_results.h"
#include "data/structure_store.h"
#include "molecule/residue_ranges.h"
#include "molecule/resnum.h"
#include "support/constants.h"

namespace quarn {

namespace qd = quarndata;

namespace {

struct Call : FunctionCall {
  // Integer argument 1; false when it is of another type.
  bool argument(int& v) const {
    // Slot args(1) also receives the result, so the argument has to be read before any result is
    // stored.
    if (ttab(args(1)) != 1) return false;
    v = itab(args(1));
    return true;
  }
};

// Results left in the data by runs of other commands.
bool run_result(std::string_view n, Call& c) {
  struct Real {
    std::string_view name;
    const double* value;
    double factor;
  };
  // The table holds addresses, so each call sees the present value rather than the one at first
  // use.
  static const Real reals[] = {
      {"ekin", &qd::ek, 1.0},          {"timestep", &qd::dt, 1.0},
      {"drms", &qd::stprms, kDegree},  {"dmax", &qd::stpmax, kDegree},
      {"emean", &qd::emean, 1.0},      {"erms", &qd::erms, 1.0},
      {"ekmean", &qd::ekmean, 1.0},    {"ekrms", &qd::ekrms, 1.0},
      {"derms", &qd::derms, 1.0},      {"tfmin", &griddata::ftfmin, 1.0},
      {"tfmax", &griddata::ftfmax, 1.0}, {"radgyr", &qd::radgyr, 1.0},
      {"csavg", &assigncs::as_avg, 1.0},  {"csmax", &assigncs::maxscore, 1.0}};
  for (const Real& r : reals) {
    if (n == r.name) {
      c.real(*r.value * r.factor);
      return true;
    }
  }
  if (n == "nconf") {
    c.integer(griddata::nconf);
    return true;
  }
  return false;
}

// RMSD statistics over the selected atoms and structures.
bool rmsd_function(std::string_view n, Call& c) {
  struct Mode {
    std::string_view name;
    int mode;
  };
  static const Mode modes[] = {{"rmsdmean", 0}, {"rmsdcurr", 1}, {"rmsdpair", 2},
                               {"rmsdstd", -1}, {"rmsdmin", -2}, {"rmsdmax", -3},
                               {"narmsd", -4}};
  for (const Mode& m : modes) {
    if (n != m.name) continue;
    const double v = armsd(qd::asel, m.mode);
    if (m.mode == -4) {
      // armsd returns a double for every mode; rounding keeps a count such as 11.9999 at 12, where
      // a plain cast would give 11.
      c.integer(static_cast<int>(std::lround(v)));
    } else {
      c.real(v);
    }
    return true;
  }
  return false;
}

// Residue ranges of the residues with a selected atom; short: no blank
// after the commas; compact: also "-" in place of "..".
std::string selected_ranges(bool shortened, bool compact) {
  Array<bool> flags(1, qd::nr);
  flags.fill(false);
  // One selected atom is enough to mark its whole residue.
  for (int a = 1; a <= qd::na; ++a)
    if (qd::asel(a)) flags(qd::iar(a)) = true;
  std::string text;
  int gaps = 0;
  rrstr(flags, text, gaps, 200);
  auto replace_all = [&text](std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is never scanned again and the
    // loop ends.
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
      text.replace(p, from.size(), to);
  };
  // Compact text gets both replacements: "1..5, 8" becomes "1..5,8" and then "1-5,8".
  if (shortened || compact) replace_all(", ", ",");
  if (compact) replace_all("..", "-");
  return std::string(trimr(text));
}

bool no_argument(std::string_view n, Call& c) {
  if (n == "nstruct") {
    c.integer(qd::nsstr);
  } else if (n == "nstructall") {
    c.integer(nstored());
  } else if (n == "tf") {
    c.real(qd::tf);
  } else if (n == "tfcalc") {
    // Declining still returns true, because the name was recognised; false would report it as
    // unknown.
    if (qd::nr < 1) {
      c.decline();
      return true;
    }
    inifcn(1);
    double t = 0.0;
    fcn(t);
    c.real(qd::tf);
  } else if (n == "tfcalcfra") {
    if (qd::nr < 1) {
      c.decline();
      return true;
    }
    // Without fragment restraints in the program the fragment energy is 0.
    const auto& f = target_hooks::fragment;
    // This replaces the stored value, so a later tf without argument returns the fragment energy
    // until something else sets it.
    qd::tf = f.value ? f.value() : 0.0;
    c.real(qd::tf);
  } else if (n == "selrange" || n == "selrangeshort" || n == "selrangecompact") {
    c.text(selected_ranges(n != "selrange", n == "selrangecompact"));
  } else {
    return rmsd_function(n, c) || run_result(n, c);
  }
  return true;
}

bool one_argument(std::string_view n, Call& c) {
  if (n == "tfres" || n == "tfresnorm" || n == "sres") {
    int r = 0;
    if (!c.index(1, 1, qd::nr, r)) {
      c.decline();
      return true;
    }
    // Set up afresh as tfcalc is, so that the residues share the target
    // function of the current structure and restraints (a list left from
    // before a read or a new structure holds other restraints and pairs).
    inifcn(1);
    Array<double> values(1, qd::nr);
    // The shares of all residues are computed for the one returned, so a loop over residues
    // repeats the set-up and the whole calculation at each call.
    gettfr(values, n == "tfres" ? 1 : n == "tfresnorm" ? 2 : 0);
    c.real(values(r));
    return true;
  }
  if (n != "istruct" && n != "selected" && n != "tf") return false;
  int k = 0;
  if (!c.argument(k)) {
    c.decline();
    return true;
  }
  if (n == "istruct") {
    // Allocation is tested before the bound is asked for, and k must lie within both the selected
    // count and the array.
    if (k < 1 || k > qd::nsstr || !qd::isstr.allocated() || k > qd::isstr.ubound()) {
      c.decline();
    } else {
      c.integer(qd::isstr(k));
    }
  } else if (n == "selected") {
    int hit = 0;
    // With no selection array the answer is 0, not a declined call.
    for (int i = 1; i <= qd::nsstr && qd::isstr.allocated() && i <= qd::isstr.ubound(); ++i)
      if (qd::isstr(i) == k) hit = 1;
    c.integer(hit);
  } else {
    // Slot 0 is accepted here, unlike in istruct, where numbering starts at 1.
    if (k < 0 || k > nstored() || !qd::target.allocated()) {
      c.decline();
    } else {
      c.real(qd::target(k));
    }
  }
  return true;
}

}  // namespace

bool strfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& /*ctab*/, Array<Str<1000>>& stab,
            Array<int>& ttab) {
  const std::string_view n = trimr(name);
  Call c{{args, itab, rtab, stab, ttab}};
  if (nargs == 0) return no_argument(n, c);
  if (nargs == 1) return one_argument(n, c);
  return false;
}

}  // namespace quarn
