// The shifts command frame and its bookkeeping actions (see shifts_command.h).
#include "peaks/shifts_command.h"

#include <algorithm>
#include <string>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/atomproperties.h"
#include "molecule/selection.h"
#include "peaks/shifts_actions.h"
#include "peaks/shifts_consol.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr const char* kActions =
    "action=missing|incomplete|adapt|d2o|check|unusual|converge|randomcoil|renumber|compare|"
    "consolidate|collapse|assign|initialize|offset|stereosort=missing **";

// The option definition of each action (compare parses its own).
const char* definition(const std::string& action) {
  if (action == "consolidate" || action == "assign")
    return "selection=*= extent=@r=1.0 concentration=@r=0.8 ambiguity=0<@i=1 group=@i=0 neighbors=@i=0 "
           "near=@i=1 apply applyall add heavy swap";
  if (action == "unusual") return "selection=*= deviation=@r=4.0";
  if (action == "collapse") return "selection=*= tolerance=@r=0.01";
  if (action == "stereosort") return "selection=*= mode=up|down=up keepsingle";
  if (action == "adapt") return "selection=*= nmin=0<@i=1 contribution=@r=0.66 purge";
  if (action == "offset") return "selection=*= reference=@i=0 width=@r=-1.0 step=@r=0.0 apply";
  if (action == "randomcoil") return "selection=*= spread=@r=-1.0 gamma=@r=1.0 maximum add";
  if (action == "converge") return "hydrogen=@r=0.3 hetero=@r=1.0 selection=*= ";
  return "selection=*= ";
}

constexpr std::size_t kNameLine = 250;

// Lists the flagged atoms residue by residue under the header (printed
// before the first line only), each name one blank after the last one.
void list_by_residue(const Array<bool>& flagged, std::string_view header) {
  bool first = true;
  for (int r = 1; r <= q::nr; ++r) {
    std::string line;
    for (int a = q::ifira(r); a <= q::ifira(r + 1) - 1; ++a) {
      if (!flagged(a)) continue;
      const std::size_t end = trimr(line).size();
      if (end + 1 >= kNameLine) continue;
      line = line.substr(0, end) + " " + pad(q::anam(a).str(), 5);
      if (line.size() > kNameLine) line.resize(kNameLine);
    }
    if (trim(line).empty()) continue;
    if (first) putlin(3, header);
    first = false;
    putlin(3, strn(q::rnam(r).str(), -5) + strn(q::rnum(r).str(), 4) + "  " + strp(line));
  }
}

void initialize(const Array<bool>& sel) {
  int n = 0;
  const int lists = std::max(q::npkl, 1);
  for (int a = 1; a <= q::na; ++a) {
    if (!sel(a)) continue;
    ++n;
    for (int k = 1; k <= lists; ++k) {
      q::iprot(a, k) = a;
      q::shift(a, k) = q::no_shift;
      q::dshift(a, k) = 0.0;
    }
  }
  putlin(2, plural(n, "chemical shift") + " initialized.");
}

void missing(const Array<bool>& sel) {
  int with = 0;
  for (int a = 1; a <= q::na; ++a)
    if (sel(a) && q::iprot(a, 1) > 0) ++with;
  Array<bool> covered;
  shifts_covered(covered);
  Array<bool> flagged(1, q::na);
  int nmissing = 0;
  for (int a = 1; a <= q::na; ++a) {
    flagged(a) = sel(a) && !covered(a);
    if (flagged(a)) ++nmissing;
  }
  list_by_residue(flagged, "Residue     missing shifts");
  const float completeness =
      100.0f * static_cast<float>(with) / static_cast<float>(std::max(with + nmissing, 1));
  putlin(2, plural(nmissing, "missing chemical shift") + ", completeness " + realf(completeness, 0, 1) +
                strp("%."));
}

void incomplete(const Array<bool>& sel) {
  Array<bool> flagged(1, q::na);
  int n = 0;
  for (int a = 1; a <= q::na; ++a) {
    flagged(a) = false;
    if (!sel(a) || q::iael(a) != 0 || q::nqa1(a) <= 0) continue;
    for (int k = 1; k <= q::nqa1(a); ++k)
      if (q::iprot(q::iqa(k, a), 1) < 1) flagged(a) = true;
    if (flagged(a)) ++n;
  }
  list_by_residue(flagged, "Residue     incomplete/degenerate shifts");
  putlin(2, plural(n, "incomplete or degenerate chemical shift") + ".");
}

