/*
 * Turns one command parameter into a flag per item of a kind. getsel reads the text, strips the
 * leading marks, lets select or seltwo evaluate the operand, then merges the result with the
 * kind's current selection and leaves the count in q::nsel. That count is shared state and each
 * completed call replaces it, so a caller needing it must read it before the next getsel. The
 * parameters have to be parsed before getsel is called.
 */
#include "molecule/selection.h"

#include <cstdlib>
#include <string>

#include "data/quarndata.h"
#include "data/selectdata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/atom_selection.h"
#include "molecule/item_selection.h"
#include "support/fixed_text.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr std::size_t kValueLength = 1000;
constexpr int kMaxWords = 500;

// Item count and current selection of a kind (1..7).
int item_count(int kind) {
  // Kinds are numbered as in current() below; a change to one switch needs the same change in the
  // other, since getsel pairs this count with those flags.
  switch (kind) {
    case 1: return q::na;
    case 2: return q::nd;
    case 3: return q::npeaks;
    case 4: return q::ndco;
    case 5: return q::ncco;
    case 6: return q::nrdc;
    default: return q::npcs;
  }
}

const Array<bool>& current(int kind) {
  switch (kind) {
    case 1: return q::asel;
    case 2: return q::dsel;
    case 3: return q::psel;
    case 4: return q::dcosel;
    case 5: return q::ccosel;
    case 6: return q::rdcsel;
    default: return q::pcssel;
  }
}

// Does item i count in nsel? Peaks and distance restraints are counted by
// their first entry.
bool counts(int kind, int i) {
  if (kind == 3) return q::inpk(i) > 0;
  if (kind == 4) return q::indco(i) > 0;
  return true;
}

// Removes the first character and left-adjusts the rest.
void drop_first(std::string& v) {
  v.erase(0, 1);
  v = std::string(triml(v));
}

}  // namespace

void getsel(std::string_view name, int kind, Array<bool>& flags) {
  const int k = std::abs(kind);
  if (k < 1 || k > 7) fatmsg("Illegal selection mode.");
  const int n = item_count(k);
  // Existing storage is kept when it starts at 1 and is long enough, so it may extend past n;
  // entries beyond n have no defined meaning for the caller.
  if (!flags.allocated() || flags.lbound() != 1 || flags.ubound() < n) flags.allocate(1, std::max(n, 1));
  const Array<bool>& cur = current(k);

  const bool given = havpar(name);
  if (!given && kind > 0) {
    q::nsel = 0;
    for (int i = 1; i <= n; ++i) {
      flags(i) = cur(i);
      if (flags(i) && counts(k, i)) ++q::nsel;
    }
    return;
  }

  std::string value(trim(fit(getpar(name), kValueLength)));
  bool negate = false, operand_negate = false;
  char op = ' ';
  if (!value.empty() && value[0] == '!') {
    negate = true;
    drop_first(value);
  }
  // An operator makes an earlier "!" apply to the current selection and a later one to the
  // operand: "!-!x" yields items that are in x but not currently selected. Without an operator the
  // "!" negates the operand itself.
  if (!value.empty() && (value[0] == '+' || value[0] == '-' || value[0] == '/')) {
    op = value[0];
    drop_first(value);
    if (!value.empty() && value[0] == '!') {
      operand_negate = true;
      drop_first(value);
    }
  } else {
    if (!value.empty() && value[0] == '!') drop_first(value);
    operand_negate = negate;
  }

  // Evaluation of the operand in the kind's language.
  if (k == 1 || k == 2 || k == 7) {
    bool error = false;
    // The text selects atoms here, so the result goes into a work array sized by atoms and is then
    // mapped to entries; an entry whose atom number is outside 1..na stays unselected.
    if (k == 7) {
      Array<bool> work(1, std::max(q::na, 1));
      select(value, work, 1, error);
      if (!error)
        for (int i = 1; i <= n; ++i) {
          const int a = q::ipcsa(i);
          flags(i) = a >= 1 && a <= q::na && work(a);
        }
    } else {
      select(value, flags, k, error);
    }
    if (error) {
      errmsg("Illegal selection " + strq(value) + ".");
      return;
    }
  } else {
    Array<Str<1000>> words(1, kMaxWords);
    int nw = 0;
    ssplit(value, words, nw, kMaxWords);
    savpar(1);
    seltwo(words, nw, flags, k);
    savpar(2);
  }

  // Combination with the current selection, and the count.
  q::nsel = 0;
  // cur is read before flags(i) is written, item by item. With current true and operand false, "+"
  // gives true, while "-" gives true and "/" false.
  for (int i = 1; i <= n; ++i) {
    bool c = cur(i);
    bool e = flags(i);
    if (negate && op != ' ') c = !c;
    if (operand_negate) e = !e;
    bool r = e;
    if (op == '+') r = c || e;
    if (op == '-') r = c && !e;
    if (op == '/') r = c && e;
    flags(i) = r;
    if (r && counts(k, i)) ++q::nsel;
  }
}

bool selection_name_fits(std::string_view name) {
  const std::string_view n = trim(name);
  if (n.size() <= selectdata::name_length) return true;
  errmsg("Selection name " + strq(n) + " is longer than " + intp(selectdata::name_length) + " characters.");
  return false;
}

bool parse_pair_selections(Array<Str<1000>>& params, int& nparam, std::string_view definition,
                           Array<bool>& first, Array<bool>& second) {
  // The qualifier is needed because the argument params hides the function of that name.
  quarn::params(params, nparam, definition);
  if (haverr()) return false;
  getsel("first", 1, first);
  // Stops before the second evaluation so that its outcome cannot follow a failed first; on
  // success q::nsel holds the count of second.
  if (haverr()) return false;
  getsel("second", 1, second);
  return !haverr();
}

}  // namespace quarn
