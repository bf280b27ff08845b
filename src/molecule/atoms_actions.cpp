// The actions stereo, swap, calibrate, observable, attach, substitute,
// stavex, gyration and accessibility of the command "atoms".
#include "molecule/atoms_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "calc/shape_restraints.h"
#include "calc/swapping.h"
#include "data/pointers.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/atomproperties.h"
#include "molecule/attach.h"
#include "molecule/selection.h"
#include "molecule/stavex.h"
#include "data/spectradata.h"
#include "support/allocation.h"
#include "support/conversion.h"
#include "interpreter/ranges.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Parses the action's options and evaluates its selection into flags;
// false on an error.
bool parse_and_select(Array<Str<1000>>& params, int& nparam, std::string_view definition,
                      Array<bool>& flags) {
  // The definition must contain an option called "selection", since the getsel call below
  // evaluates it by that name.
  quarn::params(params, nparam, definition);
  if (haverr()) return false;
  // At least one element is allocated, so a molecule without atoms still gives a valid array for
  // the callers.
  flags.allocate(1, std::max(q::na, 1));
  getsel("selection", 1, flags);
  return !haverr();
}

}  // namespace

// Returns early when column 1 already covers atoms 1..na, so existing factors survive. Only a
// newly made column is set to 0. A caller that wants zeros in either case must write them itself,
// as atoms_calibrate does.
void first_list_calibration() {
  if (q::acal.allocated() && q::acal.lbound(2) <= 1 && q::acal.ubound(2) >= 1 &&
      q::acal.ubound(1) >= q::na)
    return;
  ralo2(q::acal, q::na, 1, 0, 0);
  for (int k = 1; k <= q::na; ++k) q::acal(k, 1) = 0.0;
}

// The option list only reports and returns before any mark changes. Without list, the selected
// pairs are marked as assigned unless delete is given.
void atoms_stereo(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam, "selection=*= delete|list", sel)) return;
  if (option("list")) {
    int groups = 0;
    int assigned = 0;
    for (int k = 1; k <= q::na; ++k) {
      // The sign of iap carries the assignment (negative means assigned) and its magnitude is the
      // partner's atom number.
      const int partner = std::abs(q::iap(k));
      // A pair is listed at its lower-numbered atom only: with iap(12) = -13, atom 12 gives the
      // line and atom 13, whose partner is 12, is passed over. Only the lower atom's own selection
      // flag is tested here.
      if (!sel(k) || q::iap(k) == 0 || k >= partner) continue;
      ++groups;
      const int r = q::iar(k);
      std::string line = q::rnum(r).str() + "  " + q::rnam(r).padded() + "  " + q::anam(k).str() +
                         " " + q::anam(partner).str();
      // The line is padded first because replace at offset 24 would throw on a shorter string.
      line.resize(200, ' ');
      if (q::iap(k) < 0) {
        ++assigned;
        line.replace(24, 10, "  assigned");
      }
      putlin(2, strp(trimr(line)));
    }
    putlin(2, intp(assigned) + " out of " + plural(groups, "diastereotopic group") +
                  " are stereospecifically assigned.");
    return;
  }
  const bool remove = option("delete");
  const int n = stereo_mark(sel, !remove);
  putlin(2, plural(n, "stereospecific assignment") + (remove ? " deleted." : " added."));
}

// Works on the signs of iap and iapg together. The caller's selection is modified, since seliap
// extends it to whole pairs before the loop; this keeps both members of a pair on the same mark.
int stereo_mark(Array<bool>& sel, bool assign) {
  seliap(sel);
  const int s = assign ? -1 : 1;
  int n = 0;
  for (int k = 1; k <= q::na; ++k) {
    // Skips atoms without a partner (iapg 0) and those that already carry the wanted sign. When
    // assigning, s is -1: iapg = 13 gives -13 and goes on, while iapg = -13 gives 13 and is left
    // alone, so repeating the command reports 0 changes.
    if (!sel(k) || s * q::iapg(k) >= 0) continue;
    // Both members of a pair pass through here, but only the one that iap1 maps to itself is
    // counted.
    if (q::iap1(k) == k) ++n;
    // Taking the magnitude first sets the sign regardless of the old one and keeps the partner
    // number.
    q::iap(k) = s * std::abs(q::iap(k));
    q::iapg(k) = s * std::abs(q::iapg(k));
  }
  return n;
}

