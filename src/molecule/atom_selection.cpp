// The atom and dihedral-angle selection language.
#include "molecule/atom_selection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "data/quarndata.h"
#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "interpreter/variables.h"
#include "molecule/atomproperties.h"
#include "molecule/resnum.h"
#include "data/selectdata.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/random.h"
#include "interpreter/ranges.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/text_utils.h"

namespace quarn {

namespace qd = quarndata;
namespace ap = atomproperties;

namespace {

bool separator(char c) { return static_cast<unsigned char>(c) <= 32; }

// Removes leading separators.
void left_adjust(std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && separator(t[i])) ++i;
  t.erase(0, i);
}

// Word synonyms and their standard forms.
std::string_view standard_form(std::string_view w) {
  struct Syn {
    std::string_view word, standard;
  };
  // Matching is exact and case-sensitive. The standard forms go on to the suffix tests in select:
  // METHYL becomes CH3GROUP, which element_word takes as carbon with three hydrogens.
  static constexpr Syn syn[] = {
      {"HYDROGEN", "HATOM"},    {"CARBON", "CATOM"},         {"NITROGEN", "NATOM"},
      {"OXYGEN", "OATOM"},      {"PHOSPHOR", "PATOM"},       {"SULFUR", "SATOM"},
      {"SULPHUR", "SATOM"},     {"METHINE", "CH1GROUP"},     {"METHYLENE", "CH2GROUP"},
      {"METHYL", "CH3GROUP"},   {"CARBONYL", "COGROUP"},     {"CARBOXY", "CO2GROUP"},
      {"CARBOXYL", "CO2GROUP"}, {"NH3", "NH3GROUP"},         {"HYDROXYL", "OH1GROUP"}};
  for (const Syn& s : syn)
    if (w == s.word) return s.standard;
  return w;
}

// Position (0-based) of a suffix that ends the word and has at least one
// character before it, taken at its first occurrence from position 2 on;
// npos otherwise.
std::size_t suffix_at(std::string_view w, std::string_view suffix) {
  // The search starts at the second character, so ATOM alone is not a suffix word and is treated
  // as a name.
  const std::size_t p = w.find(suffix, 1);
  if (p == std::string_view::npos || p + suffix.size() != w.size()) return std::string_view::npos;
  return p;
}

// Working state of one evaluation.
struct Evaluation {
  bool atoms = true;
  int n = 0;  // items
  // The caller's flags, not owned. They hold the result of the terms closed so far, which SELBOUND
  // reads while a later term is gathered.
  Array<bool>* result = nullptr;
  // Words of the current term collect here: names and residues are unions that start empty, filter
  // is an intersection that starts full. work receives a saved selection.
  Array<bool> names, filter, residues, work;
  bool names_given = false, residues_given = false;
  double fraction = 2.0;

  int residue_of(int i) const { return atoms ? qd::iar(i) : qd::idr(i); }

  void reset_term() {
    for (int i = 1; i <= n; ++i) {
      names(i) = false;
      filter(i) = true;
    }
    for (int r = 1; r <= qd::nr; ++r) residues(r) = false;
    names_given = false;
    residues_given = false;
  }

  // Joins names, filters and residues of the finished term by AND, then merges it into the result
  // with the operator that stood before the term. A kind not mentioned does not restrict; one
  // mentioned without a match leaves the term empty. For CA CB 10 an atom needs one of the two
  // names and residue 10.
  void close_term(char op) {
    Array<bool>& res = *result;
    for (int i = 1; i <= n; ++i) {
      const bool term = (!names_given || names(i)) && filter(i) &&
                        (!residues_given || residues(residue_of(i)));
      switch (op) {
        case '=': res(i) = term; break;
        case '+': res(i) = res(i) || term; break;
        case '-': res(i) = res(i) && !term; break;
        case '/': res(i) = res(i) && term; break;
        case '!': res(i) = !term; break;
        default: break;
      }
    }
    // The draw works on the merged result, not on the last term alone, so it has to follow the
    // loop.
    if (fraction >= 0.0 && fraction < 1.0) random_subset(res, n, fraction);
    fraction = 2.0;
  }

