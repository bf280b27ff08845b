/*
 * Carries out the actions of the rdc command and supplies the list and tensor helpers that the pcs
 * command shares. The command parses an action and passes the remaining parameters to one routine,
 * which works directly on the global restraint arrays. Restraints refer to tensors by index, while
 * make looks tensors up by their own number. Back-calculation and statistics first set the shared
 * flag useten to choose between tensor atoms and fit, and statistics also replaces the current
 * selection for the duration of its run.
 */
#include "restraints/rdc_command.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/restraint_violations.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/rdc_pcs_reader.h"
#include "calc/descriptors.h"
#include "molecule/lookup.h"
#include "data/selectdata.h"
#include "molecule/selection.h"
#include "peaks/entry_commands.h"
#include "restraints/covalent_bounds.h"
#include "restraints/rdc_calc.h"
#include "restraints/rdc_stats.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

namespace orientation {

// One more than the largest identifier in use, so gaps are not filled: 1, 2, 7 gives 8, and an
// empty list gives 1.
int next_identifier(const Array<int>& ids, int n) {
  int m = 0;
  for (int i = 1; i <= n; ++i) m = std::max(m, ids(i));
  return m + 1;
}

// Returns 0 on failure with an error reported. An error already raised by the lookup is kept
// rather than replaced by the general message.
int tensor_residue() {
  const int r = iresid(getpar("residue"), "*", 0);
  if (haverr() || r <= 0) {
    if (!haverr()) errmsg("Unknown residue " + strq(trim(getpar("residue"))) + ".");
    return 0;
  }
  return r;
}

// Returns the number deleted, or -1 when the selection did not parse. The count and the group
// array are passed by reference, so the deletion acts on the caller's list.
int delete_selected(Array<Str<1000>>& params, int& nparam, int kind, int& n, Array<int>& group,
                    void (*copy)(int i, int j)) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= ", kind, n, flags)) return -1;
  return delete_restraints(n, group, [&flags](int i) { return flags(i); }, copy);
}

// Updates the tensor whose origin atom lies in the given residue, or appends one if there is none.
// Through TensorSet the same code serves RDC and PCS tensors.
void set_tensor(Array<Str<1000>>& params, int& nparam, const TensorSet& set) {
  quarn::params(params, nparam, "residue=* magnitude=@r=0.0 rhombicity=0.0<=@r<=0.67=0.0");
  if (haverr()) return;
  const int r = tensor_residue();
  if (r == 0) return;
  int t = 0;
  // The test for a positive origin atom comes first, so that a tensor without one is passed over
  // instead of indexing iar with 0.
  for (int k = 1; k <= set.n && t == 0; ++k)
    if (set.atoms(4, k) > 0 && q::iar(set.atoms(4, k)) == r) t = k;
  if (t == 0) {
    // A residue without tensor atoms adds no tensor.
    const auto atoms = tenatm(r);
    if (atoms[3] == 0) {
      errmsg("Tensor atoms not found in residue " + strp(trimr(q::rnum(r))) + ".");
      return;
    }
    // A new tensor gets a group number above all existing ones: groups 1 and 3 lead to 4, and the
    // first tensor gets 1.
    int group = 0;
    for (int k = 1; k <= set.n; ++k) group = std::max(group, set.group(k));
    t = set.n + 1;
    // Storage is grown before row t is written, and the tensor count rises only once the row is
    // complete.
    set.grow(t);
    set.group(t) = std::max(1, group + 1);
    set.magnitude(t) = 0.0;
    set.rhombicity(t) = 0.0;
    for (int k = 1; k <= 4; ++k) set.atoms(k, t) = atoms[static_cast<std::size_t>(k - 1)];
    set.n = t;
  }
  // A parameter that havpar does not report leaves the stored value alone, so an existing tensor
  // can have just one of the two changed.
  if (havpar("magnitude")) set.magnitude(t) = rparam("magnitude");
  if (havpar("rhombicity")) set.rhombicity(t) = rparam("rhombicity");
  putlin(2, "Tensor parameters set for residue " + strp(trimr(q::rnum(r))) + ".");
}

}  // namespace orientation