// The selection is completed to whole pairs before swacon exchanges the data, and the pairs are
// counted only after it has succeeded.
void atoms_swap(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam, "selection=*=", sel)) return;
  seliap(sel);
  swacon(sel);
  if (haverr()) return;
  int c = 0;
  for (int o = 1; o <= q::na; ++o) {
    if (!sel(o) || q::iap1(o) != o) continue;
    ++c;
    if (inflev() >= 4) {
      // The magnitude of iapg is used below because it is negative for an assigned pair and could
      // not serve as an index.
      const int r = q::iar(o);
      putlin(4, strp(q::rnam(r).str()) + " " + strp(q::rnum(r).str()) + " " + strp(q::anam(o).str()) +
                    "/" + strp(q::anam(std::abs(q::iapg(o))).str()) + " swapped.");
    }
  }
  putlin(2, plural(c, "diastereotopic pair") + " swapped.");
}

double calibration_constant(const Array<double>& values, int n, double dref, bool& accepted) {
  // Thins out the windows for long lists: up to 199 values every start is tried, while 1000 values
  // give a step of 6. Each window still sums all its values.
  const int step = n / 200 + 1;
  const int half = n / 2;
  // About -1/6, which turns a volume into a distance up to the calibration constant. The values
  // must be positive, as zero would give an infinite distance.
  const double e = widen(-0.16666667f);
  const double lo = q::uplval(1);
  const double hi = q::uplval(q::nuv);
  double best = -1.0;
  double bestx = -1.0;
  double constant = 0.0;
  double fallback = 0.0;
  accepted = false;
  for (int i = 1; i <= n; i += step) {
    for (int j = i + half; j <= n; j += step) {
      double sum = 0.0;
      for (int k = i; k <= j; ++k) sum += std::pow(values(k), e);
      // Chosen so that the window's mean distance becomes dref. If all volumes are 1/64, each term
      // is 2, and dref = 3.4 gives c = 1.7^6, about 24.14; then (volume / c)^(-1/6) is 2 * 1.7 =
      // 3.4.
      const double c = std::pow((j - i + 1) * dref / sum, 6);
      int nin = 0;
      double dsum = 0.0;
      // The constant from the window is tested on all n values, not just on those inside the
      // window.
      for (int k = 1; k <= n; ++k) {
        const double d = std::pow(values(k) / c, e);
        if (d >= lo && d <= hi) {
          ++nin;
          dsum += d;
        }
      }
      // With no value in range the mean is 0 instead of a division by zero.
      const double mean = dsum / std::max(nin, 1);
      // The strict comparison keeps the earliest window on a tie. The start values of -1 lie
      // farther from a positive dref than any mean of 0 or more, so the first window is always
      // taken by one of the two branches.
      if (nin >= half && std::abs(mean - dref) < std::abs(best - dref)) {
        best = mean;
        constant = c;
        accepted = true;
      } else if (std::abs(mean - dref) < std::abs(bestx - dref)) {
        bestx = mean;
        fallback = c;
      }
    }
  }
  return accepted ? constant : fallback;
}

