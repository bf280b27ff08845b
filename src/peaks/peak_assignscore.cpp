// Measured peak lists paired with their expected lists by name.
#include "peaks/peak_assignscore.h"

#include <algorithm>
#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/entry_commands.h"
#include "peaks/peak_normality.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The list name without its extension (from the last ".").
std::string base_name(int l) {
  // Cuts at the last dot only, so "a.b.peaks" gives "a.b"; a name without a dot is kept whole.
  const std::string name = q::pklnam(l).str();
  const std::size_t dot = name.rfind('.');
  return std::string(trimr(dot == std::string::npos ? name : name.substr(0, dot)));
}

bool ends_exp(const std::string& s) { return s.size() >= 4 && s.compare(s.size() - 4, 4, "_exp") == 0; }

}  // namespace

// Pairs the lists, checks that each pair is comparable, sorts the selected entries into measured
// and expected ones, and hands both to normality_report. Each failed check reports an error and
// returns before any scoring.
void ascore(const Array<bool>& selection, double /*beta*/) {
  const int nl = q::npkl;
  Array<bool> used(1, std::max(nl, 1));
  used.fill(false);
  // Only lists with a selected entry can be paired, so a selection must cover both the measured
  // and the expected list.
  for (int e = 1; e <= q::npeaks; ++e)
    if (selection(e) && q::ipkl(e) >= 1 && q::ipkl(e) <= nl) used(q::ipkl(e)) = true;
  Array<int> partner(1, std::max(nl, 1));
  partner.fill(0);
  for (int l = 1; l <= nl; ++l) {
    if (!used(l) || ends_exp(base_name(l))) continue;
    for (int m = 1; m <= nl; ++m) {
      if (m == l || !used(m)) continue;
      if (base_name(m) == base_name(l) + "_exp") {
        // The sign records the role: positive for a measured list, negative for an expected one, 0
        // for no partner. If list 1 is "noe.peaks" and list 2 "noe_exp.peaks", partner(1) is 2 and
        // partner(2) is -1.
        partner(l) = m;
        partner(m) = -l;
      }
    }
  }
  for (int e = 1; e <= q::npeaks; ++e) {
    // One selected entry in an unpaired list stops the whole action.
    if (selection(e) && partner(q::ipkl(e)) == 0) {
      errmsg("Missing corresponding peak list.");
      return;
    }
  }
  int d = 0;
  for (int l = 1; l <= nl; ++l) {
    if (partner(l) == 0) continue;
    const int m = std::abs(partner(l));
    if (q::ndim(l) != q::ndim(m)) {
      errmsg("Different number of dimensions.");
      return;
    }
    for (int k = 1; k <= q::ndim(l); ++k) {
      if (q::ipel(k, l) != q::ipel(k, m)) {
        errmsg("Different nuclei in the same dimension.");
        return;
      }
    }
    d = q::ndim(l);
  }
  Array<int> ref(1, std::max(q::npeaks, 1)), eval(1, std::max(q::npeaks, 1));
  int p = 0, n = 0, skipped = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!selection(e)) continue;
    const int l = q::ipkl(e);
    if (partner(l) > 0) {
      // A measured entry needs an atom in every scored dimension for its
      // expected position.
      bool full = true;
      for (int i = 1; i <= d; ++i) full = full && q::ipa(i, e) >= 1;
      if (full)
        ref(++p) = e;
      else
        ++skipped;
    } else if (partner(l) < 0) {
      // Expected entries lacking an atom are left out too, but without being counted in the
      // message.
      bool full = true;
      for (int i = 1; i <= q::ndim(l); ++i) full = full && q::ipa(i, e) >= 1;
      if (full) eval(++n) = e;
    }
  }
  if (skipped > 0)
    putlin(2, plural(skipped, "measured peak") + " with unassigned dimensions skipped.");
  // Tested after the filtering, so it also applies when measured peaks exist but none is fully
  // assigned.
  if (p == 0) {
    errmsg("No measured peaks.");
    return;
  }
  if (n == 0) {
    errmsg("No expected peaks.");
    return;
  }
  normality_report(ref, p, eval, n, d);
}

void assignscore_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  // An unreadable beta falls back to 2.0, the same value as the parameter's default.
  if (parse_selection(params, nparam, "selection=*= beta=@f=2.0", 3, q::npeaks, flags))
    ascore(flags, list_read_r(getpar("beta")).value_or(2.0));
}

}  // namespace quarn