  // Adds the items for which test(i) holds to the name set.
  template <class Test>
  void add_names(Test test) {
    // Set even if test accepts nothing, so that a word without matches does not leave the names
    // unrestricted.
    names_given = true;
    for (int i = 1; i <= n; ++i)
      if (!names(i) && test(i)) names(i) = true;
  }

  // True when the four defining atoms of angle j lie in the molecule and
  // all pass test.
  template <class Test>
  static bool defining_atoms(int j, Test test) {
    for (int k = 1; k <= 4; ++k) {
      int a = qd::ida(k, j);
      if (a < 1 || a > qd::na || !test(a)) return false;
    }
    return true;
  }

  bool class_word(std::string_view w);
  void element_word(std::string_view prefix, bool group);
  void name_word(std::string_view w);
  void residue_name_word(std::string_view rest);
  bool shift_word(std::string_view range, bool tolerance);
};

// Shift or tolerance filter on list 1; false when the range is bad.
bool Evaluation::shift_word(std::string_view range, bool tolerance) {
  double lo = -widen(1.0e20f), hi = widen(1.0e20f);
  bool err = false;
  ranger(range, lo, hi, err);
  if (err || hi < lo) return false;
  const Array2<double>& value = tolerance ? qd::dshift : qd::shift;
  const bool have = qd::iprot.allocated() && value.allocated() && qd::iprot.extent(2) >= 1 &&
                    value.extent(2) >= 1;
  for (int i = 1; i <= n; ++i) {
    // Filters intersect, so an atom already refused stays out: shift= and tolerance= in one term
    // must both hold, while two names in a term are alternatives.
    if (!filter(i)) continue;
    filter(i) = have && qd::iprot(i, 1) > 0 && lo <= value(i, 1) && value(i, 1) <= hi;
  }
  return true;
}

// Class words of the mode; false when w is none of them.
bool Evaluation::class_word(std::string_view w) {
  // A word unknown in the current mode returns false and select tries it further: BB is a class
  // for atoms, but in angle mode it ends up as a name.
  if (atoms) {
    if (w == "BB") {
      add_names([](int a) { return ap::areal(a) && ap::abb(a); });
    } else if (w == "BACKBONE") {
      add_names([](int a) { return ap::areal(a) && ap::amain(a); });
    } else if (w == "HEAVY") {
      add_names([](int a) { return ap::aheavy(a); });
    } else if (w == "ALI" || w == "ALIPHATIC") {
      add_names([](int a) {
        // The class is judged on the group's centre, so a ring proton follows its carbon. aaro
        // refuses the 0 that iagc returns for an unbound proton, which therefore counts as
        // aliphatic.
        int c = ap::iagc(a);
        return !ap::aaro(c);
      });
    } else if (w == "ARO" || w == "AROMATIC") {
      add_names([](int a) {
        int c = ap::iagc(a);
        return ap::aaro(c);
      });
    } else if (w == "AMIDE") {
      add_names([](int a) { return qd::iael(qd::iah(a)) == 7; });
    } else if (w == "LABILE") {
      add_names([](int a) { return ap::alabil(a); });
    } else if (w == "HBOND") {
      add_names([](int a) { return qd::ihbond(a) == 1 || qd::ihbond(a) == -1; });
    } else if (w == "REAL") {
      add_names([](int a) { return ap::areal(a); });
    } else if (w == "PSEUDO") {
      add_names([](int a) { return qd::iael(a) == 0; });
    } else if (w == "QQATOM") {
      add_names([](int a) { return ap::aqq(a); });
    } else if (w == "DUMMY") {
      add_names([](int a) { return ap::adummy(a); });
    } else if (w == "SELECTED") {
      add_names([](int a) { return qd::asel(a); });
    } else if (w == "SELBOUND") {
      // Looks at the result of the terms before this one, so it selects nothing in the first term.
      // N + SELBOUND gives the atoms named N and their bond partners; N = SELBOUND gives the
      // partners alone.
      const Array<bool>& res = *result;
      add_names([&res](int a) {
        for (int k = 1; k <= qd::nbond(a); ++k) {
          const int b = qd::ibond(k, a);
          if (b >= 1 && b <= qd::na && res(b)) return true;
        }
        return false;
      });
    } else if (w == "ASSIGNED") {
      const bool have = qd::iprot.allocated() && qd::iprot.extent(2) >= 1;
      add_names([have](int a) { return have && qd::iprot(a, 1) > 0; });
    } else if (w == "ASSIGNED2") {
      // Unlike ASSIGNED, which looks at list 1, this searches lists 1 to npkl, at least one and no
      // more than iprot has columns: npkl = 3 with two columns searches two.
      const long lists = qd::iprot.allocated()
                             ? std::min<long>(std::max(qd::npkl, 1), qd::iprot.extent(2))
                             : 0;
      add_names([lists](int a) {
        for (long l = 1; l <= lists; ++l)
          if (qd::iprot(a, l) > 0) return true;
        return false;
      });
    } else if (w == "WITHCOORD" || w == "WITHCOORDALL") {
      const int mode = w == "WITHCOORD" ? 0 : 1;
      add_names([mode](int a) { return ap::acoo(a, mode); });
    } else if (w == "RENAMED") {
      add_names([](int a) { return qd::anam(a) != qd::anaml(a); });
    } else {
      return false;
    }
    return true;
  }
  if (w == "HEAVY") {
    add_names([](int j) { return defining_atoms(j, [](int a) { return ap::aheavy(a); }); });
  } else if (w == "SELECTED") {
    add_names([](int j) { return qd::dsel(j); });
  } else if (w == "WITHCOORD" || w == "WITHCOORDALL") {
    const int mode = w == "WITHCOORD" ? 0 : 1;
    add_names([mode](int j) { return defining_atoms(j, [mode](int a) { return ap::acoo(a, mode); }); });
  } else if (w == "RENAMED") {
    add_names([](int j) { return qd::dnam(j) != qd::dnaml(j); });
  } else {
    return false;
  }
  return true;
}

// Element ("...ATOM") and group ("...GROUP") words, given the prefix.
void Evaluation::element_word(std::string_view prefix_in, bool group) {
  // For CH3 the last capital is H at position 2 and the digit gives count 3, leaving C and H: a
  // carbon with exactly three hydrogens. CH alone means exactly one, CH? at least one. A
  // lower-case letter does not start a second symbol, so Cl stays one element.
  std::string prefix(prefix_in);
  std::size_t p = 1;  // 1-based position of the last upper-case letter from position 2
  for (std::size_t k = 2; k <= prefix.size(); ++k)
    if (prefix[k - 1] >= 'A' && prefix[k - 1] <= 'Z') p = k;
  // Without a second symbol the count applies to the bonds as a whole: C4 asks for a carbon with
  // four bonds, C for a carbon with any number.
  int count = p > 1 ? 1 : -1;
  if (!prefix.empty()) {
    const char last = prefix.back();
    if (last == '?' || (last >= '0' && last <= '9')) {
      count = last == '?' ? -1 : last - '0';
      prefix.pop_back();
    }
  }
  int e1 = 0, e2 = -1;
  if (p == 1) {
    e1 = ielnum(prefix);
  } else {
    e1 = ielnum(prefix.substr(0, std::min(p - 1, prefix.size())));
    e2 = ielnum(p - 1 < prefix.size() ? prefix.substr(p - 1) : std::string());
  }
  auto passes = [&](int a) {
    // CH3ATOM takes the carbon alone, CH3GROUP also its protons, because they are tested through
    // the centre carbon.
    int b = group ? ap::iagc(a) : a;
    return ap::agroup(b, e1, e2, count);
  };
  if (atoms) {
    add_names(passes);
  } else {
    // An angle passes when the atoms after its third defining atom up to lda, capped at na, all
    // pass. An angle with no atom in that span passes too.
    add_names([&](int j) {
      const int last = std::min(qd::lda(j), qd::na);
      for (int a = qd::ida(3, j) + 1; a <= last; ++a)
        if (a >= 1 && !passes(a)) return false;
      return true;
    });
  }
}

// For a word like A10..A30 or A10.. (a chain letter and a number, "..",
// and another such or nothing) the range as written with colons
// (:A10..:A30), and for a word like A10 that is a residue number of the
// molecule the residue with its colon (:A10); otherwise an empty text.
std::string chain_range_with_colons(std::string_view w) {
  auto chain_number = [](std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
    if (i == 0 || i == t.size()) return false;
    for (; i < t.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
  };
  const std::size_t dots = w.find("..");
  if (dots == std::string_view::npos) {
    // A single word such as H1 looks just like a chain and number, so it counts only if the
    // molecule has a residue numbered that way.
    if (!chain_number(w)) return "";
    for (int r = 1; r <= qd::nr; ++r)
      if (trim(qd::rnum(r).str()) == w) return ":" + std::string(w);
    return "";
  }
  const std::string_view first = w.substr(0, dots), rest = w.substr(dots + 2);
  if (!chain_number(first) || !(rest.empty() || chain_number(rest))) return "";
  return ":" + std::string(first) + ".." + (rest.empty() ? "" : ":" + std::string(rest));
}

// Name patterns, library-name patterns, atom types and saved selections.
void Evaluation::name_word(std::string_view w) {
  if (w[0] == '~') {
    const std::string_view pat = w.substr(1);
    if (atoms)
      add_names([pat](int a) { return match(qd::anaml(a).str(), pat); });
    else
      add_names([pat](int j) { return match(qd::dnaml(j).str(), pat); });
    return;
  }
  if (w[0] == '&') {
    const std::string_view pat = w.substr(1);
    if (atoms)
      add_names([pat](int a) {
        const int t = qd::iatyp(a);
        return t >= 1 && t <= qd::attyp.ubound() && match(qd::attyp(t).str(), pat);
      });
    else
      add_names([pat](int j) { return match(qd::dnam(j).str(), pat); });
    return;
  }
  // A saved name is at most selectdata::name_length long; a longer word is
  // never taken for one (it could only match a cut name).
  if (w.size() <= selectdata::name_length) {
    // A saved selection takes precedence over names, so one called CA hides the atom name CA. Its
    // items join names, hence the residues and filters of the term still apply to them.
    bool notfound = true;
    recsel(w, work, atoms ? 1 : 2, notfound);
    if (!notfound) {
      add_names([this](int i) { return work(i); });
      return;
    }
  }
  if (atoms)
    add_names([w](int a) { return match(qd::anam(a).str(), w); });
  else
    add_names([w](int j) { return match(qd::dnam(j).str(), w); });
  // A residue or range after a chain letter without its colon (A10,
  // A10..A30) is read as a name, which no atom or angle has: "CA A10..A30"
  // would be every CA.
  const std::string colon = chain_range_with_colons(w);
  if (colon.empty()) return;
  for (int i = 1; i <= n; ++i)
    if (match(atoms ? qd::anam(i).str() : qd::dnam(i).str(), w)) return;
  wrnmsg("No " + std::string(atoms ? "atom" : "angle") + " is named " + std::string(w) +
         "; residue numbers with a chain are written with a colon (" + colon + ").");
}

// "@" words: first and last residues, residue-name patterns.
void Evaluation::residue_name_word(std::string_view rest) {
  // Set first, so that a pattern without matches empties the term rather than lifting the residue
  // restriction.
  residues_given = true;
  const int nr = qd::nr;
  if (nr < 1) return;
  // Case matters: with chains of three and two residues, FIRST gives residue 1 and first gives 1
  // and 4, LAST gives 5 and last gives 3 and 5.
  if (rest == "FIRST") {
    residues(1) = true;
  } else if (rest == "first") {
    residues(1) = true;
    for (int r = 2; r <= nr; ++r)
      if (qd::ichain(r) != qd::ichain(r - 1)) residues(r) = true;
  } else if (rest == "LAST") {
    residues(nr) = true;
  } else if (rest == "last") {
    residues(nr) = true;
    for (int r = 1; r < nr; ++r)
      if (qd::ichain(r) != qd::ichain(r + 1)) residues(r) = true;
  } else if (!rest.empty() && rest[0] == '~') {
    for (int r = 1; r <= nr; ++r)
      if (match(qd::rnaml(r).str(), rest.substr(1))) residues(r) = true;
  } else {
    for (int r = 1; r <= nr; ++r)
      if (match(qd::rnam(r).str(), rest)) residues(r) = true;
  }
}

}  // namespace

std::int32_t ielnum(std::string_view symbol) {
  const std::string_view s = trimr(symbol);
  if (s == "X") return -1;
  for (long k = 1; k <= qd::elnam.ubound(); ++k)
    if (s == qd::elnam(k).str()) return static_cast<std::int32_t>(k);
  return -2;
}

void keep_random(Array<bool>& flags, int n, double fraction, std::int32_t& seed) {
  // A negative seed restarts ran1, so equal seeds and flags give the same subset.
  seed = -std::abs(seed);
  int m = 0;
  Array<int> idx(1, std::max(n, 1));
  selidx(flags, n, idx, m);
  if (m < 1) return;
  Array<double> rnd(1, m);
  for (int k = 1; k <= m; ++k) rnd(k) = ran1(seed);
  rsort(rnd, idx, m, 1);
  // A negative fraction keeps none.
  const long keep = std::clamp<long>(std::lround(fraction * m), 0, m);
  // With 5 set flags and fraction 0.5 the product 2.5 rounds to 3, and entries 4 and 5 of the list
  // ordered by random number are cleared.
  for (int k = static_cast<int>(keep) + 1; k <= m; ++k) flags(idx(k)) = false;
}

void random_subset(Array<bool>& flags, int n, double fraction) {
  // Written as a negation so that a fraction that is not a number also returns here.
  if (!(fraction >= 0.0 && fraction < 1.0)) return;
  keep_random(flags, n, fraction, qd::iseed);
  setvar("seed", intstr(qd::iseed));
}

// Gathers words into a term until an operator or the end of the text closes it with the operator
// before it. In CA + CB / 10 the term CA is assigned, CB is added and residue 10 then cuts both.
void select(std::string_view text, Array<bool>& flags, int mode, bool& error) {
  error = false;
  Evaluation ev;
  ev.atoms = mode == 1;
  ev.n = ev.atoms ? qd::na : qd::nd;
  ev.result = &flags;
  const int n = ev.n;

  std::string t(text);
  left_adjust(t);
  t.resize(lenstr(t));
  if (t.size() > max_selection_length) {
    error = true;  // never evaluate a cut text
    return;
  }
  if (t.empty() || t == "*") {
    for (int i = 1; i <= n; ++i) flags(i) = true;
    return;
  }
  // A single "." inside the first word separates a name from a residue
  // number: HN.12 is read as HN 12. A filter word (shift=8.25,
  // tolerance=0.02, random=0.5) keeps its decimal point.
  {
    std::size_t end = 0;
    while (end < t.size() && !separator(t[end])) ++end;
    // HN.12 has its dot at 2 inside a word of 5 characters and is split. A10..A30 is kept because
    // a second dot follows in the word, and HN. because nothing comes after the dot.
    const std::size_t dot = t.find('.');
    const bool filter = t.find('=') < end;
    if (!filter && dot != std::string::npos && dot + 1 < end && t.find('.', dot + 1) >= end) t[dot] = ' ';
  }

  // Must be clear before the first word, because SELBOUND in the first term already reads the
  // flags.
  for (int i = 1; i <= n; ++i) flags(i) = false;
  const int nitems = std::max(n, 1);
  ev.names.allocate(1, nitems);
  ev.filter.allocate(1, nitems);
  ev.work.allocate(1, nitems);
  ev.residues.allocate(1, std::max(qd::nr, 1));
  ev.reset_term();
  char pending = '=';
  bool first = true;

  while (true) {
    std::size_t end = 0;
    while (end < t.size() && !separator(t[end])) ++end;
    const std::string raw = t.substr(0, end);
    t.erase(0, end);
    left_adjust(t);
    const std::string word(standard_form(raw));
    const std::string_view w = word;

    // Recognised as the last word of the text only, since t must be empty; the next pass finds no
    // word, closes the term and draws from the complete result.
    if (w.rfind("random=", 0) == 0 && t.empty()) {
      bool err = false;
      ev.fraction = reva(w.substr(7), err);
      if (err) {
        error = true;
        return;
      }
    }

    if (w.empty() || w == "=" || w == "+" || w == "-" || w == "/" || w == "!") {
      const char op = w.empty() ? ' ' : w[0];
      // An opening operator replaces the default = instead of closing an empty term, so ! CA
      // selects what is not CA.
      if (first) {
        pending = op;
      } else {
        ev.close_term(pending);
        if (w.empty()) return;
        ev.reset_term();
        pending = op;
      }
      first = false;
      continue;
    }
    first = false;

    if (ev.atoms && w.rfind("shift=", 0) == 0) {
      if (!ev.shift_word(w.substr(6), false)) {
        error = true;
        return;
      }
      continue;
    }
    if (ev.atoms && w.rfind("tolerance=", 0) == 0) {
      if (!ev.shift_word(w.substr(10), true)) {
        error = true;
        return;
      }
      continue;
    }
    // Class words have to come before the suffixes: QQATOM and SELBOUND would otherwise be taken
    // apart as an element plus ATOM or BOUND.
    if (ev.class_word(w)) continue;
    if (ev.atoms) {
      const std::size_t p = suffix_at(w, "BOUND");
      if (p != std::string_view::npos) {
        const int e = ielnum(w.substr(0, p));
        ev.add_names([e](int a) {
          // An atom whose iah is another atom, such as a proton, is judged by that atom alone,
          // others by their bond partners. NBOUND thus takes protons on nitrogen and heavy atoms
          // bonded to it.
          const int h = qd::iah(a);
          if (h != a) return h >= 1 && h <= qd::na && qd::iael(h) == e;
          for (int k = 1; k <= qd::nbond(a); ++k) {
            const int b = qd::ibond(k, a);
            if (b >= 1 && b <= qd::na && qd::iael(b) == e) return true;
          }
          return false;
        });
        continue;
      }
    }
    {
      std::size_t p = suffix_at(w, "ATOM");
      if (p != std::string_view::npos) {
        ev.element_word(w.substr(0, p), false);
        continue;
      }
      p = suffix_at(w, "GROUP");
      if (p != std::string_view::npos) {
        ev.element_word(w.substr(0, p), true);
        continue;
      }
    }
    // The first character decides: letters and pattern signs mean names, @ residue names, and the
    // rest, such as digits or a colon, residue numbers. That is why a chain letter needs its
    // colon.
    const char c = w[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '?' || c == '~' ||
        c == '&') {
      ev.name_word(w);
    } else if (c == '@') {
      ev.residue_name_word(w.substr(1));
    } else {
      ev.residues_given = true;
      if (qd::nr >= 1) {
        std::string list(w);
        // A fresh array for each word lets several residue words unite: 10 20..25 covers residue
        // 10 and residues 20 to 25.
        Array<bool> found(1, qd::nr);
        selres(list, found);
        for (int r = 1; r <= qd::nr; ++r)
          if (found(r)) ev.residues(r) = true;
      }
    }
  }
}

}  // namespace quarn