namespace {

using Params = Array<Str<1000>>;
constexpr const char* kNoun = "residual dipolar coupling";

// Actions select and count.
void select_or_count(Params& params, int& nparam, bool make_current) {
  // Only select hands over rdcsel to be replaced; count merely lists the matches.
  Array<bool> flags;
  if (!select_entries(params, nparam, 6, q::nrdc, make_current ? &q::rdcsel : nullptr, flags)) return;
  const int n = report_selected(flags, q::nrdc, kNoun, [](int i) {
    return strp(adescr(q::irdca(1, i))) + " - " + strp(adescr(q::irdca(2, i))) + strp(fmt_col(q::rdc(i), 7, 2)) +
           " +/- " + strp(fmt_col(q::tolrdc(i), 7, 2)) + strp(fmt_col(q::weirdc(i), 7, 2)) + intn(q::irdct(i), 4) +
           strp(fmt_col(q::rdcsca(i), 8, 4));
  });
  if (n == 0) return;
  // A restraint of scale 0 has no normalized value (the fits leave it out
  // as well); without any other the normalized range is not given.
  double lo = 1.0e300, hi = -1.0e300, nlo = 1.0e300, nhi = -1.0e300;
  bool normalized = false;
  for (int i = 1; i <= q::nrdc; ++i) {
    if (!flags(i)) continue;
    lo = std::min(lo, q::rdc(i));
    hi = std::max(hi, q::rdc(i));
    if (q::rdcsca(i) == 0.0) continue;
    normalized = true;
    // The normalized range takes out the scale factor: a coupling of 10 Hz with scale 2 counts as
    // 5 Hz.
    nlo = std::min(nlo, q::rdc(i) / q::rdcsca(i));
    nhi = std::max(nhi, q::rdc(i) / q::rdcsca(i));
  }
  if (!normalized) {
    putlin(3, "Range of values: " + realf(lo, 0, 2) + " .. " + realf(hi, 0, 2) + " Hz.");
    return;
  }
  putlin(3, "Range of values: " + realf(lo, 0, 2) + " .. " + realf(hi, 0, 2) + " Hz, normalized range " +
                realf(nlo, 0, 2) + " .. " + realf(nhi, 0, 2) + " Hz.");
}

// Observed couplings of the flagged restraints from the current structure;
// group members after the first and restraints without a value keep theirs.
void back_calculated_values(const Array<bool>& flags) {
  // The route must be chosen before rdcval reads it; irsvd of 0 asks for the tensor atoms, and
  // rdcval may still fall back to the fit.
  q::useten = q::irsvd == 0;
  inifcn(1);
  if (haverr()) return;
  Array<double> values(1, q::nrdc);
  // rdcval writes only the first restraint of each group, so the other entries start out as NaN,
  // meaning no value.
  for (int i = 1; i <= q::nrdc; ++i) values(i) = std::nan("");
  rdcval(values);
  if (haverr()) return;
  for (int i = 1; i <= q::nrdc; ++i)
    if (flags(i) && q::inrdc(i) >= 0 && !std::isnan(values(i))) q::rdc(i) = values(i);
}

// Option orientation: only indices of existing tensors are accepted.
bool set_orientation(std::string_view text, const Array<bool>& flags) {
  // The edit is made on a copy and written back only after every flagged entry has passed the
  // check, so a rejected index leaves irdct untouched. Unflagged restraints are not checked and do
  // not block the change.
  Array<int> index(1, std::max(q::nrdc, 1));
  for (int i = 1; i <= q::nrdc; ++i) index(i) = q::irdct(i);
  if (!set_entries(text, "orientation", index, flags, q::nrdc)) return false;
  for (int i = 1; i <= q::nrdc; ++i) {
    if (flags(i) && (index(i) < 1 || index(i) > q::nrten)) {
      errmsg("Unknown orientation tensor " + intp(index(i)) + ".");
      return false;
    }
  }
  for (int i = 1; i <= q::nrdc; ++i) q::irdct(i) = index(i);
  return true;
}

void set(Params& params, int& nparam) {
  Array<bool> flags;
  int n = 0;
  // The value option has a routine for back-calculated values, and orientation has one of its own
  // because its indices must be checked against the existing tensors.
  set_action(params, nparam, "selection=*= value=*= tolerance=*= weight=*= scale=*= orientation=*= ", 6, q::nrdc,
             kNoun,
             {{.name = "value", .word = "Value", .reals = &q::rdc, .star = back_calculated_values},
              {.name = "tolerance", .word = "Tolerance", .reals = &q::tolrdc},
              {.name = "weight", .word = "Weight", .reals = &q::weirdc},
              {.name = "scale", .word = "Scale", .reals = &q::rdcsca},
              {.name = "orientation", .word = "Orientation", .special = set_orientation}},
             flags, n);
}

void remove(Params& params, int& nparam) {
  const int deleted = orientation::delete_selected(params, nparam, 6, q::nrdc, q::inrdc, coprdc);
  // Only a failed parse stops here; a count of 0 still goes on to the message.
  if (deleted < 0) return;
  alordc(q::nrdc, 0);
  putlin(2, plural(deleted, kNoun) + " deleted.");
}

void make(Params& params, int& nparam) {
  Array<bool> a, b;
  if (!parse_pair_selections(params, nparam,
                             "first=* second=* value=@r=1.0 tolerance=0.0<@r=0.5 weight=0.0<@r=1.0 "
                             "orientation=0<@i=1 scale=@r=1.0",
                             a, b))
    return;
  const double value = rparam("value"), tol = rparam("tolerance"), wei = rparam("weight");
  const double scale = rparam("scale");
  const int number = iparam("orientation");
  int t = 0;
  // The option names a tensor by its number in irten, but the restraint stores its index. With
  // irten = 3, 5, orientation=5 stores t = 2.
  for (int k = 1; k <= q::nrten && t == 0; ++k)
    if (q::irten(k) == number) t = k;
  if (t == 0) {
    errmsg("Unknown orientation tensor " + intp(number) + ".");
    return;
  }
  const int before = q::nrdc;
  int id = orientation::next_identifier(q::irdcid, q::nrdc);
  for (int i = 1; i <= q::na && !haverr(); ++i) {
    if (!a(i)) continue;
    for (int j = 1; j <= q::na && !haverr(); ++j) {
      if (!b(j)) continue;
      // When both atoms occur in both selections, the pair turns up in either order; only i < j is
      // kept, so (2, 5) is made and (5, 2) is not. The same test drops an atom paired with itself.
      if (i >= j && a(j) && b(i)) continue;
      if (vardis(i, j)) continue;
      // Sorting is done on copies, because i and j still control the loops.
      int x = i, y = j;
      sorta(x, y);
      const int k = q::nrdc + 1;
      alordc(k, 1000);
      q::irdcid(k) = id++;
      q::irdca(1, k) = x;
      q::irdca(2, k) = y;
      q::rdc(k) = value;
      // A group of one: the averaging in rdcval then divides by 1.
      q::inrdc(k) = 1;
      q::tolrdc(k) = tol;
      q::weirdc(k) = wei;
      q::rdcsca(k) = scale;
      q::irdct(k) = t;
      q::rdcsel(k) = true;
      for (int s = 1; s <= selectdata::nrsl; ++s) selectdata::rsl(k, s) = false;
      q::nrdc = k;
    }
  }
  // After an error the count returns to its earlier value, which drops every restraint this call
  // had added.
  if (haverr()) {
    q::nrdc = before;
  } else {
    putlin(2, plural(q::nrdc - before, "coupling constant") + " added.");
  }
  alordc(q::nrdc, 0);
}

void tensor(Params& params, int& nparam) {
  orientation::set_tensor(params, nparam, {q::nrten, q::irtena, q::irten, q::rdcmag, q::rdcrho, grow_rdc_tensors});
}

// Serves both svdfit and statistics; svd tells whether the tensors are fitted or taken from their
// atoms. All checks that can return early come before the selection is replaced, so a refused
// command leaves it unchanged.
void statistics(Params& params, int& nparam, bool svd) {
  if (q::nrdc <= 0) {
    errmsg("No residual dipolar couplings.");
    return;
  }
  if (q::nsstr <= 0) {
    errmsg("No structures selected.");
    return;
  }
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= apply savetensor", 6, q::nrdc, flags)) return;
  // Couplings or tensor magnitudes so large that their squares, summed over
  // the list, overflow leave the fit and the statistics without a result
  // (the eigenvalues of the order matrix or the correlation's probability
  // would not converge).
  constexpr double kLargest = 1.0e100;
  // The negated comparison also rejects NaN, which a plain "greater than" would let through. A
  // flagged restraint with scale 0 is therefore refused, whether its quotient is infinite (5/0) or
  // NaN (0/0).
  for (int i = 1; i <= q::nrdc; ++i)
    if (flags(i) && !(std::fabs(q::rdc(i) / q::rdcsca(i)) <= kLargest)) {
      errmsg("Value " + realp(q::rdc(i), 4) + " of residual dipolar coupling " + intp(i) +
             " out of range.");
      return;
    }
  // Stored magnitudes matter only when the tensors are used as they are; a fit determines its own.
  if (!svd)
    for (int t = 1; t <= q::nrten; ++t)
      if (!(std::fabs(q::rdcmag(t)) <= kLargest)) {
        errmsg("Magnitude " + realp(q::rdcmag(t), 4) + " of tensor " + intp(q::irten(t)) + " out of range.");
        return;
      }
  const bool savetensor = option("savetensor");
  // Saving the tensor implies applying it.
  const bool apply = option("apply") || savetensor;
  // The fit picks its restraints through rdcsel, so the command's selection is put there for the
  // call to rdcsta and the user's own is restored afterwards.
  Array<bool> kept(1, q::nrdc);
  for (int i = 1; i <= q::nrdc; ++i) {
    kept(i) = q::rdcsel(i);
    q::rdcsel(i) = flags(i);
  }
  q::useten = !svd;
  rdcsta(apply, savetensor);
  for (int i = 1; i <= q::nrdc; ++i) q::rdcsel(i) = kept(i);
}

// The tensor determination of the histogram action: the method is not
// available, so the tensors with an origin atom are listed as they are.
void rdcten() {
  wrnmsg("Histogram method for tensor parameter determination not implemented yet!");
  for (int t = 1; t <= q::nrten; ++t)
    if (q::irtena(4, t) > 0)
      putlin(2, "Tensor " + intp(t) + ": magnitude " + realf(q::rdcmag(t), 0, 4) + " Hz, rhombicity " +
                    realf(q::rdcrho(t), 0, 4) + ".");
}

void histogram(Params& params, int& nparam) {
  if (q::nrdc <= 0) {
    errmsg("No residual dipolar couplings to fit.");
    return;
  }
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= method=simplex|gridsearch=simplex", 6, q::nrdc, flags))
    return;
  rdcten();
}

}  // namespace

void rdccmd(Params& params, int& nparam) {
  using Run = void (*)(Params& p, int& n);
  // svdfit and statistics share one routine, as do select and count; the lambdas only fix the flag
  // that tells them apart.
  static constexpr CommandAction<Run> actions[] = {
      {"select", [](Params& p, int& n) { select_or_count(p, n, true); }},
      {"count", [](Params& p, int& n) { select_or_count(p, n, false); }},
      {"set", set},
      {"delete", remove},
      {"make", make},
      {"tensor", tensor},
      {"svdfit", [](Params& p, int& n) { statistics(p, n, true); }},
      {"statistics", [](Params& p, int& n) { statistics(p, n, false); }},
      {"histogram", histogram},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=count **", params, nparam, "rdc ", action))
    (*run)(params, nparam);
}

}  // namespace quarn
