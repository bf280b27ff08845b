/*
 * Dispatches the command "atoms" to one routine per action and implements select, count and list
 * itself. The handler looks up the action word in a table and passes the remaining parameters to
 * the routine found, which parses them against its own definition. The local actions evaluate
 * their selection into a separate flag array, so the current selection changes only when select
 * copies the flags over. Their results go out through the message routines, with list building
 * each line from fields at fixed columns.
 */
#include "molecule/atoms_command.h"

#include <string>

#include "data/quarndata.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/atoms_actions.h"
#include "calc/descriptors.h"
#include "data/selectdata.h"
#include "molecule/selection.h"
#include "peaks/shifts_command.h"
#include "data/spectradata.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr std::size_t kLineLength = 200;

// Writes text into line at the 1-based column col.
void put(std::string& line, std::size_t col, std::string_view text) {
  // Grows the line when the text would run past its end; col must be at least 1, as the offset is
  // col - 1.
  if (col - 1 + text.size() > line.size()) line.resize(col - 1 + text.size(), ' ');
  line.replace(col - 1, text.size(), text);
}

// Actions select and count: make the selection current (select only),
// save it under a name, report the count.
void select_or_count(Array<Str<1000>>& params, int& nparam, bool make_current) {
  quarn::params(params, nparam, "selection=*= save=*=");
  if (haverr()) return;
  const std::string save(trim(getpar("save")));
  // Tested before the selection is evaluated or copied, so a refused name leaves the current
  // selection as it was.
  if (!selection_name_fits(save)) return;
  Array<bool> flags(1, q::na);
  getsel("selection", 1, flags);
  if (haverr()) return;
  if (make_current)
    for (int i = 1; i <= q::na; ++i) q::asel(i) = flags(i);
  if (!save.empty()) savsel(save, flags, 1);

  // At this information level the selected atoms are also printed, one line per residue.
  if (inflev() >= 4) {
    for (int r = 1; r <= q::nr; ++r) {
      std::string text;
      bool any = false;
      // The atoms of a residue are numbered consecutively, so ifira needs an entry at nr + 1 to
      // close the last residue.
      for (int k = q::ifira(r); k <= q::ifira(r + 1) - 1; ++k) {
        if (!flags(k)) continue;
        any = true;
        const std::string word = " " + q::anam(k).str();
        // A name that would exceed the line length is dropped from the printout, but it still
        // counts as selected.
        if (text.size() + word.size() <= kLineLength) text += word;
      }
      if (any)
        putlin(4, strn(q::rnam(r).str(), -5) + strn(q::rnum(r).str(), 5) + ":" + strp(text));
    }
  }
  // The number comes from q::nsel, not from a count of flags here.
  putlin(2, intp(q::nsel) + " out of " + plural(q::na, "atom") + " selected.");
}

// One line of the atom list for atom k.
std::string list_line(int k) {
  // Starts blank, so a value that is absent leaves its field empty and the later columns stay in
  // place. The column numbers must agree with the heading in list.
  std::string line(kLineLength, ' ');
  put(line, 1, adescr(k));
  // The library name is shown only where the current name differs from it.
  if (q::anaml(k) != q::anam(k)) put(line, 17, pad(q::anaml(k).str(), 5));
  // A positive iap means a pair without stereospecific assignment and shows the partner's name.
  // Failing that, a positive iapg is shown in parentheses. Assigned pairs, whose signs stereo_mark
  // makes negative, leave the field blank.
  const int partner = q::iap(k);
  if (partner > 0) {
    put(line, 24, pad(q::anam(partner).str(), 5));
  } else if (q::iapg(k) > 0) {
    put(line, 23, "(" + q::anam(q::iapg(k)).str() + ")");
  }
  if (q::iaq(k) > 0) put(line, 31, pad(q::anam(q::iaq(k)).str(), 5));
  if (q::iah(k) > 0) put(line, 38, pad(q::anam(q::iah(k)).str(), 5));
  const int type = q::iatyp(k);
  if (type >= 1 && type <= q::nattyp) put(line, 45, pad(q::attyp(type).str(), 5));
  if (q::arad(k) > 0.0) put(line, 52, fmt_f(q::arad(k), 6, 2));
  put(line, 58, fmt_f(q::amass(k), 8, 2));
  if (q::achrg(k) != 0.0) put(line, 66, fmt_f(q::achrg(k), 8, 3));
  // The order matters: the array and its first column must exist before the entry of atom k is
  // read.
  if (q::iprot.allocated() && q::iprot.ubound(2) >= 1 && q::iprot(k, 1) > 0)
    put(line, 74, fmt_f(q::shift(k, 1), 8, 3));
  if (q::acal.allocated() && q::acal.ubound(2) >= 1 && q::acal(k, 1) > 0.0)
    put(line, 82, fmt_es(q::acal(k, 1), 10, 2));
  namespace sp = spectradata;
  // A probability of 1 is left out, and the heading has no title for this column.
  if (sp::pobs.allocated() && sp::pobs.ubound() >= k && sp::pobs(k) != 1.0)
    put(line, 92, fmt_f(sp::pobs(k), 5, 2));
  return std::string(trimr(line));
}

// Action list: a table of per-atom data for the selected atoms.
void list(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*=");
  if (haverr()) return;
  Array<bool> flags(1, q::na);
  getsel("selection", 1, flags);
  if (haverr()) return;
  const int c = count_selected(flags, q::na);
  // An empty selection gets no heading, just the closing count of 0.
  if (c > 0)
    putlin(2, strp("Atom  Residue   Lib    Stereo Pseudo Heavy  Type   Radius    Mass  Charge   Shift     Calib"));
  for (int k = 1; k <= q::na; ++k)
    if (flags(k)) putlin(2, strp(list_line(k)));
  putlin(2, plural(c, "atom") + " listed.");
}


}  // namespace

void atoms(Array<Str<1000>>& params, int& nparam) {
  using Params = Array<Str<1000>>;
  using Run = void (*)(Params& p, int& n);
  // The table entries are plain function pointers, so a lambda used here must not capture
  // anything.
  static constexpr CommandAction<Run> actions[] = {
      {"select", [](Params& p, int& n) { select_or_count(p, n, true); }},
      {"count", [](Params& p, int& n) { select_or_count(p, n, false); }},
      {"set", atoms_set},
      {"list", list},
      {"stereo", atoms_stereo},
      {"swap", atoms_swap},
      // The remaining parameters go unchanged to the command "shifts".
      {"shifts", [](Params& p, int& n) { shifts(p, n); }},
      {"stavex", atoms_stavex},
      {"calibrate", atoms_calibrate},
      {"observable", atoms_observable},
      {"attach", atoms_attach},
      {"substitute", atoms_substitute},
      {"gyration", atoms_gyration},
      {"accessibility", atoms_accessibility},
  };
  static_assert(own_routines(actions));
  std::string action;
  // A null result means that no action was found, and nothing is run.
  if (const Run* run = parse_action(actions, "=select **", params, nparam, "atoms ", action))
    (*run)(params, nparam);
}

}  // namespace quarn
