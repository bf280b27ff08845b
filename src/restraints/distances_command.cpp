#include "restraints/distances_command.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/listexpr.h"
#include "interpreter/messages.h"
#include "interpreter/action_table.h"
#include "interpreter/options.h"
#include "calc/descriptors.h"
#include "molecule/selection.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"
#include "restraints/distance_stats.h"
#include "restraints/distances_make.h"
#include "restraints/distance_ambiguous.h"
#include "restraints/distance_combine.h"
#include "restraints/distance_consolidate.h"
#include "restraints/distance_information.h"
#include "restraints/distance_modify.h"
#include "restraints/distance_multiple.h"
#include "restraints/distance_split.h"
#include "restraints/store_sort.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

namespace {

using Params = Array<Str<1000>>;

// First entry of the restraint of entry e.
int first_entry(int e) { return q::indco(e) > 0 ? e : e + q::indco(e); }

std::string atom_text(int a) { return a >= 1 && a <= q::na ? std::string(trimr(adescr(a))) : "?"; }

// One listing line per selected entry (information level 4).
void list_entries(const Array<bool>& flags) {
  bool weights = false;
  for (int e = 1; e <= q::ndco; ++e)
    if (flags(e) && q::weidco(e) != 1.0) weights = true;
  const std::size_t c = weights ? 12 : 3;
  int last = 0;
  for (int e = 1; e <= q::ndco; ++e) {
    if (!flags(e)) continue;
    const int a = std::min(q::idcoa(1, e), q::idcoa(2, e));
    const int b = std::max(q::idcoa(1, e), q::idcoa(2, e));
    const int f = first_entry(e);
    const std::string comment(trimr(q::dcocmt.get(e)));
    std::string t(200, ' ');
    const std::string pair = atom_text(a) + " - " + atom_text(b);
    if (f == last) {
      if (!comment.empty()) put_column(t, c + 10, "# " + comment);
      putlin(4, strp("      " + pair + std::string(trimr(t))));
      continue;
    }
    if (q::weidco(e) != 1.0) put_column(t, 1, fmt_es(q::weidco(e), 9, 2));
    if (!comment.empty()) put_column(t, c, "# " + comment);
    putlin(4, strn(q::dco(f) > 0.0 ? "Upper" : "Lower", 5) + " " + strp(pair) +
                  strp(fmt_col(std::fabs(q::dco(f)), 7, 2)) + "   " + strp(trimr(t)));
    last = f;
  }
}

// Actions select and count.
void select_or_count(Params& params, int& nparam, bool make_current) {
  Array<bool> flags;
  if (!select_entries(params, nparam, 4, q::ndco, make_current ? &q::dcosel : nullptr, flags)) return;
  if (inflev() > 3) list_entries(flags);
  putlin(2, selection_summary(q::indco, flags, q::ndco, "distance restraint"));
}

// True when the expression holds one of the distance variables as a word.
bool uses_distances(std::string_view text) {
  for (const char* w : {"distance", "distdev", "distmin", "distmax"})
    if (uses_name(text, w)) return true;
  return false;
}

// Field bound of action set; false on an error (nothing changed then).
bool set_bound(std::string_view text, const Array<bool>& selected, int n) {
  const int nd = q::ndco;
  Array<bool> flags(1, std::max(nd, 1));
  for (int e = 1; e <= nd; ++e) flags(e) = selected(e);
  // A further pair of an ambiguous restraint holds 0, the marker of sharing
  // the bound of the pair before it, not a bound of its own: an expression
  // of bound would make it a restraint of its own with the bound of 0
  // (bound=bound+0.5 would split every ambiguous restraint). It keeps
  // sharing the bound of its restraint, which follows its first pair.
  int shared = 0;
  if (uses_name(text, "bound"))
    for (int e = 1; e <= nd; ++e)
      if (flags(e) && q::dco(e) == 0.0) {
        flags(e) = false;
        ++shared;
      }
  int unplaced = 0;
  Array<double> bound(1, nd), mean(1, nd), sd(1, nd), dmin(1, nd), dmax(1, nd), result(1, nd);
  for (int e = 1; e <= nd; ++e) {
    bound(e) = std::fabs(q::dco(e));
    mean(e) = sd(e) = dmin(e) = dmax(e) = 0.0;
  }
  std::vector<EntryColumn> columns{{"bound", &bound}};
  if (uses_distances(text)) {
    // Without structures there is no distance: every bound would become
    // the expression of 0.
    if (q::nsstr < 1) {
      errmsg("No structures selected.");
      return false;
    }
    // An entry has distances only where the selected structures place both
    // atoms (a bundle read without its protons has none for them): without
    // them its bound would become the expression of 0, so it stays as it is.
    const std::vector<bool> placed = q::placed_in_selected_structures();
    for (int e = 1; e <= nd; ++e) {
      if (!flags(e)) continue;
      const int i = q::idcoa(1, e), j = q::idcoa(2, e);
      if (i >= 1 && i <= q::na && j >= 1 && j <= q::na && placed[static_cast<std::size_t>(i)] &&
          placed[static_cast<std::size_t>(j)]) {
        mdist(i, j, mean(e), sd(e), dmin(e), dmax(e));
      } else {
        flags(e) = false;
        ++unplaced;
      }
    }
    columns.push_back({"distance", &mean});
    columns.push_back({"distdev", &sd});
    columns.push_back({"distmin", &dmin});
    columns.push_back({"distmax", &dmax});
  }
  if (!eval_entries(text, columns, flags, nd, result)) {
    illegal_function(text);
    return false;
  }
  // A first entry must keep a bound: with 0 it would become a further pair
  // of the restraint before it.
  for (int e = 1; e <= nd; ++e) {
    if (!flags(e) || q::dco(e) == 0.0 || std::max(result(e), 0.0) != 0.0) continue;
    errmsg("Bound 0 for the first assignment of a distance restraint: " +
           strp(atom_text(q::idcoa(1, e))) + " - " + strp(atom_text(q::idcoa(2, e))) + ".");
    return false;
  }
  for (int e = 1; e <= nd; ++e) {
    if (!flags(e)) continue;
    const double v = std::max(result(e), 0.0);
    q::dco(e) = q::dco(e) < 0.0 ? -v : v;
  }
  // A further pair with a bound of its own is now a restraint of its own.
  dcopoi();
  if (unplaced > 0)
    wrnmsg(plural(unplaced, "distance restraint") +
           " left unchanged: atoms without coordinates in the selected structures.");
  putlin(2, "Bound of " + plural(n - shared - unplaced, "distance restraint") + " set.");
  return true;
}

// Action set, its fields in the order of the options.
void set_fields(Params& params, int& nparam) {
  Array<bool> flags;
  int n = 0;
  if (!select_for_set(params, nparam,
                      "selection=*= bound=*= weight=*= comment=*= confine=*= population=*= "
                      "combination=*= ",
                      4, q::ndco, "distance restraint", flags, n))
    return;
  const std::string bound(trim(getpar("bound")));
  if (!bound.empty() && !set_bound(bound, flags, n)) return;
  if (const std::string text(trim(getpar("weight"))); !text.empty()) {
    if (!set_entries(text, "weight", q::weidco, flags, q::ndco)) return;
    putlin(2, "Weight of " + plural(n, "distance restraint") + " set.");
  }
  if (havpar("comment")) {
    const std::string text(trim(getpar("comment")));
    alodco(q::ndco, 0, -static_cast<int>(std::max<std::size_t>(text.size(), 1)));
    for (int e = 1; e <= q::ndco; ++e)
      if (flags(e)) q::dcocmt(e) = text;
    alodco(q::ndco, 0, -9999);
    putlin(2, "Comment of " + plural(n, "distance restraint") + " set.");
  }
  if (const std::string text(trim(getpar("confine"))); !text.empty()) {
    if (!set_entries(text, "confine", q::dcocap, flags, q::ndco)) return;
    q::indcap = false;
    for (int e = 1; e <= q::ndco; ++e)
      if (q::dcocap(e) < 1.0e10) q::indcap = true;
    putlin(2, "Confinement of " + plural(n, "distance restraint") + " set.");
  }
  if (const std::string text(trim(getpar("population"))); !text.empty()) {
    if (!set_entries(text, "population", q::dcopop, flags, q::ndco)) return;
    q::indpop = false;
    for (int e = 1; e <= q::ndco; ++e)
      if (q::dcopop(e) != 1.0) q::indpop = true;
    putlin(2, "Population of " + plural(n, "distance restraint assignment") + " set.");
  }
  if (const std::string text(trim(getpar("combination"))); !text.empty()) {
    if (!set_entries(text, "combination", q::icombi, flags, q::ndco)) return;
    putlin(2, "Combination class of " + plural(n, "distance restraint") + " set.");
  }
}

// Action set. An option that fails leaves the fields of the options before
// it as they were, too: run again once mended, "bound=bound+1 weight=..."
// would otherwise raise the bounds a second time.
void set(Params& params, int& nparam) {
  keep_fields_on_error(
      "Distance restraints left as they were.", [&] { set_fields(params, nparam); }, q::dco, q::indco, q::weidco,
      q::dcocmt, q::dcocap, q::indcap, q::dcopop, q::indpop, q::icombi);
}

// Action delete: selected entries are dropped; the pairs after a dropped
// first entry keep the restraint's bound.
void remove(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= ", 4, q::ndco, flags)) return;
  const int n = q::ndco;
  int kept = 0;
  for (int e = 1; e <= n; ++e) {
    if (!flags(e)) {
      copdco(e, ++kept);
      continue;
    }
    if (q::indco(e) > 1 && e < n) {
      q::dco(e + 1) = q::dco(e);
      q::indco(e + 1) = q::indco(e) - 1;
    }
  }
  putlin(2, plural(n - kept, "distance restraint") + " deleted.");
  q::ndco = kept;
  dcopoi();
  alodco(kept, 0, -9999);
}

// Action sort.
void sort(Params& params, int& nparam) {
  quarn::params(params, nparam, "assignments restraints");
  if (haverr()) return;
  const bool a = option("assignments"), r = option("restraints");
  dcosrt(a == r ? 1 : r ? 2 : 3);
  putlin(2, "Distance restraints sorted.");
}

}  // namespace

void discon(Params& params, int& nparam) {
  using Run = void (*)(Params& p, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"select", [](Params& p, int& n) { select_or_count(p, n, true); }},
      {"count", [](Params& p, int& n) { select_or_count(p, n, false); }},
      {"set", set},
      {"delete", remove},
      {"make", distance_make_action},
      {"calculate", distance_calculate_action},
      {"vdw", [](Params&, int&) { errmsg("Currently not implemented."); }},
      {"hbond", distance_hbond_action},
      {"stat", distance_stat_action},
      {"check", distance_check_action},
      {"modify", distance_modify_action},
      {"compare", distance_compare_action},
      {"unique", distance_unique_action},
      {"correct", distance_correct_action},
      {"falsify", distance_falsify_action},
      {"short", distance_short_action},
      {"multiple", distance_multiple_action},
      {"stereoexpand", distance_stereoexpand_action},
      {"expand", distance_expand_action},
      {"combine", distance_combine_action},
      {"split", distance_split_action},
      {"information", distance_information_action},
      {"sort", sort},
      {"consolidate", distance_consolidate_action},
      {"ambiguous", distance_ambiguous_action},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=select **", params, nparam, "distances ", action))
    (*run)(params, nparam);
}

}  // namespace quarn
