/*
 * Carries out the actions of the pcs command on the restraint list and the PCS tensors held in
 * quarndata. The command parses an action name and hands the remaining parameters to one routine,
 * which parses its own options before changing anything. Selection, editing, deletion and tensor
 * setup go through helpers shared with the rdc command, which are given the PCS arrays to work on.
 * Errors travel through the global error flag, so routines test it between steps.
 */
#include "restraints/pcs_command.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/rdc_pcs_reader.h"
#include "calc/descriptors.h"
#include "data/selectdata.h"
#include "molecule/selection.h"
#include "peaks/entry_commands.h"
#include "restraints/pcs_calc.h"
#include "restraints/rdc_command.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

namespace {

using Params = Array<Str<1000>>;
constexpr const char* kNoun = "pseudocontact shift";

// Both actions list the matching restraints; only select passes pcssel along, so count leaves the
// current selection as it was.
void select_or_count(Params& params, int& nparam, bool make_current) {
  Array<bool> flags;
  if (!select_entries(params, nparam, 7, q::npcs, make_current ? &q::pcssel : nullptr, flags)) return;
  const int n = report_selected(flags, q::npcs, kNoun, [](int i) {
    return strp(adescr(q::ipcsa(i))) + strp(fmt_col(q::pcs(i), 7, 2)) + " +/- " + strp(fmt_col(q::tolpcs(i), 7, 2)) +
           strp(fmt_col(q::weipcs(i), 7, 2)) + intn(q::ipcst(i), 4);
  });
  if (n == 0) return;
  // The limits start far outside real shifts, so the first flagged restraint replaces both. The
  // early return for n == 0 keeps these start values from being printed.
  double lo = 1.0e300, hi = -1.0e300;
  for (int i = 1; i <= q::npcs; ++i) {
    if (!flags(i)) continue;
    lo = std::min(lo, q::pcs(i));
    hi = std::max(hi, q::pcs(i));
  }
  putlin(3, "Range of values: " + realf(lo, 0, 2) + " .. " + realf(hi, 0, 2) + " ppm");
}

// Observed shifts of the flagged first restraints from the current
// structure; restraints without a value keep theirs.
void back_calculated_values(const Array<bool>& flags) {
  // The error flag is tested after each step because pcsval leaves values unfilled when a tensor
  // atom lacks coordinates, and copying them would overwrite the observed shifts.
  inifcn(1);
  if (haverr()) return;
  Array<double> values(1, q::npcs);
  pcsval(values);
  if (haverr()) return;
  for (int i = 1; i <= q::npcs; ++i)
    if (flags(i) && q::inpcs(i) >= 0 && !std::isnan(values(i))) q::pcs(i) = values(i);
}

void set(Params& params, int& nparam) {
  Array<bool> flags;
  int n = 0;
  set_action(params, nparam, "selection=*= value=*= tolerance=*= weight=*= sample=*= ", 7, q::npcs, kNoun,
             {{.name = "value", .word = "Value", .reals = &q::pcs, .star = back_calculated_values},
              {.name = "tolerance", .word = "Tolerance", .reals = &q::tolpcs},
              {.name = "weight", .word = "Weight", .reals = &q::weipcs},
              {.name = "sample", .word = "Orientation", .ints = &q::ipcst}},
             flags, n);
}

void remove(Params& params, int& nparam) {
  // A negative result means that the selection did not parse, which differs from 0, a valid
  // selection that matched nothing.
  const int deleted = orientation::delete_selected(params, nparam, 7, q::npcs, q::inpcs, coppcs);
  if (deleted < 0) return;
  alopcs(q::npcs, 0);
  putlin(2, plural(deleted, kNoun) + " deleted.");
}

void make(Params& params, int& nparam) {
  Array<bool> atoms;
  if (!parse_selection(params, nparam,
                       "selection=* value=@r=1.0 tolerance=0.0<@r=0.5 weight=0.0<@r=1.0 sample=0<@i=1", 1, q::na,
                       atoms))
    return;
  const double value = rparam("value"), tol = rparam("tolerance"), wei = rparam("weight");
  const int sample = iparam("sample");
  // The sample number is looked up among the group numbers of the tensors, not among their
  // indices: with ipgrp = 1, 1, 4, sample 4 is accepted and sample 3 is refused.
  bool known = false;
  for (int t = 1; t <= q::npten; ++t)
    if (q::ipgrp(t) == sample) known = true;
  if (!known) {
    errmsg("Unknown sample number " + intp(sample) + ".");
    return;
  }
  // The old count is kept so that an error part way through can drop all restraints added by this
  // call.
  const int before = q::npcs;
  int id = orientation::next_identifier(q::ipcsid, q::npcs);
  for (int a = 1; a <= q::na && !haverr(); ++a) {
    if (!atoms(a)) continue;
    const int k = q::npcs + 1;
    alopcs(k, 1000);
    q::ipcsid(k) = id++;
    q::ipcsa(k) = a;
    q::pcs(k) = value;
    // Each new restraint is a group of its own, so pcsval divides its sum by one member.
    q::inpcs(k) = 1;
    q::tolpcs(k) = tol;
    q::weipcs(k) = wei;
    q::pcssca(k) = 1.0;
    q::ipcst(k) = sample;
    q::pcssel(k) = true;
    // The new entry belongs to no stored selection; its flags are cleared explicitly, whatever
    // that row held before.
    for (int s = 1; s <= selectdata::nssl; ++s) selectdata::ssl(k, s) = false;
    // The count is raised only once every field of entry k has been filled.
    q::npcs = k;
  }
  if (haverr()) {
    q::npcs = before;
  } else {
    putlin(2, plural(q::npcs - before, kNoun) + " added.");
  }
  alopcs(q::npcs, 0);
}

void tensor(Params& params, int& nparam) {
  orientation::set_tensor(params, nparam, {q::npten, q::iptena, q::ipgrp, q::pcsmag, q::pcsrho, grow_pcs_tensors});
}

}  // namespace

void pcscmd(Params& params, int& nparam) {
  using Run = void (*)(Params& p, int& n);
  // Select and count differ only in a flag, so small lambdas adapt the shared routine to the
  // common signature. A null result from parse_action runs nothing.
  static constexpr CommandAction<Run> actions[] = {
      {"select", [](Params& p, int& n) { select_or_count(p, n, true); }},
      {"count", [](Params& p, int& n) { select_or_count(p, n, false); }},
      {"set", set},
      {"delete", remove},
      {"make", make},
      {"tensor", tensor},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=count **", params, nparam, "pcs ", action))
    (*run)(params, nparam);
}

}  // namespace quarn