// A given constant is used directly and no peak is read; otherwise it is derived from the selected
// peaks. Either way it is stored in calcon and then copied to the selected atoms for each peak
// list in the range.
void atoms_calibrate(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam,
                        "selection=*= peaklists=@ii=1..1 constant=@r=-1.0 dref=@r=3.4 volcut=@r=0.66",
                        sel))
    return;
  int lo = 1;
  int hi = 1;
  irange("peaklists", lo, hi);
  // A range that holds no peak list stored the constant for no atom while
  // the message said it was set for the selected atoms.
  if (std::max(lo, 1) > std::min(hi, std::max(q::npkl, 1))) {
    errmsg("No peak list in the range " + intp(lo) + ".." + intp(hi) + " (" + plural(q::npkl, "peak list") + ").");
    return;
  }
  double constant = 0.0;
  if (havpar("constant")) {
    constant = rparam("constant");
  } else {
    const double dref = rparam("dref");
    const double volcut = rparam("volcut");
    Array<double> values(1, std::max(q::npeaks, 1));
    int n = 0;
    // A peak takes inpk consecutive entries, one per assignment, and its volume is read from the
    // first. The minimum step of 1 keeps the loop moving when inpk is 0.
    for (int f = 1; f <= q::npeaks; f += std::max(q::inpk(f), 1)) {
      const double volume = q::vol(f);
      for (int m = f; m < f + std::max(q::inpk(f), 1) && m <= q::npeaks; ++m) {
        const int a = q::ipa(1, m);
        const int b = q::ipa(2, m);
        // Indices are checked before they are used on sel. The negated volume test also rejects a
        // NaN.
        if (a < 1 || b < 1 || a > q::na || b > q::na || a == b || !sel(a) || !sel(b) || !q::psel(m) ||
            !(volume > 0.0) || pikcon(m) < volcut)
          continue;
        // The assignment's share of the volume per proton pair: volume 600, share 0.8 and proton
        // counts 3 and 1 give 160.
        values(++n) = volume * pikcon(m) / (q::numpro(a) * q::numpro(b));
      }
    }
    if (n < 4) {
      errmsg("At least four peaks should be selected.");
      return;
    }
    Array<int> perm(1, n);
    for (int k = 1; k <= n; ++k) perm(k) = k;
    rsort(values, perm, n, 1);
    bool accepted = false;
    constant = calibration_constant(values, n, dref, accepted);
    // Only a warning: the fallback constant is still stored below.
    if (!accepted) wrnmsg("Less than half of the peaks in range.");
  }
  q::calcon = constant;
  // Without peak lists, column 1 is cleared even if it existed, so unselected atoms end at 0. With
  // peak lists they keep their factors.
  if (q::npkl == 0) {
    first_list_calibration();
    for (int k = 1; k <= q::na; ++k) q::acal(k, 1) = 0.0;
  }
  for (int l = std::max(lo, 1); l <= std::min(hi, std::max(q::npkl, 1)); ++l)
    for (int k = 1; k <= q::na; ++k)
      if (sel(k)) q::acal(k, l) = q::calcon;
  putlin(2, "Calibration constant " + reale(q::calcon, 0, 2) + " set for " +
                plural(count_selected(sel, q::na), "atom") + ".");
}

void atoms_observable(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam, "selection=*= list=*= apply=@ii=1..8", sel)) return;
  int dlo = 1;
  int dhi = 8;
  irange("apply", dlo, dhi);
  const std::string list(trimr(getpar("list")));
  Array<bool> chosen(1, std::max(q::npkl, 1));
  int llo = 1;
  int lhi = q::npkl;
  // Starts as true so that a text never parsed as a range is treated as a name. A range such as
  // 2..3 chooses by list number; a text that rangei rejects is matched against the list names.
  bool err = true;
  if (!list.empty() && q::npkl >= 1) rangei(list, llo, lhi, err);
  int lists = 0;
  int slots = 0;
  for (int k = 1; k <= q::npkl; ++k) {
    chosen(k) = list.empty() || (!err && k >= llo && k <= lhi) ||
                (err && match(q::pklnam(k).str(), list));
    if (!chosen(k)) continue;
    ++lists;
    // Counts the dimensions that would be written: apply 2..8 on a three-dimensional list gives 2,
    // and 4..8 gives 0. Both error checks below run before aobs is touched.
    slots += std::max(std::min({dhi, 8, q::ndim(k)}) - std::max(dlo, 1) + 1, 0);
  }
  // A list text or dimension range that reaches no peak list dimension
  // changed nothing while the message said the atoms were defined.
  if (lists == 0) {
    errmsg("No peak list matches " + strq(list.empty() ? std::string("*") : list) + " (" +
           plural(q::npkl, "peak list") + ").");
    return;
  }
  if (slots == 0) {
    errmsg("No dimension in the range " + intp(dlo) + ".." + intp(dhi) + " of the chosen peak lists.");
    return;
  }
  for (int k = 1; k <= q::npkl; ++k) {
    if (!chosen(k)) continue;
    // Unselected atoms are written as false, so the selection replaces the earlier definition for
    // these dimensions.
    for (int d = std::max(dlo, 1); d <= std::min({dhi, 8, q::ndim(k)}); ++d)
      for (int a = 1; a <= q::na; ++a) q::aobs(a, k, d) = sel(a);
  }
  putlin(2, plural(count_selected(sel, q::na), "observable atom") + " defined.");
}

