// The shifts command frame and its bookkeeping actions (see shifts_command.h).
#include "peaks/shifts_command.h"

#include <algorithm>
#include <string>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/action_table.h"
#include "interpreter/options.h"
#include "molecule/atomproperties.h"
#include "molecule/selection.h"
#include "peaks/shifts_actions.h"
#include "peaks/shifts_consol.h"

namespace quarn {

namespace q = quarndata;

namespace {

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
    if (sel(a) && q::has_shift(a, 1)) ++with;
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
      if (!q::has_shift(q::iqa(k, a), 1)) flagged(a) = true;
    if (flagged(a)) ++n;
  }
  list_by_residue(flagged, "Residue     incomplete/degenerate shifts");
  putlin(2, plural(n, "incomplete or degenerate chemical shift") + ".");
}

void d2o(const Array<bool>& sel) {
  int n = 0;
  for (int a = 1; a <= q::na; ++a) {
    if (!sel(a) || !atomproperties::alabil(a)) continue;
    // Only atoms that lose something count: a labile proton without an
    // entry (one never observed, 0 as the NEF and NMR-STAR readers leave
    // it, or one deleted before) is not reported.
    if (q::shift_entry(q::iprot(a, 1)) || q::shift(a, 1) != q::no_shift) ++n;
    q::iprot(a, 1) = q::no_shift_entry;
    q::shift(a, 1) = q::no_shift;
  }
  putlin(2, plural(n, "labile proton shift") + " deleted.");
}

void renumber(const Array<bool>& sel) {
  int n = 0;
  const int lists = static_cast<int>(q::iprot.ubound(2));
  for (int a = 1; a <= q::na; ++a) {
    if (!sel(a)) continue;
    // An atom without an entry in a list gets none: a number there would
    // make it an entry, written as an unassigned line. Without an entry is
    // a deleted one or 0, as the NEF and NMR-STAR readers leave the atoms
    // they do not name.
    bool entry = false;
    for (int k = 1; k <= lists; ++k) {
      if (!q::shift_entry(q::iprot(a, k))) continue;
      q::iprot(a, k) = q::iprot(a, k) < 0 ? -a : a;
      entry = true;
    }
    if (entry) ++n;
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
    case 4: {
      // The heavy atom bound to the proton of dimension 2 (3) or 1 (4). A
      // list with a heavy atom in that dimension or in dimension 2 (H N C,
      // C N H, H N CA CB) has no such proton pair, and the dimension stands
      // for the atom assigned to it.
      const int h = q::ipa(d == 3 ? 2 : 1, k), second = q::ipa(2, k);
      if ((h > 0 && q::iael(h) >= 2) || (second > 0 && q::iael(second) >= 2)) return q::ipa(d, k);
      return h > 0 ? q::iah(h) : 0;
    }
    default:
      return 0;
  }
}

void shifts_covered(Array<bool>& covered) {
  const int na = q::na;
  covered.allocate(1, std::max(na, 1));
  covered.fill(false);
  // An entry that holds the unassigned marker covers nothing.
  for (int a = 1; a <= na; ++a) covered(a) = q::has_shift(a, 1);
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
  // Each action's options and routine; compare parses its own.
  struct Run {
    const char* options;
    void (*run)(const Array<bool>& sel);
  };
  static constexpr const char* selection = "selection=*= ";
  static constexpr const char* consolidation =
      "selection=*= extent=@r=1.0 concentration=@r=0.8 ambiguity=0<@i=1 group=@i=0 neighbors=@i=0 "
      "near=@i=1 apply applyall add heavy swap";
  static constexpr CommandAction<Run> actions[] = {
      {"missing", {selection, missing}},
      {"incomplete", {selection, incomplete}},
      {"adapt", {"selection=*= nmin=0<@i=1 contribution=@r=0.66 purge", shifts_adapt}},
      {"d2o", {selection, d2o}},
      {"check", {selection, shifts_check}},
      {"unusual", {"selection=*= deviation=@r=4.0", shifts_unusual}},
      {"converge", {"hydrogen=@r=0.3 hetero=@r=1.0 selection=*= ", shifts_converge}},
      {"randomcoil", {"selection=*= spread=@r=-1.0 gamma=@r=1.0 maximum add", shifts_randomcoil}},
      {"renumber", {selection, renumber}},
      {"compare", {nullptr, nullptr}},
      {"consolidate", {consolidation, [](const Array<bool>& sel) { consolidate(sel, 0); }}},
      {"collapse", {"selection=*= tolerance=@r=0.01", shifts_collapse}},
      {"assign", {consolidation, [](const Array<bool>& sel) { consolidate(sel, 1); }}},
      {"initialize", {selection, initialize}},
      {"offset", {"selection=*= reference=@i=0 width=@r=-1.0 step=@r=0.0 apply", shifts_offset}},
      {"stereosort", {"selection=*= mode=up|down=up keepsingle", shifts_stereosort}},
  };
  static_assert(own_routines(actions, [](const Run& r) { return r.run; }));
  std::string action;
  const Run* run = parse_action(actions, "=missing **", params, nparam, "shifts ", action);
  if (haverr()) return;
  shifts_list1();
  if (run == nullptr) return;
  if (run->run == nullptr) {
    shifts_compare(params, nparam);
    return;
  }
  quarn::params(params, nparam, run->options);
  if (haverr()) return;
  Array<bool> sel(1, std::max(q::na, 1));
  getsel("selection", 1, sel);
  if (haverr()) return;
  run->run(sel);
}

}  // namespace quarn