void d2o(const Array<bool>& sel) {
  int n = 0;
  for (int a = 1; a <= q::na; ++a) {
    if (!sel(a) || !atomproperties::alabil(a)) continue;
    q::iprot(a, 1) = -999999;
    q::shift(a, 1) = q::no_shift;
    ++n;
  }
  putlin(2, plural(n, "labile proton shift") + " deleted.");
}

void renumber(const Array<bool>& sel) {
  int n = 0;
  const int lists = static_cast<int>(q::iprot.ubound(2));
  for (int a = 1; a <= q::na; ++a) {
    if (!sel(a)) continue;
    ++n;
    for (int k = 1; k <= lists; ++k) q::iprot(a, k) = q::iprot(a, k) < 0 ? -a : a;
  }
  putlin(2, plural(n, "shift") + " renumbered.");
}

void consolidate(const Array<bool>& sel, int mode) {
  double extent = rparam("extent");
  double concentration = rparam("concentration");
  int ambiguity = iparam("ambiguity");
  int group = iparam("group");
  int neighbors = iparam("neighbors");
  int near = iparam("near");
  bool apply = option("apply");
  bool applyall = option("applyall");
  bool add = option("add");
  bool heavy = option("heavy");
  bool swap = option("swap");
  consol(sel, mode, extent, concentration, ambiguity, group, neighbors, near, apply, applyall, add, heavy,
         swap);
}

}  // namespace

int shifts_peak_atom(int d, int k) {
  switch (d) {
    case 1:
    case 2:
      return q::ipa(d, k);
    case 3:
      return q::ipa(2, k) > 0 ? q::iah(q::ipa(2, k)) : 0;
    case 4:
      return q::ipa(1, k) > 0 ? q::iah(q::ipa(1, k)) : 0;
    default:
      return 0;
  }
}

void shifts_covered(Array<bool>& covered) {
  const int na = q::na;
  covered.allocate(1, std::max(na, 1));
  covered.fill(false);
  for (int a = 1; a <= na; ++a) covered(a) = q::iprot(a, 1) > 0;
  for (int a = 1; a <= na; ++a)
    if (covered(a) && q::iael(a) == 0)
      for (int k = 1; k <= q::nqa(a); ++k) covered(q::iqa(k, a)) = true;
  for (int a = 1; a <= na; ++a) {
    const int p = q::iaq(a);
    if (!covered(a) || p <= 0) continue;
    covered(p) = true;
    if (q::iaq(p) > 0) covered(q::iaq(p)) = true;
  }
  for (int a = 1; a <= na; ++a) {
    const int p = q::iaq(a);
    if (covered(a) || p <= 0) continue;
    if (!covered(p) || (q::iaq(p) > 0 && !covered(q::iaq(p)))) covered(a) = true;
  }
}

void shifts(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, kActions);
  if (haverr()) return;
  const std::string action(trimr(getpar("action")));
  setcmd("shifts " + action);
  shifts_list1();
  if (action == "compare") {
    shifts_compare(params, nparam);
    return;
  }
  quarn::params(params, nparam, definition(action));
  if (haverr()) return;
  Array<bool> sel(1, std::max(q::na, 1));
  getsel("selection", 1, sel);
  if (haverr()) return;

  if (action == "initialize") {
    initialize(sel);
  } else if (action == "missing") {
    missing(sel);
  } else if (action == "incomplete") {
    incomplete(sel);
  } else if (action == "d2o") {
    d2o(sel);
  } else if (action == "renumber") {
    renumber(sel);
  } else if (action == "consolidate") {
    consolidate(sel, 0);
  } else if (action == "assign") {
    consolidate(sel, 1);
  } else if (action == "unusual") {
    shifts_unusual(sel);
  } else if (action == "check") {
    shifts_check(sel);
  } else if (action == "collapse") {
    shifts_collapse(sel);
  } else if (action == "stereosort") {
    shifts_stereosort(sel);
  } else if (action == "adapt") {
    shifts_adapt(sel);
  } else if (action == "offset") {
    shifts_offset(sel);
  } else if (action == "randomcoil") {
    shifts_randomcoil(sel);
  } else if (action == "converge") {
    shifts_converge(sel);
  }
}

}  // namespace quarn