void atoms_attach(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam, "selection=*= overwrite all", sel)) return;
  int n = 0;
  attach(sel, option("overwrite"), option("all"), n);
  // Counted over the whole molecule, not just the selection.
  int u = 0;
  for (int k = 1; k <= q::na; ++k)
    if (!q::atom_defined(k)) ++u;
  putlin(2, "Coordinates of " + plural(n, "atom") + " calculated; " + plural(u, "undefined atom") +
                " remain.");
}

void atoms_substitute(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam, "selection=*= aromatic exact", sel)) return;
  const bool aromatic = option("aromatic");
  const bool exact = option("exact");
  auto& qasel = spectradata::qasel;
  // Each call starts afresh; earlier substitutions are not kept.
  for (int k = 1; k <= q::na; ++k) qasel(k) = false;
  for (int k = 1; k <= q::na; ++k) {
    const int p = q::iaq(k);
    if (!sel(k) || p < 1) continue;
    // With exact, having a pseudo atom is enough, and the proton count and aromatic tests are
    // skipped.
    if (exact) {
      qasel(k) = true;
      continue;
    }
    const int h = q::iah(k);
    // An atom without a heavy atom gets element 0, which fails the test below without indexing
    // iael at 0.
    const int el = h >= 1 ? q::iael(h) : 0;
    if (q::numpro(p) == 3 && (el == 6 || el == 7)) qasel(k) = true;
    if (aromatic && q::numpro(p) == 2 && atomproperties::aaro(atomproperties::iagc(k))) qasel(k) = true;
  }
  int c = 0;
  for (int k = 1; k <= q::na; ++k)
    if (qasel(k)) ++c;
  putlin(2, intp(c) + " out of " + plural(q::na, "atom") + " substitued by pseudoatoms.");
}

void atoms_stavex(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam,
                        "selection=*= cutoff=@r=0.4 threshold=@r=0.4 fraction=@r=100.0 single", sel))
    return;
  // The fraction is entered in percent, so 100 is passed on as about 1. The cutoff is lowered by
  // about 1e-5.
  stavex(rparam("cutoff") - widen(1e-5f), rparam("threshold"), rparam("fraction") * widen(0.01f),
         option("single"), sel);
}

void atoms_gyration(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam, "selection=*= bounds=@rr=0.0..1000.0 distances=@i=1000 append",
                        sel))
    return;
  // Without append the count restarts at 0 before setgyr adds the new restraint.
  if (!option("append")) q::ngyr = 0;
  double lower = 0.0;
  double upper = 0.0;
  rrange("bounds", lower, upper);
  setgyr(sel, lower, upper, iparam("distances"));
  if (haverr()) return;
  // nagyr and ngyra hold running totals, so a difference of neighbours gives the last restraint's
  // share: totals 40 and 65 mean 25 atoms.
  const int g = q::ngyr;
  putlin(2, plural(q::nagyr(g) - q::nagyr(g - 1), "atom") +
                " selected for radius of gyration calculation (" +
                plural(q::ngyra(g) - q::ngyra(g - 1), "distance") + ").");
}

void atoms_accessibility(Array<Str<1000>>& params, int& nparam) {
  Array<bool> sel;
  if (!parse_and_select(params, nparam,
                        "selection=*= bounds=@rr=0.0..1000.0 reference=*=HEAVY append", sel))
    return;
  Array<bool> reference(1, std::max(q::na, 1));
  getsel("reference", -1, reference);
  if (haverr()) return;
  if (!option("append")) q::nacs = 0;
  double lower = 0.0;
  double upper = 0.0;
  rrange("bounds", lower, upper);
  // Taken after the possible reset and before setacs, so the message counts only what this call
  // added.
  const int c = q::nacs;
  setacs(sel, reference, lower, upper);
  if (haverr()) return;
  putlin(2, plural(q::nacs - c, "atom") + " selected for accessibility calculation (" +
                plural(q::nacsa(q::nacs) - q::nacsa(c), "distance") + ").");
}

}  // namespace quarn
